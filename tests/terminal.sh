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

# Starts a pane of WIDTH x HEIGHT (25 unless given) running the shell command COMMAND; the
# command's exit status lands in $scratch/status.
start_pane() {
  rm -f "$scratch/status" "$scratch/recording"
  tmux_ kill-server 2>/dev/null
  panes=$((panes + 1))
  socket=$scratch/tmux.$panes
  # tmux hands the command to the account's shell, which need not exec it (dash does not):
  # "exec" makes the pane's own process the script's shell, the parent of the run.
  # The pane's shell outlives a break from the keyboard, to record how the command ended.
  printf 'trap true INT\n%s\necho $? >%s\nsleep 60\n' "$2" "$scratch/status" >"$scratch/pane.sh"
  tmux_ new-session -d -x "$1" -y "${3:-25}" "exec sh $scratch/pane.sh"
}
# Waits until the shell condition $1 holds, 5 seconds at most; fails (and returns 1) when it
# never does. Each check waits for what it expects, so that the script's time is its work.
wait_until() {
  i=0
  while ! eval "$1"; do
    if [ $i -ge 250 ]; then
      fail "timed out waiting until $1"
      return 1
    fi
    sleep 0.02
    i=$((i + 1))
  done
}
# The pane as tmux shows it, its colours included.
screen() { tmux_ capture-pane -p -e; }
# Waits until the pane's command has ended (the file $1 written after it) and tmux has shown
# all it wrote: two looks at the pane, 20 ms apart, see the same.
wait_for() {
  wait_until "[ -e '$1' ]" || return
  wait_until 'before=$(screen); sleep 0.02; [ "$before" = "$(screen)" ]'
}
# The pane shows the text $1 somewhere.
shows() { tmux_ capture-pane -p | grep -qF -- "$1"; }
# The pane shows a line that begins with $1.
shows_line() { tmux_ capture-pane -p | grep -q "^$1"; }
row() { tmux_ capture-pane -p | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }
cursor() { tmux_ display -p '#{cursor_x},#{cursor_y}'; }
expect_cursor() { [ "$(cursor)" = "$1" ] || fail "cursor at $(cursor), expected $1"; }
expect_cursor_shown() { [ "$(tmux_ display -p '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"; }
# The text $1, written by the pane's command after actrep, has the terminal's own colours
# again. A capture gives each change of attributes once, where it happens: after the last
# colour set before the text, its reset must follow.
esc=$(printf '\033')
expect_colours_reset() {
  screen=$(tmux_ capture-pane -p -e)
  case $screen in
    *"$1"*) ;;
    *) fail "nothing written after the run"; return ;;
  esac
  before=${screen%%"$1"*}
  for colour in "37m:39m" "40m:49m"; do
    case $before in
      *"$esc[${colour%:*}"*)
        case ${before##*"$esc[${colour%:*}"} in
          *"$esc[${colour#*:}"* | *"$esc[0m"*) ;;
          *) fail "colour ${colour%:*} left set" ;;
        esac ;;
    esac
  done
}
expect_row() {
  got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1 is '$got', expected '$2'"
}
# Every row of the pane blank, however tall it is.
expect_blank_screen() {
  for r in $(seq 0 $(($(tmux_ display -p '#{pane_height}') - 1))); do
    [ -z "$(row "$r")" ] || { fail "row $r is '$(row "$r")'"; break; }
  done
}
# The explanation $1 on the rows from $2 down, wrapped at $3 columns between words: each row
# no wider, each break after a path's separator or at a space (which the row leaves out); sets
# next_row to the row below it.
expect_explanation() {
  rest=$1
  next_row=$2
  while :; do
    got=$(row $next_row)
    [ "$(printf '%s' "$got" | LC_ALL=C.UTF-8 wc -m)" -le "$3" ] ||
      fail "row $next_row is wider than $3: '$got'"
    case $rest in
      "$got"*) rest=${rest#"$got"} ;;
      *) fail "row $next_row is '$got', expected the start of '$rest'"; return ;;
    esac
    next_row=$((next_row + 1))
    [ -n "$rest" ] || break
    case $got in
      */ | *\\) ;;
      *) case $rest in
          " "*) rest=${rest# } ;;
          *) fail "row $((next_row - 1)), '$got', cuts a word of '$got$rest'"; return ;;
        esac ;;
    esac
  done
}
# The explanation of a missing log on $drive.
missing_log() {
  printf '%s' "actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($drive/WC30/ACTIVITY.001): No such file or directory"
}
expect_status() {
  got=$(cat "$scratch/status" 2>/dev/null)
  [ "$got" = "$1" ] || fail "exit status '$got', expected $1"
}

