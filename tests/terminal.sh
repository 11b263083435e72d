#!/bin/sh
# What a person sees when actrep runs in a real terminal, read off tmux panes.
# Usage: terminal.sh ACTREP_BINARY SOURCE_DIR
set -u
actrep=$1
source_dir=$2
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed (scripts/setup installs it): skipped"
  exit 77
fi
. "$source_dir/tests/lib.sh"
make_scratch tty
panes=0
socket=$scratch/tmux.0
tmux_() { tmux -S "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$scratch"' EXIT

# Starts a pane of WIDTH x 25 running the shell command COMMAND; the command's exit status
# lands in $scratch/status.
start_pane() {
  rm -f "$scratch/status"
  tmux_ kill-server 2>/dev/null
  panes=$((panes + 1))
  socket=$scratch/tmux.$panes
  # The pane's shell outlives a break from the keyboard, to record how the command ended.
  printf 'trap true INT\n%s\necho $? >%s\nsleep 60\n' "$2" "$scratch/status" >"$scratch/pane.sh"
  tmux_ new-session -d -x "$1" -y 25 "sh $scratch/pane.sh"
}
wait_for() {
  i=0
  while [ ! -e "$1" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
  [ -e "$1" ] || fail "timed out waiting for $1"
  sleep 0.1
}
row() { tmux_ capture-pane -p | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }
cursor() { tmux_ display -p '#{cursor_x},#{cursor_y}'; }
expect_row() {
  got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1 is '$got', expected '$2'"
}
expect_blank_screen() {
  for r in $(seq 0 24); do
    [ -z "$(row "$r")" ] || { fail "row $r is '$(row "$r")'"; break; }
  done
}
expect_status() {
  got=$(cat "$scratch/status" 2>/dev/null)
  [ "$got" = "$1" ] || fail "exit status '$got', expected $1"
}

case_name="normal run"
new_drive "$scratch/normal"
start_pane 80 "printf 'earlier output\\n'; ACTREP_ROOT=$drive $actrep"
wait_for "$scratch/status"
expect_status 0
expect_blank_screen
[ "$(cursor)" = "0,0" ] || fail "cursor at $(cursor), expected top left"
[ "$(tmux_ display -p '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"

case_name="missing log"
new_drive "$scratch/missing"
rm "$drive/WC30/ACTIVITY.001"
# The shell's prompt after the run, as a sysop's shell would print it.
start_pane 80 "printf 'line one\\nC:\\\\BBS> '; ACTREP_ROOT=$drive $actrep"'; s=$?; printf "PROMPT>"; (exit $s)'
wait_for "$scratch/status"
expect_status 53
expect_row 0 "line one"
expect_row 1 'C:\BBS>'
expect_row 2 "Error 53  at pgm-ctr: 167"
# The explanation on the line below, over two rows when it is longer than one.
explanation="actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): No such file or directory"
expect_row 3 "$(printf '%s' "$explanation" | cut -c1-80)"
rest=$(printf '%s' "$explanation" | cut -c81-)
if [ -n "$rest" ]; then
  expect_row 4 "$rest"
  prompt_row=5
else
  prompt_row=4
fi
# The prompt starts a line of its own.
expect_row $prompt_row "PROMPT>"
[ "$(cursor)" = "7,$prompt_row" ] || fail "cursor at $(cursor), expected 7,$prompt_row"

case_name="standard output redirected"
start_pane 80 "ACTREP_ROOT=$drive $actrep >$scratch/stdout 2>$scratch/stderr"
wait_for "$scratch/status"
expect_status 53
expect_row 1 "Error 53  at pgm-ctr: 167"
expect_row 2 "$(printf '%s' "$explanation" | cut -c1-80)"
[ -s "$scratch/stdout" ] && fail "standard output got: $(cat "$scratch/stdout")"
[ -s "$scratch/stderr" ] && fail "standard error got: $(cat "$scratch/stderr")"

case_name="no controlling terminal"
start_pane 80 "ACTREP_ROOT=$drive setsid -w $actrep 2>$scratch/stderr"
wait_for "$scratch/status"
expect_status 53
printf 'Error 53  at pgm-ctr: 167 \n%s\n' "$explanation" | cmp -s - "$scratch/stderr" ||
  fail "standard error holds '$(cat "$scratch/stderr")'"
expect_row 1 ""

# While the log is read the message stays on the screen: a pipe as the log holds the scan.
for width in 80 60; do
  case_name="progress message, $width columns"
  new_drive "$scratch/fifo$width"
  rm "$drive/WC30/ACTIVITY.001"
  mkfifo "$drive/WC30/ACTIVITY.001"
  start_pane $width "ACTREP_ROOT=$drive $actrep"
  exec 3>"$drive/WC30/ACTIVITY.001"
  printf 'Zmodem\r\n' >&3
  sleep 0.5
  if [ $width -eq 80 ]; then
    expect_row 2 "Reading through ACTIVITY.001 - Please wait"
    [ "$(cursor)" = "0,4" ] || fail "cursor at $(cursor), expected 0,4"
  else
    expect_row 2 ""
    expect_row 3 "Reading through ACTIVITY.001 - Please wa"
    expect_row 4 "it"
    [ "$(cursor)" = "0,6" ] || fail "cursor at $(cursor), expected 0,6"
  fi
  exec 3>&-
  wait_for "$scratch/status"
  expect_status 0
  expect_blank_screen
done

case_name="break from the keyboard"
new_drive "$scratch/break"
rm "$drive/WC30/ACTIVITY.001"
mkfifo "$drive/WC30/ACTIVITY.001"
start_pane 80 "ACTREP_ROOT=$drive $actrep"'; s=$?; printf after; (exit $s)'
exec 3>"$drive/WC30/ACTIVITY.001"
printf 'x\r\n' >&3
sleep 0.5
tmux_ send-keys C-c
wait_for "$scratch/status"
exec 3>&-
expect_status 130
[ "$(tmux_ display -p '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
# What is written after the program has the terminal's own colours again.
tmux_ capture-pane -p -e | grep -q "after" || fail "nothing written after the break"
tmux_ capture-pane -p -e | grep "after" | grep -q "37;40\|\[37m\|40m" && fail "colours left set"

finish
