#!/bin/sh
# The systemd service of contrib/: the lines a sysop edits agree with each other, the sandbox
# holds the settings it must, systemd-analyze rates its exposure 2.0 or lower and accepts the
# unit and its timer, and (where strace is installed) every system call that actrep makes in a
# run, a failed run and --help is one that the unit's filter allows.
# Usage: service_unit.sh ACTREP_BINARY SOURCE_DIR
set -u
actrep=$1
source_dir=$2
. "$source_dir/tests/lib.sh"
make_scratch unit
unit=$source_dir/contrib/actrep.service
value() { sed -n "s/^$1=//p" "$unit"; }

case_name="the lines a sysop edits"
user=$(value User)
root=$(value Environment | sed -n 's/^ACTREP_ROOT=//p')
writable=$(value ReadWritePaths)
[ -n "$user" ] && [ "$user" != root ] || fail "User=$user: not the board's own account"
[ -n "$root" ] || fail "no Environment=ACTREP_ROOT="
[ "$writable" = "$root/WC30/DISP" ] ||
  fail "ReadWritePaths=$writable is not the DISP folder of ACTREP_ROOT=$root"
[ "$(value ExecStart)" = /usr/bin/actrep ] || fail "ExecStart=$(value ExecStart)"

case_name="the sandbox"
for setting in ProtectSystem=strict ProtectHome=read-only PrivateNetwork=yes IPAddressDeny=any \
  RestrictAddressFamilies=none NoNewPrivileges=yes CapabilityBoundingSet= \
  SystemCallFilter=@system-service UMask=0027 PrivateTmp=yes PrivateDevices=yes PrivateUsers=yes; do
  grep -qx "$setting" "$unit" || fail "no line $setting"
done

if ! command -v systemd-analyze >/dev/null 2>&1; then
  [ "$failures" -eq 0 ] || finish
  echo "SKIP: systemd-analyze is missing; only the unit's lines are checked"
  exit 77
fi

case_name="systemd-analyze security"
if systemd-analyze security --offline=true "$unit" >"$scratch/security" 2>&1; then
  exposure=$(sed -n 's/^→ Overall exposure level for actrep\.service: \([0-9.]*\) .*/\1/p' "$scratch/security")
  if [ -z "$exposure" ]; then
    fail "no exposure level: $(tail -n 3 "$scratch/security")"
  else
    echo "exposure level of actrep.service: $exposure"
    awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "exposure $exposure, above 2.0"
  fi
elif grep -q -e 'offline' "$scratch/security"; then
  echo "note: this systemd-analyze has no --offline; the exposure is not rated"
else
  fail "$(cat "$scratch/security")"
fi

# verify checks that ExecStart= names a program that exists: the copies run the one built.
case_name="systemd-analyze verify"
mkdir "$scratch/units"
sed "s|^ExecStart=/usr/bin/actrep\$|ExecStart=$actrep|" "$unit" >"$scratch/units/actrep.service"
cp "$source_dir/contrib/actrep.timer" "$scratch/units/"
systemd-analyze verify --man=no "$scratch/units/actrep.service" "$scratch/units/actrep.timer" \
  >"$scratch/verify" 2>&1
[ -s "$scratch/verify" ] && fail "$(cat "$scratch/verify")"
# The same check on a unit with a bad line, to be sure that verify reports what it finds.
printf 'ProtectSystem=everything\n' >>"$scratch/units/actrep.service"
systemd-analyze verify --man=no "$scratch/units/actrep.service" >"$scratch/verify" 2>&1
[ -s "$scratch/verify" ] || fail "verify reports nothing for ProtectSystem=everything: the check is blind"

# The calls of a group, with the groups it holds expanded.
calls_of() {
  systemd-analyze syscall-filter --no-pager "$1" | tail -n +2 | while read -r name _; do
    case $name in
    '' | '#'*) ;;
    @*) calls_of "$name" ;;
    *) echo "$name" ;;
    esac
  done
}

case_name="system calls"
if ! command -v strace >/dev/null 2>&1 || ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "note: strace is missing or not allowed here; actrep's system calls are not checked"
  finish
fi
allow=$(value SystemCallFilter | grep -v '^~')
deny=$(value SystemCallFilter | sed -n 's/^~//p')
for group in $allow; do calls_of "$group"; done | sort -u >"$scratch/allowed"
for group in $deny; do calls_of "$group"; done | sort -u >"$scratch/denied"
comm -23 "$scratch/allowed" "$scratch/denied" >"$scratch/permitted"
grep -qx read "$scratch/permitted" && ! grep -qx setrlimit "$scratch/permitted" ||
  fail "the filter's calls are misread: read $(grep -cx read "$scratch/permitted"), setrlimit $(grep -cx setrlimit "$scratch/permitted")"
new_drive "$scratch/drive"
: >"$scratch/used"
for how in run failed-run --help; do
  [ "$how" = failed-run ] && rm "$drive/WC30/ACTIVITY.001"
  arg=
  [ "$how" = --help ] && arg=--help
  ACTREP_ROOT=$drive setsid -w strace -f -qq -o "$scratch/trace" "$actrep" $arg \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  sed -n 's/^[0-9]*  *\([a-z0-9_]*\)(.*/\1/p' "$scratch/trace" >>"$scratch/used"
done
grep -qx openat "$scratch/used" || fail "strace saw no openat: the check is blind"
sort -u "$scratch/used" | comm -23 - "$scratch/permitted" >"$scratch/refused"
[ -s "$scratch/refused" ] && fail "calls that the unit refuses: $(tr '\n' ' ' <"$scratch/refused")"

finish
