#!/bin/sh
# The systemd unit and timer that `make install` installs, run by a real systemd: a Debian 12
# with systemd (debootstrap) boots in a container (systemd-nspawn -b, systemd as its PID 1). The
# install is staged (DESTDIR, the default PREFIX /usr/local) and bound at /usr/local, and a home
# folder of the test's own at /home, where the account bbs has its board's drive: the unit
# runs as installed, unedited, as it names User=bbs and /home/bbs/dosbox/c. The README's steps
# follow: the units copied to /etc/systemd/system, daemon-reload, enable --now the timer,
# `systemctl start actrep.service`. A normal run writes the example report (mode 640, as
# UMask= says, owned by bbs) and logs nothing of its own; a run without the log fails the unit
# with status 53 and leaves its message in the journal. list-timers shows the next night.
# The container's root is a tmpfs over the base system (--volatile=overlay), so the base stays
# as debootstrap made it and is kept in WORK_DIR for the next run; nspawn's own state goes to
# a tmpfs of a mount namespace of the test's own. It needs root, debootstrap, systemd-nspawn
# (Debian package systemd-container) and the Debian mirror of this machine's apt (or the one in
# ACTREP_DEBIAN_MIRROR); it skips without them, or when systemd cannot boot here.
# Usage: systemd_job.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -u
source_dir=$1
build=$2
work=$3
suite=bookworm
. "$source_dir/tests/lib.sh"
[ "$(id -u)" -eq 0 ] || skip "booting a container needs root"
for tool in debootstrap systemd-nspawn nsenter unshare mount make timeout; do
  command -v $tool >/dev/null 2>&1 ||
    skip "$tool is missing (Debian packages debootstrap, systemd-container, util-linux, coreutils)"
done
make_scratch systemd
chmod 755 "$scratch"
nspawn=""
# The container is stopped, and this test's install records removed, whatever happened.
trap '[ -n "$nspawn" ] && kill -KILL "$nspawn" 2>/dev/null
  forget_scratch_installs; rm -rf "$scratch"' EXIT

case_name="make install"
make_in_source install PREFIX=/usr/local DESTDIR="$scratch/dest" || {
  fail "$(tail -n 5 "$scratch/make.log")"
  finish
}
chmod -R a+rX "$scratch/dest"

# The base system: made once, and again when what it is made of changes.
base="$suite minbase systemd,systemd-sysv,dbus"
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
if [ "$(cat "$work/base" 2>/dev/null)" != "$base" ]; then
  mirror=${ACTREP_DEBIAN_MIRROR:-$(apt-get indextargets --format '$(REPO_URI)' "Codename: $suite" |
    head -n 1)}
  mirror=${mirror%/}
  [ -n "$mirror" ] || skip "no Debian mirror of $suite in apt's sources; set ACTREP_DEBIAN_MIRROR"
  timeout 60 /usr/lib/apt/apt-helper download-file "$mirror/dists/$suite/Release" \
    "$scratch/Release" >"$scratch/probe.log" 2>&1 ||
    skip "the Debian mirror $mirror cannot be reached ($(tail -n 1 "$scratch/probe.log"))"
  rm -rf "$work/root" "$work/base"
  echo "debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus $suite from $mirror"
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus $suite "$work/root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log"
    fail "debootstrap"
    finish
  }
  echo "$base" >"$work/base"
fi

drive=$scratch/home/bbs/dosbox/c
new_drive "$drive"
chmod 755 "$scratch/home"

# Boots the container: its console goes to $scratch/console.
unshare --mount --propagation private sh -c '
  mkdir -p /run/systemd/nspawn && mount -t tmpfs -o mode=755 tmpfs /run/systemd/nspawn || exit 125
  exec systemd-nspawn --quiet --directory="$1/root" --volatile=overlay --register=no --keep-unit \
    --console=passive --machine=actrep-job --boot \
    --bind-ro="$2/dest/usr/local:/usr/local" --bind="$2/home:/home"' \
  sh "$work" "$scratch" >"$scratch/console" 2>&1 &
