#!/usr/bin/env bash
# The fleet report of one array job, once all its tasks have ended (whatever
# their exit status): submitted by submit.sh with --dependency=afterany on the
# array, with the array's job id as its one argument. The only writer of the
# run history.
#SBATCH --job-name=kernelsweep-merge
#SBATCH --ntasks=1
#SBATCH --time=00:30:00
#SBATCH --output=kernelsweep-merge-%j.out
set -euo pipefail

KERNELSWEEP=${KERNELSWEEP:-kernelsweep}
FLEET_RESULTS=${FLEET_RESULTS:-$PWD/results}
FLEET_REPORTS=${FLEET_REPORTS:-$PWD/fleet}
FLEET_HISTORY=${FLEET_HISTORY:-$FLEET_REPORTS/history.db}

array=${1:?the array job id}
mkdir -p "$FLEET_REPORTS"
status=0
# shellcheck disable=SC2086  # KERNELSWEEP is a command line on purpose
$KERNELSWEEP merge "$FLEET_RESULTS/$array" --json "$FLEET_REPORTS/$array.json" --html "$FLEET_REPORTS/$array.html" \
  --history "$FLEET_HISTORY" > "$FLEET_REPORTS/$array.txt" || status=$?
cat "$FLEET_REPORTS/$array.txt"
exit "$status"
