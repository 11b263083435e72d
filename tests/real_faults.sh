#!/bin/sh
# actrep against real failures and hostile settings of the host, one case a run: a read-only
# disk, a full disk, no file handle left, the log a directory or a device, a missing \wc30,
# closed standard descriptors, a file-size limit, a broken pipe on standard error, a read of
# the log failing on the scan's threads, a memory limit, the report a link to the log, links
# below the root as root (also swapped in while root runs), links in a folder that everyone
# may write, a strict umask, an account that may not write DISP, two runs at once (also on a
# disk that keeps no locks, and beside a script's flock), the report's owner and a hand-over
# of it that fails. What the kernel will not fail on demand (a read, a lock, fchown) fails in
# a preloaded library of the tests' (ACTREP_FAILING_CALLS_LIBRARY). Each run is made without a
# controlling terminal (setsid), so that the message goes to standard error; each case checks
# the exit status, the message (its error number and location), the explanation below it (the
# host path and the host's reason) and what is left of the report.
# A case that needs what this machine does not allow (mounting, /dev/full, a lower file limit,
# dropping privileges) says so and skips with status 77; ACTREP_SANITIZED set in the
# environment tells that actrep is a sanitized build.
# Usage: real_faults.sh ACTREP_BINARY SOURCE_DIR CASE
set -u
actrep=$1
source_dir=$2
case_name=$3
. "$source_dir/tests/lib.sh"
make_scratch faults
mounted=""
# The mounts made, the last made first, so that each is unmounted before the one it lies on.
trap 'for m in $mounted; do umount "$m"; done; rm -rf "$scratch"' EXIT

skip() {
  echo "SKIP: $case_name: $*"
  exit 77
}
report=WC30/DISP/HELLO9.BBS
expected_report=$source_dir/tests/data/example_report.bbs

# Runs the command given as an unprivileged account (nobody), or as the account of the test
# when that is not root.
unprivileged() {
  if [ "$(id -u)" -ne 0 ]; then
    "$@"
  else
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
  fi
}
# Skips unless `unprivileged` works here; the scratch directory and a copy of actrep in it
# are then open to that account, wherever the build tree lies.
need_unprivileged() {
  share_program_with_others
  unprivileged true 2>/dev/null || skip "cannot run as the account nobody (setpriv)"
}
# Skips unless the test runs as root: the files are made as one account and the run is made as
# another, or given to another (chown).
need_another_account() {
  [ "$(id -u)" -eq 0 ] || skip "needs root, to make the files as one account and run actrep as another"
  need_unprivileged
}
# As `run`, as the unprivileged account.
run_unprivileged() {
  (cd "$scratch" && ACTREP_ROOT=$drive unprivileged setsid -w "$actrep" "$@" \
    >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
}
# The report holds exactly the bytes of file $1.
expect_report() { cmp -s "$drive/$report" "$1" || fail "the report is not $1"; }

case $case_name in
read-only-disk)
  # The create of the report fails on a disk mounted read-only: 70 at 192, and the report of an
  # earlier run is left as it was.
  mkdir "$scratch/disk"
  mount -t tmpfs -o size=4m tmpfs "$scratch/disk" 2>"$scratch/mount-error" ||
    skip "cannot mount a tmpfs here: $(cat "$scratch/mount-error")"
  mounted=$scratch/disk
  new_drive "$scratch/disk"
  echo "yesterday" >"$drive/$report"
  mount -o remount,ro "$scratch/disk" 2>"$scratch/mount-error" ||
    skip "cannot remount the tmpfs read-only: $(cat "$scratch/mount-error")"
  run
  expect_status 70
  expect_error "Error 70  at pgm-ctr: 192 " \
    "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): Read-only file system"
  [ "$(cat "$drive/$report")" = "yesterday" ] || fail "the earlier report changed"
  ;;
disk-full)
  # The report is a link to /dev/full: its first write takes nothing, 61 at 877. (Root does not
  # write through a link at the report, so the run is made as another account.)
  [ -c /dev/full ] || skip "there is no /dev/full"
  need_unprivileged
  new_drive "$scratch/drive"
  ln -s /dev/full "$drive/$report"
  run_unprivileged
  expect_status 61
  expect_error "Error 61  at pgm-ctr: 877 " \
    "actrep: cannot write the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): the disk is full"
  [ "$(readlink "$drive/$report")" = /dev/full ] || fail "the report is no longer the link"
  ;;
no-file-handle)
  # A limit on open files that lets the log open but leaves no handle for the report: 67 at
  # 192, and no report. The limit is the lowest under which the log opens, found by raising
  # it from 3: the descriptors that the process inherits use up some of it, below it the
  # loader has no descriptor for the program's libraries, and the folders of the log's name
  # are open while it is opened.
  (ulimit -n 64) 2>/dev/null || skip "cannot lower the limit on open files"
  # The sanitizers' run-time needs descriptors of its own (the check of an object's type opens
  # a pipe to test whether memory can be read), and with none left reports false errors.
  [ -z "${ACTREP_SANITIZED:-}" ] || skip "a sanitized build cannot run with no descriptor left"
  new_drive "$scratch/drive"
  limit=3
  while :; do
    # The limit applies to actrep only, not to opening the files that take its output.
    (ulimit -n "$limit" && cd "$scratch" && ACTREP_ROOT=$drive exec setsid -w "$actrep") \
      >"$scratch/out" 2>"$scratch/err" </dev/null
    status=$?
    { [ "$status" -eq 0 ] || grep -q '^Error' "$scratch/err"; } &&
      ! grep -q '^Error 67  at pgm-ctr: 167 ' "$scratch/err" && break
    [ "$limit" -lt 64 ] || skip "actrep does not start under any limit up to 64 open files"
    limit=$((limit + 1))
  done
  echo "actrep opens its log with a limit of $limit open files"
  expect_status 67
  # The host path is the one whose opening found no descriptor: the report, or a folder of its
  # name, which are opened one by one.
  [ "$(sed -n 1p "$scratch/err")" = "Error 67  at pgm-ctr: 192 " ] &&
    sed -n 2p "$scratch/err" | grep -Eqx "actrep: cannot create the report C:\\\\WC30\\\\DISP\\\\HELLO9\\.BBS \\($drive/(WC30|WC30/DISP|$report)\\): Too many open files" ||
    fail "standard error: $(cat "$scratch/err")"
  [ -e "$drive/$report" ] && fail "a report was created"
  ;;
