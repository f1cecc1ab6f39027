#!/usr/bin/env bash
# The whole test suite: installs what is missing, then builds and runs the tests twice,
# once optimised and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --tests

jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DKERNELCHECK_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
}

# The benchmark programs are built here too (not run), so that they keep compiling cleanly.
run_suite build -DKERNELCHECK_BENCH=ON
# The Debian package of that build: its files, and both programs run from it.
scripts/package_check.sh build
run_suite build-sanitize -DKERNELCHECK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

# The fuzzers need clang's libFuzzer: the sponge's (on the checked-in corpus)
# and the batched item derivation's share about a minute, and fail on any
# mismatch or sanitizer finding.
CXX=clang++ cmake -S fuzz -B build-fuzz -DKERNELCHECK_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz -L fuzz --output-on-failure
grep -h -E 'stat::number_of_executed_units|stat::peak_rss_mb' build-fuzz/Testing/Temporary/LastTest.log || true
