#!/usr/bin/env bash
# Every program `cmake --install` puts in place must be among the targets that
# scripts/run.sh builds, or installing from run.sh's build folder fails on the
# missing file.
#   run_script_builds_installed_programs.sh <run.sh> <configured build folder>
set -euo pipefail
run_script=$1 build=$2

targets=$(sed -n 's/^cmake --build build --target \(.*\) -j.*/\1/p' "$run_script")
[[ -n "$targets" ]] || { echo "no 'cmake --build build --target ...' line in $run_script" >&2; exit 1; }

# The generated install scripts name each installed executable by its path in the
# build tree; the file's name is its target's name.
installed=$(find "$build" -name cmake_install.cmake -exec grep -h 'TYPE EXECUTABLE FILES' {} + |
  sed -n 's/.*TYPE EXECUTABLE FILES "\([^"]*\)".*/\1/p' | xargs -r -n1 basename | sort -u)
[[ -n "$installed" ]] || { echo "no installed executables found under $build" >&2; exit 1; }

missing=()
for program in $installed; do
  [[ " $targets " == *" $program "* ]] || missing+=("$program")
done
if ((${#missing[@]})); then
  echo "scripts/run.sh does not build what the install needs: ${missing[*]} (it builds: $targets)" >&2
  exit 1
fi
