#!/bin/sh
# A long fuzzing campaign: each fuzz target in turn, on many processes at once, for a share of
# the whole time, each from its own corpus in the build folder (seeded from fuzz/corpus, which
# the campaign never writes). Prints each target's totals at its end: the inputs run by all
# its processes, their rate, the corpus kept and libFuzzer's coverage of it (cov: the edges
# reached, ft: the features).
#
# Usage: campaign.sh BUILD_DIR
# Environment: FUZZ_HOURS (the whole campaign, default 1; fractions such as 0.5 are fine),
# FUZZ_JOBS (processes at once, default every processor), FUZZ_TARGETS (default
# "scan_fuzzer whole_run_fuzzer"; the time is shared evenly between them, or by the shares
# given as TARGET:SHARE, e.g. "scan_fuzzer:19 whole_run_fuzzer:1": the scan target runs some
# twenty times as many inputs a second, so a campaign that counts inputs gives it the time).
#
# A finding stops the process that made it (the others go on): the input that failed is left
# as BUILD_DIR/crash-*, and the campaign fails once every target has had its turn. Each
# process's log is BUILD_DIR/TARGET-campaign/fuzz-N.log.
set -eu

build=$(cd "${1:?usage: campaign.sh BUILD_DIR}" && pwd)
hours=${FUZZ_HOURS:-1}
jobs=${FUZZ_JOBS:-$(nproc)}
targets=${FUZZ_TARGETS:-scan_fuzzer whole_run_fuzzer}
here=$(cd "$(dirname "$0")" && pwd)

shares=0
for entry in $targets; do
  share=${entry#*:}
  [ "$share" = "$entry" ] && share=1
  case $share in
    '' | *[!0-9]* | 0) echo "campaign.sh: $entry: a share is a whole number above 0" >&2; exit 2 ;;
  esac
  shares=$((shares + share))
done

failed=0
for entry in $targets; do
  target=${entry%%:*}
  share=${entry#*:}
  [ "$share" = "$entry" ] && share=1
  seconds=$(awk -v h="$hours" -v s="$share" -v n="$shares" 'BEGIN { printf "%d", h * 3600 * s / n }')
  [ "$seconds" -ge 1 ] || { echo "campaign.sh: FUZZ_HOURS=$hours is too short" >&2; exit 2; }
  # The corpora of `make fuzz`, so that a campaign and the short runs build on each other.
  case $target in
    whole_run_fuzzer) corpus=$build/fuzz-corpus ;;
    scan_fuzzer) corpus=$build/scan-fuzz-corpus ;;
    *) corpus=$build/$target-corpus ;;
  esac
  mkdir -p "$corpus"
  logs=$build/$target-campaign
  rm -rf "$logs"
  mkdir -p "$logs"
  echo "== $target: $jobs processes for $seconds s; corpus $corpus, logs $logs"
  # The scan target's inputs need not be long to reach every path: items are at most 255
  # bytes (2048 hold eight caps), and the block sizes put a stretch's end anywhere.
  max_len=2048
  [ "$target" = whole_run_fuzzer ] && max_len=8192
  # As many lasting processes as jobs, each from the shared corpus and the seeds into a
  # corpus of its own (fuzz-N.corpus): processes that shared one folder reread it every second
  # and ran what the others had added (it held 21,553 files after 72 s on 14 processes, and
  # each ran 7,745 inputs a second against 9,016 apart). What they found is merged into the
  # shared corpus at the end.
  status=0
  pids=
  j=0
  while [ "$j" -lt "$jobs" ]; do
    mkdir -p "$logs/fuzz-$j.corpus"
    (cd "$logs" && exec "$build/$target" -max_total_time="$seconds" -max_len="$max_len" \
      -dict="$here/keywords.dict" -print_final_stats=1 -artifact_prefix="$build/" \
      "$logs/fuzz-$j.corpus" "$corpus" "$here/corpus" >"$logs/fuzz-$j.log" 2>&1) &
    pids="$pids $!"
    j=$((j + 1))
  done
  for pid in $pids; do
    wait "$pid" || status=$?
  done
  # Only the inputs that add coverage to the shared corpus are kept in it.
  "$build/$target" -merge=1 -max_len="$max_len" "$corpus" "$logs"/fuzz-*.corpus \
    >"$logs/merge.log" 2>&1 || status=$?
  rm -rf "$logs"/fuzz-*.corpus
  runs=$(cat "$logs"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ total += $1 } END { print total + 0 }')
  # The coverage of the corpus kept, in one pass over it: what all the processes reached.
  reached=$("$build/$target" -runs=0 -max_len="$max_len" "$corpus" 2>&1 | grep 'INITED' |
    tail -n 1)
  cov=$(printf '%s\n' "$reached" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s\n' "$reached" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(find "$corpus" -type f -exec cat {} + | wc -c)
  rate=$(awk -v r="$runs" -v t="$seconds" -v j="$jobs" \
    'BEGIN { printf "%.0f a second, %.0f a process", r / t, r / t / j }')
  echo "$target: $runs inputs in $seconds s ($rate); corpus $files files, $bytes bytes," \
    "cov ${cov:-?} ft ${ft:-?}"
  if [ "$status" -ne 0 ]; then
    echo "$target: FAILED (status $status); see $logs/fuzz-*.log and $build/crash-*" >&2
    failed=1
  fi
done
exit "$failed"
