#!/bin/sh
# actrep against real failures of the host, one case a run: a read-only disk, a full disk, no
# file handle left, the log a directory, a missing \wc30. Each run is made without a
# controlling terminal (setsid), so that the message goes to standard error; each case checks
# the exit status, the message (its error number and location), the explanation below it (the
# host path and the host's reason) and what is left of the report.
# A case that needs what this machine does not allow (mounting, /dev/full, a lower file limit)
# says so and skips with status 77; ACTREP_SANITIZED set in the environment tells that actrep
# is a sanitized build.
# Usage: real_faults.sh ACTREP_BINARY SOURCE_DIR CASE
set -u
actrep=$1
source_dir=$2
case_name=$3
. "$source_dir/tests/lib.sh"
make_scratch faults
mounted=""
trap '[ -n "$mounted" ] && umount "$mounted"; rm -rf "$scratch"' EXIT

skip() {
  echo "SKIP: $case_name: $*"
  exit 77
}
report=WC30/DISP/HELLO9.BBS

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
  # The report is a link to /dev/full: its first write takes nothing, 61 at 877.
  [ -c /dev/full ] || skip "there is no /dev/full"
  new_drive "$scratch/drive"
  ln -s /dev/full "$drive/$report"
  run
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
    "actrep: cannot open the log: the folder C:\\WC30 ($drive/WC30) does not exist"
  [ -z "$(ls -A "$drive")" ] || fail "something was created: $(ls -A "$drive")"
  ;;
*)
  echo "no such case: $case_name"
  exit 2
  ;;
esac

finish