nspawn=$!
# The container's PID 1, once it is systemd.
leader=""
for _ in $(seq 100); do
  for child in $(pgrep -P "$nspawn"); do
    [ "$(cat "/proc/$child/comm" 2>/dev/null)" = systemd ] && leader=$child
  done
  [ -n "$leader" ] && break
  kill -0 "$nspawn" 2>/dev/null || break
  sleep 0.2
done
[ -n "$leader" ] || skip "systemd does not boot in a container here: $(tail -n 5 "$scratch/console")"
container() { nsenter --target "$leader" --all env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
state=$(timeout 60 nsenter --target "$leader" --all systemctl is-system-running --wait)
case_name="boot"
[ "$state" = running ] || fail "the system is '$state': $(container systemctl --failed --no-pager)"

case_name="the README's steps"
container useradd --no-create-home --home-dir /home/bbs --shell /bin/sh bbs &&
  container chown -R bbs: /home/bbs || fail "the account bbs"
container sh -c 'cd /usr/local/share/doc/actrep/examples &&
  cp actrep.service actrep.timer /etc/systemd/system/ &&
  systemctl daemon-reload && systemctl enable --now actrep.timer' >"$scratch/steps" 2>&1 ||
  fail "$(cat "$scratch/steps")"
container systemctl is-active --quiet actrep.timer || fail "the timer is not active"
container systemctl list-timers --no-pager actrep.timer >"$scratch/timers"
grep -q " 23:55:00 .* actrep\.timer  *actrep\.service\$" "$scratch/timers" ||
  fail "list-timers: $(cat "$scratch/timers")"

# Shows actrep's own lines in the journal (not systemd's about it), without line ends.
actrep_journal() { container journalctl --no-pager -o cat -u actrep.service SYSLOG_IDENTIFIER=actrep; }
unit_status() { container systemctl show --value -p "$1" actrep.service; }

case_name="systemctl start actrep.service, normal run"
container systemctl start actrep.service >"$scratch/start" 2>&1 || fail "$(cat "$scratch/start")"
[ "$(unit_status Result)" = success ] && [ "$(unit_status ExecMainStatus)" = 0 ] ||
  fail "$(container systemctl status --no-pager actrep.service)"
report=$drive/WC30/DISP/HELLO9.BBS
cmp -s "$report" "$source_dir/tests/data/example_report.bbs" || fail "the report differs or is missing"
bbs_id=$(container id -u bbs)
[ "$(stat -c '%u %a' "$report" 2>/dev/null)" = "$bbs_id 640" ] ||
  fail "the report's owner and mode: $(stat -c '%u %a' "$report" 2>/dev/null), expected $bbs_id 640"
[ -z "$(actrep_journal)" ] || fail "the journal holds: $(actrep_journal)"

case_name="systemctl start actrep.service, no log"
rm "$drive/WC30/ACTIVITY.001"
container systemctl start actrep.service >"$scratch/start" 2>&1 && fail "the start succeeded"
[ "$(unit_status Result)" = exit-code ] && [ "$(unit_status ExecMainStatus)" = 53 ] ||
  fail "$(container systemctl status --no-pager actrep.service)"
container systemctl status --no-pager actrep.service >"$scratch/status"
grep -q "(code=exited, status=53)" "$scratch/status" || fail "systemctl status: $(cat "$scratch/status")"
# journald keeps a line without the space at its end.
actrep_journal >"$scratch/journal"
[ "$(sed -n 1p "$scratch/journal")" = "Error 53  at pgm-ctr: 167" ] &&
  sed -n 2p "$scratch/journal" | grep -qF "(/home/bbs/dosbox/c/WC30/ACTIVITY.001)" &&
  [ "$(wc -l <"$scratch/journal")" -eq 2 ] || fail "the journal holds: $(cat "$scratch/journal")"
cmp -s "$report" "$source_dir/tests/data/example_report.bbs" || fail "the report was changed"

# The container shuts down as a machine does.
kill -TERM "$nspawn"
for _ in $(seq 150); do
  kill -0 "$nspawn" 2>/dev/null || break
  sleep 0.2
done
case_name="shutdown"
kill -0 "$nspawn" 2>/dev/null && fail "the container did not stop within 30 s"
wait "$nspawn" || fail "systemd-nspawn: exit status $?: $(tail -n 5 "$scratch/console")"
nspawn=""
finish
