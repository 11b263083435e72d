#!/bin/sh
# The Windows console under wine, which gives a program a console only when it is started from
# a terminal: the console's own tests in a tmux pane, and what a person sees of actrep.exe
# there, of the nightly task's script and of actrep-view.exe. Skips (77) without tmux.
# Usage: windows_console.sh ACTREP_TESTS_EXE ACTREP_EXE SOURCE_DIR
set -u
tests_exe=$1
actrep=$2
source_dir=$3
. "$source_dir/tests/lib.sh"
command -v tmux >/dev/null 2>&1 || skip "no tmux"
make_scratch wincon
: "${WINEPREFIX:=$(dirname "$actrep")/wine-prefix}"
export WINEPREFIX WINEDEBUG=-all
panes=0
socket=
# Ends the pane's server and removes its socket.
end_server() {
  [ -n "$socket" ] || return 0
  tmux -L "$socket" kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
}
trap 'end_server; rm -rf "$scratch"' EXIT

# Wine shows a program's console on its own standard output, so the runs leave that alone.
# Runs $1 (a shell command) in a fresh 90x30 pane and waits until it has written
# $scratch/done; the pane's text is then in $scratch/pane.
in_pane() {
  rm -f "$scratch/done"
  end_server
  # A server of its own for each run, so that none waits for the last one to go.
  panes=$((panes + 1))
  socket=actrep-wincon-$$-$panes
  tmux -u -L "$socket" new-session -d -x 90 -y 30 "$1; echo \$? >$scratch/done; sleep 60"
  i=0
  while [ ! -e "$scratch/done" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
  tmux -u -L "$socket" capture-pane -p >"$scratch/pane"
  status=$(cat "$scratch/done" 2>/dev/null || echo timeout)
}

case_name="the console's tests, with a console"
in_pane "wine '$tests_exe' --gtest_filter='WindowsConsole.*' >$scratch/gtest 2>&1"
[ "$status" = 0 ] || fail "status $status: $(cat "$scratch/gtest")"
# All but the test of a process without a console run here.
[ "$(grep -c '^\[       OK \] WindowsConsole\.' "$scratch/gtest")" -eq 5 ] ||
  fail "$(cat "$scratch/gtest")"

# Standard error redirected to a file is not the console: it gets the message and its
# explanation as well, with CR LF.
case_name="an error before the first clear stands below the shell's output"
new_drive "$scratch/missing-log"
rm "$drive/WC30/ACTIVITY.001"
in_pane "printf 'before\n'; ACTREP_ROOT='$drive' wine '$actrep' 2>$scratch/err"
[ "$status" = 53 ] || fail "status $status"
sed -n 1,3p "$scratch/pane" | tr -d '\r' >"$scratch/top"
printf 'before\n\nError 53  at pgm-ctr: 167\n' | cmp -s - "$scratch/top" ||
  fail "pane: $(cat "$scratch/pane")"
[ "$(sed -n 1p "$scratch/err")" = "$(printf 'Error 53  at pgm-ctr: 167 \r')" ] ||
  fail "standard error: $(cat -v "$scratch/err")"
[ "$(grep -c . "$scratch/err")" -eq 2 ] || fail "standard error: $(cat -v "$scratch/err")"
case $(sed -n 2p "$scratch/err") in "actrep: "*) ;; *) fail "standard error: $(cat -v "$scratch/err")" ;; esac

# Standard error left on the console: the message is there once.
case_name="an error with standard error on the console"
in_pane "ACTREP_ROOT='$drive' wine '$actrep'"
[ "$status" = 53 ] || fail "status $status"
[ "$(grep -c '^Error 53  at pgm-ctr: 167' "$scratch/pane")" -eq 1 ] || fail "pane: $(cat "$scratch/pane")"

# The nightly task's script in a console, as a scheduled cmd.exe has one: the message is drawn
# there and also kept in actrep-nightly.log, after which the console's code page is the one
# the script found. The script's ACTREP_ROOT names this run's drive.
case_name="the nightly task's script in a console"
mkdir -p "$scratch/task"
cp "$actrep" "$scratch/task/"
sed "s|^set \"ACTREP_ROOT=.*\"|set \"ACTREP_ROOT=Z:$drive\"|" \
  "$source_dir/contrib/actrep-nightly.cmd" >"$scratch/task/actrep-nightly.cmd"
grep -q "^set \"ACTREP_ROOT=Z:/" "$scratch/task/actrep-nightly.cmd" || fail "no ACTREP_ROOT set"
in_pane "wine cmd /c 'chcp 850 >nul & Z:$scratch/task/actrep-nightly.cmd & chcp'"
[ "$(grep -c '^Error 53  at pgm-ctr: 167' "$scratch/pane")" -eq 1 ] || fail "pane: $(cat "$scratch/pane")"
grep -q '^Active code page: 850' "$scratch/pane" || fail "the code page after: $(cat "$scratch/pane")"
sed -n 1p "$scratch/task/actrep-nightly.log" | grep -q '^Error 53  at pgm-ctr: 167 ' ||
  fail "the task's log: $(cat "$scratch/task/actrep-nightly.log")"
sed -n 3p "$scratch/task/actrep-nightly.log" | grep -q ' exit status 53' ||
  fail "the task's log: $(cat "$scratch/task/actrep-nightly.log")"

# Text from outside in another script than ASCII: a folder's name shown as itself in the
# console, as wine's console passes it on to a UTF-8 terminal.
case_name="an explanation with names in other languages"
jose=$(printf 'Jos\303\251')
russian=$(printf '\320\244\320\260\320\271\320\273')
in_pane "LC_ALL=C.UTF-8 ACTREP_ROOT='Z:$scratch/$jose/$russian' wine '$actrep' 2>$scratch/err"
[ "$status" = 76 ] || fail "status $status"
tr -d '\n' <"$scratch/pane" | grep -q "$jose\\\\$russian" || fail "pane: $(cat "$scratch/pane")"
grep -q '\\x' "$scratch/pane" && fail "escapes: $(cat "$scratch/pane")"

case_name="a normal run leaves the window blank"
new_drive "$scratch/normal"
in_pane "printf 'before\n'; ACTREP_ROOT='$drive' wine '$actrep' 2>$scratch/err"
[ "$status" = 0 ] || fail "status $status"
[ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
grep -q '[^ ]' "$scratch/pane" && fail "pane not blank: $(cat "$scratch/pane")"
cmp -s "$drive/WC30/DISP/HELLO9.BBS" "$source_dir/tests/data/example_report.bbs" ||
  fail "report differs"

# wine's console takes the virtual-terminal mode and shows the sequences as text: the viewer
# finds that out, as actrep.exe does, and writes the plain text there.
case_name="actrep-view.exe in a console that shows sequences as text"
in_pane "wine '$(dirname "$actrep")/actrep-view.exe' --bbs Owl 'Z:$source_dir/tests/data/example_report.bbs'"
[ "$status" = 0 ] || fail "status $status"
grep -q '\[0;' "$scratch/pane" && fail "sequences shown as text: $(cat "$scratch/pane")"
grep -q '^BBS Name : Owl  ' "$scratch/pane" || fail "pane: $(cat "$scratch/pane")"

finish
