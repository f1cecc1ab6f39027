#!/usr/bin/env bash
# scripts/standin from a folder laid out like the repository's root after
# scripts/run.sh: kernelcheck runs on the stand-in from any folder, any other
# command gets the two loader variables, and without a built stand-in or a
# command it stops with status 2 and says why.
#   standin_runs_each_program.sh <build folder> <scripts folder> <sample_kernels folder>
set -euo pipefail
build=$1 scripts=$2 samples=$3

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
ln -s "$build" "$root/build"
ln -s "$scripts" "$root/scripts"
mkdir "$root/mine"
cp "$samples/kernels.cl" "$root/mine/kernels.cl"
fail() { echo "$*" >&2; exit 1; }

# kernelcheck from the user's own folder, with the loader's variables unset around it.
cd "$root/mine"
status=0
env -u OCL_ICD_VENDORS -u OCL_ICD_PLATFORM_SORT ../scripts/standin kernelcheck >out.txt 2>err.txt </dev/null || status=$?
[[ $status -eq 0 ]] || { cat err.txt >&2; fail "standin kernelcheck exited $status"; }
grep -q '^kernelcheck: platform "AMD stand-in' err.txt || { cat err.txt >&2; fail "kernelcheck did not run on the stand-in"; }
grep -q '^Block 63$' out.txt || fail "kernelcheck printed no report"
grep -q '^kernelcheck: Init1: 64 of 64 items match' err.txt || { cat err.txt >&2; fail "the sample's Init1 did not match"; }

# Any other command, as it is, with both variables.
vendors=$(env -u OCL_ICD_VENDORS ../scripts/standin printenv OCL_ICD_VENDORS)
[[ "$vendors" -ef "$build/test_equipment/standin_platform/vendors" ]] || fail "OCL_ICD_VENDORS is $vendors"
[[ $(../scripts/standin printenv OCL_ICD_PLATFORM_SORT) == none ]] || fail "OCL_ICD_PLATFORM_SORT is not none"

# No stand-in built: status 2 and the way to build it.
mkdir -p "$root/unbuilt/scripts"
cp "$scripts/standin" "$root/unbuilt/scripts/standin"
status=0
"$root/unbuilt/scripts/standin" kernelsweep >out.txt 2>err.txt || status=$?
[[ $status -eq 2 ]] || fail "without a build: status $status"
grep -q 'scripts/run.sh builds it' err.txt || { cat err.txt >&2; fail "without a build: no way on"; }
status=0
../scripts/standin >out.txt 2>err.txt || status=$?
[[ $status -eq 2 && -s err.txt && ! -s out.txt ]] || fail "without a command: status $status"
