#!/bin/sh
# Runs of the built actrep-view on the golden report, on a file with control bytes of its own,
# on files too large to hold in memory, on terminals that take no colours, and on bad command
# lines.
# Usage: view_end_to_end.sh ACTREP_VIEW_BINARY SOURCE_DIR
set -u
view=$1
source_dir=$2
. "$source_dir/tests/lib.sh"
make_scratch view
run() {
  "$view" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
}
esc=$(printf '\033')
cr=$(printf '\r')

# A read-only copy: the preview needs nothing but reading.
report=$scratch/HELLO9.BBS
cp "$source_dir/tests/data/report_golden.bbs" "$report"
chmod 444 "$report"

case_name="output to a file is plain text"
run "$report"
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "$esc" "$scratch/out" && fail "escape sequences in the output"
grep -q "$cr" "$scratch/out" && fail "carriage returns in the output"
[ "$(wc -l <"$scratch/out")" -eq 22 ] || fail "not 22 lines"
grep -q '^ *Daily Activity Report $' "$scratch/out" || fail "no title line"
cp "$scratch/out" "$scratch/to-file"
run --plain "$report"
cmp -s "$scratch/out" "$scratch/to-file" || fail "differs from --plain"

case_name="names"
run --bbs "Night Owl" --sysop Ann "$report"
[ "$status" -eq 0 ] || fail "exit status $status"
sed -n 3p "$scratch/out" | grep -qx 'BBS Name : Night Owl  *SYSOP : Ann   ' ||
  fail "line 3: $(sed -n 3p "$scratch/out")"
cmp -s "$report" "$source_dir/tests/data/report_golden.bbs" || fail "the file changed"

case_name="- reads standard input"
cat "$report" | "$view" --bbs "Night Owl" - >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$scratch/err")"
"$view" --bbs "Night Owl" "$report" >"$scratch/from-file"
cmp -s "$scratch/out" "$scratch/from-file" || fail "differs from the file shown by name"
"$view" --plain -- - <"$report" >"$scratch/out" 2>&1 || fail "-- - from a redirected file"
cmp -s "$scratch/out" "$scratch/to-file" || fail "-- - differs from the file shown by name"

