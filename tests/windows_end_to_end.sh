#!/bin/sh
# Whole runs of actrep.exe under wine on real files, started without a console (wine gives
# none without a terminal), so that an error message goes to standard error with CR LF; and
# the same report bytes as the Linux program for the example log, an empty log, the fuzz
# corpus and hostile logs; --help and --version of both programs.
# Usage: windows_end_to_end.sh ACTREP_EXE SOURCE_DIR HOLD_FILE_EXE LINUX_BUILD_DIR VERSION
#        WITHOUT_HANDLES_EXE
set -u
actrep=$1
source_dir=$2
hold_file=$3
linux_build=${4:-}
version=$5
without_handles=$6
. "$source_dir/tests/lib.sh"
make_scratch win-e2e
: "${WINEPREFIX:=$(dirname "$actrep")/wine-prefix}"
export WINEPREFIX WINEDEBUG=-all

expected_report=$source_dir/tests/data/example_report.bbs

# Runs actrep.exe with the arguments given on $drive (a host path, Z: under wine) from another
# directory.
run() {
  run_on_root "Z:$drive" "$@"
}
# The same with ACTREP_ROOT set to $1 as it stands.
run_on_root() {
  root=$1
  shift
  (cd "$scratch" && ACTREP_ROOT=$root wine "$actrep" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
}
# The Windows path of the host path $1, as the explanations show it.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# Standard error holds the message $1 and the explanation $2, each with CR LF.
expect_windows_error() {
  printf '%s\r\n%s\r\n' "$1" "$2" | cmp -s - "$scratch/err" ||
    fail "standard error: '$(cat "$scratch/err")', expected '$1' and '$2', with CR LF"
}
# The same for an explanation that begins with $2 and goes on with Windows' own reason, whose
# words are the system's (and wine's own).
expect_windows_reason() {
  [ "$(wc -l <"$scratch/err")" -eq 2 ] && [ "$(sed -n 1p "$scratch/err")" = "$1$(printf '\r')" ] ||
    fail "standard error: '$(cat "$scratch/err")', expected '$1' first, with CR LF"
  explanation=$(sed -n 2p "$scratch/err")
  case $explanation in
  "$2"?*"$(printf '\r')") ;;
  *) fail "explanation: '$explanation', expected '$2' and Windows' reason, with CR LF" ;;
  esac
}
dos_log='C:\WC30\ACTIVITY.001'
dos_report='C:\WC30\DISP\HELLO9.BBS'

case_name="example drive"
new_drive "$scratch/normal"
run
expect_status 0
expect_no_output
[ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs"

case_name="drive root with slashes and a lower-case tree"
drive=$scratch/lower
mkdir -p "$drive/wc30/disp"
cp "$source_dir/examples/drive/WC30/ACTIVITY.001" "$drive/wc30/activity.001"
echo "yesterday" >"$drive/wc30/disp/hello9.bbs"
run
expect_status 0
[ "$(ls "$drive/wc30/disp")" = "hello9.bbs" ] || fail "names: $(ls "$drive/wc30/disp")"
cmp -s "$drive/wc30/disp/hello9.bbs" "$expected_report" || fail "report differs"

case_name="missing log"
new_drive "$scratch/missing-log"
rm "$drive/WC30/ACTIVITY.001"
echo "old report" >"$drive/WC30/DISP/HELLO9.BBS"
run
expect_status 53
expect_no_output
expect_windows_reason "Error 53  at pgm-ctr: 167 " \
  "actrep: cannot open the log $dos_log ($(windows_path "$drive")\\WC30\\ACTIVITY.001): "
[ "$(cat "$drive/WC30/DISP/HELLO9.BBS")" = "old report" ] || fail "earlier report changed"

# The mistakes that give 76 at 167 are told apart: the part of the path at fault, its host path,
# and what ACTREP_ROOT is.
case_name="ACTREP_ROOT names a folder that does not exist"
run_on_root "Z:$scratch/nowhere"
expect_status 76
expect_windows_error "Error 76  at pgm-ctr: 167 " \
  "actrep: cannot open the log: the root of drive C: ($(windows_path "$scratch/nowhere")) does not exist: ACTREP_ROOT is Z:$scratch/nowhere: check ACTREP_ROOT"

case_name="ACTREP_ROOT in quotation marks"
run_on_root "\"Z:$drive\""
expect_status 76
case $(sed -n 2p "$scratch/err") in
"actrep: cannot open the log: the root of drive C: ("*") does not exist: ACTREP_ROOT is \"Z:$drive\", which holds quotation marks, taken as part of the name: remove them$(printf '\r')") ;;
*) fail "standard error: $(cat "$scratch/err")" ;;
esac