log-directory)
  # The log is a directory: 75 at 167, and the earlier report is left as it was.
  new_drive "$scratch/drive"
  rm "$drive/WC30/ACTIVITY.001"
  mkdir "$drive/WC30/ACTIVITY.001"
  echo "yesterday" >"$drive/$report"
  run
  expect_status 75
  expect_error "Error 75  at pgm-ctr: 167 " \
    "actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): it is a folder, not a file"
  [ "$(cat "$drive/$report")" = "yesterday" ] || fail "the earlier report changed"
  ;;
log-device)
  # A log that is a device, or a link to one, is no file: reading /dev/zero never ends. 75 at
  # 167 before the report is touched, on one thread and on sixteen, as root (a device node
  # at the log's own name, which root opens without following) and as another account (a
  # link to /dev/zero or /dev/full, which that account follows). Each run is bounded in time.
  for who in root other; do
    for device in zero full; do
      for threads in 1 16; do
        case_name="log-device, $who, /dev/$device, $threads thread(s)"
        new_drive "$scratch/drive-$who-$device-$threads"
        echo "yesterday" >"$drive/$report"
        rm "$drive/WC30/ACTIVITY.001"
        if [ "$who" = root ]; then
          if [ "$(id -u)" -ne 0 ]; then
            echo "not run as root: no device node at the log's own name"
            continue
          fi
          # shellcheck disable=SC2046
          if ! mknod "$drive/WC30/ACTIVITY.001" c $(stat -c '0x%t 0x%T' /dev/$device) ||
            ! head -c 1 "$drive/WC30/ACTIVITY.001" >/dev/null 2>&1; then
            echo "cannot make a device node here (a file system mounted nodev)"
            continue
          fi
        else
          need_unprivileged
          ln -s /dev/$device "$drive/WC30/ACTIVITY.001"
          # The account may write the report, so that only the log's refusal keeps it as it is.
          chmod 777 "$drive/WC30/DISP" && chmod 666 "$drive/$report"
        fi
        if [ "$who" = root ]; then as=""; else as=unprivileged; fi
        (cd "$scratch" && ACTREP_ROOT=$drive ACTREP_THREADS=$threads $as timeout 10 \
          setsid -w "$actrep" >"$scratch/out" 2>"$scratch/err" </dev/null)
        status=$?
        expect_status 75
        expect_error "Error 75  at pgm-ctr: 167 " \
          "actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): it is a character device, not a file, and could be read without end: the log must be a file (or a FIFO)"
        [ "$(cat "$drive/$report")" = "yesterday" ] || fail "the earlier report changed"
      done
    done
  done
  ;;
missing-wc30)
  # The drive has no \wc30: 76 at 167, and nothing is created.
  drive=$scratch/empty-drive
  mkdir -p "$drive"
  run
  expect_status 76
  expect_error "Error 76  at pgm-ctr: 167 " \
    "actrep: cannot open the log: the folder C:\\WC30 ($drive/WC30) does not exist: ACTREP_ROOT is $drive: check ACTREP_ROOT"
  [ -z "$(ls -A "$drive")" ] || fail "something was created: $(ls -A "$drive")"
  ;;
closed-descriptors)
  # Started with standard descriptors closed, the run's files never take their numbers: a
  # normal run writes the report; a read failure after the report is open leaves the report
  # empty, and the message goes nowhere.
  for closed in "0 1 2" "1 2" "0 2"; do
    case_name="closed-descriptors, $closed closed, normal run"
    new_drive "$scratch/normal-$(echo $closed | tr -d ' ')"
    redirections=$(for fd in $closed; do printf ' %s>&-' "$fd"; done)
    (cd "$scratch" && ACTREP_ROOT=$drive setsid -w sh -c "exec $redirections; exec \"\$0\"" \
      "$actrep" </dev/null)
    status=$?
    expect_status 0
    expect_report "$expected_report"
  done
  # The log's second read fails with EIO (ACTREP_FAILING_READ, a preloaded read): the first
  # block was read at the opening, so the report is open and emptied when it fails.
  [ -n "${ACTREP_FAILING_CALLS_LIBRARY:-}" ] || skip "no library to make a read fail"
  for closed in "1 2" "0 2"; do
    case_name="closed-descriptors, $closed closed, read failure"
    new_drive "$scratch/failing-$(echo $closed | tr -d ' ')"
    echo "yesterday" >"$drive/$report"
    redirections=$(for fd in $closed; do printf ' %s>&-' "$fd"; done)
    (cd "$scratch" && ACTREP_ROOT=$drive ACTREP_FAILING_READ=2 \
      LD_PRELOAD=$ACTREP_FAILING_CALLS_LIBRARY setsid -w sh -c "exec $redirections; exec \"\$0\"" \
      "$actrep" </dev/null)
    status=$?
    expect_status 72
    [ -f "$drive/$report" ] && [ ! -s "$drive/$report" ] ||
      fail "the report is not empty: $(od -c "$drive/$report" | head -3)"
  done
  ;;
