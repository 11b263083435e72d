#!/bin/sh
# The crontab line that `make install` installs, run by Debian's own cron daemon: the line goes
# in with crontab(1) for root and for two ordinary accounts, `cron -f` runs it at the next
# minute boundary, and each job's report and mail are checked. A normal run writes the
# example report and cron mails nothing; a run whose drive has no log gets its error message
# mailed to the account.
# Nothing of the machine's own cron is touched: cron runs in a mount and PID namespace of its
# own, where its spool, /etc/cron.d and /run (its pid file) are on tmpfs, and /etc/crontab,
# /etc/passwd, /etc/group and /etc/shadow are the test's own copies bound over them (the copies
# add the two accounts and give root a home in the scratch folder). /usr/sbin/sendmail there is
# the test's own, which keeps each mail cron sends as a file: no mail leaves the machine.
# The line's time fields (23:55) are replaced by "* * * * *" so that it runs within a minute;
# its command is the installed one as it stands. Waits up to about 75 s.
# Usage: cron_job.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build=$2
. "$source_dir/tests/lib.sh"
[ "$(id -u)" -eq 0 ] || skip "running cron in a namespace of its own needs root"
for tool in /usr/sbin/cron /usr/bin/crontab unshare mount make pgrep; do
  command -v $tool >/dev/null 2>&1 || skip "$tool is missing (Debian packages cron, util-linux, procps)"
done
make_scratch cron
chmod 755 "$scratch"
trap 'forget_scratch_installs; rm -rf "$scratch"' EXIT

case_name="make install"
prefix=$scratch/prefix
make_in_source install PREFIX="$prefix" || {
  fail "$(tail -n 5 "$scratch/make.log")"
  finish
}
installed=$prefix/share/doc/actrep/examples/actrep.crontab
chmod -R a+rX "$prefix"

# The accounts: root with a home of the test's own, sysop (a board's account) and other (one
# whose drive has no log), with the first free ids from 61000 up.
etc=$scratch/etc
mkdir "$etc"
cp /etc/passwd /etc/group /etc/shadow "$etc/"
: >"$etc/crontab"
chmod 644 "$etc/crontab"
awk -F: -v home="$scratch/root" 'BEGIN { OFS = FS } $1 == "root" { $6 = home } { print }' \
  /etc/passwd >"$etc/passwd"
