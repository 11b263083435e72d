#!/bin/sh
# actrep on hostile activity logs of 1 MB and 10 MB (NUL and high bytes, one line without a
# line end, a Ctrl-Z in mid-item, unbalanced quotes, only separators): each run ends normally,
# writes the report that the plain reference scan expects, and takes no more memory for the
# larger log than for the smaller one on one thread, and at most 8 MiB on sixteen. Peak memory
# is the resident set that /usr/bin/time reports. Then, under limits on the address space from
# the least that a run on one thread needs upward, a run on sixteen threads ends as the run on
# one does under the same limit: with the exact report, or with the same error and message.
# Usage: bounded_memory.sh ACTREP_BINARY ACTREP_REFERENCE_BINARY
set -u
actrep=$1
reference=$2
source_dir=$(dirname "$0")/..
. "$source_dir/tests/lib.sh"
/usr/bin/time -f %M true 2>/dev/null || skip "/usr/bin/time is not installed (Debian package time)"
make_scratch memory
# The growth of the peak resident set from the 1 MB log to the 10 MB one that is allowed, in
# kilobytes: far below the 9 MB that a reader holding the data would add.
slack_kb=1024

# Runs actrep on a hostile log of kind $1 and size $2 bytes, on $3 threads; sets rss to its
# peak in kilobytes.
run_on() {
  drive=$scratch/drive
  rm -rf "$drive"
  mkdir -p "$drive/WC30/DISP"
  "$reference" log "$1" "$2" >"$drive/WC30/ACTIVITY.001" || { fail "no log made"; rss=0; return; }
  (cd "$scratch" && ACTREP_THREADS=$3 ACTREP_ROOT=$drive setsid -w /usr/bin/time -f %M -o "$scratch/rss" \
    "$actrep" >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status, standard error '$(cat "$scratch/err")'"
  "$reference" report <"$drive/WC30/ACTIVITY.001" >"$scratch/expected"
  cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$scratch/expected" ||
    fail "report differs from the reference's"
  rss=$(tail -n 1 "$scratch/rss")
}

for kind in binary long-line ctrl-z quotes separators; do
  case_name="$kind, 1 MB"
  run_on "$kind" 1048576 1
  small=$rss
  case_name="$kind, 10 MB"
  run_on "$kind" 10485760 1
  large=$rss
  case_name="$kind, 10 MB, 16 threads"
  run_on "$kind" 10485760 16
  threaded=$rss
  echo "$kind: peak resident set $small kB for 1 MB, $large kB for 10 MB," \
    "$threaded kB for 10 MB on 16 threads"
  [ "$large" -le $((small + slack_kb)) ] || fail "memory grew from $small kB to $large kB"
  # (A sanitized build's own bookkeeping takes more than that.)
  [ -n "${ACTREP_SANITIZED:-}" ] || [ "$threaded" -le 8192 ] || fail "$threaded kB on 16 threads"
done

# Runs actrep on $drive on $1 threads under a limit of $2 KiB on the address space, on four
# processors at most (so that the threads contend as on a small machine); sets status.
run_limited() {
  rm -f "$drive/WC30/DISP/HELLO9.BBS"
  (cd "$scratch" && ACTREP_THREADS=$1 ACTREP_ROOT=$drive setsid -w taskset -c 0-3 \
    prlimit --as=$(($2 * 1024)) "$actrep" >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
}

case_name="address-space limits"
if [ -n "${ACTREP_SANITIZED:-}" ]; then
  echo "SKIP: $case_name: a sanitized build cannot run under a memory limit"
elif ! prlimit --as=100000000 true 2>/dev/null || ! taskset -c 0 true 2>/dev/null; then
  echo "SKIP: $case_name: cannot set a limit on the address space or the processors"
else
  drive=$scratch/drive
  rm -rf "$drive"
  mkdir -p "$drive/WC30/DISP"
  # 32 MB: 32 parts, two a thread.
  "$reference" log quotes 33554432 >"$drive/WC30/ACTIVITY.001" || fail "no log made"
  "$reference" report <"$drive/WC30/ACTIVITY.001" >"$scratch/expected"
  # The least limit, to 256 KiB, under which the run on one thread ends normally: halving the
  # range between 1 MiB and 64 MiB.
  run_limited 1 65536
  [ "$status" -eq 0 ] || fail "no run on one thread ended normally under 64 MiB"
  low=1024
  least=65536
  while [ $((least - low)) -gt 256 ]; do
    middle=$(((low + least) / 2 / 256 * 256))
    run_limited 1 $middle
    if [ "$status" -eq 0 ]; then least=$middle; else low=$middle; fi
  done
  # The limits compared: every 256 KiB from 1 MiB below the least to 1 MiB above it, where the
  # run on one thread goes from failing (its error changes with the limit) to just fitting and
  # the sixteen threads from none to some getting memory; then, further up, as more of them
  # get it, a few limits up to 24 MiB above the least.
  limits=""
  limit=$((least - 1024))
  while [ $limit -le $((least + 1024)) ]; do
    limits="$limits $limit"
    limit=$((limit + 256))
  done
  for above in 2048 4096 8192 16384 24576; do limits="$limits $((least + above))"; done
  exact=0
  compared=0
  for limit in $limits; do
    run_limited 1 $limit
    one_status=$status
    cp "$scratch/err" "$scratch/one-err"
    run_limited 16 $limit
    compared=$((compared + 1))
    case_name="address-space limit of $limit KiB, 16 threads"
    if [ "$status" -eq 0 ] && cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$scratch/expected"; then
      exact=$((exact + 1))
    elif [ "$status" -ne "$one_status" ] || ! cmp -s "$scratch/err" "$scratch/one-err"; then
      fail "status $status, standard error '$(cat "$scratch/err")'; on one thread status" \
        "$one_status, '$(cat "$scratch/one-err")'"
    fi
  done
  echo "address space: one thread needs $least KiB; sixteen gave the exact report under" \
    "$exact of the $compared limits from $((least - 1024)) KiB to $((least + 24576)) KiB"
fi

finish
