#!/bin/sh
# Runs actrep as the jobs in contrib/ run it: the crontab line's command and the service's
# environment and command, with no controlling terminal, as under cron and systemd. A normal
# run must give no output at all (cron mails nothing); a failed run must give its message on
# standard error, one line, and the error number as its exit status (the unit fails).
# Usage: scheduled_run.sh ACTREP_BINARY SOURCE_DIR
set -u
actrep=$1
source_dir=$2
if ! command -v setsid >/dev/null 2>&1; then
  echo "SKIP: setsid(1) is missing (Debian package util-linux)"
  exit 77
fi
. "$source_dir/tests/lib.sh"
make_scratch job

# The crontab line's command, and the service's settings, with the installed program's path
# replaced by the one under test.
cron_command=$(grep -v '^#' "$source_dir/contrib/actrep.crontab" | grep . | cut -d' ' -f6-)
service_root=$(sed -n 's/^Environment=ACTREP_ROOT=//p' "$source_dir/contrib/actrep.service")
service_exec=$(sed -n 's/^ExecStart=//p' "$source_dir/contrib/actrep.service")
service_umask=$(sed -n 's/^UMask=//p' "$source_dir/contrib/actrep.service")
case "$cron_command" in *ACTREP_ROOT=*/usr/bin/actrep) ;; *) fail "crontab: '$cron_command'" ;; esac
[ "$service_exec" = /usr/bin/actrep ] || fail "service runs '$service_exec'"
[ -n "$service_root" ] || fail "service sets no ACTREP_ROOT"
cron_command=$(printf '%s' "$cron_command" | sed "s|/usr/bin/actrep|'$actrep'|")

# Runs one job: `$1` is "cron" or "service", its drive is made under $scratch/home.
job() {
  if [ "$1" = cron ]; then
    HOME=$scratch/home setsid -w sh -c "$cron_command" >"$scratch/out" 2>"$scratch/err" </dev/null
  else
    (umask "$service_umask" &&
      ACTREP_ROOT=$scratch/home/dosbox/c setsid -w "$actrep" >"$scratch/out" 2>"$scratch/err" </dev/null)
  fi
  status=$?
}

drive=$scratch/home/dosbox/c
for kind in cron service; do
  rm -rf "$scratch/home"
  new_drive "$scratch/home/dosbox/c"

  case_name="$kind job, normal run"
  job "$kind"
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ -s "$scratch/out" ] || [ -s "$scratch/err" ] && fail "output: $(cat "$scratch/out" "$scratch/err")"
  cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$source_dir/tests/data/example_report.bbs" ||
    fail "report differs"
  # A report that the service creates is not readable by everyone.
  if [ "$kind" = service ]; then
    mode=$(stat -c %a "$drive/WC30/DISP/HELLO9.BBS")
    [ "$mode" = 640 ] || fail "the report is created with mode $mode under UMask=$service_umask"
  fi

  case_name="$kind job, missing log"
  rm "$drive/WC30/ACTIVITY.001"
  job "$kind"
  [ "$status" -eq 53 ] || fail "exit status $status, expected 53"
  [ -s "$scratch/out" ] && fail "standard output: $(cat "$scratch/out")"
  printf 'Error 53  at pgm-ctr: 167 \n' | cmp -s - "$scratch/err" ||
    fail "standard error: '$(cat "$scratch/err")'"
done

finish
