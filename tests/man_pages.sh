#!/bin/sh
# Checks the manual pages: groff formats each built page without a warning, its header names
# the version of the build, no line of it is wider than 80 columns on an 80-column terminal,
# and its sections stand in the order of man-pages(7). The pages as checked in, which a reader
# of a checkout opens with `man -l`, must show no placeholder of the build. actrep's page names
# every example that an install puts beside it (the files of contrib/ but the Windows script),
# as it is all an installed system has of its set-up steps.
# Usage: man_pages.sh VERSION SOURCE_DIR PAGE...
set -u
version=$1
source_dir=$2
shift 2
if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff is missing (Debian package groff-base)"
  exit 77
fi
# The standard sections in man-pages(7)'s order; a page may leave any of them out.
standard_order="NAME SYNOPSIS CONFIGURATION DESCRIPTION OPTIONS EXIT_STATUS RETURN_VALUE ERRORS
ENVIRONMENT FILES ATTRIBUTES VERSIONS STANDARDS HISTORY NOTES CAVEATS BUGS EXAMPLES AUTHORS
REPORTING_BUGS COPYRIGHT SEE_ALSO"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
for page in "$@"; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  # .TH NAME SECTION DATE SOURCE MANUAL: the source is "actrep VERSION".
  header=$(grep -m 1 '^\.TH ' "$page")
  case $header in
  *" \"actrep $version\" "*) ;;
  *) fail "$page: the header does not name actrep $version: $header" ;;
  esac
  # man-db formats for MANWIDTH=80 at a line length of 78; 80 leaves a margin for other
  # readers, and lines that no filling breaks (examples) are as wide at any length.
  wide=$(groff -man -Tascii -P-cbou -rLL=80n -rLT=80n "$page" 2>/dev/null |
    awk 'length($0) > 80 { printf "  %d columns: %s\n", length($0), $0 }')
  [ -z "$wide" ] || fail "$page: lines wider than 80 columns:
$wide"
  # Each standard section's place in that order; sections of the page's own are not checked.
  last=0
  last_name=
  for name in $(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | tr ' ' '_'); do
    place=$(echo $standard_order | tr ' ' '\n' | grep -n -x "$name" | cut -d: -f1)
    [ -n "$place" ] || continue
    [ "$place" -gt "$last" ] || fail "$page: section $name stands after $last_name"
    last=$place
    last_name=$name
  done
done
for page in "$source_dir"/*.1; do
  if grep -n '@PROJECT_VERSION@' "$page"; then
    fail "$page: the page as checked in shows the build's placeholder"
  fi
done
examples=$(cd "$source_dir/../contrib" && ls actrep.* | grep -v '\.cmd$')
for page in "$@"; do
  [ "${page##*/}" = actrep.1 ] || continue
  text=$(groff -man -Tascii -P-cbou -rLL=200n -rHY=0 "$page" 2>/dev/null | tr -s ' \n' '  ')
  for example in $examples; do
    case $text in
    *"$example"*) ;;
    *) fail "$page: the installed example $example is not named" ;;
    esac
  done
done
[ "$failures" -eq 0 ] && echo "groff formats $# page(s) without a warning, of version $version," \
  "within 80 columns, their sections in order"
[ "$failures" -eq 0 ]
