#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder and checks
# it: both programs and their documentation are in it and nothing else (no
# test, no test equipment), and both programs run from an extracted copy on the
# stand-in platform of that build folder.
#   scripts/package_check.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: package_check.sh <build folder>}" && pwd)
root=$PWD

(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls -t "$build"/kernelcheck_*_amd64.deb | head -n 1)
echo "package: $(basename "$package")"

fail() { echo "package check: $*" >&2; exit 1; }

contents=$(dpkg-deb -c "$package" | awk '{print $6}' | grep -v '/$')
expected="./usr/bin/kernelcheck
./usr/bin/kernelsweep
./usr/libexec/kernelsweep/kernelsweep-isa
./usr/share/doc/kernelcheck/README.md
./usr/share/doc/kernelcheck/glossary.md
./usr/share/doc/kernelcheck/kernels.cl
./usr/share/doc/kernelcheck/performance.md
./usr/share/doc/kernelcheck/search.cl"
[[ "$(sort <<<"$contents")" == "$(sort <<<"$expected")" ]] ||
  fail "the package holds other files than the programs and their documentation:
$contents"
dpkg-deb -f "$package" Depends | grep -q 'libopencl' || fail "the OpenCL loader is not among the dependencies"
dpkg-deb -f "$package" Depends | grep -q 'libstdc++' || fail "the C++ runtime is not among the dependencies"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work/root"
mkdir "$work/run"
cp "$work/root/usr/share/doc/kernelcheck/kernels.cl" "$work/run/"
export OCL_ICD_VENDORS="$build/test_equipment/standin_platform/vendors" OCL_ICD_PLATFORM_SORT=none

cd "$work/run"
"$work/root/usr/bin/kernelcheck" </dev/null >kernelcheck.out 2>kernelcheck.err ||
  fail "kernelcheck from the package ended with status $?: $(cat kernelcheck.err)"
head -n 1 kernelcheck.out | grep -qx 'Compiling OpenCl' || fail "kernelcheck from the package printed no report"
grep -q 'Init2: 64 of 64 items match' kernelcheck.err || fail "kernelcheck from the package: $(cat kernelcheck.err)"

version=$("$work/root/usr/bin/kernelsweep" --version)
[[ "$version" == "kernelsweep $(sed -n 's/^project(kernelcheck VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")" ]] ||
  fail "kernelsweep --version says \"$version\""
"$work/root/usr/bin/kernelsweep" --start 0 --count 256 >kernelsweep.out 2>kernelsweep.err ||
  fail "kernelsweep from the package ended with status $?: $(cat kernelsweep.out kernelsweep.err)"
tail -n 1 kernelsweep.out | grep -q '^PASS' || fail "kernelsweep from the package: $(tail -n 3 kernelsweep.out)"
"$work/root/usr/bin/kernelsweep" --isa gfx900 -k Init1 >isa.out 2>isa.err ||
  fail "kernelsweep --isa from the package ended with status $?: $(cat isa.err)"
grep -q '^gfx900 Init1 ' isa.out || fail "kernelsweep --isa from the package: $(cat isa.out isa.err)"
echo "package check: both programs run from the extracted package; $(wc -l <<<"$contents") files, none of them tests or equipment"