file-size-limit)
  # A file-size limit below the report's size is a full disk: the first write takes the 10
  # bytes that the limit allows, 61 at 877, and no signal ends the process.
  new_drive "$scratch/drive"
  # Standard error goes through a pipe, since the limit holds for a file that takes it too.
  (
    cd "$scratch" && ACTREP_ROOT=$drive setsid -w env --default-signal=XFSZ \
      prlimit --fsize=10 "$actrep" 2>&1 >"$scratch/out" </dev/null
    echo $? >"$scratch/status"
  ) | cat >"$scratch/err"
  status=$(cat "$scratch/status")
  expect_status 61
  expect_error "Error 61  at pgm-ctr: 877 " \
    "actrep: cannot write the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): File too large"
  head -c 10 "$expected_report" >"$scratch/first-bytes"
  expect_report "$scratch/first-bytes"
  ;;
broken-pipe)
  # Standard error a pipe that nobody reads: the message is lost, the status is still 53.
  new_drive "$scratch/drive"
  rm "$drive/WC30/ACTIVITY.001"
  (
    sleep 0.3  # the reader, `true`, is gone by now
    cd "$scratch" && ACTREP_ROOT=$drive setsid -w env --default-signal=PIPE "$actrep" \
      2>&1 >/dev/null </dev/null
    echo $? >"$scratch/status"
  ) | true
  status=$(cat "$scratch/status")
  expect_status 53
  ;;
read-failure-on-threads)
  # On four threads, the 20th positioned read of a 5 MiB log fails with EIO (a preloaded pread,
  # ACTREP_FAILING_PREAD_LIBRARY): 72 at 220, the report left empty, and the explanation gives
  # the host path and the host's reason, as a failing read on one thread does.
  [ -n "${ACTREP_FAILING_PREAD_LIBRARY:-}" ] || skip "no library to make a read fail"
  new_drive "$scratch/drive"
  log=$drive/WC30/ACTIVITY.001
  while [ "$(wc -c <"$log")" -lt 5242880 ]; do
    cat "$log" "$log" >"$scratch/doubled" && mv "$scratch/doubled" "$log"
  done
  (cd "$scratch" && ACTREP_ROOT=$drive ACTREP_THREADS=4 ACTREP_FAILING_PREAD=20 \
    LD_PRELOAD=$ACTREP_FAILING_PREAD_LIBRARY setsid -w "$actrep" \
    >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
  expect_status 72
  expect_error "Error 72  at pgm-ctr: 220 " \
    "actrep: cannot read the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): Input/output error"
  [ -f "$drive/$report" ] && [ ! -s "$drive/$report" ] || fail "the report is not empty"
  ;;
memory-limit)
  # Under every limit on the address space, from one that lets nothing start up to one under
  # which the run ends normally, actrep either does not start (the loader fails), or ends
  # with 7 or 14 and its message, or writes the whole report. It never ends by a signal.
  [ -z "${ACTREP_SANITIZED:-}" ] || skip "a sanitized build cannot run under a memory limit"
  prlimit --as=100000000 true 2>/dev/null || skip "cannot set a limit on the address space"
  new_drive "$scratch/drive"
  limit_kb=512
  memory_errors=0
  while :; do
    rm -f "$drive/$report"
    (cd "$scratch" && ACTREP_ROOT=$drive setsid -w prlimit --as=$((limit_kb * 1024)) "$actrep" \
      >"$scratch/out" 2>"$scratch/err" </dev/null)
    status=$?
    case_name="memory-limit, $limit_kb KiB"
    case $status in
    0)
      expect_report "$expected_report"
      break
      ;;
    7 | 14)
      # The message and the explanation below it, or the one line of a start that failed.
      memory_errors=$((memory_errors + 1))
      if [ "$(cat "$scratch/err")" != "Program too big to fit in memory" ]; then
        sed -n 1p "$scratch/err" | grep -Eqx "Error $status  at pgm-ctr: (167|192|220|[0-9]{3,4}) " &&
          sed -n 2p "$scratch/err" | grep -Eqx "actrep: .*memory.*" &&
          [ "$(wc -l <"$scratch/err")" -eq 2 ] ||
          fail "status $status, standard error: $(cat "$scratch/err")"
      fi
      ;;
    139)
      # Under the lowest limits the dynamic loader itself may crash on its own out-of-memory
      # path, before any of actrep's code runs and so before any limit let actrep start.
      [ ! -s "$scratch/err" ] && [ "$memory_errors" -eq 0 ] ||
        fail "status 139, standard error: $(head -c 300 "$scratch/err")"
      ;;
    127)
      # The loader's own messages: a library it cannot map, or no room for the first
      # thread's thread-local data.
      grep -Eq "error while loading shared libraries|cannot allocate TLS data structures" \
        "$scratch/err" ||
        fail "status 127, standard error: $(cat "$scratch/err")"
      [ "$memory_errors" -eq 0 ] || fail "the loader failed under a higher limit than actrep"
      ;;
    *)
      fail "status $status, standard error: $(head -c 300 "$scratch/err")"
      ;;
    esac
    [ "$limit_kb" -lt 262144 ] || { fail "no run ended normally under 256 MiB"; break; }
    limit_kb=$((limit_kb + 64))
  done
  echo "actrep ran to its end under a limit of $limit_kb KiB; $memory_errors limit(s) gave 7 or 14"
  case_name=memory-limit
  [ "$memory_errors" -gt 0 ] || fail "no limit gave an out-of-memory error"
  ;;
