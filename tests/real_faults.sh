#!/bin/sh
# actrep against real failures and hostile settings of the host, one case a run: a read-only
# disk, a full disk, no file handle left, the log a directory, a missing \wc30, closed standard
# descriptors, a file-size limit, a broken pipe on standard error, a read of the log failing on
# the scan's threads, a memory limit, the report a link to the log, links at the report as
# root, a strict umask, an account that may not write DISP. Each run is made without a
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
  # 192, and no report. The limit is the lowest under which actrep starts at all, found by
  # raising it from 3: the descriptors that the process inherits use up some of it, and below
  # it the loader has no descriptor for the program's libraries either.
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
    [ "$status" -eq 0 ] || grep -q '^Error' "$scratch/err" && break
    [ "$limit" -lt 64 ] || skip "actrep does not start under any limit up to 64 open files"
    limit=$((limit + 1))
  done
  echo "actrep starts with a limit of $limit open files"
  expect_status 67
  expect_error "Error 67  at pgm-ctr: 192 " \
    "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): Too many open files"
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
  # normal run writes the report; a read failure after the report is open (the log a terminal
  # whose other side goes away) leaves the report empty, and the message goes nowhere.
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
  command -v python3 >/dev/null 2>&1 || skip "python3 is needed for a terminal as the log"
  for closed in "1 2" "0 2"; do
    case_name="closed-descriptors, $closed closed, read failure"
    new_drive "$scratch/pty-$(echo $closed | tr -d ' ')"
    echo "yesterday" >"$drive/$report"
    redirections=$(for fd in $closed; do printf ' %s>&-' "$fd"; done)
    status=$(python3 - "$drive" "$actrep" "$redirections" <<'PY'
import os, pty, subprocess, sys, time
drive, actrep, redirections = sys.argv[1:]
master, slave = pty.openpty()
log = os.path.join(drive, "WC30", "ACTIVITY.001")
os.remove(log)
os.symlink(os.ttyname(slave), log)
os.close(slave)
child = subprocess.Popen(
    ["setsid", "-w", "sh", "-c", "exec %s; exec \"$0\"" % redirections, actrep],
    env=dict(os.environ, ACTREP_ROOT=drive), stdin=subprocess.DEVNULL)
os.write(master, b"Call 1, Zmodem\n")
time.sleep(0.5)  # the first line is read at the opening; the next read waits
os.close(master)  # and fails: the terminal's other side is gone
print(child.wait())
PY
)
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
        why="it is a symbolic link, which root does not write through"
      fi
      expect_error "Error 75  at pgm-ctr: 192 " \
        "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): $why"
      cmp -s "$drive/WC30/ACTIVITY.001" "$source_dir/examples/drive/WC30/ACTIVITY.001" ||
        fail "the log changed"
    done
  done
  ;;
links-as-root)
  # Run as root, the report is not written through a symbolic link, nor when it has another
  # hard link: 75 at 192, and the file the link leads to is left as it was. Another account
  # writes through a symbolic link as before.
  [ "$(id -u)" -eq 0 ] || skip "not run as root"
  for link in symbolic hard dangling; do
    case_name="links-as-root, $link link"
    new_drive "$scratch/drive-$link"
    echo "precious" >"$scratch/victim-$link"
    case $link in
    symbolic) ln -s "$scratch/victim-$link" "$drive/$report" ;;
    hard) ln "$scratch/victim-$link" "$drive/$report" ;;
    dangling) ln -s "$scratch/created-$link" "$drive/$report" ;;
    esac
    run
    expect_status 75
    if [ $link = hard ]; then
      why="it has more than one hard link, which root does not write through"
    else
      why="it is a symbolic link, which root does not write through"
    fi
    expect_error "Error 75  at pgm-ctr: 192 " \
      "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): $why"
    [ "$(cat "$scratch/victim-$link")" = precious ] || fail "the linked file changed"
    [ -e "$scratch/created-$link" ] && fail "a file was created through the link"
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
  case_name="unprivileged, the report a link into a folder that does not exist"
  ln -s "$scratch/nowhere/HELLO9.BBS" "$drive/$report"
  run_unprivileged
  expect_status 76
  expect_error "Error 76  at pgm-ctr: 192 " \
    "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): No such file or directory"
  ;;
two-runs)
  # Run A is stopped after it emptied the report (its log a FIFO fed by the test); run B, on
  # another drive whose DISP is the same folder, finds the report locked: 51 at 192, and the
  # report stays as A left it. A then ends normally with its whole report. A run killed while
  # it holds the report leaves no lock behind: the next run writes the report.
  new_drive "$scratch/a"
  drive_a=$drive
  rm "$drive_a/WC30/ACTIVITY.001"
  mkfifo "$drive_a/WC30/ACTIVITY.001" || skip "cannot make a FIFO"
  new_drive "$scratch/b"
  rm -r "$drive/WC30/DISP"
  ln -s "$drive_a/WC30/DISP" "$drive/WC30/DISP"
  log=$source_dir/examples/drive/WC30/ACTIVITY.001
  for ending in continued killed; do
    case_name="two-runs, the first $ending"
    echo "yesterday" >"$drive_a/$report"
    (cd "$scratch" && ACTREP_ROOT=$drive_a setsid -w sh -c 'echo $$ >"$1"; exec "$0"' \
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
    kill -STOP "$pid"
    run
    expect_status 51
    expect_error "Error 51  at pgm-ctr: 192 " \
      "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/$report): it is locked: another program holds it, such as another run that is writing it"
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
      run
      expect_status 0
      expect_report "$expected_report"
    fi
  done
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
