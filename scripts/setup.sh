#!/usr/bin/env bash
# Installs the Debian packages that the programs' build and their runs need.
# Idempotent: when every package is already installed it only checks and returns.
# `scripts/setup.sh --tests` (what scripts/test.sh runs) adds the packages only
# the tests and benchmarks use: GoogleTest, Google Benchmark, OpenSSL and TBB
# (second implementations to compare with), valgrind, clang with libFuzzer for
# the fuzzers, dpkg-dev for the package check, Chromium, which opens
# kernelsweep's HTML page headless, libpng's headers, which read its
# screenshots, Slurm with munge for the one-node cluster, and jq, which masks
# the JSON documents that scripts/masked_outputs.sh compares.
set -euo pipefail

packages=(
  cmake make g++
  ocl-icd-opencl-dev opencl-headers opencl-clhpp-headers pocl-opencl-icd clinfo
  libcli11-dev nlohmann-json3-dev
  libamd-comgr-dev rocm-device-libs clang-15 llvm-15
  oclgrind
  libsqlite3-dev
)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libtbb-dev
    valgrind clang libclang-rt-14-dev dpkg-dev
    chromium libpng-dev slurmctld slurmd slurm-client munge jq
  )
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" </dev/null >&2
fi
