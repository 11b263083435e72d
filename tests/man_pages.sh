#!/bin/sh
# Formats each manual page with groff and fails on any warning.
# Usage: man_pages.sh PAGE...
set -u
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
done
[ "$failures" -eq 0 ] && echo "groff formats $# page(s) without a warning"
[ "$failures" -eq 0 ]
