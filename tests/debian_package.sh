#!/bin/sh
# Builds the Debian package from the build tree and checks it: its contents and control
# fields, lintian's verdict (no error and no warning) where lintian is installed, and then,
# as root, installs it with dpkg, runs what it installed and removes it again, checking that
# nothing stays behind.
# Installing changes the machine's installed packages, so that part runs only as root and
# only when no actrep package is installed already.
# Usage: debian_package.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
source_dir=$(dirname "$0")/..
. "$source_dir/tests/lib.sh"
case_name=package
command -v dpkg >/dev/null 2>&1 || skip "dpkg is missing: not a Debian system"

# The package is installed system-wide: two runs of this test at once (two build trees) would
# install and remove it under each other, so they take turns.
if [ -z "${ACTREP_PACKAGE_TEST_LOCKED:-}" ] && command -v flock >/dev/null 2>&1; then
  ACTREP_PACKAGE_TEST_LOCKED=1 exec flock /tmp/actrep-debian-package-test.lock "$0" "$@"
fi

# dpkg with its arguments; while another program (apt) holds dpkg's lock, it waits, up to five
# minutes, instead of failing.
dpkg_waiting() {
  tries=0
  while :; do
    dpkg "$@" >"$scratch/dpkg.log" 2>&1 && return 0
    grep -q 'lock' "$scratch/dpkg.log" && [ "$tries" -lt 150 ] || return 1
    tries=$((tries + 1))
    sleep 2
  done
}

make_scratch deb
installed=no
# The package is removed at exit if a check left it installed, before the scratch directory.
cleanup() {
  [ "$installed" = yes ] && dpkg_waiting -r actrep
  rm -rf "$scratch"
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
}
set -- "$scratch"/actrep_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || {
  echo "FAIL: no single package: $*"
  exit 1
}
deb=$1
echo "built $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no dependency on libc6: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/contents"
for f in ./usr/share/doc/actrep/copyright ./usr/share/doc/actrep/changelog.gz \
  ./usr/share/doc/actrep/LICENSE ./usr/share/man/man1/actrep.1.gz; do
  grep -qx "$f" "$scratch/contents" || fail "$f is not in the package"
done
mkdir "$scratch/unpacked"
dpkg-deb -x "$deb" "$scratch/unpacked"
# Of the system's libraries the program loads the C library alone (README: what the programs
# link): each one more is a part of every run's start. (A sanitized build loads its
# sanitizers' own.)
if [ -z "${ACTREP_SANITIZED:-}" ] && command -v readelf >/dev/null 2>&1; then
  needed=$(readelf -d "$scratch/unpacked/usr/bin/actrep" |
    sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | grep -v -x -e 'libc\.so\.6' -e 'ld-linux.*\.so\.[0-9]*')
  [ -z "$needed" ] || fail "the program loads more than the C library:" $needed
fi
doc=$scratch/unpacked/usr/share/doc/actrep
head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "copyright is not machine-readable: $(head -n 1 "$doc/copyright")"
grep -q 'Copyright (c) 2026 The actrep authors' "$doc/LICENSE" || fail "LICENSE names no copyright holder"
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^actrep ($version) " ||
  fail "the changelog's newest entry is not $version: $(gzip -dc "$doc/changelog.gz" | head -n 1)"

if command -v lintian >/dev/null 2>&1; then
  # lintian warns that it runs as root; only its findings count.
  if lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1; then
    echo "lintian: no error, no warning"
  else
    fail "lintian: $(grep -v 'running with root privileges' "$scratch/lintian")"
  fi
else
  echo "note: lintian is missing (scripts/setup installs it); the package is not checked by it"
fi

if [ "$(id -u)" -ne 0 ]; then
  [ "$failures" -eq 0 ] || exit 1
  skip "the package is built and checked; installing it needs root"
fi
if dpkg-query -W -f='${Status}' actrep 2>/dev/null | grep -q "ok installed"; then
  [ "$failures" -eq 0 ] || exit 1
  skip "the package is built and checked; an actrep package is installed already and is left alone"
fi

files="/usr/bin/actrep /usr/bin/actrep-view /usr/share/man/man1/actrep.1.gz
  /usr/share/man/man1/actrep-view.1.gz /usr/share/doc/actrep/examples/actrep.service
  /usr/share/doc/actrep/examples/actrep.timer /usr/share/doc/actrep/examples/actrep.crontab
  /usr/share/doc/actrep/copyright /usr/share/doc/actrep/changelog.gz /usr/share/doc/actrep/LICENSE"

dpkg_waiting -i "$deb" || {
  cat "$scratch/dpkg.log"
  echo "FAIL: dpkg -i"
  exit 1
}
installed=yes
for f in $files; do [ -f "$f" ] || fail "$f not installed"; done

drive=$scratch/drive
mkdir -p "$drive/wc30/disp"
printf 'Zmodem downloaded\r\n' >"$drive/wc30/activity.001"
ACTREP_ROOT=$drive /usr/bin/actrep </dev/null >"$scratch/out" 2>&1 || fail "installed actrep failed"
[ -f "$drive/wc30/disp/HELLO9.BBS" ] || fail "installed actrep wrote no report"
/usr/bin/actrep-view --plain "$drive/wc30/disp/HELLO9.BBS" | grep -q "Daily Activity Report" ||
  fail "installed actrep-view shows no report"
if command -v man >/dev/null 2>&1; then
  [ "$(man -w actrep 2>/dev/null)" = /usr/share/man/man1/actrep.1.gz ] || fail "man -w actrep: $(man -w actrep 2>&1)"
fi
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify /usr/share/doc/actrep/examples/actrep.service \
    /usr/share/doc/actrep/examples/actrep.timer >"$scratch/verify" 2>&1
  [ -s "$scratch/verify" ] && fail "systemd-analyze verify: $(cat "$scratch/verify")"
fi

dpkg_waiting -r actrep || {
  cat "$scratch/dpkg.log"
  fail "dpkg -r"
}
installed=no
for f in $files; do [ -e "$f" ] && fail "$f left after dpkg -r"; done
[ -e /usr/share/doc/actrep ] && fail "/usr/share/doc/actrep left after dpkg -r"
dpkg-query -W -f='${Status}' actrep 2>/dev/null | grep -q "ok installed" &&
  fail "dpkg still lists actrep: $(dpkg-query -W -f='${Status}' actrep)"

[ "$failures" -eq 0 ] && echo "the package installs, runs and removes cleanly"
finish