report-is-log)
  # The report a symbolic or a hard link to the log: 75 at 192, and the log keeps its bytes;
  # for root and for any other account alike (root's part only where the test runs as root).
  [ "$(id -u)" -eq 0 ] || echo "note: not run as root: root's refusal of the links is not checked"
  for who in $([ "$(id -u)" -eq 0 ] && echo root) other; do
    for link in "ln -s ../ACTIVITY.001" ln; do
      case_name="report-is-log, $who, $link"
      [ "$who" = other ] && need_unprivileged
      new_drive "$scratch/drive-$who-$(echo $link | tr -d ' ./')"
      chmod 666 "$drive/WC30/ACTIVITY.001"
      if [ "$link" = ln ]; then
        ln "$drive/WC30/ACTIVITY.001" "$drive/$report"
      else
        ln -s ../ACTIVITY.001 "$drive/$report"
      fi
      if [ "$who" = other ]; then run_unprivileged; else run; fi
      expect_status 75
      # Root refuses the link itself; another account finds that the report is the log.
      if [ "$who" = other ]; then
        why="it is the same file as $drive/WC30/ACTIVITY.001, which is being read"
      elif [ "$link" = ln ]; then
        why="it has more than one hard link, which root does not write through"
      else
        why="it is a symbolic link of root's, which a run as root does not follow (whoever may write beside it could lead root to any file): run actrep as the board's own account"
      fi
      expect_error "Error 75  at pgm-ctr: 192 " \
        "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): $why"
      cmp -s "$drive/WC30/ACTIVITY.001" "$source_dir/examples/drive/WC30/ACTIVITY.001" ||
        fail "the log changed"
    done
  done
  ;;
links-as-root)
  # Run as root, no symbolic link below the drive's root is followed, wherever it stands: at
  # the report, at DISP or WC30, at the log; nor is a report with another hard link written.
  # Each gives 75 at the operation, naming the link and its owner (the board's account), and
  # the files it leads to are left as they were. Another account follows a link as before.
  [ "$(id -u)" -eq 0 ] || skip "not run as root"
  refusal="which a run as root does not follow (whoever may write beside it could lead root to any file): run actrep as the board's own account"
  for link in symbolic hard dangling disp wc30 log; do
    case_name="links-as-root, $link link"
    new_drive "$scratch/drive-$link"
    elsewhere=$scratch/elsewhere-$link
    mkdir -p "$elsewhere/DISP"
    echo "precious" >"$elsewhere/DISP/HELLO9.BBS"
    printf 'Zmodem,Zmodem,Zmodem\r\n' >"$elsewhere/ACTIVITY.001"
    cp -p "$elsewhere/DISP/HELLO9.BBS" "$elsewhere/ACTIVITY.001" "$scratch/"
    chmod 600 "$elsewhere/ACTIVITY.001"
    at=192
    operation="create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): it is a symbolic link of daemon's"
    case $link in
    symbolic) ln -s "$elsewhere/DISP/HELLO9.BBS" "$drive/$report" ;;
    hard)
      ln "$elsewhere/DISP/HELLO9.BBS" "$drive/$report"
      operation="create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): it has more than one hard link, which root does not write through"
      ;;
    dangling) ln -s "$scratch/created-$link" "$drive/$report" ;;
    disp)
      rmdir "$drive/WC30/DISP"
      ln -s "$elsewhere/DISP" "$drive/WC30/DISP"
      operation="create the report: the folder C:\\WC30\\DISP ($drive/WC30/DISP) is a symbolic link of daemon's"
      ;;
    wc30)
      rm -r "$drive/WC30"
      ln -s "$elsewhere" "$drive/WC30"
      at=167
      operation="open the log: the folder C:\\WC30 ($drive/WC30) is a symbolic link of daemon's"
      ;;
    log)
      rm "$drive/WC30/ACTIVITY.001"
      ln -s "$elsewhere/ACTIVITY.001" "$drive/WC30/ACTIVITY.001"
      at=167
      operation="open the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): it is a symbolic link of daemon's"
      ;;
    esac
    # The links are the board's (here daemon's), which may write in the board's folders.
    find "$drive" -type l -exec chown -h daemon:daemon {} +
    run
    expect_status 75
    [ $link = hard ] || operation="$operation, $refusal"
    expect_error "Error 75  at pgm-ctr: $at " "actrep: cannot $operation"
    cmp -s "$elsewhere/DISP/HELLO9.BBS" "$scratch/HELLO9.BBS" || fail "the linked report changed"
    [ -e "$scratch/created-$link" ] && fail "a file was created through the link"
    [ $link = log ] && [ -e "$drive/$report" ] && fail "a report was written"
  done
  case_name="links-as-root, another account"
  need_unprivileged
  new_drive "$scratch/drive-other"
  echo "old" >"$scratch/other-target"
  chmod 666 "$scratch/other-target"
  ln -s "$scratch/other-target" "$drive/$report"
  run_unprivileged
  expect_status 0
  cmp -s "$scratch/other-target" "$expected_report" || fail "not written through the link"
  ;;
