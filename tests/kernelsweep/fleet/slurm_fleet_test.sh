#!/usr/bin/env bash
# The fleet recipe (scripts/fleet/) on a real Slurm: a one-node cluster with
# two fake GPUs started in a fresh temporary folder on free ports, the recipe
# submitted unchanged with the CPU stand-in as each task's GPU and one of the
# two stand-in cards corrupting its reads; the merge job's fleet report must
# fail exactly that card, by its PCI address, and the run history must hold
# both cards. Every daemon is stopped and the folder removed at the end.
# Exit 77 (skipped, with the reason on standard error) where the daemons
# cannot start; any other failure is a failure.
#   slurm_fleet_test.sh KERNELSWEEP STANDIN_VENDORS_DIR SOURCE RECIPE_DIR
set -uo pipefail

kernelsweep=$1 vendors=$2 source=$3 recipe=$4
skip() { echo "SKIPPED: $*" >&2; exit 77; }
fail() {
  echo "FAILED: $*" >&2
  [[ -f ${work:-}/log/slurmctld.log ]] && tail -n 20 "$work/log/slurmctld.log" >&2
  exit 1
}

for program in munged slurmctld slurmd sbatch squeue sinfo scancel; do
  command -v "$program" >/dev/null || skip "$program is not installed (scripts/setup.sh --tests installs Slurm and munge)"
done
[[ $(id -u) -eq 0 ]] || skip "the Slurm daemons start as root here, and this test runs as $(id -un)"

