#!/usr/bin/env bash
# Submits one kernelsweep per GPU as a job array, and the merge after it.
#   scripts/fleet/submit.sh [kernelsweep arguments...]
# FLEET_TASKS: how many GPUs (array tasks), default 4. Prints the two job ids.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tasks=${FLEET_TASKS:-4}

array=$(sbatch --parsable --array="0-$((tasks - 1))" "$here/sweep_array.sbatch" "$@")
array=${array%%;*}  # "id;cluster" on a federation
merge=$(sbatch --parsable --dependency="afterany:$array" "$here/merge_fleet.sbatch" "$array")
echo "array job $array ($tasks tasks), merge job ${merge%%;*}"
