# The goals of the scan's speed, measured against a baseline build of actrep (BASE_ACTREP, and
# BASE_GCC_ACTREP built by GCC) in alternating rounds: each round runs every program once, in
# turn, so that a change in the machine's load falls on all alike, and each figure is the
# median of the rounds' own ratios, with the middle half of those ratios beside it (the
# machine's noise, as it was in this run).
#
# Sourced by run_bench.sh, after its own tables, which sets build, data, actrep, gcc_actrep,
# time_runs, reference, make_log, here, size, big_log, big_drive, small_log, small_drive and
# the helpers drive_for, log_for and median_in. Environment: GOAL_RUNS (rounds of the large
# logs, default 7), SMALL_RUNS (rounds of the small ones), HOSTILE_SIZE and HOSTILE_RUNS (the
# hostile logs, as in run_bench.sh).
#
# 1. one thread on the board's log: the baseline's time over this build's, at least 1.3;
# 2. the default threads on it: at least 1.25, with 8 or more processors; and the share of the
#    kernel's copy of the same cached log, by as many readers as the run has threads, that the
#    run reaches (the readers' time over the run's);
# 3. a log dense with keywords ("Zmodem," eight times a line) on one thread: its speed over
#    the board's log's, at least 0.6;
# 4. the daily log (1 MiB): its time over wc -l's, at most 1.3;
# 5. nothing slower than the baseline: every size of the tables above, each hostile class,
#    at one thread and at the default, with both compilers.

goal_runs=${GOAL_RUNS:-7}
base_clang=${BASE_ACTREP:?}
base_gcc=${BASE_GCC_ACTREP:-}
[ -x "$gcc_actrep" ] && [ -x "$base_gcc" ] || { gcc_actrep=""; base_gcc=""; }
threads=$(nproc)

# The programs compared, as "name:new:baseline" words.
pairs="clang:$actrep:$base_clang"
[ -z "$gcc_actrep" ] || pairs="$pairs gcc:$gcc_actrep:$base_gcc"

# The quartiles of the numbers on standard input, one a line: "q1 median q3".
quartiles() {
  sort -g | awk '{t[NR] = $1} END {
    printf "%.3f %.3f %.3f\n", t[int((NR + 3) / 4)], t[int((NR + 1) / 2)], t[int((3 * NR + 3) / 4)] }'
}
# The quartiles of an expression of the columns of the rounds in file $1.
ratio_in() { awk "{print $2}" "$1" | quartiles; }

