#!/usr/bin/env bash
# One kernelsweep per array task, each on the one GPU Slurm gave it; each task
# writes one JSON document into $FLEET_RESULTS/<array job id>/.
# Submitted by submit.sh; the arguments are kernelsweep's (none: the battery
# over kernels.cl in the folder the job was submitted from).
#SBATCH --job-name=kernelsweep
#SBATCH --gres=gpu:1
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=2
#SBATCH --time=01:00:00
#SBATCH --output=kernelsweep-%A_%a.out
set -euo pipefail

# The command run, split into words: a site may wrap it (a container, a module
# load), a test may put a stand-in GPU under it.
KERNELSWEEP=${KERNELSWEEP:-kernelsweep}
FLEET_RESULTS=${FLEET_RESULTS:-$PWD/results}

job=${SLURM_ARRAY_JOB_ID:-${SLURM_JOB_ID:-local}}
task=${SLURM_ARRAY_TASK_ID:-0}
folder="$FLEET_RESULTS/$job"
mkdir -p "$folder"
# kernelsweep takes only the GPUs the scheduler assigned (AMD's runtime shows
# no other), so its default device is this task's GPU.
# shellcheck disable=SC2086  # KERNELSWEEP is a command line on purpose
exec $KERNELSWEEP "$@" --json "$folder/task-$task.json"