# The first id from $1 up that no account and no group has.
free_id() {
  id=$1
  while getent passwd "$id" >/dev/null || getent group "$id" >/dev/null; do id=$((id + 1)); done
  echo "$id"
}
sysop_id=$(free_id 61000)
other_id=$(free_id $((sysop_id + 1)))
for account in sysop:$sysop_id other:$other_id; do
  name=${account%:*} id=${account#*:}
  echo "actrep-$name:x:$id:$id::$scratch/$name:/bin/sh" >>"$etc/passwd"
  echo "actrep-$name:x:$id:" >>"$etc/group"
  echo "actrep-$name:*:20000:0:99999:7:::" >>"$etc/shadow"
done
for name in root sysop other; do
  new_drive "$scratch/$name/dosbox/c"
done
rm "$scratch/other/dosbox/c/WC30/ACTIVITY.001"
chown -R "$sysop_id:$sysop_id" "$scratch/sysop"
chown -R "$other_id:$other_id" "$scratch/other"
chmod 700 "$scratch/root"

# The installed file, comments and all, with its line's time fields made every minute.
sed -E 's/^[^#[:space:]][^[:space:]]*([[:space:]]+[^[:space:]]+){4}[[:space:]]+/* * * * * /' \
  "$installed" >"$scratch/crontab"
command=$(grep -v '^#' "$installed" | grep . | cut -d' ' -f6-)
[ "$(grep -v '^#' "$scratch/crontab" | grep .)" = "* * * * * $command" ] ||
  fail "the crontab made from the installed line: $(cat "$scratch/crontab")"
chmod 644 "$scratch/crontab"

# The test's sendmail: cron runs it as the crontab's account, with the mail on its input.
mkdir -m 1777 "$scratch/mail"
cat >"$scratch/sendmail" <<EOF
#!/bin/sh
cat >"\$(mktemp "$scratch/mail/\$(id -un).XXXXXX")"
EOF
chmod 755 "$scratch/sendmail"

# In the namespace: the mounts, the crontabs put in with crontab -u, then cron in the
# foreground until every account's job has left its trace (a report or a mail) and cron has
# no child left (a job, or the mail of one, still running).
unshare --mount --propagation private --pid --fork --mount-proc sh -c '
  scratch=$1 etc=$1/etc
  mount -t tmpfs -o mode=755 tmpfs /var/spool/cron &&
    mkdir -m 1730 /var/spool/cron/crontabs && chgrp crontab /var/spool/cron/crontabs &&
    mount -t tmpfs -o mode=755 tmpfs /etc/cron.d &&
    mount -t tmpfs -o mode=755 tmpfs /run &&
    for f in crontab passwd group shadow; do mount --bind "$etc/$f" /etc/$f || exit 125; done &&
    mount --bind "$scratch/sendmail" /usr/sbin/sendmail || exit 125
  for user in root actrep-sysop actrep-other; do
    crontab -u $user "$scratch/crontab" || exit 126
  done
  crontab -u actrep-sysop -l >"$scratch/listed"
  /usr/sbin/cron -f -L 15 >"$scratch/cron.log" 2>&1 &
  cron=$!
  traced() {
    [ -e "$scratch/$1/dosbox/c/WC30/DISP/HELLO9.BBS" ] || ls "$scratch/mail" | grep -q "^actrep-$1\.\|^$1\."
  }
  deadline=$(($(date +%s) + 75))
  while [ "$(date +%s)" -lt $deadline ]; do
    if traced root && traced sysop && traced other && ! pgrep -P $cron >/dev/null; then
      echo ran >"$scratch/ran"
      break
    fi
    sleep 0.2
  done
  date +%T >"$scratch/ended"
  kill $cron' sh "$scratch" >"$scratch/namespace.log" 2>&1
status=$?
date +%T >"$scratch/ended-outside"

case_name="cron"
[ $status -eq 0 ] || fail "the namespace's set-up failed ($status): $(cat "$scratch/namespace.log")"
cmp -s "$scratch/crontab" "$scratch/listed" || fail "crontab -l differs from the crontab given"
[ -e "$scratch/ran" ] || fail "not every job ran within 75 s: $(cat "$scratch/cron.log")"

# Each mail cron sent, as the account it went to and its body (after the headers).
body() { sed '1,/^$/d' "$1"; }
for name in root sysop; do
  case_name="cron job of $name, normal run"
  report=$scratch/$name/dosbox/c/WC30/DISP/HELLO9.BBS
  for mail in "$scratch/mail/$name".* "$scratch/mail/actrep-$name".*; do
    [ -e "$mail" ] && fail "cron mailed: $(body "$mail")"
  done
  cmp -s "$report" "$source_dir/tests/data/example_report.bbs" || fail "the report differs or is missing"
done
[ "$(stat -c %u "$scratch/sysop/dosbox/c/WC30/DISP/HELLO9.BBS" 2>/dev/null)" = "$sysop_id" ] ||
  fail "sysop's report is not owned by sysop"

case_name="cron job of other, no log"
[ -e "$scratch/other/dosbox/c/WC30/DISP/HELLO9.BBS" ] && fail "a report was written"
set -- "$scratch/mail/actrep-other".*
if [ $# -ne 1 ] || [ ! -e "$1" ]; then
  fail "expected one mail, found: $*"
else
  grep -q "^To: actrep-other\$" "$1" || fail "the mail is not to the account: $(cat "$1")"
  subject=$(sed -n 's/^Subject: Cron <actrep-other@[^>]*> //p' "$1")
  [ "$subject" = "$command (failed)" ] || fail "the mail is not of the installed line: $subject"
  body "$1" >"$scratch/body"
  [ "$(sed -n 1p "$scratch/body")" = "Error 53  at pgm-ctr: 167 " ] ||
    fail "the mail's first line: '$(sed -n 1p "$scratch/body")'"
  sed -n 2p "$scratch/body" | grep -qF "($scratch/other/dosbox/c/WC30/ACTIVITY.001)" ||
    fail "the mail's explanation: '$(sed -n 2p "$scratch/body")'"
  [ "$(wc -l <"$scratch/body")" -eq 2 ] || fail "the mail holds more: $(cat "$scratch/body")"
fi
finish