# Raw bytes that the pane's program sends, recorded from the start: the pane's command begins
# with $wait_for_recording, which waits until the recording has begun, and ends with
# $end_recording, whose text tells that the recording holds all that came before it.
wait_for_recording="until [ -e $scratch/recording ]; do sleep 0.01; done"
end_recording="printf run-ended"
wait_for_recording_end() { wait_until "grep -q run-ended '$scratch/sent'"; }
record_pane() {
  : >"$scratch/sent"
  tmux_ pipe-pane -o "cat >>$scratch/sent"
  touch "$scratch/recording"
}
sent_holds() { grep -q "$1" "$scratch/sent"; }
# The recording resets the last colours it sets, and shows the cursor after them.
handed_back() {
  recorded=$(cat -v "$scratch/sent")
  case $recorded in *'^[[0;37;40m'*) ;; *) return 1 ;; esac
  case ${recorded##*'^[[0;37;40m'} in *'^[[0m^[[?25h'*) ;; *) return 1 ;; esac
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
explanation=$(missing_log)
expect_explanation "$explanation" 3 80
# The prompt starts a line of its own.
expect_row $next_row "PROMPT>"
expect_cursor "7,$next_row"

# Standard error that is not the terminal (a file, a pipe) gets the message and its explanation
# as well; standard output gets nothing.
case_name="standard output and standard error redirected"
start_pane 80 "ACTREP_ROOT=$drive $actrep >$scratch/stdout 2>$scratch/stderr"
wait_for "$scratch/status"
expect_status 53
expect_row 1 "Error 53  at pgm-ctr: 167"
expect_explanation "$explanation" 2 80
[ -s "$scratch/stdout" ] && fail "standard output got: $(cat "$scratch/stdout")"
printf 'Error 53  at pgm-ctr: 167 \n%s\n' "$explanation" | cmp -s - "$scratch/stderr" ||
  fail "standard error holds '$(cat "$scratch/stderr")'"

case_name="standard error a pipe"
start_pane 80 "ACTREP_ROOT=$drive $actrep 2>&1 >/dev/null | cat >$scratch/piped"
wait_for "$scratch/status"
expect_row 1 "Error 53  at pgm-ctr: 167"
printf 'Error 53  at pgm-ctr: 167 \n%s\n' "$explanation" | cmp -s - "$scratch/piped" ||
  fail "the pipe got '$(cat "$scratch/piped")'"

# Standard error that is another terminal (another window's) gets the message and its
# explanation too: only the terminal the page is on has them already.
case_name="standard error another terminal"
start_pane 80 "until [ -e $scratch/go ]; do sleep 0.01; done; ACTREP_ROOT=$drive $actrep 2>\$(cat $scratch/other-tty)"
tmux_ new-window -d "sleep 60"
tmux_ display -p -t :1 '#{pane_tty}' >"$scratch/other-tty"
touch "$scratch/go"
wait_for "$scratch/status"
expect_status 53
expect_row 1 "Error 53  at pgm-ctr: 167"
other=$(tmux_ capture-pane -p -t :1)
case $other in
  "Error 53  at pgm-ctr: 167"*"$(printf '%s' "$explanation" | cut -c1-60)"*) ;;
  *) fail "the other terminal shows '$other'" ;;
esac
rm -f "$scratch/go"

# Standard error a pipe that nobody reads yet, and full: the run waits there with the terminal
# handed back (its colours reset, its cursor shown), and ends once the pipe is read.
case_name="standard error a full pipe"
start_pane 80 "$wait_for_recording; { head -c 65536 /dev/zero >&2; ACTREP_ROOT=$drive $actrep; } 2>&1 >/dev/null | { until [ -e $scratch/go ]; do sleep 0.01; done; cat >/dev/null; }"
record_pane
wait_until "grep -q 'Error 53' '$scratch/sent'"
wait_until '[ -n "$(pgrep -x actrep -s "$(tmux_ display -p "#{pane_pid}")")" ]'
wait_until handed_back
[ -e "$scratch/status" ] && fail "the run did not wait for the pipe"
touch "$scratch/go"
wait_for "$scratch/status"
rm -f "$scratch/go"

case_name="no controlling terminal"
start_pane 80 "ACTREP_ROOT=$drive setsid -w $actrep 2>$scratch/stderr"
wait_for "$scratch/status"
expect_status 53
printf 'Error 53  at pgm-ctr: 167 \n%s\n' "$explanation" | cmp -s - "$scratch/stderr" ||
  fail "standard error holds '$(cat "$scratch/stderr")'"
expect_row 1 ""

