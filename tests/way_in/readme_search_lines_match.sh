#!/usr/bin/env bash
# Runs the README's --search --reference line exactly as printed, from a
# folder laid out like the repository's root after scripts/run.sh, and expects
# its standard output to be the lines the README shows below it.
#   readme_search_lines_match.sh <README.md> <build folder>
set -euo pipefail
readme=$1 build=$2

marker='<!-- the host search line: tests/way_in runs it and compares its output -->'
# The first fenced block after the marker holds the command, the second its output.
block() {
  awk -v marker="$marker" -v want="$1" '
    $0 == marker { seen = 1; next }
    !seen { next }
    /^```/ { if (inside) { inside = 0; if (++done == want) exit; next } inside = 1; next }
    inside && done == want - 1 { print }
  ' "$readme"
}
line=$(block 1)
shown=$(block 2)
[[ -n "$line" && -n "$shown" ]] || { echo "no command and output blocks after the marker in $readme" >&2; exit 1; }
[[ $(wc -l <<<"$line") -eq 1 ]] || { echo "the README's command is not one line: $line" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
ln -s "$build" "$root/build"
cd "$root"
printed=$(sh -c "$line" </dev/null)
if [[ "$printed" != "$shown" ]]; then
  echo "the README's line printed:" >&2
  echo "$printed" >&2
  echo "the README shows:" >&2
  echo "$shown" >&2
  exit 1
fi
