#!/bin/sh
# The log rotation of contrib/actrep.logrotate, run by the real logrotate as its crontab line
# runs it (cron's PATH, no terminal): each night the report, then the log rotated in place
# (the board's file is emptied, not moved), so that the next night's report counts only what
# the board wrote since; a night whose report fails leaves the log as it was, and the next
# night counts both days; an empty log is not rotated.
# Usage: logrotate.sh ACTREP_BINARY SOURCE_DIR ACTREP_REFERENCE
set -u
actrep=$1
source_dir=$2
reference=$3
. "$source_dir/tests/lib.sh"
logrotate=$(command -v logrotate || command -v /usr/sbin/logrotate) ||
  skip "logrotate is missing (Debian package logrotate)"
command -v setsid >/dev/null 2>&1 || skip "setsid(1) is missing (Debian package util-linux)"
make_scratch rotate
recipe=$source_dir/contrib/actrep.logrotate

# The recipe's crontab line and its settings, with the programs under test and a drive of the
# scratch directory in place of the example's.
home=$scratch/home
new_drive "$home/dosbox/c"
log=$drive/WC30/ACTIVITY.001
report=$drive/WC30/DISP/HELLO9.BBS
line=$(sed -n 's/^#   55 23 \* \* \* //p' "$recipe")
case $line in
*/usr/bin/actrep\ \&\&\ /usr/sbin/logrotate\ *) ;;
*) fail "the recipe's crontab line: '$line'" ;;
esac
grep -qxF "55 23 * * * $line" "$source_dir/README.md" || fail "the README's crontab line for the rotation is another"
command=$(printf '%s' "$line" | sed -e "s|/usr/bin/actrep|'$actrep'|" -e "s|/usr/sbin/logrotate|'$logrotate'|")
sed "s|^/home/bbs/dosbox/c/|$drive/|" "$recipe" >"$home/actrep.logrotate"
grep -q "^$log {" "$home/actrep.logrotate" || fail "the recipe names no log to set"

night() {
  env -i HOME="$home" LOGNAME="$(id -un)" SHELL=/bin/sh PATH=/usr/bin:/bin \
    setsid -w /bin/sh -c "$command" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
}
# The board appends the lines given, CR LF ended.
board_writes() { printf '%s\r\n' "$@" >>"$log"; }
# The report is the one the reference gives for the bytes of the files given, one after another.
expect_report_of() {
  cat "$@" | "$reference" report >"$scratch/expected"
  cmp -s "$report" "$scratch/expected" || fail "the report is not that of $*"
}
expect_quiet() { [ -s "$scratch/out" ] || [ -s "$scratch/err" ] && fail "cron would mail: $(cat "$scratch/out" "$scratch/err")"; true; }
inode=$(stat -c %i "$log")

case_name="first night"
cp "$log" "$scratch/day1"
night
expect_status 0
expect_quiet
cmp -s "$report" "$source_dir/tests/data/example_report.bbs" || fail "the report differs"
[ -f "$log" ] && [ ! -s "$log" ] || fail "the log is not emptied"
[ "$(stat -c %i "$log")" = "$inode" ] || fail "the log is another file: the board would write to the old one"
cmp -s "$log.1" "$scratch/day1" || fail "ACTIVITY.001.1 is not the day's log"

case_name="second night"
board_writes "------------------------------------" "Zmodem downloaded" "message left" "READY"
cp "$log" "$scratch/day2"
night
expect_status 0
expect_quiet
expect_report_of "$scratch/day2"
cmp -s "$log.1" "$scratch/day2" && cmp -s "$log.2" "$scratch/day1" ||
  fail "the old logs are not the two days' in turn"

case_name="a night whose report fails"
board_writes "------------------------------------" "New user" "Bulletin"
cp "$log" "$scratch/day3"
mv "$drive/WC30/DISP" "$drive/WC30/DISP.away"
night
expect_status 76
cmp -s "$log" "$scratch/day3" || fail "the log was rotated after a failed report"
[ -e "$log.3" ] && fail "a third old log after a failed report"
mv "$drive/WC30/DISP.away" "$drive/WC30/DISP"
case_name="the night after it"
board_writes "------------------------------------" "Ymodem"
cp "$log" "$scratch/day3-4"
night
expect_status 0
expect_report_of "$scratch/day3-4"
cmp -s "$log.1" "$scratch/day3-4" || fail "ACTIVITY.001.1 is not the two days' log"

case_name="a night with nothing logged"
night
expect_status 0
expect_report_of /dev/null
cmp -s "$log.1" "$scratch/day3-4" || fail "an empty log was rotated"
[ -e "$log.4" ] && fail "an empty log was rotated"

finish