# A drive letter alone is that drive's current folder (here the scratch folder), and a drive
# that does not exist is told as such, not as a missing folder.
case_name="ACTREP_ROOT is a drive letter without its backslash"
run_on_root "Z:"
expect_status 76
expect_windows_error "Error 76  at pgm-ctr: 167 " \
  "actrep: cannot open the log: the folder C:\\WC30 ($(windows_path "$scratch")\\WC30) does not exist: ACTREP_ROOT is Z:, which names the current folder of drive Z:, not its root: write Z:\\ for the root of Z:"

case_name="ACTREP_ROOT on a drive that does not exist"
[ -e "$WINEPREFIX/dosdevices/r:" ] && fail "the prefix has a drive R:"
run_on_root 'R:\'
expect_status 76
expect_windows_error "Error 76  at pgm-ctr: 167 " \
  "actrep: cannot open the log: the root of drive C: (R:\\) is on drive R:, which does not exist: ACTREP_ROOT is R:\\: check ACTREP_ROOT"

# cmd.exe takes an & in `set ACTREP_ROOT=...` as the start of another command, and keeps the
# name up to the space before it; the README's form, the whole setting in quotation marks, keeps
# it all.
new_drive "$scratch/BBS/Tom & Jerry BBS/C"
for form in bare quoted; do
  case_name="a folder name with & set in cmd.exe, $form"
  if [ $form = bare ]; then setting="set ACTREP_ROOT=$(windows_path "$drive")"; else setting="set \"ACTREP_ROOT=$(windows_path "$drive")\""; fi
  printf '@echo off\r\n%s\r\n"%s" 2>"%s"\r\nexit /b %%ERRORLEVEL%%\r\n' "$setting" \
    "$(windows_path "$actrep")" "$(windows_path "$scratch/err")" >"$scratch/ampersand.cmd"
  rm -f "$drive/WC30/DISP/HELLO9.BBS"
  (cd "$scratch" && env -u ACTREP_ROOT wine cmd /c "$(windows_path "$scratch/ampersand.cmd")" >"$scratch/out" 2>/dev/null </dev/null)
  status=$?
  if [ $form = quoted ]; then
    expect_status 0
    cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs"
  else
    expect_status 76
    expect_windows_error "Error 76  at pgm-ctr: 167 " \
      "actrep: cannot open the log: the root of drive C: ($(windows_path "$scratch/BBS/Tom")) does not exist: ACTREP_ROOT is $(windows_path "$scratch/BBS/Tom") , which ends with a space, taken as part of the name: remove it; a name that goes on after an & is set whole as set \"ACTREP_ROOT=...\", in quotation marks from before ACTREP_ROOT to the name's end"
  fi
done

case_name="ACTREP_ROOT names a file"
run_on_root "Z:$source_dir/examples/drive/WC30/ACTIVITY.001"
expect_status 76
expect_windows_error "Error 76  at pgm-ctr: 167 " \
  "actrep: cannot open the log: C:\\ ($(windows_path "$source_dir/examples/drive/WC30/ACTIVITY.001")) is not a folder: ACTREP_ROOT is Z:$source_dir/examples/drive/WC30/ACTIVITY.001: check ACTREP_ROOT"

case_name="no \\WC30 under the root"
mkdir -p "$scratch/empty-root"
run_on_root "Z:$scratch/empty-root"
expect_status 76
expect_windows_error "Error 76  at pgm-ctr: 167 " \
  "actrep: cannot open the log: the folder C:\\WC30 ($(windows_path "$scratch/empty-root")\\WC30) does not exist: ACTREP_ROOT is Z:$scratch/empty-root: check ACTREP_ROOT"

# Unset, drive C: is the root of the current drive (Z:\ under wine, from the scratch folder); a
# folder given as an argument is named as what it is not.
case_name="ACTREP_ROOT unset, the drive given as an argument"
(cd "$scratch" && env -u ACTREP_ROOT wine "$actrep" "Z:$drive" >"$scratch/out" 2>"$scratch/err" </dev/null)
status=$?
expect_status 76
expect_windows_error "Error 76  at pgm-ctr: 167 " \
  "actrep: cannot open the log: the folder C:\\WC30 (Z:\\WC30) does not exist: ACTREP_ROOT is unset, so drive C: is Z:\\; arguments are ignored (Z:$drive is not taken as the drive): ACTREP_ROOT names the drive"

