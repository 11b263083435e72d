#!/bin/sh
# Times the scan on one thread on logs whose items the length cap ends (long lines, runs of NUL
# bytes, of spaces, of hyphens, quotation marks that run over lines, binary data) and on a log
# of the board's kind with a quotation mark before every line, beside a log of the board's
# kind, for this build of actrep and, when given, another one, in turn.
#
# Usage: long_lines.sh BUILD_DIR [OTHER_ACTREP]
# Environment: SIZE (each log's size in MiB, default 256), RUNS (rounds, default 5).
#
# Each round runs every log once with each program (ACTREP_THREADS=1, the log page-cached),
# alternating, so that a change in the machine's load falls on both alike. Prints for each log
# the median GB/s of each program and the median of the rounds' own ratios, and checks that
# both write the same report.
set -eu

build=${1:?usage: long_lines.sh BUILD_DIR [OTHER_ACTREP]}
other=${2:-}
mib=${SIZE:-256}
runs=${RUNS:-5}
bytes=$((mib * 1024 * 1024))
data=$build/bench-data/long-lines-$mib
actrep=$build/actrep
reference=$build/actrep_reference
make_log=$build/bench/actrep_make_log
for tool in "$actrep" "$reference" "$make_log" ${other:+"$other"}; do
  [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
done
mkdir -p "$data"

. "$(dirname "$0")/hostile_logs.sh"
make_logs
kinds=$hostile_kinds

# A drive for each log, and each log read once into the page cache.
. "$(dirname "$0")/drives.sh"
for kind in $kinds; do
  drive_for "$kind" "$data/$kind" >/dev/null
  cat "$data/$kind" >/dev/null
done

now() { date +%s%N; }
# Runs `program` on the log of `kind`; prints the seconds it took.
time_run() {
  start=$(now)
  ACTREP_THREADS=1 ACTREP_ROOT=$data/drive-$2 "$1" </dev/null || { echo "$1 failed on $2" >&2; exit 1; }
  end=$(now)
  echo "$start $end" | awk '{ printf "%.6f\n", ($2 - $1) / 1e9 }'
}

results=$data/times
: >"$results"
round=1
while [ "$round" -le "$runs" ]; do
  for kind in $kinds; do
    this=$(time_run "$actrep" "$kind")
    cp "$data/drive-$kind/WC30/DISP/HELLO9.BBS" "$data/report-this"
    that=-
    if [ -n "$other" ]; then
      that=$(time_run "$other" "$kind")
      cmp -s "$data/report-this" "$data/drive-$kind/WC30/DISP/HELLO9.BBS" ||
        { echo "the two programs' reports differ on $kind" >&2; exit 1; }
    fi
    echo "$kind $this $that" >>"$results"
  done
  round=$((round + 1))
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
echo "logs of $mib MiB, $runs rounds, one thread; GB/s are medians of the rounds"
if [ -n "$other" ]; then
  printf '%-13s %12s %12s %10s\n' log "this GB/s" "other GB/s" "this/other"
else
  printf '%-13s %12s\n' log "GB/s"
fi
for kind in $kinds; do
  size=$(wc -c <"$data/$kind")
  this=$(awk -v k="$kind" '$1 == k { print $2 }' "$results" | median)
  gbs_this=$(echo "$size $this" | awk '{ printf "%.2f", $1 / $2 / 1e9 }')
  if [ -n "$other" ]; then
    that=$(awk -v k="$kind" '$1 == k { print $3 }' "$results" | median)
    gbs_that=$(echo "$size $that" | awk '{ printf "%.2f", $1 / $2 / 1e9 }')
    ratio=$(awk -v k="$kind" '$1 == k { print $3 / $2 }' "$results" | median)
    printf '%-13s %12s %12s %10.2f\n' "$kind" "$gbs_this" "$gbs_that" "$ratio"
  else
    printf '%-13s %12s\n' "$kind" "$gbs_this"
  fi
done
