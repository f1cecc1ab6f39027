#!/usr/bin/env bash
# Installs what is missing, builds both programs (kernelcheck, and kernelsweep with
# the helper program its --isa runs, so that `cmake --install build` has all it
# installs), and runs kernelcheck on the sample kernels.
# Without a GPU platform whose name contains "amd", the run uses the stand-in
# platform built here, which runs the kernels on the CPU through PoCL.
# The tool's report is the only thing on standard output; the build talks on
# standard error, and the key for the closing prompt comes from this script's input.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
# Release: without debugging information the build takes about a quarter less
# compiler time, and the programs are built as the benchmarks measure them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >&2
cmake --build build --target kernelcheck kernelsweep kernelsweep-isa standin_platform -j"$(nproc)" >&2

cd sample_kernels
if clinfo -l 2>/dev/null | grep -qi '^platform #[0-9]*: .*amd'; then
  echo "run: using the installed AMD platform" >&2
else
  echo "run: no OpenCL platform named AMD here; using the stand-in platform over PoCL (the CPU)" >&2
  export OCL_ICD_VENDORS="$PWD/../build/test_equipment/standin_platform/vendors"
  export OCL_ICD_PLATFORM_SORT=none
fi
exec ../build/kernelcheck/kernelcheck