case_name="\\WC30 is a file"
mkdir -p "$scratch/file-root"
: >"$scratch/file-root/WC30"
run_on_root "Z:$scratch/file-root"
expect_status 76
expect_windows_error "Error 76  at pgm-ctr: 167 " \
  "actrep: cannot open the log: C:\\WC30 ($(windows_path "$scratch/file-root")\\WC30) is not a folder"

case_name="missing \\wc30\\disp"
new_drive "$scratch/missing-disp"
rmdir "$drive/WC30/DISP"
run
expect_status 76
expect_windows_error "Error 76  at pgm-ctr: 192 " \
  "actrep: cannot create the report: the folder C:\\WC30\\DISP ($(windows_path "$drive")\\WC30\\DISP) does not exist: create DISP in $(windows_path "$drive")\\WC30"
[ -e "$drive/WC30/DISP" ] && fail "something was created"
cmp -s "$drive/WC30/ACTIVITY.001" "$source_dir/examples/drive/WC30/ACTIVITY.001" ||
  fail "log changed"

case_name="read-only report"
new_drive "$scratch/read-only"
echo "keep" >"$drive/WC30/DISP/HELLO9.BBS"
chmod a-w "$drive/WC30/DISP/HELLO9.BBS"  # wine shows the file as read-only
run
expect_status 75
expect_windows_error "Error 75  at pgm-ctr: 192 " \
  "actrep: cannot create the report $dos_report ($(windows_path "$drive")\\WC30\\DISP\\HELLO9.BBS): it has the read-only attribute: clear it with attrib -r"
[ "$(cat "$drive/WC30/DISP/HELLO9.BBS")" = "keep" ] || fail "read-only report changed"

case_name="the report is the log (a hard link)"
new_drive "$scratch/linked"
ln "$drive/WC30/ACTIVITY.001" "$drive/WC30/DISP/HELLO9.BBS"
run
expect_status 75
expect_windows_error "Error 75  at pgm-ctr: 192 " \
  "actrep: cannot create the report $dos_report ($(windows_path "$drive")\\WC30\\DISP\\HELLO9.BBS): it is the same file as $(windows_path "$drive")\\WC30\\ACTIVITY.001, which is being read"
cmp -s "$drive/WC30/ACTIVITY.001" "$source_dir/examples/drive/WC30/ACTIVITY.001" ||
  fail "log changed"

