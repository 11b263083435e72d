#!/bin/sh
# Formats each manual page with groff and fails on any warning; checks that each page's header
# names the version of the build.
# Usage: man_pages.sh VERSION PAGE...
set -u
version=$1
shift
if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff is missing (Debian package groff-base)"
  exit 77
fi
failures=0
for page in "$@"; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL: $page:"
    echo "$warnings"
    failures=$((failures + 1))
  fi
  # .TH NAME SECTION DATE SOURCE MANUAL: the source is "actrep VERSION".
  header=$(grep -m 1 '^\.TH ' "$page")
  case $header in
  *" \"actrep $version\" "*) ;;
  *)
    echo "FAIL: $page: the header does not name actrep $version: $header"
    failures=$((failures + 1))
    ;;
  esac
done
[ "$failures" -eq 0 ] && echo "groff formats $# page(s) without a warning, of version $version"
[ "$failures" -eq 0 ]
