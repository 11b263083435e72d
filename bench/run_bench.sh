#!/bin/sh
# Times actrep against what a user would reach for, on the same generated log in one run.
#
# Usage: run_bench.sh BUILD_DIR
# Environment: SIZE (the big log's size, default 1G), RUNS (runs of each fast tool, default 5),
# SLOW_RUNS (runs of awk and of the item-by-item actrep, default 3), THREADS (the thread counts
# to time actrep at besides its default, default "1 2 4 8").
#
# SMALL_RUNS (rounds of the small logs' table and of the rows below, default 41), STEP_SIZES
# (the logs timed at the default threads and on one thread, default "2M 3M 4M 6M 8M 16M"),
# HOSTILE_SIZE (the hostile logs' size in MiB, default 256), HOSTILE_RUNS (their rounds,
# default 5), GCC_ACTREP (actrep built by GCC, timed in the same rounds at its default and on
# one thread, when it exists; make bench builds it), BASE_ACTREP and BASE_GCC_ACTREP (the
# baseline's builds by clang and by GCC: with them, the goals against it follow, goals.sh;
# make bench builds them), GOAL_RUNS (the goals' rounds on the large logs, default 7).
#
# Generates a 1 MiB log and a SIZE log with actrep_make_log under BUILD_DIR/bench-data (once),
# reads the big one into the page cache, times each tool RUNS times on it, and prints the
# median time, the throughput and the ratio of throughputs to actrep's, then actrep's peak
# resident memory on both logs and at each thread count. The fast tools (actrep at its default
# and at each of THREADS, wc, grep) run in turn, one round after another, so that a change in
# the machine's load falls on all alike; the ratios are the medians of each round's own ratios. It also checks that actrep and the
# item-by-item actrep write the same report.
set -eu

build=${1:-build}
size=${SIZE:-1G}
runs=${RUNS:-5}
slow_runs=${SLOW_RUNS:-3}
thread_counts=${THREADS:-1 2 4 8}
here=$(cd "$(dirname "$0")" && pwd)
data=$build/bench-data
mkdir -p "$data"

actrep=$build/actrep
by_items=$build/bench/actrep_by_items
make_log=$build/bench/actrep_make_log
time_runs=$build/bench/actrep_time_runs
reference=$build/actrep_reference
small_runs=${SMALL_RUNS:-41}
gcc_actrep=${GCC_ACTREP:-}
for tool in "$actrep" "$by_items" "$make_log" "$time_runs" "$reference"; do
  [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 1; }
done
for tool in wc grep awk /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool" >&2; exit 1; }
done

. "$here/drives.sh"

log_for() {
  log=$data/activity-$1.log
  if [ ! -f "$log" ]; then
    echo "generating $log" >&2
    "$make_log" --size "$1" "$log"
  fi
  echo "$log"
}

small_log=$(log_for 1M)
big_log=$(log_for "$size")
small_drive=$(drive_for 1M "$small_log")
big_drive=$(drive_for "$size" "$big_log")
bytes=$(wc -c <"$big_log")

keywords="-e -------------- -e READY -e downloaded -e New\ user -e message\ left -e Zmodem \
-e Newsletter -e EXCEEDED -e DROPPING -e Bulletin -e Ymodem -e Statistics -e UPLOADED \
-e Comment -e Xmodem"

# Runs "$@" and prints its wall time in seconds. (Its output goes to a file: GNU grep stops at
# the first match when it writes to /dev/null.)
seconds() {
  start=$(date +%s%N)
  "$@" >"$data/output.txt"
  end=$(date +%s%N)
  echo "$start $end" | awk '{printf "%.4f\n", ($2 - $1) / 1e9}'
}

# The median of the numbers on standard input, one a line.
median_of_lines() {
  sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'
}

# The median of N runs of a command (given as the words after N).
median() {
  n=$1
  shift
  i=0
  while [ "$i" -lt "$n" ]; do
    seconds "$@"
    i=$((i + 1))
  done | median_of_lines
}

run_actrep() { ACTREP_ROOT=$2 "$1"; }
run_actrep_on() { ACTREP_THREADS=$1 ACTREP_ROOT=$3 "$2"; }
run_grep() { eval grep -c -F $keywords '"$big_log"'; }

echo "warming the page cache" >&2
cat "$big_log" >/dev/null
cat "$big_log" >/dev/null

echo "timing ($runs rounds of the fast tools, $slow_runs runs of the slow ones)" >&2
rounds=$data/rounds.txt
: >"$rounds"
# Columns: actrep at its default, wc, grep, then actrep at each of THREADS.
i=0
while [ "$i" -lt "$runs" ]; do
  a=$(seconds run_actrep "$actrep" "$big_drive")
  w=$(seconds wc -l "$big_log")
  g=$(seconds run_grep)
  line="$a $w $g"
  for n in $thread_counts; do
    line="$line $(seconds run_actrep_on "$n" "$actrep" "$big_drive")"
  done
  if [ -x "$gcc_actrep" ]; then
    line="$line $(seconds run_actrep "$gcc_actrep" "$big_drive")"
    line="$line $(seconds run_actrep_on 1 "$gcc_actrep" "$big_drive")"
    line="$line $(seconds run_actrep_on 1 "$actrep" "$big_drive")"
  fi
  echo "$line" >>"$rounds"
  i=$((i + 1))