# Without any standard handle the run is the same, and its message goes nowhere.
for log in present missing; do
  case_name="no standard handles, the log $log"
  new_drive "$scratch/no-handles-$log"
  echo "old report" >"$drive/WC30/DISP/HELLO9.BBS"
  [ $log = missing ] && rm "$drive/WC30/ACTIVITY.001"
  (cd "$scratch" && ACTREP_ROOT="Z:$drive" wine "$without_handles" "$actrep" >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
  expect_no_output
  [ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
  if [ $log = present ]; then
    expect_status 0
    cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs"
  else
    expect_status 53
    [ "$(cat "$drive/WC30/DISP/HELLO9.BBS")" = "old report" ] || fail "earlier report changed"
  fi
  [ "$(ls "$drive/WC30/DISP")" = "HELLO9.BBS" ] || fail "files: $(ls "$drive/WC30/DISP")"
done

# Starts actrep_hold_file on $2 in mode $1 and waits until it holds the file.
hold() {
  rm -f "$scratch/ready" "$scratch/release"
  wine "$hold_file" "$1" "Z:$2" "Z:$scratch/ready" "Z:$scratch/release" </dev/null &
  holder=$!
  i=0
  while [ ! -e "$scratch/ready" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
  [ -e "$scratch/ready" ] || fail "the file was not held"
}
release() {
  : >"$scratch/release"
  wait "$holder"
}

case_name="sharing violation: the report held open without sharing"
new_drive "$scratch/shared"
echo "shown to a caller" >"$drive/WC30/DISP/HELLO9.BBS"
hold exclusive "$drive/WC30/DISP/HELLO9.BBS"
run
release
expect_status 51
expect_windows_error "Error 51  at pgm-ctr: 192 " \
  "actrep: cannot create the report $dos_report ($(windows_path "$drive")\\WC30\\DISP\\HELLO9.BBS): it is locked: another program holds it, such as another run that is writing it"
[ "$(cat "$drive/WC30/DISP/HELLO9.BBS")" = "shown to a caller" ] || fail "held report changed"

# A second run while the first writes the report: the first holds it for writing with
# sharing for readers alone (here another process holds it so, as the first run would, mid-write
# with a part of the report written). The second changes nothing of it.
case_name="two runs at once: the report held as a run holds it"
new_drive "$scratch/held-as-a-run"
head -c 700 "$expected_report" >"$scratch/part-written"
cp "$scratch/part-written" "$drive/WC30/DISP/HELLO9.BBS"
hold report "$drive/WC30/DISP/HELLO9.BBS"
run
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$scratch/part-written" || fail "the second run changed the report"
release
expect_status 51
expect_windows_error "Error 51  at pgm-ctr: 192 " \
  "actrep: cannot create the report $dos_report ($(windows_path "$drive")\\WC30\\DISP\\HELLO9.BBS): it is locked: another program holds it, such as another run that is writing it"

case_name="sharing violation: the log held open without sharing"
new_drive "$scratch/shared-log"
hold exclusive "$drive/WC30/ACTIVITY.001"
run
release
expect_status 51
expect_windows_reason "Error 51  at pgm-ctr: 167 " \
  "actrep: cannot open the log $dos_log ($(windows_path "$drive")\\WC30\\ACTIVITY.001): "
[ -e "$drive/WC30/DISP/HELLO9.BBS" ] && fail "a report was created"

# Two runs at once: run A, on a log long enough to take a while, is stopped (SIGSTOP) once it
# has emptied the report; run B finds the report held: 51 at 192, and the report stays as A
# left it. A then ends normally with its whole report. Where A ends before it can be stopped,
# wine was too quick for the check, which then says so and is left out.
case_name="two runs at once"
new_drive "$scratch/two-runs"
log=$drive/WC30/ACTIVITY.001
cp "$log" "$scratch/piece"
while [ "$(wc -c <"$scratch/piece")" -lt 100000000 ]; do
  cat "$scratch/piece" "$scratch/piece" >"$scratch/longer" && mv "$scratch/longer" "$scratch/piece"
done
mv "$scratch/piece" "$log"
: >"$scratch/expected-two-runs"
if [ -n "$linux_build" ] && [ -x "$linux_build/actrep" ]; then
  mkdir -p "$scratch/linux-two-runs/WC30/DISP"
  ln -s "$log" "$scratch/linux-two-runs/WC30/ACTIVITY.001"
  (cd "$scratch" && ACTREP_ROOT=$scratch/linux-two-runs setsid -w "$linux_build/actrep" \
    >/dev/null 2>&1 </dev/null)
  cp "$scratch/linux-two-runs/WC30/DISP/HELLO9.BBS" "$scratch/expected-two-runs"
fi
echo "yesterday" >"$drive/WC30/DISP/HELLO9.BBS"
(cd "$scratch" && ACTREP_ROOT="Z:$drive" ACTREP_THREADS=1 exec wine "$actrep" \
  >"$scratch/out-a" 2>"$scratch/err-a" </dev/null) &
first=$!
i=0
while [ -s "$drive/WC30/DISP/HELLO9.BBS" ] && [ $i -lt 500000 ]; do i=$((i + 1)); done
stop_process "$first"
if [ -s "$drive/WC30/DISP/HELLO9.BBS" ]; then
  kill -CONT "$first"
  wait "$first"
  echo "SKIP: $case_name: the first run was not held before it ended"
else
  run
  expect_status 51
  expect_windows_error "Error 51  at pgm-ctr: 192 " \
    "actrep: cannot create the report $dos_report ($(windows_path "$drive")\\WC30\\DISP\\HELLO9.BBS): it is locked: another program holds it, such as another run that is writing it"
  [ -s "$drive/WC30/DISP/HELLO9.BBS" ] && fail "the second run changed the report"
  kill -CONT "$first"
  wait "$first"
  status=$?
  expect_status 0
  if [ -s "$scratch/expected-two-runs" ]; then
    cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$scratch/expected-two-runs" ||
      fail "the first run's report is not whole"
  else
    [ "$(wc -c <"$drive/WC30/DISP/HELLO9.BBS")" -ge 1716 ] || fail "the first run's report is short"
  fi
fi
rm -f "$log"

case_name="the board holds its log open for writing"
new_drive "$scratch/board"
hold board "$drive/WC30/ACTIVITY.001"
run
release
expect_status 0
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs"

# --help (and the Windows forms, /? and -?) and --version: the text on standard output with CR LF line ends, 0, and the drive
# left as it was.
new_drive "$scratch/help"
echo "yesterday's report" >"$drive/WC30/DISP/HELLO9.BBS"
ls -lR --time-style=full-iso "$drive" >"$scratch/help.listing"
for arg in --help -h '/?' '-?' --version -V; do
  case_name="actrep.exe $arg"
  run "$arg" ignored
  expect_status 0
  [ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
  case $arg in
  --help | -h | '/?' | '-?')
    printf 'usage: actrep [-h | --help | -V | --version]\r\n' | cmp -s -n 46 - "$scratch/out" ||
      fail "first line: $(head -n 1 "$scratch/out")"
    grep -qv "$(printf '\r')\$" "$scratch/out" && fail "a line without CR LF: $(cat "$scratch/out")"
    for word in ACTREP_ROOT ACTIVITY.001 HELLO9.BBS "Exit status" README.md "/?             the same as --help" "Report faults to"; do
      grep -q -e "$word" "$scratch/out" || fail "the usage does not name $word"
    done
    ;;
  *) printf 'actrep %s\r\n' "$version" | cmp -s - "$scratch/out" || fail "output: $(cat "$scratch/out")" ;;
  esac
  ls -lR --time-style=full-iso "$drive" | cmp -s "$scratch/help.listing" - || fail "the drive changed"
done
case_name="actrep.exe --help with standard output on a full device"
(cd "$scratch" && ACTREP_ROOT="Z:$drive" wine "$actrep" --help >/dev/full 2>"$scratch/err" </dev/null)
status=$?
expect_status 1
case_name="actrep-view.exe --version"
(cd "$scratch" && wine "$(dirname "$actrep")/actrep-view.exe" --version >"$scratch/out" 2>"$scratch/err" </dev/null)
status=$?
expect_status 0
printf 'actrep-view %s\r\n' "$version" | cmp -s - "$scratch/out" || fail "output: $(cat "$scratch/out")"

# The viewer takes the help words of Windows as actrep.exe does, its arguments as Windows gives
# them (a name beyond the ANSI code page) and gives Windows' own reason, the same words as
# actrep.exe's for a missing file.
view() {
  (cd "$scratch" && wine "$(dirname "$actrep")/actrep-view.exe" "$@" >"$scratch/out" \
    2>"$scratch/err" </dev/null)
  status=$?
}
for arg in '/?' '-?'; do
  case_name="actrep-view.exe $arg"
  view "$arg"
  expect_status 0
  [ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
  head -n 1 "$scratch/out" | grep -q '^usage: actrep-view ' || fail "output: $(cat "$scratch/out")"
done
case_name="actrep-view.exe on a report under a folder whose name the code page lacks"
folder=$scratch/$(printf '\305\201ukasz \320\244')
mkdir -p "$folder"
cp "$expected_report" "$folder/HELLO9.BBS"
view --plain "Z:$folder/HELLO9.BBS"
expect_status 0
[ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
grep -q '^BBS Name : ' "$scratch/out" || fail "output: $(cat "$scratch/out")"
case_name="actrep-view.exe on a missing file"
new_drive "$scratch/view-missing"
rm "$drive/WC30/ACTIVITY.001"
run
expected_reason=$(sed -n 2p "$scratch/err" | tr -d '\r')
expected_reason=${expected_reason##*: }
view "Z:$folder/MISSING.BBS"
expect_status 1
[ "$(cat "$scratch/err")" = "actrep-view: cannot read Z:$folder/MISSING.BBS: $expected_reason$(printf '\r')" ] ||
  fail "standard error: '$(cat "$scratch/err")', expected Windows' reason '$expected_reason'"

# The nightly task's script, as the Task Scheduler runs it, on C:\DOSBox\C of the prefix: its
# exit status is actrep's, and every run adds its message, if any, and one line with the date,
# the time and the status to actrep-nightly.log beside it.
case_name="contrib/actrep-nightly.cmd gives the README's schtasks command"
script_command=$(grep -o 'schtasks /Create .*' "$source_dir/contrib/actrep-nightly.cmd" | tr -d '\r')
readme_command=$(grep '^schtasks /Create ' "$source_dir/README.md")
[ -n "$readme_command" ] && [ "$script_command" = "$readme_command" ] ||
  fail "the script's '$script_command', the README's '$readme_command'"

case_name="contrib/actrep-nightly.cmd"
dosbox_c=$WINEPREFIX/drive_c/DOSBox/C
rm -rf "$WINEPREFIX/drive_c/DOSBox"
new_drive "$dosbox_c"
mkdir -p "$scratch/task"
cp "$actrep" "$source_dir/contrib/actrep-nightly.cmd" "$scratch/task/"
nightly_log=$scratch/task/actrep-nightly.log
run_task() {
  (cd "$scratch" && wine cmd /c "Z:$scratch/task/actrep-nightly.cmd" >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
}
# Line $1 of the task's log is a run's own line: a date, a time and exit status $2.
expect_run_line() {
  line=$(sed -n "$1p" "$nightly_log")
  case $line in
  [0-9]*" "*[0-9]:[0-9][0-9]*" exit status $2$(printf '\r')") ;;
  *) fail "line $1 of the task's log: '$line', expected a date, a time and exit status $2" ;;
  esac
}
run_task
expect_status 0
expect_no_output
[ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
cmp -s "$dosbox_c/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs"
[ "$(wc -l <"$nightly_log")" -eq 1 ] || fail "the task's log: $(cat "$nightly_log")"
expect_run_line 1 0
rm "$dosbox_c/WC30/ACTIVITY.001"
run_task
expect_status 53
expect_no_output
[ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
[ "$(wc -l <"$nightly_log")" -eq 4 ] || fail "the task's log: $(cat "$nightly_log")"
expect_run_line 1 0
sed -n 2,3p "$nightly_log" >"$scratch/err"
expect_windows_reason "Error 53  at pgm-ctr: 167 " \
  "actrep: cannot open the log $dos_log (C:\\DOSBox\\C\\WC30\\ACTIVITY.001): "
expect_run_line 4 53
rm -rf "$WINEPREFIX/drive_c/DOSBox"

# A root whose folder names are not ASCII, given to actrep.exe in the environment (as UTF-16,
# from wine's UTF-8): the report is written there.
case_name="a root with accented letters"
new_drive "$scratch/Jos$(printf '\303\251')/DOSBox/C"
run
expect_status 0
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$expected_report" || fail "report differs"

# The same report bytes as the Linux program.
if [ -z "$linux_build" ]; then
  echo "no Linux build given: the reports are not compared with the Linux program's"
else
  [ -x "$linux_build/actrep" ] && [ -x "$linux_build/actrep_reference" ] ||
    fail "no Linux build in $linux_build"
  mkdir -p "$scratch/logs"
  : >"$scratch/logs/empty"
  cp "$source_dir/examples/drive/WC30/ACTIVITY.001" "$scratch/logs/example"
  cp "$source_dir/fuzz/corpus/"* "$scratch/logs/"
  for kind in binary long-line ctrl-z quotes separators; do
    "$linux_build/actrep_reference" log "$kind" 200000 >"$scratch/logs/hostile-$kind"
  done
  compared=0
  for log in "$scratch/logs/"*; do
    case_name="same report as the Linux program: $(basename "$log")"
    for side in linux windows; do
      mkdir -p "$scratch/$side/WC30/DISP"
      cp "$log" "$scratch/$side/WC30/ACTIVITY.001"
      rm -f "$scratch/$side/WC30/DISP/HELLO9.BBS"
    done
    (ACTREP_ROOT="$scratch/linux" setsid -w "$linux_build/actrep" >/dev/null 2>"$scratch/linux.err" </dev/null)
    linux_status=$?
    drive=$scratch/windows
    run
    [ "$status" -eq "$linux_status" ] || fail "exit status $status, Linux $linux_status"
    cmp -s "$scratch/linux/WC30/DISP/HELLO9.BBS" "$scratch/windows/WC30/DISP/HELLO9.BBS" ||
      fail "reports differ"
    compared=$((compared + 1))
  done
  echo "$compared logs compared with the Linux program"
fi

finish