work=$(mktemp -d /tmp/kernelsweep-slurm.XXXXXX)
chmod 0755 "$work"
pids=()  # munged, slurmctld, slurmd
stop_cluster() {
  if [[ -n ${SLURM_CONF:-} ]] && ((${#pids[@]} > 1)); then
    scancel --quiet --full --user=root 2>/dev/null
    for _ in $(seq 50); do [[ -z $(squeue -h 2>/dev/null) ]] && break; sleep 0.2; done
  fi
  # A job's step daemon is reaped by slurmd: let them end before slurmd does.
  if ((${#pids[@]} > 2)); then
    for _ in $(seq 50); do [[ -z $(pgrep -P "${pids[2]}") ]] && break; sleep 0.1; done
  fi
  # slurmd, slurmctld, then munged; each reaped here, so none is left as a zombie.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null
  done
  pids=()
  rm -rf "$work"
}
trap stop_cluster EXIT

# Two free ports next to each other for the controller and the node daemon.
free_port_pair() {
  local used port
  used=$(ss -Htan | awk '{print $4}' | sed 's/.*://' | sort -u)
  for port in $(shuf -i 20000-60000 -n 200); do
    grep -qx "$port" <<<"$used" || grep -qx "$((port + 1))" <<<"$used" || { echo "$port"; return; }
  done
  return 1
}
port=$(free_port_pair) || skip "no two free TCP ports found"

mkdir -p "$work"/{munge,state,spool,log,dev,run,results,fleet}
chmod 0755 "$work/munge"
head -c 1024 /dev/urandom > "$work/munge/munge.key" && chmod 0400 "$work/munge/munge.key"
ln -s /dev/null "$work/dev/gpu0" && ln -s /dev/null "$work/dev/gpu1"

munged --foreground --force --socket="$work/munge/munge.sock" --key-file="$work/munge/munge.key" \
  --pid-file="$work/run/munged.pid" --log-file="$work/log/munged.log" --seed-file="$work/munge/seed" &
pids+=($!)

cat > "$work/slurm.conf" <<CONF
ClusterName=kernelsweep-test
SlurmctldHost=localhost
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.sock
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=batch_sched_delay=0
SlurmdParameters=config_overrides
GresTypes=gpu
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=4 RealMemory=1000 Gres=gpu:2 State=UNKNOWN
PartitionName=gpus Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
echo "NodeName=localhost Name=gpu File=$work/dev/gpu[0-1]" > "$work/gres.conf"
export SLURM_CONF="$work/slurm.conf"

for _ in $(seq 50); do [[ -S "$work/munge/munge.sock" ]] && break; sleep 0.1; done
[[ -S "$work/munge/munge.sock" ]] || skip "munged did not start: $(tail -n 3 "$work/log/munged.log" 2>/dev/null)"
slurmctld -D -i -f "$SLURM_CONF" > "$work/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N localhost -f "$SLURM_CONF" > "$work/log/slurmd.out" 2>&1 &
pids+=($!)
state=
for _ in $(seq 150); do
  state=$(sinfo -h -o %T 2>/dev/null | head -n 1)
  [[ $state == idle ]] && break
  sleep 0.2
done
[[ $state == idle ]] || skip "the one-node cluster did not come up (node state '${state:-none}'): $(tail -n 3 "$work/log/slurmctld.log" "$work/log/slurmd.log" 2>/dev/null | tr '\n' ' ')"

# The recipe as a site submits it; only its variables say what to run and where.
# The command is wrapped so that the two tasks hold their GPUs at the same time
# (else Slurm may give both the first GPU, one after the other).
cd "$work" || fail "no work folder"
cp "$source" kernels.cl
mkdir -p "$work/bin" "$work/started"
cat > "$work/bin/kernelsweep-together" <<WRAP
#!/usr/bin/env bash
touch "$work/started/\$SLURM_ARRAY_TASK_ID"
for _ in \$(seq 150); do [[ \$(ls "$work/started" | wc -l) -ge 2 ]] && break; sleep 0.1; done
exec "$kernelsweep" "\$@"
WRAP
chmod +x "$work/bin/kernelsweep-together"
export KERNELSWEEP="$work/bin/kernelsweep-together" FLEET_TASKS=2 FLEET_RESULTS="$work/results" FLEET_REPORTS="$work/fleet"
export OCL_ICD_VENDORS="$vendors" OCL_ICD_PLATFORM_SORT=none POCL_DEVICES="pthread pthread"
export STANDIN_PCI_ADDRESSES="0000:03:00.0,0000:04:00.0" STANDIN_CORRUPT_READS=1
submitted=$("$recipe/submit.sh" -s kernels.cl --scenario across-cache-end) || fail "submit.sh: $submitted"
echo "$submitted"
array=$(sed -n 's/^array job \([0-9]*\) .*/\1/p' <<<"$submitted")
merge=$(sed -n 's/.*merge job \([0-9]*\)$/\1/p' <<<"$submitted")
[[ -n $array && -n $merge ]] || fail "no job ids in: $submitted"

for _ in $(seq 900); do
  [[ -z $(squeue -h -j "$array,$merge" 2>/dev/null) ]] && break
  sleep 0.2
done
[[ -z $(squeue -h -j "$array,$merge" 2>/dev/null) ]] && echo "jobs ended" || fail "jobs still queued after 180 s: $(squeue)"

report="$work/fleet/$array.txt"
[[ -s $report ]] || fail "no fleet report; merge log: $(cat kernelsweep-merge-"$merge".out 2>/dev/null)"
cat "$report"
for task in 0 1; do
  [[ -s "$work/results/$array/task-$task.json" ]] || fail "task $task wrote no document: $(cat kernelsweep-"$array"_$task.out)"
done
lines=$(grep -c '^  ' "$report" || true)
grep -Eq '^  [^ ]+ +0000:04:00\.0 .* FAIL ' "$report" || fail "card 0000:04:00.0 (GPU 1, corrupting reads) did not fail"
grep -Eq '^  [^ ]+ +0000:03:00\.0 .* PASS ' "$report" || fail "card 0000:03:00.0 (GPU 0) did not pass"
grep -qx 'FAIL: 1 of 2 cards failed: [^ ]* 0000:04:00.0' "$report" || fail "the fleet verdict is not that one card: $(tail -n 1 "$report")"
((lines == 3)) || fail "expected a heading and two card lines, got $lines"

listing=$("$kernelsweep" history "$work/fleet/history.db") || fail "history: $listing"
echo "$listing"
[[ $(grep -c '^card ' <<<"$listing") -eq 2 ]] || fail "the history does not hold both cards"
grep -Eq '^card [^ ]+ 0000:04:00\.0 .*first failure 2' <<<"$listing" || fail "the failing card's first failure is missing"

daemons="${pids[*]}"
stop_cluster
for pid in $daemons; do
  [[ -z $(ps -o stat= -p "$pid") ]] || fail "daemon $pid still there: $(ps -o stat=,cmd= -p "$pid")"
done
[[ ! -e $work ]] || fail "$work left behind"
# Every job step has ended: a step daemon that exited may stay a zombie of
# init for a moment (init reaps it, not us), but none may still be running.
# A process that ends between pgrep and ps has no state left: it is gone, not
# running. Ending daemons get a few seconds to go.
running() {
  local pid stat
  for pid in $(pgrep -f "kernelsweep-slurm\.|slurmstepd"); do
    stat=$(ps -o stat= -p "$pid")
    [[ -z $stat || $stat == Z* ]] || echo "$pid"
  done
}
for _ in $(seq 50); do
  left=$(running)
  [[ -n $left ]] || break
  sleep 0.1
done
[[ -z $left ]] || fail "processes left behind: $(ps -o pid=,stat=,cmd= -p "${left//$'\n'/,}")"
echo "PASSED"