# A folder from outside named in UTF-8: on a terminal whose locale is UTF-8 its characters are
# shown as themselves, each in one cell; in another locale they are escaped.
for locale in C.UTF-8 C; do
  case_name="a UTF-8 name, locale $locale"
  drive=$scratch/jos$(printf '\303\251')
  mkdir -p "$drive/WC30"
  start_pane 40 "LC_ALL=$locale ACTREP_ROOT=$drive $actrep"
  wait_for "$scratch/status"
  expect_status 53
  expect_row 1 "Error 53  at pgm-ctr: 167"
  if [ $locale = C ]; then shown=$scratch/jos\\xc3\\xa9; else shown=$drive; fi
  expect_explanation "actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($shown/WC30/ACTIVITY.001): No such file or directory" 2 40
done

# The same name on a terminal that takes no page, in plain lines: whole where the locale is
# UTF-8, escaped where it is not (a C1 byte such as 0x9b would act on an 8-bit terminal).
for locale in C.UTF-8 C; do
  case_name="a UTF-8 name, TERM dumb, LANG $locale"
  start_pane 80 "env -u LC_ALL -u LC_CTYPE LANG=$locale TERM=dumb ACTREP_ROOT=$drive $actrep 2>/dev/null"
  wait_for "$scratch/status"
  expect_status 53
  expect_row 0 "Error 53  at pgm-ctr: 167"
  if [ $locale = C ]; then shown=$scratch/jos\\xc3\\xa9; else shown=$drive; fi
  expect_explanation "actrep: cannot open the log C:\\WC30\\ACTIVITY.001 ($shown/WC30/ACTIVITY.001): No such file or directory" 1 79
done

# Standard error on another terminal follows the locale as the page does; in a file it keeps
# the bytes whole, whatever the locale.
case_name="a UTF-8 name, standard error another terminal, LANG C"
# A new pane's terminal is written to only once its own command has started: until then tmux
# is still setting it up (it may even refuse to be opened for a moment).
rm -f "$scratch/other-ready"
start_pane 80 "until [ -s $scratch/other-tty ] && [ -e $scratch/other-ready ]; do sleep 0.01; done
other=\$(cat $scratch/other-tty)
until true 2>/dev/null >\$other; do sleep 0.01; done
env -u LC_ALL -u LC_CTYPE LANG=C ACTREP_ROOT=$drive $actrep 2>\$other"
other=$(tmux_ new-window -d -P -F '#{pane_id}' "touch $scratch/other-ready; exec sleep 60")
tmux_ display -p -t "$other" '#{pane_tty}' >"$scratch/other-tty.new"
mv "$scratch/other-tty.new" "$scratch/other-tty"
wait_for "$scratch/status"
expect_status 53
wait_until "tmux_ capture-pane -p -t '$other' | grep -qF 'Error 53  at pgm-ctr: 167'"
tmux_ capture-pane -p -J -t "$other" | grep -qF "($scratch/jos\\xc3\\xa9/WC30/ACTIVITY.001)" ||
  fail "the other terminal shows '$(tmux_ capture-pane -p -J -t "$other")'"
rm -f "$scratch/other-tty"

case_name="a UTF-8 name, standard error a file, LANG C"
start_pane 80 "env -u LC_ALL -u LC_CTYPE LANG=C ACTREP_ROOT=$drive $actrep 2>$scratch/stderr"
wait_for "$scratch/status"
expect_status 53
printf 'Error 53  at pgm-ctr: 167 \nactrep: cannot open the log C:\\WC30\\ACTIVITY.001 (%s/WC30/ACTIVITY.001): No such file or directory\n' "$drive" |
  cmp -s - "$scratch/stderr" || fail "standard error holds '$(cat -v "$scratch/stderr")'"

# Memory that runs out before the run begins: the message goes on the terminal at the cursor,
# like every other message of the start, and to standard error as well when that is a file.
# The pane tries limits on the address space from below, the screen cleared before each, until
# one lets the program load but not start; under lower ones the loader fails, under higher ones
# the run does. (A sanitized build reserves far more than any such limit.)
for where in file terminal; do
  case_name="program too big, standard error the $where"
  if [ -n "${ACTREP_SANITIZED:-}" ] || ! prlimit --as=100000000 true 2>/dev/null; then
    echo "SKIP: $case_name: no limit on the address space can be set for this build"
    break
  fi
  if [ $where = file ]; then errors=$scratch/stderr; else errors=/dev/tty; fi
  rm -f "$scratch/stderr" "$scratch/limit"
  start_pane 80 "for kb in \$(seq 2048 8 8192); do
    printf '\\033[H\\033[2JC:\\\\BBS> actrep\\n'
    ACTREP_ROOT=$drive prlimit --as=\$((kb * 1024)) $actrep 2>>$errors
    s=\$?
    [ \$s = 7 ] && { echo \$kb >$scratch/limit; break; }
    [ \$s = 127 ] || [ \$s = 139 ] || break
    : >$scratch/stderr
  done 2>/dev/null; printf after; (exit \$s)"
  wait_for "$scratch/status"
  if [ ! -e "$scratch/limit" ]; then
    echo "SKIP: $case_name: no limit gave the message (the last status: $(cat "$scratch/status"))"
    continue
  fi
  expect_row 0 'C:\BBS> actrep'
  expect_row 1 "Program too big to fit in memory"
  expect_row 2 "after"
  if [ $where = file ]; then
    [ "$(cat "$scratch/stderr")" = "Program too big to fit in memory" ] ||
      fail "standard error holds '$(cat "$scratch/stderr")'"
  fi
