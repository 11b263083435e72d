#!/bin/sh
# Whole runs of actrep on real files under a temporary drive root. Every run is made without a
# controlling terminal (setsid), so that an error message goes to standard error.
# Usage: end_to_end.sh ACTREP_BINARY SOURCE_DIR
set -u
actrep=$1
source_dir=$2
. "$source_dir/tests/lib.sh"
make_scratch e2e

expected_report=$source_dir/tests/data/example_report.bbs

case_name="normal run"
new_drive "$scratch/normal"
run
expect_status 0
expect_no_output
[ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs from $expected_report"

case_name="arguments are ignored, the current directory does not matter"
new_drive "$scratch/args"
mkdir -p "$scratch/elsewhere"
(cd "$scratch/elsewhere" && ACTREP_ROOT=$drive setsid -w "$actrep" NIGHTLY --help /x >"$scratch/out" 2>"$scratch/err")
status=$?
expect_status 0
expect_no_output
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs"

case_name="a relative ACTREP_ROOT is taken from the current directory"
new_drive "$scratch/relative"
drive=relative  # run() starts actrep in $scratch
run
expect_status 0
cmp -s "$scratch/relative/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs"

case_name="a report from an earlier run is replaced"
new_drive "$scratch/replaced"
head -c 5000 /dev/zero | tr '\0' 'x' >"$drive/WC30/DISP/HELLO9.BBS"
run
expect_status 0
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report not replaced"

case_name="missing log"
new_drive "$scratch/missing-log"
rm "$drive/WC30/ACTIVITY.001"
echo "old report" >"$drive/WC30/DISP/HELLO9.BBS"
run
expect_status 53
expect_no_output
expect_error "Error 53  at pgm-ctr: 167 " \
  "actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): No such file or directory"
[ "$(cat "$drive/WC30/DISP/HELLO9.BBS")" = "old report" ] || fail "earlier report changed"

case_name="\\wc30 a symbolic link that leads nowhere"
drive=$scratch/dangling
mkdir -p "$drive"
ln -s "$scratch/nowhere" "$drive/WC30"
run
if [ "$(id -u)" -eq 0 ]; then
  # Root follows no link below the drive's root, whether it leads anywhere or not.
  expect_status 75
  expect_error "Error 75  at pgm-ctr: 167 " \
    "actrep: cannot open the log: the folder C:\\WC30 ($drive/WC30) is a symbolic link of root's, which a run as root does not follow (whoever may write beside it could lead root to any file): run actrep as the board's own account"
else
  expect_status 53
  expect_error "Error 53  at pgm-ctr: 167 " \
    "actrep: cannot open the log: the folder C:\\WC30 ($drive/WC30) is a link that leads nowhere"
fi

case_name="missing \\wc30\\disp"
new_drive "$scratch/missing-disp"
rmdir "$drive/WC30/DISP"
run
expect_status 76
expect_no_output
expect_error "Error 76  at pgm-ctr: 192 " \
  "actrep: cannot create the report: the folder C:\\WC30\\DISP ($drive/WC30/DISP) does not exist: create DISP in $drive/WC30"
[ -e "$drive/WC30/DISP" ] && fail "something was created"

# A board whose names are in lower case: the folder is named as it is on the disk, and DISP is
# to be made in it, not in a WC30 beside it.
case_name="missing \\wc30\\disp, in a lower-case tree"
drive=$scratch/lower-case
mkdir -p "$drive/wc30"
cp "$source_dir/examples/drive/WC30/ACTIVITY.001" "$drive/wc30/activity.001"
run
expect_status 76
expect_error "Error 76  at pgm-ctr: 192 " \
  "actrep: cannot create the report: the folder C:\\WC30\\DISP ($drive/wc30/DISP) does not exist: create DISP in $drive/wc30"

# A WC30 made beside wc30 (as a sysop might, following advice for a tree in capitals): the
# one in capitals is taken, and the explanation says so, naming the other.
case_name="WC30 beside wc30"
mkdir -p "$drive/WC30/DISP"
run
expect_status 53
expect_error "Error 53  at pgm-ctr: 167 " \
  "actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): No such file or directory; of $drive/WC30 and $drive/wc30, whose names differ only in case, it looked in $drive/WC30"

case_name="report is a directory"
new_drive "$scratch/report-dir"
mkdir "$drive/WC30/DISP/HELLO9.BBS"
run
expect_status 75
expect_error "Error 75  at pgm-ctr: 192 " \
  "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/WC30/DISP/HELLO9.BBS): it is a folder, not a file"

case_name="report is read-only"
new_drive "$scratch/read-only"
echo "keep" >"$drive/WC30/DISP/HELLO9.BBS"
chmod 444 "$drive/WC30/DISP/HELLO9.BBS"
run
expect_status 75
expect_error "Error 75  at pgm-ctr: 192 " \
  "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS ($drive/WC30/DISP/HELLO9.BBS): it is read-only: no one may write it"
[ "$(cat "$drive/WC30/DISP/HELLO9.BBS")" = "keep" ] || fail "read-only report changed"

# Three mistakes that give the same error number are told apart by the explanation.
case_name="mistyped ACTREP_ROOT"
drive=$scratch/no-such-root
run
expect_status 76
expect_error "Error 76  at pgm-ctr: 167 " \
  "actrep: cannot open the log: the root of drive C: ($drive) does not exist: ACTREP_ROOT is $drive: check ACTREP_ROOT"
[ -e "$drive" ] && fail "the root was created"

# The usual slips with ACTREP_ROOT are named as such, and the paths shown are absolute: a ~
# that no shell expanded, quotation marks kept in the value (both relative to the current
# directory, $scratch), a $ that cron left as it stands, a space at the end, an empty value
# apart from an unset one, and the drive given as an argument whatever ACTREP_ROOT is.
new_drive "$scratch/board"
while IFS='|' read -r name root argument explanation; do
  case_name="ACTREP_ROOT: $name"
  if [ "$root" = unset ] || [ "$root" = empty ]; then
    [ -e /WC30 ] || [ -e /wc30 ] && { echo "SKIP: $case_name: this machine has a /WC30"; continue; }
    if [ "$root" = unset ]; then set -- -u ACTREP_ROOT; else set -- ACTREP_ROOT=; fi
    (cd "$scratch" && env "$@" setsid -w "$actrep" $argument \
      >"$scratch/out" 2>"$scratch/err" </dev/null)
  else
    (cd "$scratch" && ACTREP_ROOT=$root setsid -w "$actrep" $argument \
      >"$scratch/out" 2>"$scratch/err" </dev/null)
  fi
  status=$?
  expect_status 76
  expect_error "Error 76  at pgm-ctr: 167 " "actrep: cannot open the log: $explanation"
done <<EOF
tilde|~/board||the root of drive C: ($scratch/~/board) does not exist: ACTREP_ROOT is ~/board, which begins with ~ that no shell expanded: give the folder in full
quoted|"$scratch/board"||the root of drive C: ($scratch/"$scratch/board") does not exist: ACTREP_ROOT is "$scratch/board", which holds quotation marks, taken as part of the name: remove them
unset|unset||the folder C:\\WC30 (/WC30) does not exist: ACTREP_ROOT is unset, so drive C: is /: check ACTREP_ROOT
unset, the drive as an argument|unset|$scratch/board|the folder C:\\WC30 (/WC30) does not exist: ACTREP_ROOT is unset, so drive C: is /; arguments are ignored ($scratch/board is not taken as the drive): ACTREP_ROOT names the drive
a \$ unexpanded|\$HOME/board||the root of drive C: ($scratch/\$HOME/board) does not exist: ACTREP_ROOT is \$HOME/board, which holds a $ that no shell expanded (cron and systemd do not): give the folder in full
a space at the end|$scratch/board ||the root of drive C: ($scratch/board ) does not exist: ACTREP_ROOT is $scratch/board , which ends with a space, taken as part of the name: remove it
empty, the drive as an argument|empty|$scratch/board|the folder C:\\WC30 (/WC30) does not exist: ACTREP_ROOT is empty, which is taken as unset, so drive C: is /; arguments are ignored ($scratch/board is not taken as the drive): ACTREP_ROOT names the drive
set wrong, the drive as an argument|$scratch/bbz|$scratch/board|the root of drive C: ($scratch/bbz) does not exist: ACTREP_ROOT is $scratch/bbz; arguments are ignored ($scratch/board is not taken as the drive): ACTREP_ROOT names the drive
EOF

case_name="a file where \\wc30 should be"
drive=$scratch/file-wc30
mkdir -p "$drive"
echo "not a folder" >"$drive/WC30"
run
expect_status 76
expect_error "Error 76  at pgm-ctr: 167 " "actrep: cannot open the log: C:\\WC30 ($drive/WC30) is not a folder"

case_name="a file where \\wc30\\disp should be, in a lower-case tree"
drive=$scratch/file-disp
mkdir -p "$drive/wc30"
cp "$source_dir/examples/drive/WC30/ACTIVITY.001" "$drive/wc30/activity.001"
echo "not a folder" >"$drive/wc30/Disp"
run
expect_status 76
expect_error "Error 76  at pgm-ctr: 192 " \
  "actrep: cannot create the report: C:\\WC30\\DISP ($drive/wc30/Disp) is not a folder"

case_name="lower-case tree"
drive=$scratch/lower
mkdir -p "$drive/wc30/disp"
cp "$source_dir/examples/drive/WC30/ACTIVITY.001" "$drive/wc30/activity.001"
run
expect_status 0
cmp -s "$drive/wc30/disp/HELLO9.BBS" "$expected_report" || fail "report not written as wc30/disp/HELLO9.BBS"

case_name="empty log"
new_drive "$scratch/empty-log"
: >"$drive/WC30/ACTIVITY.001"
run
expect_status 0
[ "$(wc -c <"$drive/WC30/DISP/HELLO9.BBS")" -eq 1716 ] || fail "report is not the 1716-byte report of zeros"

finish
