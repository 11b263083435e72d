#!/bin/sh
# Runs of the built actrep-view on the golden report and on bad command lines.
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
  case_name="a terminal gets colours"
  script -qec "'$view' '$report'" /dev/null >"$scratch/tty" 2>&1 </dev/null
  grep -q "$esc\\[0;97;40m" "$scratch/tty" || fail "no colour sequence on a terminal"
  script -qec "'$view' --plain '$report'" /dev/null >"$scratch/tty" 2>&1 </dev/null
  grep -q "$esc" "$scratch/tty" && fail "--plain on a terminal has escape sequences"
else
  echo "note: script(1) is missing; the output on a terminal is not checked"
fi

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