done

# While the log is read the message stays on the screen: a pipe as the log holds the scan.
for width in 80 60 40; do
  case_name="progress message, $width columns"
  new_drive "$scratch/fifo$width"
  rm "$drive/WC30/ACTIVITY.001"
  mkfifo "$drive/WC30/ACTIVITY.001"
  start_pane $width "ACTREP_ROOT=$drive $actrep"
  exec 3>"$drive/WC30/ACTIVITY.001"
  printf 'Zmodem\r\n' >&3
  if [ $width -eq 80 ]; then
    wait_until '[ "$(cursor)" = 0,4 ]'
    expect_row 2 "Reading through ACTIVITY.001 - Please wait"
  else
    wait_until '[ "$(cursor)" = 0,6 ]'
    expect_row 2 ""
    expect_row 3 "Reading through ACTIVITY.001 - Please wa"
    expect_row 4 "it"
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
wait_until "shows 'Please wait'"
tmux_ send-keys C-c
wait_for "$scratch/status"
exec 3>&-
expect_status 130
expect_cursor_shown
expect_colours_reset after

# A terminal taller than the page: the message lands below the cursor's line wherever that is,
# and the shell goes on after it; a clear blanks every row.
case_name="132 x 50, error with the cursor on row 41"
new_drive "$scratch/tall"
rm "$drive/WC30/ACTIVITY.001"
start_pane 132 "seq 40; printf 'C:\\\\BBS> '; ACTREP_ROOT=$drive $actrep; s=\$?; printf after; (exit \$s)" 50
wait_for "$scratch/status"
expect_status 53
expect_row 0 "1"
expect_row 39 "40"
expect_row 40 'C:\BBS>'
expect_row 41 "Error 53  at pgm-ctr: 167"
# The page is 80 columns wide on any terminal: the explanation wraps there.
expect_explanation "$(missing_log)" 42 80
expect_row $next_row "after"
expect_row $((next_row + 1)) ""
expect_cursor "5,$next_row"

case_name="132 x 50, normal run"
new_drive "$scratch/tall-normal"
start_pane 132 "seq 60; ACTREP_ROOT=$drive $actrep" 50
wait_for "$scratch/status"
expect_status 0
expect_blank_screen
expect_cursor "0,0"

