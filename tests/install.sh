#!/bin/sh
# make install and make uninstall as people use them, on the suite's build tree (built already,
# so that -o programs leaves it alone): the installed nightly jobs run the installed program
# (systemd-analyze verify accepts the installed unit, the installed crontab line runs under
# cron's own PATH and environment); a staged install (DESTDIR) names the program without the
# DESTDIR; installs below two PREFIXes are both removed by one uninstall, with the folders they
# made and no other.
# Usage: install.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build=$2
. "$source_dir/tests/lib.sh"
make_scratch install
command -v make >/dev/null 2>&1 || skip "make is missing"
# The records of this test's installs go at the end, whatever happened.
trap 'forget_scratch_installs; rm -rf "$scratch"' EXIT
examples=share/doc/actrep/examples

case_name="the installed jobs run the installed program"
prefix=$scratch/prefix
make_in_source install PREFIX="$prefix" || fail "make install: $(tail -n 5 "$scratch/make.log")"
exec_start=$(sed -n 's/^ExecStart=//p' "$prefix/$examples/actrep.service")
[ "$exec_start" = "$prefix/bin/actrep" ] || fail "the installed unit runs '$exec_start'"
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify --man=no "$prefix/$examples/actrep.service" \
    "$prefix/$examples/actrep.timer" >"$scratch/verify" 2>&1
  [ -s "$scratch/verify" ] && fail "systemd-analyze verify: $(cat "$scratch/verify")"
else
  echo "note: systemd-analyze is missing; the installed unit is not verified"
fi
# The crontab line's command as cron runs it: /bin/sh -c, with the environment cron gives a
# job (Debian's cron: HOME, LOGNAME and SHELL of the account, PATH=/usr/bin:/bin) and no
# terminal.
cron_command=$(grep -v '^#' "$prefix/$examples/actrep.crontab" | grep . | cut -d' ' -f6-)
home=$scratch/home
new_drive "$home/dosbox/c"
env -i HOME="$home" LOGNAME="$(id -un)" SHELL=/bin/sh PATH=/usr/bin:/bin \
  setsid -w /bin/sh -c "$cron_command" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
expect_status 0
[ -s "$scratch/out" ] || [ -s "$scratch/err" ] && fail "cron would mail: $(cat "$scratch/out" "$scratch/err")"
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$source_dir/tests/data/example_report.bbs" ||
  fail "the report differs"
case_name="make uninstall PREFIX"
make_in_source uninstall PREFIX="$prefix" || fail "exit status $?: $(tail -n 5 "$scratch/make.log")"
[ -e "$prefix" ] && fail "left: $(find "$prefix")"

# Two places below one DESTDIR: the second installed twice, the first into folders of which
# some were there before.
dest=$scratch/dest
first=/opt/actrep-check
second=/opt/actrep-second
mkdir -p "$dest$first/share/man"
case_name="make install PREFIX DESTDIR"
make_in_source install PREFIX=$first DESTDIR="$dest" ||
  fail "exit status $?: $(tail -n 5 "$scratch/make.log")"
for file in bin/actrep bin/actrep-view; do
  [ -x "$dest$first/$file" ] || fail "$first/$file is not installed"
done
cmp -s "$dest$first/bin/actrep" "$build/actrep" || fail "bin/actrep is not the built program"
exec_start=$(sed -n 's/^ExecStart=//p' "$dest$first/$examples/actrep.service")
[ "$exec_start" = "$first/bin/actrep" ] || fail "the staged unit runs '$exec_start'"
grep -q " $first/bin/actrep\$" "$dest$first/$examples/actrep.crontab" ||
  fail "the staged crontab line: $(grep -v '^#' "$dest$first/$examples/actrep.crontab")"
grep -q "^#.* $first/bin/actrep && /usr/sbin/logrotate " "$dest$first/$examples/actrep.logrotate" &&
  ! grep -q /usr/bin/actrep "$dest$first/$examples/actrep.logrotate" ||
  fail "the staged rotation recipe's crontab line: $(grep logrotate "$dest$first/$examples/actrep.logrotate")"
[ -z "$(find "$dest" -mindepth 1 -maxdepth 1 ! -name opt)" ] || fail "files installed outside PREFIX"
touch "$dest$first/bin/not-ours"
for round in 1 2; do
  make_in_source install PREFIX=$second DESTDIR="$dest" ||
    fail "$second, install $round: $(tail -n 5 "$scratch/make.log")"
done
# The record of each place lists what is there.
for place in $first $second; do
  find "$dest$place" -type f ! -name not-ours | sort >"$scratch/installed"
  sed -n "s|^file |$dest|p" "$build"/installs/*.record | grep "^$dest$place/" | sort >"$scratch/listed"
  cmp -s "$scratch/installed" "$scratch/listed" ||
    fail "$place: the record differs from what was installed: $(diff "$scratch/installed" "$scratch/listed")"
done

case_name="make uninstall DESTDIR"
make_in_source uninstall DESTDIR="$dest" || fail "exit status $?: $(tail -n 5 "$scratch/make.log")"
# Left: the file that is not ours, its folder, and the folders that were there before.
(cd "$dest" && find . | sort) >"$scratch/left"
printf '%s\n' . ./opt ./opt/actrep-check ./opt/actrep-check/bin ./opt/actrep-check/bin/not-ours \
  ./opt/actrep-check/share ./opt/actrep-check/share/man | cmp -s - "$scratch/left" ||
  fail "left: $(tr '\n' ' ' <"$scratch/left")"
make_in_source uninstall DESTDIR="$dest" && fail "a second uninstall, with nothing installed, succeeded"
grep -q "^nothing to uninstall: no install below DESTDIR=$dest is recorded" "$scratch/make.log" ||
  fail "no word of nothing installed there: $(cat "$scratch/make.log")"
# With the only install below a DESTDIR, an uninstall without one says which it looked for
# and names the one that is there.
make_in_source install PREFIX=$first DESTDIR="$dest" || fail "install again: $(tail -n 5 "$scratch/make.log")"
# (PREFIX limits it to the test's own prefix: an install of the sysop's from this build is
# left alone.)
make_in_source uninstall PREFIX=$first &&
  fail "an uninstall without DESTDIR, with nothing installed there, succeeded"
grep -q "^nothing to uninstall: no install without a DESTDIR into PREFIX=$first is recorded" \
  "$scratch/make.log" &&
  grep -q "make uninstall DESTDIR=$dest PREFIX=$first" "$scratch/make.log" ||
  fail "an uninstall without DESTDIR: $(cat "$scratch/make.log")"
make_in_source uninstall DESTDIR="$dest" || fail "uninstall: $(tail -n 5 "$scratch/make.log")"

finish
