#!/usr/bin/env bash
# Runs the sweep the README's output example shows (the sample's helpers with
# the faulty kernel whose result offset is kept in 16 bits, on the stand-in)
# and expects every line the README shows to be the program's line, with what
# differs between runs and machines masked: times, rates, the host, the
# device's name, memory, cores and vendor, the program's path, what racing
# work-items leave (the Words, and which host item landed last), and the pace
# lines (host- or device-bound as the load falls).
#   readme_example_matches.sh <README.md> <build folder> <source root>
set -euo pipefail
readme=$1 build=$(cd "$2" && pwd) root=$(cd "$3" && pwd)

marker='<!-- the battery example: tests/way_in runs this sweep and compares its lines -->'
shown=$(awk -v marker="$marker" '
  $0 == marker { seen = 1; next }
  !seen { next }
  /^```/ { if (inside) exit; inside = 1; next }
  inside { print }
' "$readme")
[[ -n "$shown" ]] || { echo "no output block after the marker in $readme" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed '/^kernel void Init1(/,$d' "$root/sample_kernels/kernels.cl" > "$work/result_offset_16bit.cl"
cat "$root/tests/kernelsweep/faulty_kernels/result_offset_16bit.cl" >> "$work/result_offset_16bit.cl"
status=0
printed=$(cd "$work" && OCL_ICD_VENDORS="$build/test_equipment/standin_platform/vendors" OCL_ICD_PLATFORM_SORT=none \
  "$build/kernelsweep/kernelsweep" -s result_offset_16bit.cl -k Init1 </dev/null) || status=$?
[[ $status -eq 1 ]] || { echo "the example's sweep ended with status $status, not 1" >&2; exit 1; }

mask() {
  sed -E \
    -e 's/^host .*/host <host>/' \
    -e 's/^(device [0-9]+:? )"[^"]*"/\1"<device>"/' \
    -e 's/[0-9]+ compute units/<n> compute units/' \
    -e 's/[0-9.]+ GiB/<memory>/g' \
    -e 's/^  [^ ,]+, driver [^,]+, /  <vendor>, driver <driver>, /' \
    -e 's/[0-9.]+ ([kMG] )?items\/s/<rate> items\/s/g' \
    -e 's/[0-9.]+(e-?[0-9]+)? s([,;)]|$)/<time> s\2/g' \
    -e 's/ \(overhead-dominated\)//' \
    -e 's/ got 0x[0-9A-F]{8}/ got <word>/' \
    -e 's/ holds host item [0-9]+$/ holds host item <item>/' \
    -e 's#^  run it alone: [^ ]*kernelsweep #  run it alone: <program> #' |
    awk '/^(host|device)-bound: / { print "<pace>"; pace = 1; next }
         pace && /^  / { next }
         { pace = 0; print }'
}
if [[ "$(mask <<<"$printed")" != "$(mask <<<"$shown")" ]]; then
  echo "the README's example differs from the program's output (masked; < README, > program):" >&2
  diff <(mask <<<"$shown") <(mask <<<"$printed") >&2 || true
  exit 1
fi