# Shorter terminals with the prompt on the bottom line: the terminal scrolls to show the message.
for height in 10 5; do
  case_name="80 x $height, error with the prompt at the bottom"
  new_drive "$scratch/short$height"
  rm "$drive/WC30/ACTIVITY.001"
  start_pane 80 "seq 30; printf 'C:\\\\BBS> '; ACTREP_ROOT=$drive $actrep; s=\$?; printf after; (exit \$s)" $height
  wait_for "$scratch/status"
  expect_status 53
  # The explanation's rows, and the prompt's below them, take the bottom of the terminal.
  explanation=$(missing_log)
  rows=$(((${#explanation} + 79) / 80))
  message_row=$((height - 2 - rows))
  [ $message_row -ge 2 ] && expect_row $((message_row - 2)) "30"
  [ $message_row -ge 1 ] && expect_row $((message_row - 1)) 'C:\BBS>'
  expect_row $message_row "Error 53  at pgm-ctr: 167"
  expect_explanation "$explanation" $((message_row + 1)) 80
  expect_row $((height - 1)) "after"
  expect_cursor "5,$((height - 1))"
done

# The page's window follows its cursor on a terminal of fewer rows than the page: the 40-column
# progress message (page lines 4 and 5, the cursor on line 7) shows on a terminal of 5 rows.
case_name="40 x 5, progress message"
new_drive "$scratch/fifo-short"
rm "$drive/WC30/ACTIVITY.001"
mkfifo "$drive/WC30/ACTIVITY.001"
start_pane 40 "seq 30; ACTREP_ROOT=$drive $actrep" 5
exec 3>"$drive/WC30/ACTIVITY.001"
printf 'Zmodem\r\n' >&3
wait_until '[ "$(cursor)" = 0,4 ]'
expect_row 0 ""
expect_row 1 "Reading through ACTIVITY.001 - Please wa"
expect_row 2 "it"
expect_row 3 ""
expect_row 4 ""
expect_cursor "0,4"
exec 3>&-
wait_for "$scratch/status"
expect_status 0
expect_blank_screen

# Nothing is read from the terminal: a line typed while an earlier command runs reaches the
# command that reads after actrep.
case_name="keys typed ahead"
new_drive "$scratch/typed"
start_pane 80 "until [ -e $scratch/go ]; do sleep 0.01; done; ACTREP_ROOT=$drive $actrep; s=\$?; read line; echo \"got:\$line\" >$scratch/typed.txt; (exit \$s)"
# The line is typed while the pane's command waits, and tmux has put it on the terminal (it
# echoes) before the run starts.
tmux_ send-keys 'echo hi' Enter
wait_until "shows 'echo hi'"
touch "$scratch/go"
# A swallowed line would leave the pane's `read` waiting: the wait times out.
wait_for "$scratch/status"
expect_status 0
[ "$(cat "$scratch/typed.txt")" = "got:echo hi" ] || fail "the shell read '$(cat "$scratch/typed.txt")'"

# A run in the background of its terminal draws nothing and is never stopped for writing to
# it, even under tostop; its message goes to standard error.
for log in present missing; do
  case_name="background run under tostop, log $log"
  new_drive "$scratch/background-$log"
  [ $log = missing ] && rm "$drive/WC30/ACTIVITY.001"
  start_pane 80 "set -m; stty tostop; printf 'C:\\\\BBS> '; ACTREP_ROOT=$drive $actrep 2>$scratch/stderr & wait \$!"
  wait_for "$scratch/status"
  if [ $log = present ]; then
    expect_status 0
    [ -s "$scratch/stderr" ] && fail "standard error got: $(cat "$scratch/stderr")"
    [ -s "$drive/WC30/DISP/HELLO9.BBS" ] || fail "no report written"
  else
    expect_status 53
    printf 'Error 53  at pgm-ctr: 167 \n%s\n' "$(missing_log)" | cmp -s - "$scratch/stderr" ||
      fail "standard error holds '$(cat "$scratch/stderr")'"
  fi
  # Nothing drawn: no clear (the prompt stands), no message (the shell's job notice may follow).
  case $(row 0) in 'C:\BBS>'*) ;; *) fail "row 0 is '$(row 0)'" ;; esac
  tmux_ capture-pane -p | grep -q "Reading\|Error" && fail "drawn on the terminal"
done

# A signal that ends the run in mid-scan hands the terminal back: the cursor shown, the
# colours reset, the terminal's mode as it was.
for signal in USR1:138 ALRM:142 ABRT:134; do
  case_name="SIG${signal%:*} in mid-run"
  new_drive "$scratch/signal-${signal%:*}"
  rm "$drive/WC30/ACTIVITY.001"
  mkfifo "$drive/WC30/ACTIVITY.001"
  start_pane 80 "ulimit -c 0; stty -g >$scratch/mode.before; ACTREP_ROOT=$drive $actrep; s=\$?; stty -g >$scratch/mode.after; printf after; (exit \$s)"
  exec 3>"$drive/WC30/ACTIVITY.001"
  printf 'x\r\n' >&3
  wait_until "shows 'Please wait'"
  pid=$(pgrep -P "$(tmux_ display -p '#{pane_pid}')" -x actrep)
  [ -n "$pid" ] || fail "actrep is not running"
  kill -s "${signal%:*}" $pid
  wait_for "$scratch/status"
  exec 3>&-
  expect_status "${signal#*:}"
  expect_cursor_shown
  expect_colours_reset after
  cmp -s "$scratch/mode.before" "$scratch/mode.after" || fail "terminal mode changed"
done


# Host text in the explanation never reaches a terminal raw: a drive path that holds escapes
# is shown escaped, on the screen and on standard error alike, from the foreground or from
# the background.
case_name="control bytes in the drive path"
hostile=$(printf '%s/x\033]0;PWNED\a\033[2J' "$scratch")
mkdir "$hostile"
start_pane 80 "printf 'earlier\\n'; ACTREP_ROOT='$hostile' $actrep 2>$scratch/stderr; ACTREP_ROOT='$hostile' $actrep \& wait \$!"
wait_for "$scratch/status"
expect_status 76
expect_row 0 "earlier"
# The explanation's rows, joined (it wraps at 80 columns).
tmux_ capture-pane -p | tr -d '\n' | grep -qF '\033]0;PWNED\a\033[2J' || fail "no escaped path on the screen"
[ "$(tmux_ display -p '#{pane_title}')" = PWNED ] && fail "the terminal was retitled"
LC_ALL=C grep -q "$(printf '[\033\007]')" "$scratch/stderr" && fail "raw control bytes on standard error"
grep -qF '\033]0;PWNED\a\033[2J' "$scratch/stderr" || fail "standard error holds '$(cat -v "$scratch/stderr")'"

# A terminal that takes no escapes gets none: no page, the message and its explanation as
# plain lines below what it showed, broken between words as on the page, one column short of
# the terminal's width (such a terminal may wrap as soon as a row is full).
for term in unset empty dumb; do
  case_name="TERM $term"
  new_drive "$scratch/term-$term"
  rm "$drive/WC30/ACTIVITY.001"
  case $term in unset) setting="env -u TERM" ;; empty) setting="env TERM=" ;; dumb) setting="env TERM=dumb" ;; esac
  if [ $term = dumb ]; then width=40; else width=80; fi
  start_pane $width "$wait_for_recording; printf 'earlier\\n'; $setting ACTREP_ROOT=$drive $actrep; $setting ACTREP_ROOT=$drive/none $actrep 2>$scratch/stderr; s=\$?; $end_recording; (exit \$s)"
  record_pane
  wait_for "$scratch/status"
  wait_for_recording_end
  expect_status 76
  expect_row 0 "earlier"
  expect_row 1 "Error 53  at pgm-ctr: 167"
  expect_explanation "$(missing_log)" 2 $((width - 1))
  expect_row $next_row "Error 76  at pgm-ctr: 167"
  LC_ALL=C grep -q "$(printf '\033')" "$scratch/sent" && fail "escapes sent: $(cat -v "$scratch/sent")"
  [ -s "$scratch/stderr" ] || fail "nothing on the redirected standard error"
