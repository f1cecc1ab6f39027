#!/usr/bin/env bash
# Runs the README's stand-in battery line exactly as printed, from a folder laid
# out like the repository's root after scripts/run.sh (build/, scripts/ and
# sample_kernels/), and expects the sample kernels to pass.
#   readme_line_runs.sh <README.md> <build folder> <sample_kernels folder> <scripts folder>
set -euo pipefail
readme=$1 build=$2 samples=$3 scripts=$4

marker='<!-- the stand-in battery line: tests/way_in runs it as printed -->'
# The line is the one inside the fenced block that follows the marker.
line=$(awk -v marker="$marker" '
  $0 == marker { seen = 1; next }
  seen == 1 && /^```/ { inside = 1; seen = 2; next }
  inside && /^```/ { exit }
  inside { print }
' "$readme")
[[ -n "$line" ]] || { echo "no command block after the marker in $readme" >&2; exit 1; }
[[ $(wc -l <<<"$line") -eq 1 ]] || { echo "the README's command is not one line: $line" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
ln -s "$build" "$root/build"
ln -s "$samples" "$root/sample_kernels"
ln -s "$scripts" "$root/scripts"

cd "$root"
status=0
env -u OCL_ICD_VENDORS -u OCL_ICD_PLATFORM_SORT sh -c "$line" >out.txt 2>err.txt </dev/null || status=$?
if [[ $status -ne 0 ]]; then
  echo "the README's line exited $status: $line" >&2
  cat err.txt >&2
  exit 1
fi
last=$(tail -n 1 out.txt)
[[ "$last" == PASS* ]] || { echo "the README's line did not end in PASS: $last" >&2; exit 1; }
grep -q 'Init1' out.txt && grep -q 'Init2' out.txt ||
  { echo "the README's line did not run both sample kernels" >&2; exit 1; }
