#!/bin/sh
# What both programs' --help says, as a sysop reads it on an 80-column terminal: no line wider
# than 80 columns; actrep-view's names each of its options and exit statuses. And what
# actrep-view(1) says of a display file's control bytes: each that the viewer shows by a name
# of its own (\033, \a ...) rather than as \xNN is named on the page.
# Usage: help_texts.sh ACTREP_BINARY ACTREP_VIEW_BINARY SOURCE_DIR
set -u
actrep=$1
view=$2
source_dir=$3
. "$source_dir/tests/lib.sh"
make_scratch help-texts

for program in "$actrep" "$view"; do
  case_name="${program##*/} --help"
  "$program" --help >"$scratch/out" 2>&1 || fail "exit status $?"
  wide=$(awk 'length($0) > 80 { printf "  %d columns: %s\n", length($0), $0 }' "$scratch/out")
  [ -z "$wide" ] || fail "lines wider than 80 columns:
$wide"
done

case_name="actrep-view --help"
for option in --plain "--bbs NAME" "--sysop NAME" "-h, --help" "-V, --version"; do
  grep -q -e "^  $option  " "$scratch/out" || fail "no line of its own for $option"
done
tr '\n' ' ' <"$scratch/out" | grep -q "Exit status: 0 when .*, 1 when .*, 2 for " ||
  fail "the exit statuses 0, 1 and 2 are not given: $(cat "$scratch/out")"
# The escape that the page $1 must name for a control byte shown as $2 by the program $3.
expect_named() {
  case $2 in
  '\x'??) ;;
  '\'?*) grep -qE "\\\\e${2#?}([ ,;]|$)" "$1" ||
    fail "$3 shows byte $byte as \\\\${2#?}, which ${1##*/} does not name" ;;
  *) fail "$3 shows byte $byte as '$2', not escaped" ;;
  esac
}
case_name="control bytes on the manual pages"
byte=1
while [ $byte -le 127 ]; do
  case $byte in 3[2-9] | [4-9][0-9] | 1[01][0-9] | 12[0-6]) byte=$((byte + 1)) && continue ;; esac
  # In a file the viewer shows; CR, LF and TAB it writes as they are.
  printf "$(printf '\\%03o' $byte)" >"$scratch/control"
  case $byte in 9 | 10 | 13) ;;
  *) expect_named "$source_dir/man/actrep-view.1" "$("$view" --plain "$scratch/control")" actrep-view ;;
  esac
  # In a folder's name that actrep's explanation gives: "... ([...]) does not exist ...".
  drive=$(printf "$scratch/missing/[$(printf '\\%03o' $byte)]x")
  drive=${drive%x}
  run
  shown=$(sed -n '2s/.*\[\(.*\)\].*/\1/p' "$scratch/err")
  expect_named "$source_dir/man/actrep.1" "$shown" actrep
  byte=$((byte + 1))
done
finish
