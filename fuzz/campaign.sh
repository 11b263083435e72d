#!/bin/sh
# A long fuzzing campaign: each fuzz target in turn, on many processes at once, for a share of
# the whole time, each from its own corpus in the build folder (seeded from fuzz/corpus, which
# the campaign never writes). Prints each target's totals at its end: the inputs run, their
# rate, libFuzzer's coverage (cov: the edges reached, ft: the features) and the corpus kept.
#
# Usage: campaign.sh BUILD_DIR
# Environment: FUZZ_HOURS (the whole campaign, default 1; fractions such as 0.5 are fine),
# FUZZ_JOBS (processes at once, default every processor), FUZZ_TARGETS (default
# "scan_fuzzer whole_run_fuzzer"; the time is shared evenly between them).
#
# A finding stops its target: the input that failed is left as BUILD_DIR/crash-*, and the
# campaign fails once every target has had its turn.
set -eu

build=${1:?usage: campaign.sh BUILD_DIR}
hours=${FUZZ_HOURS:-1}
jobs=${FUZZ_JOBS:-$(nproc)}
targets=${FUZZ_TARGETS:-scan_fuzzer whole_run_fuzzer}
here=$(cd "$(dirname "$0")" && pwd)

count=0
for target in $targets; do count=$((count + 1)); done
seconds=$(awk -v h="$hours" -v n="$count" 'BEGIN { printf "%d", h * 3600 / n }')
[ "$seconds" -ge 1 ] || { echo "campaign.sh: FUZZ_HOURS=$hours is too short" >&2; exit 2; }

failed=0
for target in $targets; do
  # The corpora of `make fuzz`, so that a campaign and the short runs build on each other.
  case $target in
    whole_run_fuzzer) corpus=$build/fuzz-corpus ;;
    scan_fuzzer) corpus=$build/scan-fuzz-corpus ;;
    *) corpus=$build/$target-corpus ;;
  esac
  log=$build/$target-campaign.log
  mkdir -p "$corpus"
  echo "== $target: $jobs processes for $seconds s; corpus $corpus, log $log"
  status=0
  # The scan target's inputs need not be long to reach every path: items are at most 255
  # bytes, and the block sizes put a stretch's end anywhere.
  max_len=4096
  [ "$target" = whole_run_fuzzer ] && max_len=8192
  "$build/$target" -fork="$jobs" -max_total_time="$seconds" -max_len="$max_len" \
    -artifact_prefix="$build/" "$corpus" "$here/corpus" >"$log" 2>&1 || status=$?
  # The fork mode's last report holds the totals over all of its processes.
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)
  runs=$(printf '%s\n' "$last" | sed -n 's/^#\([0-9]*\):.*/\1/p')
  cov=$(printf '%s\n' "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s\n' "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  elapsed=$(printf '%s\n' "$last" | sed -n 's/.* time: \([0-9]*\)s.*/\1/p')
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(find "$corpus" -type f -exec cat {} + | wc -c)
  rate=$(awk -v r="${runs:-0}" -v t="${elapsed:-0}" -v j="$jobs" \
    'BEGIN { if (t > 0) printf "%.0f a second, %.0f a process", r / t, r / t / j; else print "?" }')
  echo "$target: ${runs:-0} inputs in ${elapsed:-?} s ($rate); cov ${cov:-?} ft ${ft:-?};" \
    "corpus $files files, $bytes bytes"
  if [ "$status" -ne 0 ]; then
    echo "$target: FAILED (status $status); see $log and $build/crash-*" >&2
    failed=1
  fi
done
exit "$failed"