done
# The median of column $1 of the rounds; a column may be an expression of $1, $2 and $3.
column_median() {
  awk "{print $1}" "$rounds" | median_of_lines
}
t_actrep=$(column_median '$1')
t_wc=$(column_median '$2')
t_grep=$(column_median '$3')
r_wc=$(column_median '$2 / $1')
r_grep=$(column_median '$3 / $1')
t_awk=$(median "$slow_runs" awk -f "$here/count_events.awk" "$big_log")
t_items=$(median "$slow_runs" run_actrep_on 1 "$by_items" "$big_drive")

# The same report from both builds of actrep.
run_actrep "$actrep" "$big_drive"
cp "$big_drive/WC30/DISP/HELLO9.BBS" "$data/report-fast.bbs"
run_actrep_on 1 "$by_items" "$big_drive"
if cmp -s "$data/report-fast.bbs" "$big_drive/WC30/DISP/HELLO9.BBS"; then
  same=yes
else
  same="NO: the reports differ"
fi

peak_kib() {
  /usr/bin/time -f %M sh -c "ACTREP_ROOT=$2 $1" 2>&1 >/dev/null | tail -1
}
rss_small=$(peak_kib "$actrep" "$small_drive")
rss_big=$(peak_kib "$actrep" "$big_drive")
peak_kib_on() {
  /usr/bin/time -f %M env ACTREP_THREADS=$1 ACTREP_ROOT=$3 "$2" 2>&1 >/dev/null | tail -1
}

echo
echo "log: $big_log, $bytes bytes; page-cached; $(nproc) processors; load: $(uptime)"
printf "%-34s %10s %10s %14s\n" "tool" "median s" "GB/s" "GB/s / actrep's"
row() {
  awk -v name="$1" -v t="$2" -v ta="$t_actrep" -v b="$bytes" 'BEGIN {
    printf "%-34s %10.3f %10.3f %14.2f\n", name, t, b / t / 1e9, ta / t }'
}
row "actrep, default threads" "$t_actrep"
column=4
for n in $thread_counts; do
  row "actrep, ACTREP_THREADS=$n" "$(column_median "\$$column")"
  column=$((column + 1))
done
row "wc -l" "$t_wc"
row "grep -c -F, the 15 keywords" "$t_grep"
row "awk, the rules per comma field" "$t_awk"
row "actrep, item by item" "$t_items"
echo
echo "throughput against wc -l and grep -c -F, medians of the rounds' own ratios; peak memory"
printf "%-34s %10s %10s %10s\n" "actrep" "x wc -l" "x grep" "peak KiB"
printf "%-34s %10.2f %10.2f %10s\n" "default threads" "$r_wc" "$r_grep" "$rss_big"
column=4
for n in $thread_counts; do
  printf "%-34s %10.2f %10.2f %10s\n" "ACTREP_THREADS=$n" \
    "$(column_median "\$2 / \$$column")" "$(column_median "\$3 / \$$column")" \
    "$(peak_kib_on "$n" "$actrep" "$big_drive")"
  column=$((column + 1))
done
if [ -x "$gcc_actrep" ]; then
  # The GCC build's columns follow the thread counts': its default, its one thread, and
  # clang's one thread again, beside it in the round.
  g=$column
  echo
  echo "the same program built by GCC ($gcc_actrep), in the same rounds"
  printf "%-34s %10s %10s %14s\n" "actrep built by GCC" "median s" "GB/s" "x clang's time"
  gcc_row() {
    awk -v name="$1" -v t="$2" -v r="$3" -v b="$bytes" 'BEGIN {
      printf "%-34s %10.3f %10.3f %14.2f\n", name, t, b / t / 1e9, r }'
  }
  gcc_row "default threads" "$(column_median "\$$g")" "$(column_median "\$$g / \$1")"
  gcc_row "ACTREP_THREADS=1" "$(column_median "\$$((g + 1))")" \
    "$(column_median "\$$((g + 1)) / \$$((g + 2))")"
  run_actrep "$gcc_actrep" "$big_drive"
  cmp -s "$data/report-fast.bbs" "$big_drive/WC30/DISP/HELLO9.BBS" ||
    echo "the GCC build's report differs" >&2
  echo
