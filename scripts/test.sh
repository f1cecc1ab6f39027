#!/usr/bin/env bash
# The whole test suite: installs what is missing, then builds and runs the tests twice,
# once optimised and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DKERNELCHECK_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build
run_suite build-sanitize -DKERNELCHECK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
