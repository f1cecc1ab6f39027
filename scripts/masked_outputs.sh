#!/usr/bin/env bash
# Runs kernelsweep over the sample kernels on the stand-in platform in four
# ways and writes what each printed with the fields that change from one run
# to the next masked, so that the outputs of two builds compare with one diff:
#
#   scripts/masked_outputs.sh /tmp/outputs-a                 # this checkout's build/
#   scripts/masked_outputs.sh /tmp/outputs-b /work/other     # another checkout's build/
#   diff -r /tmp/outputs-a /tmp/outputs-b
#
# The runs, from the checkout's root (so the source is named as
# sample_kernels/kernels.cl in every output):
#   battery   the battery                      battery.out, battery.err, battery.status
#   json      the battery with --json FILE     json.out, json.err, json.status, battery.json
#   html      the battery with --html FILE     html.out, html.err, html.status, battery.html
#   sanitize  --sanitize with --json FILE      sanitize.out, sanitize.err, sanitize.status, sanitize.json
#             (and --html FILE, where the build accepts it beside --sanitize: sanitize.html)
#   search    --search over sample_kernels/search.cl, two scenarios, with --json FILE and --html FILE:
#             search.out, search.err, search.status, search.json, search.html
#   search-faulty  the same over a copy of search.cl that compares with < and drops the nonce's high
#             Word, on scenarios that show both: search-faulty.* (failed runs, hints, rerun commands)
#   search-sanitize  --search --sanitize with --json FILE and --html FILE: search-sanitize.*
#
# Masked (each is measured or local, so two runs of one build differ there):
#   text and page   a duration in seconds ("0.00188 s" -> "<seconds> s");
#                   a rate ("34.1 k items/s", "9.49 items/s" -> "<rate> items/s");
#                   the "(overhead-dominated)" mark, which follows the time;
#                   which side waited ("device-bound:" or "host-bound:" -> "<side>-bound:");
#                   the host's name (the "host NAME" line -> "host <host>");
#                   a hash rate ("10.6 kH/s" -> "<rate>H/s") and its share of the bound ("62 %" -> "<share> %");
#                   the temporary folder of the faulty copy ("<work>");
#                   on the page, the width of a hash rate's and its bound's bar
#   JSON            "started" (the clock time of the run); every key whose name holds
#                   "seconds" or "per_second" (durations and rates, their arrays too);
#                   pace "bound"; "speed" (the speed statistics, all derived from times);
#                   a search run's "page_read_bound" and "passes" (hash rates);
#                   the host's name in host.name and at the start of each device's "card"
# The page is also cut into one line per tag, so that a diff shows the tag that differs.
# Standard error and the exit status are kept as they are, masked as the text is.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: scripts/masked_outputs.sh OUTPUT_FOLDER [CHECKOUT, default this one]" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
checkout=$(cd "${2:-$(dirname "$0")/..}" && pwd)
program=$checkout/build/kernelsweep/kernelsweep
vendors=$checkout/build/test_equipment/standin_platform/vendors
for needed in "$program" "$vendors"; do
  [[ -e $needed ]] || { echo "masked_outputs: $needed is missing (build kernelsweep and standin_platform)" >&2; exit 2; }
done
command -v jq >/dev/null || { echo "masked_outputs: jq is missing (scripts/setup.sh --tests installs it)" >&2; exit 2; }
host=$(hostname)

mask_text() {
  sed -E \
    -e 's/[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)? s\b/<seconds> s/g' \
    -e 's/[0-9]+(\.[0-9]+)? ([kMGT] )?items\/s/<rate> items\/s/g' \
    -e 's/ \(overhead-dominated\)//g' \
    -e 's/\b(device|host)-bound:/<side>-bound:/g' \
    -e 's/^host .*/host <host>/' \
    -e 's/[0-9]+(\.[0-9]+)? ?[kMGT]?H\/s/<rate>H\/s/g' \
    -e 's/[0-9]+ % of this device/<share> % of this device/g' \
    -e "s|$work|<work>|g"
}

mask_page() {
  sed -E -e 's/></>\n</g' "$1" | mask_text |
    sed -E 's/(<rect class="(hashes|bound)" y="[0-9]+" height="10" width=")[0-9.]+"/\1<width>"/'
}

mask_json() {
  jq --arg host "$host" --arg work "$work" '
    walk(if type == "object" then
           with_entries(if (.key | test("seconds|per_second")) or .key == "started" or .key == "speed"
                           or .key == "page_read_bound" or .key == "passes"
                        then .value = "<masked>" else . end)
         else . end)
    | if .pace then .pace.bound = "<masked>" else . end
    | if .host then .host.name = "<host>" else . end
    | if .devices then .devices |= map(if .card then .card |= sub("^" + $host + " "; "<host> ") else . end)
      else . end
    | walk(if type == "string" then gsub($work; "<work>") else . end)' "$1"
}

# run NAME [ARG...]: one run of kernelsweep from the checkout's root, masked into $out.
run() {
  local name=$1 status=0
  shift
  (cd "$checkout" && OCL_ICD_VENDORS=$vendors OCL_ICD_PLATFORM_SORT=none "$program" "$@" \
    >"$out/$name.raw.out" 2>"$out/$name.raw.err" </dev/null) || status=$?
  echo "$status" >"$out/$name.status"
  mask_text <"$out/$name.raw.out" >"$out/$name.out"
  mask_text <"$out/$name.raw.err" >"$out/$name.err"
  rm -f "$out/$name.raw.out" "$out/$name.raw.err"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=sample_kernels/kernels.cl

run battery -s "$source"
run json -s "$source" --json "$work/battery.json"
mask_json "$work/battery.json" >"$out/battery.json"
run html -s "$source" --html "$work/battery.html"
mask_page "$work/battery.html" >"$out/battery.html"
run sanitize --sanitize -s "$source" --json "$work/sanitize.json" --html "$work/sanitize.html"
if [[ ! -s $work/sanitize.json ]]; then
  # A build that refuses --html beside --sanitize: the simulated sweep without the page.
  run sanitize --sanitize -s "$source" --json "$work/sanitize.json"
fi
mask_json "$work/sanitize.json" >"$out/sanitize.json"
if [[ -s $work/sanitize.html ]]; then mask_page "$work/sanitize.html" >"$out/sanitize.html"; fi

search=sample_kernels/search.cl
run search --search -s "$search" --scenario uniform-header --scenario target-at-a-solution \
  --json "$work/search.json" --html "$work/search.html"
mask_json "$work/search.json" >"$out/search.json"
mask_page "$work/search.html" >"$out/search.html"
mkdir "$work/faulty"
sed -e 's/hashHead(lanes\[0\]) <= target/hashHead(lanes[0]) < target/' \
  -e 's/found\[2 + 2 \* k\] = (uint)(nonce >> 32);/found[2 + 2 * k] = 0;/' "$search" >"$work/faulty/search.cl"
run search-faulty --search -s "$work/faulty/search.cl" --scenario target-at-a-solution --scenario across-2^32 \
  --json "$work/search-faulty.json" --html "$work/search-faulty.html"
mask_json "$work/search-faulty.json" >"$out/search-faulty.json"
mask_page "$work/search-faulty.html" >"$out/search-faulty.html"
run search-sanitize --search --sanitize -s "$search" --json "$work/search-sanitize.json" \
  --html "$work/search-sanitize.html"
mask_json "$work/search-sanitize.json" >"$out/search-sanitize.json"
if [[ -s $work/search-sanitize.html ]]; then mask_page "$work/search-sanitize.html" >"$out/search-sanitize.html"; fi
echo "masked_outputs: $out"