done

case_name="TERM dumb, normal run"
new_drive "$scratch/term-dumb-normal"
start_pane 80 "$wait_for_recording; TERM=dumb ACTREP_ROOT=$drive $actrep; s=\$?; $end_recording; (exit \$s)"
record_pane
wait_for "$scratch/status"
expect_status 0
wait_for_recording_end
[ "$(cat "$scratch/sent")" = run-ended ] || fail "sent: $(cat -v "$scratch/sent")"
[ -s "$drive/WC30/DISP/HELLO9.BBS" ] || fail "no report written"

# NO_COLOR keeps the page and drops the colours (which the run sends otherwise).
for no_color in "" 1; do
  case_name="NO_COLOR '$no_color'"
  new_drive "$scratch/no-color$no_color"
  rm "$drive/WC30/ACTIVITY.001"
  start_pane 80 "$wait_for_recording; NO_COLOR=$no_color ACTREP_ROOT=$drive $actrep; s=\$?; $end_recording; (exit \$s)"
  record_pane
  wait_for "$scratch/status"
  wait_for_recording_end
  expect_status 53
  expect_row 1 "Error 53  at pgm-ctr: 167"
  if [ -n "$no_color" ]; then
    sent_holds '\[0;37;40m\|\[0m' && fail "colours sent: $(cat -v "$scratch/sent")"
  else
    sent_holds '\[0;37;40m' || fail "no colours sent: $(cat -v "$scratch/sent")"
  fi
done

# Resized in mid-run, the run draws the message on the terminal's new size: the message and its
# explanation whole, wrapped at 40 columns.
case_name="resized from 80 x 25 to 40 x 12"
new_drive "$scratch/resize"
rm "$drive/WC30/ACTIVITY.001"
mkfifo "$drive/WC30/ACTIVITY.001"
# A report larger than the file-size limit (in blocks of 512 or 1024 bytes) cannot be written;
# the lines on standard error are shorter.
start_pane 80 "(ulimit -f 1; ACTREP_ROOT=$drive exec $actrep 2>$scratch/stderr)"
exec 3>"$drive/WC30/ACTIVITY.001"
printf 'Zmodem\r\n' >&3
wait_until "shows 'Please wait'"
tmux_ resize-window -x 40 -y 12
wait_until '[ "$(stty -F "$(tmux_ display -p "#{pane_tty}")" size)" = "12 40" ]'
exec 3>&-
wait_for "$scratch/status"
message=$(sed -n 1p "$scratch/stderr" | sed 's/ *$//')
explanation=$(sed -n 2p "$scratch/stderr")
[ -n "$explanation" ] || fail "no explanation on standard error"
message_row=$(tmux_ capture-pane -p | grep -n '^Error' | cut -d: -f1)
if [ -n "$message_row" ]; then
  expect_row $((message_row - 1)) "$message"
  expect_explanation "$explanation" $message_row 40
