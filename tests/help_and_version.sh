#!/bin/sh
# actrep --help and --version, and actrep-view --version: the text on standard output, exit
# status 0, and nothing else done: the report of a drive whose log and report exist stays as it
# was, nothing is created, nothing is written to the terminal and (where strace is installed)
# no file is opened but the program's own libraries.
# Usage: help_and_version.sh ACTREP_BINARY ACTREP_VIEW_BINARY SOURCE_DIR VERSION
set -u
actrep=$1
view=$2
source_dir=$3
version=$4
if ! command -v setsid >/dev/null 2>&1; then
  echo "SKIP: setsid(1) is missing (Debian package util-linux)"
  exit 77
fi
. "$source_dir/tests/lib.sh"
make_scratch help

new_drive "$scratch/drive"
echo "yesterday's report" >"$drive/WC30/DISP/HELLO9.BBS"
cp -p "$drive/WC30/DISP/HELLO9.BBS" "$scratch/before"
# What the drive and the current directory (run() starts actrep in $scratch) hold, but the
# test's own files.
listing() {
  ls -lR --time-style=full-iso "$drive"
  ls -A "$scratch" | grep -v -x -e out -e err -e tty -e trace -e before -e before.listing -e drive
}
listing >"$scratch/before.listing"
unchanged() {
  cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$scratch/before" || fail "the report changed"
  changes=$(listing | diff "$scratch/before.listing" -)
  [ -n "$changes" ] && fail "files changed: $changes"
}

for arg in --help -h --version -V; do
  case_name="actrep $arg"
  run "$arg" ignored
  expect_status 0
  [ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
  case $arg in
  --help | -h)
    head -n 1 "$scratch/out" | grep -qx 'usage: actrep \[-h | --help | -V | --version\]' ||
      fail "first line: $(head -n 1 "$scratch/out")"
    for word in ACTREP_ROOT ACTIVITY.001 HELLO9.BBS "Exit status" "man actrep" "--version  show" "Report faults to"; do
      grep -q -e "$word" "$scratch/out" || fail "the usage does not name $word"
    done
    ;;
  *) printf 'actrep %s\n' "$version" | cmp -s - "$scratch/out" || fail "output: $(cat "$scratch/out")" ;;
  esac
  unchanged
done

# Standard output that cannot take the answer, full or closed: 1, and nothing else done.
for output in ">/dev/full" ">&-"; do
  case_name="actrep --help with standard output $output"
  (ACTREP_ROOT=$drive setsid -w sh -c "exec \"\$0\" --help $output" "$actrep" 2>"$scratch/err" \
    </dev/null)
  status=$?
  expect_status 1
  unchanged
done

for arg in --version -V; do
  case_name="actrep-view $arg"
  "$view" "$arg" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  expect_status 0
  printf 'actrep-view %s\n' "$version" | cmp -s - "$scratch/out" || fail "output: $(cat "$scratch/out")"
done

# On a terminal: a run clears the screen, --help and --version leave it alone. script(1) gives
# the command a terminal of its own and copies what is written to it; TERM names one that
# takes escapes, whatever the suite was started with (a container or a cron job has none).
if command -v script >/dev/null 2>&1; then
  for arg in "" --help --version; do
    case_name="actrep $arg on a terminal"
    TERM=xterm ACTREP_ROOT=$drive script -qec "'$actrep' $arg >'$scratch/out' 2>'$scratch/err'" /dev/null \
      >"$scratch/tty" </dev/null 2>&1
    if [ -z "$arg" ]; then
      [ -s "$scratch/tty" ] || fail "a run wrote nothing to the terminal: the check below is blind"
      cp -p "$scratch/before" "$drive/WC30/DISP/HELLO9.BBS"
    else
      [ -s "$scratch/tty" ] && fail "written to the terminal: $(od -c "$scratch/tty" | head -n 3)"
      [ -s "$scratch/out" ] || fail "nothing on standard output"
      unchanged
    fi
  done
else
  echo "note: script(1) is missing; the terminal is not checked"
fi

# The files opened, as strace sees them: for --help and --version only the dynamic loader's
# own (its cache and the shared libraries), and in a sanitized build the sanitizers' reads of
# the process's own /proc/self entries.
if command -v strace >/dev/null 2>&1 && strace -qq -o /dev/null true 2>/dev/null; then
  for arg in "" --help --version; do
    case_name="files opened by actrep $arg"
    ACTREP_ROOT=$drive setsid -w strace -f -qq -e trace=open,openat,openat2,creat -o "$scratch/trace" \
      "$actrep" $arg >"$scratch/out" 2>"$scratch/err" </dev/null
    others=$(grep -v -e '"/etc/ld\.so\.cache"' -e '\.so[.0-9]*"' "$scratch/trace" |
      { if [ -n "${ACTREP_SANITIZED:-}" ]; then grep -v '"/proc/self/'; else cat; fi; })
    if [ -z "$arg" ]; then
      printf '%s\n' "$others" | grep -q 'ACTIVITY\.001' ||
        fail "strace did not see the run open its log: the check below is blind"
      cp -p "$scratch/before" "$drive/WC30/DISP/HELLO9.BBS"
    else
      [ -n "$others" ] && fail "opened: $others"
    fi
  done
else
  echo "note: strace is missing or not allowed here; the files opened are not checked"
fi

finish