link-swaps-against-root)
  # The board's account (nobody, which owns WC30 and DISP) swaps DISP, and the log, for links
  # into another account's folder (daemon's, which only daemon may read) as fast as it can,
  # while root runs actrep 300 times, the report deleted before each run. No run writes or
  # creates anything outside the drive or gives anything there away, every report written is
  # the board's account's and counts the board's own log, and a run that meets a link refuses
  # it (75). The runs and how they ended are printed.
  [ "$(id -u)" -eq 0 ] || skip "not run as root"
  [ -x /usr/bin/python3 ] || skip "/usr/bin/python3 is needed to swap the names fast enough"
  need_unprivileged
  new_drive "$scratch/drive"
  private=$scratch/private
  mkdir "$private"
  printf 'Newsletter,Newsletter\r\nStatistics\r\n' >"$private/ACTIVITY.001"
  chown -R daemon:daemon "$private"
  chmod 700 "$private"
  listing_before=$(ls -ln --time-style=+ "$private")
  chown -R nobody:nogroup "$drive/WC30"
  # The board's account's links, swapped in and out with rename(2), each swap at once.
  unprivileged ln -s "$private" "$drive/WC30/DISP.link"
  unprivileged ln -s "$private/ACTIVITY.001" "$drive/WC30/LOG.link"
  # The swapper is stopped while the test looks at the drive between runs, so that the real
  # folders have their names; it runs on meanwhile.
  setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 - "$drive/WC30" \
    "$scratch/stop" <<'PY' &
import os, sys
wc30, stop = sys.argv[1:]
os.chdir(wc30)
n = 0
while n % 256 or not os.path.exists(stop):
    for real, link, held in (("DISP", "DISP.link", "DISP.real"),
                             ("ACTIVITY.001", "LOG.link", "LOG.real")):
        os.rename(real, held)
        os.rename(link, real)
        os.rename(real, link)
        os.rename(held, real)
    n += 1