else
  fail "no message on the screen: $(tmux_ capture-pane -p)"
fi

# A background run that a signal ends leaves the terminal be: it belongs to another job.
case_name="background run ended by SIGTERM"
new_drive "$scratch/background-term"
rm "$drive/WC30/ACTIVITY.001"
mkfifo "$drive/WC30/ACTIVITY.001"
start_pane 80 "$wait_for_recording; set -m; ACTREP_ROOT=$drive $actrep & wait \$!; s=\$?; $end_recording; (exit \$s)"
record_pane
# The open of the pipe returns once the run has opened the log: its handlers are set by then.
exec 3>"$drive/WC30/ACTIVITY.001"
printf 'x\r\n' >&3
pid=$(pgrep -P "$(tmux_ display -p '#{pane_pid}')" -x actrep)
[ -n "$pid" ] && kill -s TERM $pid
wait_for "$scratch/status"
wait_for_recording_end
exec 3>&-
expect_status 143
LC_ALL=C grep -q "$(printf '\033')" "$scratch/sent" && fail "escapes sent: $(cat -v "$scratch/sent")"

# Job control, at an interactive shell.
start_shell() {
  tmux_ kill-server 2>/dev/null
  panes=$((panes + 1))
  socket=$scratch/tmux.$panes
  tmux_ new-session -d -x 80 -y 25 "exec env PS1='$ ' sh -i"
  wait_until "shows_line '\\$'"
}
# Types the line $1 at the shell; the caller waits for what it expects of it.
type_line() {
  tmux_ send-keys -l "$1"
  tmux_ send-keys Enter
}
# The run's process id and state, while it runs (a run that has ended waits as a zombie for
# the shell).
run_ps() {
  ps -o pid=,stat=,comm= --ppid "$(tmux_ display -p '#{pane_pid}')" |
    awk '$3 == "actrep" && $2 !~ /^Z/ { print $1, $2 }'
}
run_pid() { run_ps | cut -d' ' -f1; }
stopped() { case $(run_ps) in *" T"*) ;; *) return 1 ;; esac; }
running() { case $(run_ps) in "") return 1 ;; *" T"*) return 1 ;; esac; }
wait_for_end() { wait_until '[ -z "$(run_pid)" ]'; }
fifo_drive() {
  new_drive "$scratch/$1"
  rm "$drive/WC30/ACTIVITY.001"
  mkfifo "$drive/WC30/ACTIVITY.001"
}
# Starts the run at the shell on a drive whose log is a pipe, and waits until it reads.
start_reading() {
  type_line "$1"
  exec 3>"$drive/WC30/ACTIVITY.001"
  printf 'Zmodem\r\n' >&3
  wait_until '[ "$(cursor)" = 0,4 ] && shows "Please wait"'
}

# Stopped with Ctrl-Z, the terminal is handed back before the run stops; sent to the
# background, the run draws nothing more: it is never stopped for writing under tostop, and
# does not clear the screen over what the shell shows, before `bg` or since.
for tostop in tostop -tostop; do
  case_name="Ctrl-Z and bg, stty $tostop"
  fifo_drive "job-$tostop"
  start_shell
  type_line "stty $tostop"
  start_reading "ACTREP_ROOT=$drive $actrep"
  tmux_ send-keys C-z
  wait_until stopped
  type_line "echo stopped-$tostop"
  wait_until "shows_line stopped-$tostop"
  expect_cursor_shown
  expect_colours_reset "stopped-$tostop"
  type_line bg
  wait_until running
  type_line "echo marker-$tostop"
  wait_until "shows_line marker-$tostop"
  exec 3>&-
  wait_for_end
  [ -s "$drive/WC30/DISP/HELLO9.BBS" ] || fail "the report is empty"
  shows_line "stopped-$tostop" || fail "the shell's text before bg is gone: $(tmux_ capture-pane -p)"
done

# Brought back with fg, the page is drawn anew whole; the error that follows the scan lands on
# the page cleared after it. A second Ctrl-Z hands the terminal back as the first did.
case_name="Ctrl-Z and fg twice, then an error"
fifo_drive job-fg
start_shell
start_reading "(ulimit -f 1; ACTREP_ROOT=$drive exec $actrep)"
for stop in first second; do
  tmux_ send-keys C-z
  wait_until stopped
  type_line "echo shell-text-$stop"
  wait_until "shows_line shell-text-$stop"
  expect_cursor_shown
  expect_colours_reset "shell-text-$stop"
  type_line fg
  wait_until "! shows shell-text-$stop"
  wait_until '[ "$(cursor)" = 0,4 ]'
  expect_row 2 "Reading through ACTIVITY.001 - Please wait"
  for r in 0 1 3 4 5 6; do expect_row $r ""; done