for case in "a directory|$scratch" "a closed descriptor|-"; do
  case_name="standard input is ${case%%|*}"
  if [ "${case#*|}" = - ]; then
    "$view" - >"$scratch/out" 2>"$scratch/err" <&-
  else
    "$view" - >"$scratch/out" 2>"$scratch/err" <"${case#*|}"
  fi
  status=$?
  [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
  grep -qx 'actrep-view: cannot read standard input' "$scratch/err" || fail "error: $(cat "$scratch/err")"
done

if command -v script >/dev/null 2>&1; then
  # A terminal that takes colours, whatever TERM the suite was started with.
  case_name="a terminal gets colours"
  TERM=xterm script -qec "'$view' '$report'" /dev/null >"$scratch/tty" 2>&1 </dev/null
  grep -q "$esc\\[0;97;40m" "$scratch/tty" || fail "no colour sequence on a terminal"
  TERM=xterm script -qec "'$view' --plain '$report'" /dev/null >"$scratch/tty" 2>&1 </dev/null
  grep -q "$esc" "$scratch/tty" && fail "--plain on a terminal has escape sequences"
else
  echo "note: script(1) is missing; the output on a terminal is not checked"
fi

case_name="a file's own control bytes are shown escaped"
printf '@0E@Hi\033]0;PWNED\a\033[2J\r\n' >"$scratch/hostile.bbs"
printf '%s\n' 'Hi\033]0;PWNED\a\033[2J' >"$scratch/hostile-shown"
for plain in "" --plain; do
  run $plain "$scratch/hostile.bbs"
  [ "$status" -eq 0 ] || fail "$plain: exit status $status"
  cmp -s "$scratch/out" "$scratch/hostile-shown" || fail "$plain: shown as $(od -c "$scratch/out")"
done
if command -v script >/dev/null 2>&1; then
  for plain in "" --plain; do
    TERM=xterm script -qec "'$view' $plain '$scratch/hostile.bbs'" /dev/null >"$scratch/tty" \
      2>&1 </dev/null
    grep -q "$(printf '\a')" "$scratch/tty" && fail "$plain: a BEL reached the terminal"
    grep -q "$esc\]" "$scratch/tty" && fail "$plain: a retitle reached the terminal"
    grep -q "$esc\[2J" "$scratch/tty" && fail "$plain: a clear reached the terminal"
    grep -q 'Hi\\033\]0;PWNED\\a\\033\[2J' "$scratch/tty" || fail "$plain: not shown escaped"
  done

  # NO_COLOR set and not empty, and a TERM that is unset, empty or dumb: the plain form.
  for env in "NO_COLOR=1 TERM=xterm" "TERM=dumb" "TERM=" "-u TERM" "NO_COLOR= TERM=xterm"; do
    case_name="on a terminal with env $env"
    script -qec "env $env '$view' '$report'" /dev/null >"$scratch/tty" 2>&1 </dev/null
    if [ "$env" = "NO_COLOR= TERM=xterm" ]; then
      grep -q "$esc\\[0;97;40m" "$scratch/tty" || fail "no colours where NO_COLOR is empty"
    else
      grep -q "$esc" "$scratch/tty" && fail "escape sequences in the output"
      grep -q 'Daily Activity Report' "$scratch/tty" || fail "no report shown"
    fi
  done
fi

# The file streams through: under an address-space limit of 32 MiB a file of 96 MB, three times
# the limit, is shown whole (a viewer that held the file in memory could not), and /dev/zero
# flows into a pipe until its reader has had enough. The viewer starts in under 8 MiB.
# (A sanitized build, ACTREP_SANITIZED set, reserves more address space than the limit at its
# start: it streams the same files without one.)
if [ -n "${ACTREP_SANITIZED:-}" ]; then
  limit=""
  echo "note: a sanitized build: the streaming is checked without a memory limit"
elif command -v prlimit >/dev/null 2>&1; then
  limit="prlimit --as=$((32 << 20))"
else
  limit=""
  echo "note: prlimit is missing: the streaming is checked without a memory limit"
fi
case_name="a 96 MB file${limit:+, $limit}"
line='Number of calls ---------------------------------------------->  7 @0F@x'
lines=$((96000000 / (${#line} + 1) + 1))
yes "$line" | head -n $lines >"$scratch/large.bbs"
$limit "$view" --plain "$scratch/large.bbs" 2>"$scratch/err" | wc -c >"$scratch/count"
[ -s "$scratch/err" ] && fail "standard error: $(cat "$scratch/err")"
# Each line is shown without its colour code.
expected=$((lines * (${#line} + 1 - 4)))
[ "$(cat "$scratch/count")" -eq "$expected" ] ||
  fail "$(cat "$scratch/count") bytes shown, expected $expected"
rm -f "$scratch/large.bbs"

case_name="/dev/zero into a pipe that closes${limit:+, $limit}"
# The write fails and the viewer says so, with the host's reason: status 1, as for any output
# that cannot be written, not a death by SIGPIPE (which the shell that runs it may not ignore).
(
  $limit "$view" /dev/zero 2>"$scratch/err"
  echo $? >"$scratch/status"
) | head -c 50000000 | wc -c >"$scratch/count"
[ "$(cat "$scratch/status")" -eq 1 ] || fail "exit status $(cat "$scratch/status"), expected 1"
grep -qx 'actrep-view: cannot write the output: Broken pipe' "$scratch/err" ||
  fail "standard error: $(cat "$scratch/err")"
[ "$(cat "$scratch/count")" -eq 50000000 ] || fail "$(cat "$scratch/count") bytes shown"

# An output that cannot be written at all: the message names the host's reason.
for case in "a closed standard output|Bad file descriptor" "/dev/full|No space left on device"; do
  case_name=${case%%|*}
  if [ "$case_name" = /dev/full ]; then
    "$view" "$report" >/dev/full 2>"$scratch/err"
  else
    "$view" "$report" >&- 2>"$scratch/err"
  fi
  status=$?
  [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
  grep -qx "actrep-view: cannot write the output: ${case#*|}" "$scratch/err" ||
    fail "standard error: $(cat "$scratch/err")"
done

case_name="a missing file gives the host's reason"
run "$scratch/none"
grep -qx "actrep-view: cannot read $scratch/none: No such file or directory" "$scratch/err" ||
  fail "error: $(cat "$scratch/err")"
case_name="a name in the wrong case"
mkdir -p "$scratch/WC30/DISP"
cp "$report" "$scratch/WC30/DISP/HELLO9.BBS"
run "$scratch/wc30/disp/HELLO9.BBS"
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
grep -qx "actrep-view: cannot read $scratch/wc30/disp/HELLO9.BBS: No such file or directory; there is WC30, not wc30: names are taken as they stand, case included" \
  "$scratch/err" || fail "error: $(cat "$scratch/err")"
case_name="an escape in a missing file's name"
run "$scratch/$(printf 'x\033[2Jy')"
grep -q "$esc" "$scratch/err" && fail "the name reached standard error raw"
grep -qF 'x\033[2Jy: No such file' "$scratch/err" || fail "error: $(cat "$scratch/err")"

for case in "1 missing file|$scratch/none" "1 a directory|$scratch" "2 no file|" \
  "2 unknown option|--colour $report" "2 two files|$report $report" "2 no name|$report --bbs"; do
  expected=${case%% *}
  rest=${case#* }
  case_name=${rest%%|*}
  # shellcheck disable=SC2086  # the arguments are split on purpose
  run ${rest#*|}
  [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
  [ -s "$scratch/out" ] && fail "standard output: $(cat "$scratch/out")"
  grep -q '^actrep-view: ' "$scratch/err" || fail "no message on standard error"
done

finish