PY
  swapper=$!
  stop_process "$swapper"
  runs=0 written=0 refused=0 missing=0 other=0 outside=0 given_away=0 wrong=0
  while [ "$runs" -lt 300 ]; do
    find "$drive/WC30" -name HELLO9.BBS -delete
    kill -CONT "$swapper"
    run
    stop_process "$swapper"
    runs=$((runs + 1))
    case $status in
    0) written=$((written + 1)) ;;
    75) refused=$((refused + 1)) ;;
    53 | 76) missing=$((missing + 1)) ;;
    *)
      other=$((other + 1))
      fail "run $runs: status $status: $(cat "$scratch/err")"
      ;;
    esac
    [ "$(ls -ln --time-style=+ "$private")" = "$listing_before" ] || {
      outside=$((outside + 1))
      ls -ln --time-style=+ "$private" >"$scratch/outside-$runs"
      chown daemon:daemon "$private"/*
      find "$private" -name HELLO9.BBS -delete
    }
    # The report, under whichever name the real DISP has now (find follows no link).
    for made in $(find "$drive/WC30" -name HELLO9.BBS); do
      [ "$(stat -c %U:%G "$made")" = nobody:nogroup ] || given_away=$((given_away + 1))
      cmp -s "$made" "$expected_report" || wrong=$((wrong + 1))
    done
  done
  touch "$scratch/stop"
  kill -CONT "$swapper"
  wait "$swapper"
  echo "$runs runs as root against the swaps: $written wrote the report, $refused refused a link (75), $missing found DISP or the log missing (53, 76), $other ended otherwise"
  echo "outside the drive: $outside run(s) wrote or changed something; reports not the board's: $given_away; reports not of the board's log: $wrong"
  [ "$outside" -eq 0 ] || fail "$outside run(s) wrote outside the drive: $(cat "$scratch"/outside-* | head -5)"
  [ "$given_away" -eq 0 ] || fail "$given_away report(s) were not given to the board's account"
  [ "$wrong" -eq 0 ] || fail "$wrong report(s) did not count the board's own log"
  [ "$refused" -gt 0 ] || fail "no run met a link: the swaps did not reach the runs"
  [ "$written" -gt 0 ] || fail "no run wrote the report between the swaps"
  ;;
shared-folder-links)
  # DISP is writable by all with the sticky bit (as /tmp is), the board's account (nobody)
  # owns it, and another account (daemon) put a link at HELLO9.BBS to the board's own file.
  # The board's run does not follow it, whatever fs.protected_symlinks says, and root's run
  # names the link and its owner: 75 at 192 each, the file left as it was. A link of the
  # board's own there is followed.
  [ "$(id -u)" -eq 0 ] || skip "not run as root: cannot give a link to another account"
  need_unprivileged
  new_drive "$scratch/drive"
  chown nobody:nogroup "$drive/WC30/DISP"
  chmod 1777 "$drive/WC30/DISP"
  echo "precious" >"$drive/WC30/DISP/BOARD.TXT"
  chown nobody:nogroup "$drive/WC30/DISP/BOARD.TXT"
  ln -s BOARD.TXT "$drive/$report"
  chown -h daemon:daemon "$drive/$report"
  for who in board root; do
    case_name="shared-folder-links, the board's run"
    if [ $who = board ]; then
      run_unprivileged
      why="it is a symbolic link of daemon's in a folder of nobody's that everyone may write, and a link there that neither this run's account nor the folder's owner made is not followed: remove the link"
    else
      case_name="shared-folder-links, root's run"
      run
      why="it is a symbolic link of daemon's, which a run as root does not follow (whoever may write beside it could lead root to any file): run actrep as the board's own account"
    fi
    expect_status 75
    expect_error "Error 75  at pgm-ctr: 192 " \
      "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): $why"
    [ "$(cat "$drive/WC30/DISP/BOARD.TXT")" = precious ] || fail "the board's file changed"
  done
  case_name="shared-folder-links, the board's own link"
  chown -h nobody:nogroup "$drive/$report"
  run_unprivileged
  expect_status 0
  cmp -s "$drive/WC30/DISP/BOARD.TXT" "$expected_report" || fail "not written through the link"
  ;;
failed-handover)
  # Root creates the report in the board's DISP and cannot give it to the board's account
  # (fchown fails, as on a network disk that maps root to another account; a preloaded
  # fchown): 75 at 192 (72 for an input/output error), explained, and the file is removed,
  # so that the board's next run writes it as before.
  [ "$(id -u)" -eq 0 ] || skip "not run as root"
  [ -n "${ACTREP_FAILING_CALLS_LIBRARY:-}" ] || skip "no library to make fchown fail"
  need_unprivileged
  for failure in EPERM:75:"Operation not permitted" EIO:72:"Input/output error"; do
    err=${failure%%:*}
    expected_status=${failure#*:}
    reason=${expected_status#*:}
    expected_status=${expected_status%%:*}
    case_name="failed-handover, $err"
    new_drive "$scratch/drive-$err"
    chown nobody:nogroup "$drive/WC30/DISP"
    (cd "$scratch" && ACTREP_ROOT=$drive LD_PRELOAD=$ACTREP_FAILING_CALLS_LIBRARY \
      ACTREP_FAILING_FCHOWN=$err setsid -w "$actrep" >"$scratch/out" 2>"$scratch/err" </dev/null)
    status=$?
    expect_status "$expected_status"
    expect_error "Error $expected_status  at pgm-ctr: 192 " \
      "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): a run as root could not give it to nobody, the owner of its folder ($reason), so it was removed again: run actrep as the board's own account"
    [ -e "$drive/$report" ] && fail "the report root could not hand over is still there"
    run_unprivileged
    expect_status 0
    expect_report "$expected_report"
  done
  ;;
umask)
  # Under a strict umask the report that a run creates has its owner's write bit, so that the
  # next run may write it again.
  for mask in 0222 0777; do
    case_name="umask $mask"
    new_drive "$scratch/drive-$mask"
    for round in first second; do
      # The test's own files are opened before the umask is set: under 0777 a second round
      # could not open what the first created, but as root.
      (umask $mask && cd "$scratch" && exec env ACTREP_ROOT="$drive" setsid -w "$actrep") \
        >"$scratch/out" 2>"$scratch/err" </dev/null
      status=$?
      expect_status 0
    done
    [ -n "$(find "$drive/$report" -perm -u+w)" ] || fail "the report has no owner's write bit"
  done
  ;;
unprivileged)
  # An account that may read the log but not write in DISP: 75 at 192; one that may not read
  # the log: 75 at 167.
  need_another_account
  new_drive "$scratch/drive"
  run_unprivileged
  expect_status 75
  expect_error "Error 75  at pgm-ctr: 192 " \
    "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): Permission denied"
  [ -e "$drive/$report" ] && fail "a report was created"
  chmod 600 "$drive/WC30/ACTIVITY.001"
  run_unprivileged
  expect_status 75
  expect_error "Error 75  at pgm-ctr: 167 " \
    "actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): Permission denied"
  case_name="unprivileged, a folder that cannot be listed"
  # WC30 may be searched but not listed, and the log's name is in lower case: the fault is the
  # folder's, not that of a log that is not there.
  chmod 644 "$drive/WC30/ACTIVITY.001"
  mv "$drive/WC30/ACTIVITY.001" "$drive/WC30/activity.001"
  chmod 311 "$drive/WC30"
  run_unprivileged
  expect_status 75
  expect_error "Error 75  at pgm-ctr: 167 " \
    "actrep: cannot open the log: the folder C:\\WC30 ($drive/WC30) cannot be listed, so no name in another case can be found in it: Permission denied"
  chmod 755 "$drive/WC30"
  mv "$drive/WC30/activity.001" "$drive/WC30/ACTIVITY.001"
  case_name="unprivileged, WC30 a link that leads nowhere"
  # Another account than root follows links below the root: one that leads nowhere leaves
  # nothing under it (53), where root refuses the link itself (links-as-root).
  mv "$drive/WC30" "$drive/WC30.real"
  ln -s "$scratch/nowhere" "$drive/WC30"
  run_unprivileged
  expect_status 53
  expect_error "Error 53  at pgm-ctr: 167 " \
    "actrep: cannot open the log: the folder C:\\WC30 ($drive/WC30) is a link that leads nowhere"
  rm "$drive/WC30"
  mv "$drive/WC30.real" "$drive/WC30"
  case_name="unprivileged, the report a link into a folder that does not exist"
  ln -s "$scratch/nowhere/HELLO9.BBS" "$drive/$report"
  run_unprivileged
  expect_status 76
  expect_error "Error 76  at pgm-ctr: 192 " \
    "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): No such file or directory"
  ;;
two-runs | two-runs-without-file-locks | wrapper-lock)
  # Run A is stopped after it emptied the report (its log a FIFO fed by the test); run B, on
  # another drive whose DISP is the same folder (a link, which B's account follows), finds the
  # report locked: 51 at 192, and the report stays as A left it. A then ends normally with its
  # whole report. A run killed while it holds the report leaves no lock behind: the next run
  # writes the report.
  # Without file locks, every lock on the drive fails with ENOLCK (a preloaded fcntl and
  # flock), as on a file system that keeps none: the runs take a lock file in /run/lock
  # instead, and keep each other out the same way; twenty runs at once then leave one run's
  # whole report, never lines of several.
  # With wrapper-lock, what a script sees that uses flock(1): while A holds the report,
  # `flock -n` on it finds it locked; while a script holds it with flock, a run changes nothing.
  need_unprivileged
  preload=""
  if [ "$case_name" = two-runs-without-file-locks ]; then
    [ -n "${ACTREP_FAILING_CALLS_LIBRARY:-}" ] || skip "no library to make the locks fail"
    [ -d /run/lock ] && [ -w /run/lock ] || skip "there is no /run/lock to take a lock file in"
    preload="LD_PRELOAD=$ACTREP_FAILING_CALLS_LIBRARY ACTREP_FAILING_LOCK=ENOLCK ACTREP_FAILING_LOCK_UNDER=$scratch"
  fi
  mode=$case_name
  new_drive "$scratch/a"
  drive_a=$drive
  rm "$drive_a/WC30/ACTIVITY.001"
  mkfifo "$drive_a/WC30/ACTIVITY.001" || skip "cannot make a FIFO"
  new_drive "$scratch/b"
  drive_b=$drive
  rm -r "$drive_b/WC30/DISP"
  ln -s "$drive_a/WC30/DISP" "$drive_b/WC30/DISP"
  unprivileged_account=$(unprivileged id -un)
  chown "$unprivileged_account" "$drive_a/WC30/DISP"
  log=$source_dir/examples/drive/WC30/ACTIVITY.001
  run_b() {
    (cd "$scratch" && unprivileged env ACTREP_ROOT=$drive_b $preload setsid -w "$actrep" \
      >"$scratch/out" 2>"$scratch/err" </dev/null)
    status=$?
  }
  locked_error() {
    expect_error "Error 51  at pgm-ctr: 192 " \
      "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($1): it is locked: another program holds it, such as another run that is writing it"
  }
  for ending in continued killed; do
    case_name="$mode, the first $ending"
    echo "yesterday" >"$drive_a/$report"
    chown "$unprivileged_account" "$drive_a/$report"
    (cd "$scratch" && env ACTREP_ROOT=$drive_a $preload setsid -w sh -c 'echo $$ >"$1"; exec "$0"' \
      "$actrep" "$scratch/pid" >"$scratch/out-a" 2>"$scratch/err-a" </dev/null) &
    runner=$!
    exec 3>"$drive_a/WC30/ACTIVITY.001"  # waits for A to open its log
    head -c 1000 "$log" >&3
    tries=0
    while [ -s "$drive_a/$report" ] && [ "$tries" -lt 100 ]; do
      sleep 0.05
      tries=$((tries + 1))
    done
    [ -s "$drive_a/$report" ] && fail "the first run did not empty the report"
    pid=$(cat "$scratch/pid")
    stop_process "$pid"
    if [ "$mode" = wrapper-lock ]; then
      flock -n -E 99 "$drive_a/$report" true
      status=$?
      [ "$status" -eq 99 ] || fail "flock -n on the report did not find it locked (status $status)"
    else
      run_b
      expect_status 51
      locked_error "$drive_b/$report"
    fi
    [ -s "$drive_a/$report" ] && fail "the second run changed the report"
    if [ "$ending" = continued ]; then
      kill -CONT "$pid"
      tail -c +1001 "$log" >&3
      exec 3>&-
      wait "$runner"
      status=$?
      expect_status 0
      expect_report "$expected_report"
    else
      kill -KILL "$pid"
      exec 3>&-
      wait "$runner"
      run_b
      expect_status 0
      expect_report "$expected_report"
    fi
  done
  if [ "$mode" = wrapper-lock ]; then
    # A script that holds the report with flock(1), to copy it whole, keeps a run out: the run
    # ends with 51 and the report stays as it was.
    case_name="wrapper-lock, a script holding the report"
    echo "yesterday" >"$drive_a/$report"
    rm "$drive_a/WC30/ACTIVITY.001"
    cp "$log" "$drive_a/WC30/ACTIVITY.001"
    drive=$drive_a
    flock "$drive_a/$report" sh -c 'cd "$1" && ACTREP_ROOT=$2 setsid -w "$3" >"$1/out" 2>"$1/err" </dev/null; echo $? >"$1/status"' \
      sh "$scratch" "$drive_a" "$actrep"
    status=$(cat "$scratch/status")
    expect_status 51
    locked_error "$drive_a/$report"
    [ "$(cat "$drive_a/$report")" = yesterday ] || fail "the report changed under the script's lock"
  fi
  if [ "$mode" = two-runs-without-file-locks ]; then
    case_name="$mode, the lock file"
    lock_file=/run/lock/actrep-$(printf '%x-%x' $(stat -c '%d %i' "$drive_a/$report")).lock
    [ -f "$lock_file" ] || fail "no lock file $lock_file was taken"
    case_name="$mode, twenty runs at once"
    # A log of some 2 MiB, so that the runs overlap; the report one run gives alone.
    rm "$drive_a/WC30/ACTIVITY.001"
    cp "$log" "$drive_a/WC30/ACTIVITY.001"
    while [ "$(wc -c <"$drive_a/WC30/ACTIVITY.001")" -lt 2000000 ]; do
      cat "$drive_a/WC30/ACTIVITY.001" "$drive_a/WC30/ACTIVITY.001" >"$scratch/doubled" &&
        mv "$scratch/doubled" "$drive_a/WC30/ACTIVITY.001"
    done
    (cd "$scratch" && env ACTREP_ROOT=$drive_a $preload setsid -w "$actrep" </dev/null)
    cp "$drive_a/$report" "$scratch/alone.bbs"
    for i in $(seq 20); do
      (cd "$scratch" && env ACTREP_ROOT=$drive_a ACTREP_THREADS=1 $preload setsid -w "$actrep" \
        >/dev/null 2>&1 </dev/null; echo $? >"$scratch/status-$i") &
    done
    wait
    written=$(cat "$scratch"/status-* | grep -c '^0$')
    refused=$(cat "$scratch"/status-* | grep -c '^51$')
    echo "twenty runs at once: $written wrote the report, $refused found it locked"
    [ $((written + refused)) -eq 20 ] || fail "statuses: $(cat "$scratch"/status-* | tr '\n' ' ')"
    [ "$written" -ge 1 ] || fail "no run wrote the report"
    expect_report "$scratch/alone.bbs"
    rm -f "$lock_file"
  fi
  ;;
report-on-another-disk)
  # The report on another file system whose inode number is the log's (the first file of two
  # fresh tmpfs mounts): it is not the log, and the run writes it.
  mkdir -p "$scratch/drive/WC30"
  drive=$scratch/drive
  mount -t tmpfs -o size=1m tmpfs "$drive/WC30" 2>"$scratch/mount-error" ||
    skip "cannot mount a tmpfs here: $(cat "$scratch/mount-error")"
  mounted=$drive/WC30
  cp "$source_dir/examples/drive/WC30/ACTIVITY.001" "$drive/WC30/"
  mkdir "$drive/WC30/DISP"
  mount -t tmpfs -o size=1m tmpfs "$drive/WC30/DISP" 2>"$scratch/mount-error" ||
    skip "cannot mount a second tmpfs: $(cat "$scratch/mount-error")"
  mounted="$drive/WC30/DISP $mounted"
  echo "yesterday" >"$drive/$report"
  [ "$(stat -c %i "$drive/$report")" = "$(stat -c %i "$drive/WC30/ACTIVITY.001")" ] ||
    skip "the two files have different inode numbers here"
  run
  expect_status 0
  expect_report "$expected_report"
  ;;
owner)
  # A report that root creates takes the owner and group of DISP; one that root left behind in
  # a folder of its own is refused to another account with both accounts named.
  need_another_account
  new_drive "$scratch/drive"
  chown nobody:nogroup "$drive/WC30/DISP"
  run
  expect_status 0
  [ "$(stat -c %U:%G "$drive/$report")" = nobody:nogroup ] ||
    fail "the report root created is $(stat -c %U:%G "$drive/$report")'s"
  run_unprivileged
  expect_status 0
  expect_report "$expected_report"
  # Root hands over only a report it creates, and to the folder's owner and group both:
  # a report of the board's in a DISP of root's stays the board's; in a DISP of the board's
  # account and root's group, the report is the board's as well.
  for owners in "root:root nobody:nogroup nobody:nogroup" "nobody:root - nobody:root"; do
    set -- $owners
    case_name="owner, DISP $1, report $2"
    chown "$1" "$drive/WC30/DISP"
    rm -f "$drive/$report"
    if [ "$2" != - ]; then
      echo "yesterday" >"$drive/$report"
      chown "$2" "$drive/$report"
    fi
    run
    expect_status 0
    [ "$(stat -c %U:%G "$drive/$report")" = "$3" ] ||
      fail "the report is $(stat -c %U:%G "$drive/$report")'s, not $3's"
    run_unprivileged
    expect_status 0
  done
  case_name="owner, a report root left"
  chown root:root "$drive/WC30/DISP" "$drive/$report"
  run_unprivileged
  expect_status 75
  expect_error "Error 75  at pgm-ctr: 192 " \
    "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): Permission denied: HELLO9.BBS belongs to root, and this run is nobody's"
  ;;
stack-limit)
  # Swept at 1 and 16 threads on a log of 17 MiB: a stack limit below what the run needs is
  # refused at the start (7, "Program too big to fit in memory", the earlier report left as it
  # was), at or above it the run gives the exact report; never a fault. The sweep begins at
  # 20 KiB: below it the system's loader itself fails at times before any program's first
  # instruction (/bin/true too: 1 run in 30 at 16 KiB, half of them at 12 KiB, all at 8 KiB).
  # The runs get only their two settings as environment, which shares the stack's limit.
  new_drive "$scratch/drive"
  log=$drive/WC30/ACTIVITY.001
  while [ "$(wc -c <"$log")" -lt $((17 << 20)) ]; do
    cat "$log" "$log" >"$scratch/more" && mv "$scratch/more" "$log"
  done
  run
  expect_status 0
  cp "$drive/$report" "$scratch/expected"
  for threads in 1 16; do
    for kib in 20 24 32 64 128 255 256 512 8192; do
      case_name="stack-limit, ulimit -s $kib, $threads threads"
      echo "yesterday" >"$drive/$report"
      (ulimit -s $kib && cd "$scratch" && env -i ACTREP_ROOT="$drive" ACTREP_THREADS=$threads \
        setsid -w "$actrep" >"$scratch/out" 2>"$scratch/err" </dev/null)
      status=$?
      if [ $kib -lt 256 ]; then
        expect_status 7
        printf 'Program too big to fit in memory\n' | cmp -s - "$scratch/err" ||
          fail "standard error: $(cat "$scratch/err")"
        [ "$(cat "$drive/$report")" = yesterday ] || fail "the earlier report changed"
      else
        expect_status 0
        expect_report "$scratch/expected"
      fi
    done
  done
  ;;
*)
  echo "no such case: $case_name"
  exit 2
  ;;
esac

finish