done
exec 3>&-
wait_for_end
expect_row 0 ""
case $(row 1) in "Error 61  at pgm-ctr: "*) ;; *) fail "row 1 is '$(row 1)'" ;; esac
case $(row 2) in "actrep: cannot write the report"*) ;; *) fail "row 2 is '$(row 2)'" ;; esac

# Resized while stopped, the run draws the page at the size the terminal has when it goes on:
# the columns it lacks are not drawn, and the terminal wraps nothing.
case_name="Ctrl-Z, resized to 40 x 15, fg"
fifo_drive job-resize
start_shell
start_reading "ACTREP_ROOT=$drive $actrep"
tmux_ send-keys C-z
wait_until stopped
tmux_ resize-window -x 40 -y 15
wait_until '[ "$(stty -F "$(tmux_ display -p "#{pane_tty}")" size)" = "15 40" ]'
type_line fg
wait_until '! shows "$ fg"'
wait_until '[ "$(cursor)" = 0,4 ]'
expect_row 2 "Reading through ACTIVITY.001 - Please wa"
expect_row 3 ""
exec 3>&-
wait_for_end

# Stopped while its page shows an explanation that names a root in UTF-8 (held at the close of
# the report it could not write, after the explanation), the run draws the page anew on fg as
# it was: the same characters, colours and cursor; resized while stopped, the same page cut at
# the new width.
for resize in no yes; do
  case_name="Ctrl-Z and fg on a UTF-8 explanation, resized: $resize"
  if [ -z "${ACTREP_PAUSED_CLOSE_LIBRARY:-}" ]; then
    echo "SKIP: $case_name: this build has no library to hold a run at a close (sanitized)"
    break
  fi
  new_drive "$scratch/jos$(printf '\303\251')-$resize"
  report=$(realpath "$drive")/WC30/DISP/HELLO9.BBS
  start_shell
  type_line "(ulimit -f 1; LC_ALL=C.UTF-8 LD_PRELOAD=$ACTREP_PAUSED_CLOSE_LIBRARY ACTREP_PAUSED_CLOSE=$report ACTREP_ROOT=$drive exec $actrep)"
  wait_until 'shows "File too large"'
  wait_until 'before=$(screen); sleep 0.02; [ "$before" = "$(screen)" ]'
  before_cursor=$(cursor)
  tmux_ send-keys C-z
  wait_until stopped
  type_line "echo shell-text"
  wait_until "shows_line shell-text"
  if [ $resize = yes ]; then
    tmux_ resize-window -x 40 -y 15
    wait_until '[ "$(stty -F "$(tmux_ display -p "#{pane_tty}")" size)" = "15 40" ]'
  fi
  type_line fg
  wait_until '! shows shell-text'
  wait_until 'after=$(screen); sleep 0.02; [ "$after" = "$(screen)" ]'
  if [ $resize = no ]; then
    [ "$after" = "$before" ] ||
      fail "the page drawn anew differs: $(printf '%s\n' "$before" "----" "$after" | cat -v)"
    expect_cursor "$before_cursor"
  else
    for r in $(seq 0 14); do
      expect_row $r "$(printf '%s\n' "$before" | sed "s/$esc\[[0-9;]*m//g" | sed -n "$((r + 1))p" |
        LC_ALL=C.UTF-8 sed -E 's/^(.{40}).*/\1/; s/ *$//')"
    done
  fi
  shows "jos$(printf '\303\251')-$resize" || fail "the root is not on the page: $(tmux_ capture-pane -p)"
  touch "$report.go"
  wait_for_end
done

# Under tostop a run in the background that fails, its standard error the terminal, is stopped
# when it writes the message there, as the user's setting asks of every job: the job waits with
# its message until fg, and then writes it.
case_name="background run under tostop, its message on the terminal"
new_drive "$scratch/background-tostop"
rm "$drive/WC30/ACTIVITY.001"
start_shell
type_line "stty tostop"
type_line "ACTREP_ROOT=$drive $actrep &"
wait_until stopped
shows "Error" && fail "the message was written in the background"
type_line fg
wait_until 'shows "Error 53  at pgm-ctr: 167"'
wait_for_end
type_line 'echo status=$?'
wait_until "shows_line status=53"
shows "$(missing_log | cut -c1-40)" || fail "no explanation: $(tmux_ capture-pane -p)"

finish