fi
echo "goals: default >= 2 x wc -l with 8 or more processors, >= 1.0 x with 4; >= 15 x grep;"
echo "       one thread no slower than before (0.38 x wc -l); peak memory 8 MiB or less"
echo "actrep peak resident memory: $rss_small KiB on the 1 MiB log, $rss_big KiB on the $size log"
echo "same report as the item-by-item build: $same"

# The daily log: a board's log of 1 to 10 MiB takes a few milliseconds, so the process's start
# is much of it. actrep_time_runs times each command without a shell between, in rounds.
log_10m=$(log_for 10M)
drive_10m=$(drive_for 10M "$log_10m")
small_rounds=$data/small-rounds.txt
"$time_runs" "$small_runs" "$data/output.txt" \
  ACTREP_ROOT="$small_drive" "$actrep" ";" wc -l "$small_log" ";" \
  ACTREP_ROOT="$drive_10m" "$actrep" ";" wc -l "$log_10m" ";" \
  "$actrep" --version ";" /bin/true >"$small_rounds"
# The median of column $2 of the rounds in file $1; a column may be an expression.
median_in() {
  awk "{print $2}" "$1" | median_of_lines
}
echo
echo "small logs, $small_runs rounds: median ms, and the median of the rounds' ratios to wc -l"
printf "%-34s %10s %10s\n" "command" "median ms" "x wc -l"
# A row: its name, its column and, for a log, the expression of its ratio to wc -l.
small_row() {
  ratio=-
  [ -z "${3:-}" ] || ratio=$(median_in "$small_rounds" "$3" | awk '{printf "%.2f", $1}')
  printf "%-34s %10.2f %10s\n" "$1" "$(median_in "$small_rounds" "$2 * 1000")" "$ratio"
}
small_row "actrep, 1 MiB log" '$1' '$1 / $2'
small_row "wc -l, 1 MiB log" '$2'
small_row "actrep, 10 MiB log" '$3' '$3 / $4'
small_row "wc -l, 10 MiB log" '$4'
small_row "actrep --version" '$5'
small_row "/bin/true" '$6' 
echo "goals: 1 MiB within 1.3 x wc -l, 10 MiB within 1.5 x"

# The default threads against one thread where the scan in parts begins: no size should be
# slower at the default.
echo
echo "default threads against one thread, $small_runs rounds: median ms, median of the rounds' ratios"
printf "%-34s %10s %10s %10s\n" "log" "1 thread" "default" "default/1"
for step_size in ${STEP_SIZES:-2M 3M 4M 6M 8M 16M}; do
  step_drive=$(drive_for "$step_size" "$(log_for "$step_size")")
  "$time_runs" "$small_runs" "$data/output.txt" \
    ACTREP_THREADS=1 ACTREP_ROOT="$step_drive" "$actrep" ";" \
    ACTREP_ROOT="$step_drive" "$actrep" >"$data/step-rounds.txt"
  printf "%-34s %10.2f %10.2f %10.2f\n" "board's kind, $step_size" \
    "$(median_in "$data/step-rounds.txt" '$1 * 1000')" \
    "$(median_in "$data/step-rounds.txt" '$2 * 1000')" \
    "$(median_in "$data/step-rounds.txt" '$2 / $1')"
done

# The same on the hostile logs (hostile_logs.sh), where few or no line ends divide the log
# into parts: the default should still be no slower than one thread.
mib=${HOSTILE_SIZE:-256}
bytes=$((mib * 1024 * 1024))

hostile_runs=${HOSTILE_RUNS:-5}
data_hostile=$data/long-lines-$mib
(
  data=$data_hostile
  mkdir -p "$data"
  . "$here/hostile_logs.sh"
  make_logs
  for kind in $hostile_kinds; do
    drive=$(drive_for "hostile-$mib-$kind" "$data/$kind")
    cat "$data/$kind" >/dev/null
    "$time_runs" "$hostile_runs" "$data/output.txt" \
      ACTREP_THREADS=1 ACTREP_ROOT="$drive" "$actrep" ";" \
      ACTREP_ROOT="$drive" "$actrep" >"$data/rounds-$kind.txt"
  done
  echo
  echo "hostile logs of $mib MiB, $hostile_runs rounds: median ms, median of the rounds' ratios"
  printf "%-34s %10s %10s %10s\n" "log" "1 thread" "default" "default/1"
  for kind in $hostile_kinds; do
    printf "%-34s %10.1f %10.1f %10.2f\n" "$kind" \
      "$(median_in "$data/rounds-$kind.txt" '$1 * 1000')" \
      "$(median_in "$data/rounds-$kind.txt" '$2 * 1000')" \
      "$(median_in "$data/rounds-$kind.txt" '$2 / $1')"
  done
)

# The goals, against the baseline build (make bench builds it: BASELINE in the Makefile).
if [ -x "${BASE_ACTREP:-}" ]; then
  . "$here/goals.sh"
else
  echo
  echo "no baseline build (BASE_ACTREP): the goals against it are left out"
fi
