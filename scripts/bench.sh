#!/usr/bin/env bash
# The performance figures in one command. Builds the tool and the benchmark
# programs optimised (Release) in build-bench, then:
#   1. refhash_bench: keccakPermute, Keccak-512 of 64 bytes against OpenSSL's
#      SHA3-512 of the same bytes, deriveItem and its parts;
#   2. driver_bench: fillCache and printReport against the bare cost of the
#      bytes they write;
#   3. compare_runs: whole runs of kernelcheck against bare_run, a program doing
#      only the run's unavoidable OpenCL work, alternating, on the stand-in AMD
#      platform with the sample kernels.
# Every ratio is taken between figures measured in the same invocation.
#
# Optional environment: BENCH_REPETITIONS (default 9) for 1 and 2;
# BENCH_PAIRS (default 61) and BENCH_WARMUP (default 2) for 3. Single runs
# vary by tens of percent (library loading, the kernel cache lookup), so the
# median ratio needs that many pairs to settle within a few percent.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh

repetitions=${BENCH_REPETITIONS:-9}
pairs=${BENCH_PAIRS:-61}
warmup=${BENCH_WARMUP:-2}
build=$root/build-bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKERNELCHECK_BENCH=ON -DKERNELCHECK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target refhash_bench driver_bench bare_run compare_runs kernelcheck standin_platform >/dev/null

echo "== machine"
echo "$(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs, Linux $(uname -r)"
echo "$(c++ --version | head -n 1); load average $(cut -d ' ' -f 1-3 /proc/loadavg)"

benchmark_flags=(
  --benchmark_repetitions="$repetitions"
  --benchmark_enable_random_interleaving=true
  --benchmark_display_aggregates_only=true
)

echo
echo "== host reference (goal: keccak512/64B / openssl_sha3_512/64B at most 0.85)"
"$build/bench/refhash_bench" "${benchmark_flags[@]}"

echo
echo "== the tool's other host work"
"$build/bench/driver_bench" "${benchmark_flags[@]}"

echo
echo "== whole run (goals: wall time ratio at most 1.03, peak RSS at most 2 MiB above)"
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cp sample_kernels/kernels.cl "$workdir/"
(
  cd "$workdir"
  OCL_ICD_VENDORS="$build/test_equipment/standin_platform/vendors" \
    "$build/bench/compare_runs" --pairs "$pairs" --warmup "$warmup" \
    "$build/bench/bare_run" "$build/kernelcheck/kernelcheck"
)
