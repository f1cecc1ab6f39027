#!/usr/bin/env bash
# The performance figures in one command. Builds the tool and the benchmark
# programs optimised (Release) in build-bench, then:
#   1. refhash_bench: keccakPermute, Keccak-512 of 64 bytes against OpenSSL's
#      SHA3-512 of the same bytes, deriveItem and its parts;
#   2. driver_bench: fillCache and printReport against the bare cost of the
#      bytes they write;
#   3. compare_runs: whole runs of kernelcheck against bare_run, a program doing
#      only the run's unavoidable OpenCL work, alternating, on the stand-in AMD
#      platform with the sample kernels;
#   4. derive_bench: the batched derivation on each code path against
#      deriveItem, all cores against one, and the epoch 0 Cache against its
#      chain of digests;
#   5. when kernelsweep builds: whole runs of kernelsweep --reference against
#      reference_lines, a plain single-threaded C program printing the same
#      lines, alternating (BENCH_REFERENCE_PAIRS, default 7);
#   6. when kernelsweep builds: one sweep of two kernels, three passes over
#      BENCH_SWEEP_COUNT items (default 300000) on the stand-in, and from its
#      JSON (sweep_figures): host items derived / distinct items, wall time /
#      max(kernel time, one host derivation), the spread of the repeated figures;
#   7. search_bench: the host's search per nonce against its bound, two
#      keccakPermute and 64 random page reads over a buffer of epoch 0's
#      dataset size, and those reads against a sequential copy (2 GiB of memory).
# Every ratio is taken between figures measured in the same invocation.
#
# Optional environment: BENCH_REPETITIONS (default 9) for 1 and 2;
# BENCH_PAIRS (default 61) and BENCH_WARMUP (default 2) for 3. Single runs
# vary by tens of percent (library loading, the kernel cache lookup), so the
# median ratio needs that many pairs to settle within a few percent.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh --tests  # Google Benchmark, OpenSSL and TBB come with the tests' packages

repetitions=${BENCH_REPETITIONS:-9}
pairs=${BENCH_PAIRS:-61}
warmup=${BENCH_WARMUP:-2}
build=$root/build-bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKERNELCHECK_BENCH=ON -DKERNELCHECK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target refhash_bench driver_bench bare_run compare_runs kernelcheck standin_platform \
  derive_bench reference_lines sweep_figures search_bench >/dev/null
# kernelsweep is compared only when it builds.
cmake --build "$build" -j "$(nproc)" --target kernelsweep >/dev/null 2>&1 || true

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

echo
echo "== host reference at scale (goals: see each ratio; all cores / one core at least 1.6 on two cores)"
"$build/bench/derive_bench" "${benchmark_flags[@]}"

echo
echo "== kernelsweep --reference --count 200000, whole process (goal: at most 0.15 x reference_lines)"
sweep=$build/kernelsweep/kernelsweep
if [[ ! -x "$sweep" ]]; then
  echo "kernelsweep is not built: skipped"
else
  reference_pairs=${BENCH_REFERENCE_PAIRS:-7}
  # Wall seconds of one run, its standard output into $1.
  timed_run() {
    local out=$1; shift
    local begin end
    begin=$(date +%s%N)
    "$@" >"$out" </dev/null
    end=$(date +%s%N)
    awk -v b="$begin" -v e="$end" 'BEGIN { printf "%.4f\n", (e - b) / 1e9 }'
  }
  sweep_cmd=("$sweep" --reference --count 200000)
  plain_cmd=("$build/bench/reference_lines" 0 200000)
  sweep_times=()
  plain_times=()
  for ((pair = 0; pair < reference_pairs; ++pair)); do
    # The order alternates, so that neither run always follows the other.
    if ((pair % 2 == 0)); then
      sweep_times+=("$(timed_run "$workdir/sweep.txt" "${sweep_cmd[@]}")")
      plain_times+=("$(timed_run "$workdir/plain.txt" "${plain_cmd[@]}")")
    else
      plain_times+=("$(timed_run "$workdir/plain.txt" "${plain_cmd[@]}")")
      sweep_times+=("$(timed_run "$workdir/sweep.txt" "${sweep_cmd[@]}")")
    fi
  done
  if cmp -s "$workdir/sweep.txt" "$workdir/plain.txt"; then
    echo "outputs identical ($(wc -l <"$workdir/plain.txt") lines)"
  else
    echo "outputs DIFFER: the comparison is void"
  fi
  median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  sweep_median=$(median "${sweep_times[@]}")
  plain_median=$(median "${plain_times[@]}")
  echo "kernelsweep --reference: median ${sweep_median} s; reference_lines: median ${plain_median} s (${reference_pairs} pairs)"
  echo "ratio of the medians: $(awk -v s="$sweep_median" -v p="$plain_median" 'BEGIN { printf "%.3f", s / p }')"
fi

echo
echo "== kernelsweep, two kernels, --repeat 3 (goals: derived / distinct 1.00; wall / max(kernel time, one derivation) at most 1.10)"
if [[ ! -x "$sweep" ]]; then
  echo "kernelsweep is not built: skipped"
else
  sweep_count=${BENCH_SWEEP_COUNT:-300000}
  (
    cd "$workdir"
    begin=$(date +%s%N)
    status=0
    OCL_ICD_VENDORS="$build/test_equipment/standin_platform/vendors" OCL_ICD_PLATFORM_SORT=none \
      "$sweep" -k Init1 -k Init2 --start 0 --count "$sweep_count" --repeat 3 --json sweep.json >sweep.out || status=$?
    end=$(date +%s%N)
    if ((status != 0)); then
      echo "kernelsweep ended with status $status: no figures"
      tail -n 3 sweep.out
    else
      grep -E '^(host reference|host-bound|device-bound)' sweep.out
      "$build/bench/sweep_figures" sweep.json "$(awk -v b="$begin" -v e="$end" 'BEGIN { printf "%.4f", (e - b) / 1e9 }')"
    fi
    echo "load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
  )
fi

echo
echo "== the host's search against its bound (two permutations and 64 random page reads per nonce)"
"$build/bench/search_bench" "${benchmark_flags[@]}"
echo "load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