# Runs the new build and the baseline of each compiler in turn on the drive $3, $2 rounds,
# with the NAME=VALUE words of $settings, and then the command of any further words; the rounds
# go to file $1, four columns (clang new, clang baseline, gcc new, gcc baseline) or two, and
# the further command's last.
compare_rounds() {
  out=$1 rounds=$2 drive=$3
  shift 3
  further=$#
  for pair in $pairs; do
    rest=${pair#*:}
    set -- "$@" ";" ${settings:-} ACTREP_ROOT="$drive" "${rest%%:*}" ";" \
      ${settings:-} ACTREP_ROOT="$drive" "${rest#*:}"
  done
  # The further command's words, first in the list, go to its end, after a ";" of their own.
  [ "$further" -eq 0 ] || set -- "$@" ";"
  while [ "$further" -gt 0 ]; do
    set -- "$@" "$1"
    shift
    further=$((further - 1))
  done
  shift  # the ";" before the first program
  "$time_runs" "$rounds" "$data/output.txt" "$@" >"$out"
}

# Prints a row of the "nothing slower" table from a file of compare_rounds: for each compiler
# the quartiles of the rounds' new / baseline ratios, and a star where three rounds in four or
# more were slower than the baseline's (the first quartile above 1).
slower_row() {
  line=$(printf "%-40s" "$2")
  column=1
  for pair in $pairs; do
    set -- "$1" "$2" $(ratio_in "$1" "\$$column / \$$((column + 1))")
    flag=" "
    if awk -v q1="$3" 'BEGIN { exit !(q1 > 1) }'; then
      flag="*"
      slower=$((slower + 1))
    fi
    line="$line $(printf "%6s %6s %6s %s" "$3" "$4" "$5" "$flag")"
    column=$((column + 2))
  done
  echo "$line"
}

echo
echo "goals against the baseline ($base_clang${base_gcc:+, $base_gcc}), $goal_runs rounds"

# The log dense with keywords, of the big log's size.
dense_log=$data/dense-$size.log
if [ ! -f "$dense_log" ]; then
  echo "generating $dense_log" >&2
  yes 'Zmodem,Zmodem,Zmodem,Zmodem,Zmodem,Zmodem,Zmodem,Zmodem,' | sed 's/$/\r/' |
    head -c "$(wc -c <"$big_log")" >"$dense_log"
fi
dense_drive=$(drive_for "dense-$size" "$dense_log")
cat "$big_log" "$dense_log" >/dev/null

# Goals 1 and 3: one thread, the board's log and the dense log, each build in turn.
one=$data/goal-one-thread.txt
set --
for pair in $pairs; do
  rest=${pair#*:}
  for program in "${rest%%:*}" "${rest#*:}"; do
    [ $# -eq 0 ] || set -- "$@" ";"
    set -- "$@" ACTREP_THREADS=1 ACTREP_ROOT="$big_drive" "$program" ";" \
      ACTREP_THREADS=1 ACTREP_ROOT="$dense_drive" "$program"
  done
done
"$time_runs" "$goal_runs" "$data/output.txt" "$@" >"$one"
# Columns per compiler: new board, new dense, baseline board, baseline dense.

# The kernel's copy of the big log by `threads` readers, each a slice of it.
copy_script=$data/copy.sh
mib_total=$(( ($(wc -c <"$big_log") + 1048575) / 1048576 ))
slice=$(( (mib_total + threads - 1) / threads ))
{
  echo "i=0"
  echo "while [ \$i -lt $threads ]; do"
  echo "  dd if='$big_log' of=/dev/null bs=1M skip=\$((i * $slice)) count=$slice status=none &"
  echo "  i=\$((i + 1))"
  echo "done"
  echo "wait"
} >"$copy_script"

# Goal 2: the default threads, each build in turn, and the readers' copy.
default=$data/goal-default.txt
settings=
compare_rounds "$data/goal-default-builds.txt" 1 "$big_drive"  # a warm-up round
compare_rounds "$default" "$goal_runs" "$big_drive" sh "$copy_script"
copy_column=$(( $(echo $pairs | wc -w) * 2 + 1 ))

# Goal 4: the daily log, each build in turn, and wc -l.
daily=$data/goal-daily.txt
compare_rounds "$daily" "$small_runs" "$small_drive" wc -l "$small_log"
wc_column=$copy_column

printf "%-50s %8s %8s %8s  %s\n" "goal (median of the rounds' ratios)" "q1" "median" "q3" "aim"
goal_row() {
  set -- "$1" $(ratio_in "$2" "$3") "$4"
  printf "%-50s %8s %8s %8s  %s\n" "$1" "$2" "$3" "$4" "$5"
}
column=1
for pair in $pairs; do
  name=${pair%%:*}
  goal_row "1. one thread, x the baseline's speed, $name" "$one" \
    "\$$((column + 2)) / \$$column" ">= 1.3"
  column=$((column + 4))
done
column=1
for pair in $pairs; do
  name=${pair%%:*}
  goal_row "2. default, x the baseline's speed, $name" "$default" \
    "\$$((column + 1)) / \$$column" ">= 1.25 ($threads processors)"
  goal_row "   default, share of $threads readers' copy, $name" "$default" \
    "\$$copy_column / \$$column" "0.8"
  column=$((column + 2))
done
column=1
for pair in $pairs; do
  name=${pair%%:*}
  goal_row "3. dense log, x the board's log's speed, $name" "$one" \
    "\$$column / \$$((column + 1))" ">= 0.6"
  goal_row "   the baseline's, $name" "$one" "\$$((column + 2)) / \$$((column + 3))" ""
  column=$((column + 4))
done
column=1
for pair in $pairs; do
  name=${pair%%:*}
  goal_row "4. 1 MiB log, x wc -l's time, $name" "$daily" "\$$column / \$$wc_column" "<= 1.3"
  goal_row "   the baseline's, $name" "$daily" "\$$((column + 1)) / \$$wc_column" ""
  column=$((column + 2))
done

# Goal 5: every size and hostile class, at one thread and at the default.
echo
echo "5. nothing slower: time of this build / the baseline's, quartiles of the rounds' ratios"
header=$(printf "%-40s" "log")
for pair in $pairs; do header="$header $(printf "%22s" "${pair%%:*}: q1 median q3  ")"; done
echo "$header"
slower=0
# The one-thread and default rounds of the big log, from goals 1 and 2: this build's and the
# baseline's columns of the board's log.
awk -v n="$(echo $pairs | wc -w)" '{
  line = ""
  for (i = 0; i < n; ++i) line = line $(4 * i + 1) " " $(4 * i + 3) " "
  print line }' "$one" >"$data/goal-one-board.txt"
slower_row "$data/goal-one-board.txt" "board's kind, $size, one thread"
slower_row "$default" "board's kind, $size, default"
for step_size in 1M ${STEP_SIZES:-2M 3M 4M 6M 8M 16M} 10M; do
  step_drive=$(drive_for "$step_size" "$(log_for "$step_size")")
  settings=
  compare_rounds "$data/goal-size.txt" "$small_runs" "$step_drive"
  slower_row "$data/goal-size.txt" "board's kind, $step_size, default"
done
hostile_data=$data/long-lines-${HOSTILE_SIZE:-256}
. "$here/hostile_logs.sh"  # hostile_kinds; run_bench.sh has made the logs
for kind in $hostile_kinds dense; do
  if [ "$kind" = dense ]; then
    log=$dense_log
  else
    log=$hostile_data/$kind
  fi
  drive=$(drive_for "goal-$kind" "$log")
  cat "$log" >/dev/null
  settings=ACTREP_THREADS=1
  compare_rounds "$data/goal-hostile.txt" "${HOSTILE_RUNS:-5}" "$drive"
  slower_row "$data/goal-hostile.txt" "$kind, one thread"
  settings=
  compare_rounds "$data/goal-hostile.txt" "${HOSTILE_RUNS:-5}" "$drive"
  slower_row "$data/goal-hostile.txt" "$kind, default"
done
echo "*: slower than the baseline in three rounds of four or more ($slower)"
