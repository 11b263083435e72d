#!/bin/sh
# The README's two commands as a new user runs them: on a fresh minimal Debian 12 (debootstrap
# --variant=minbase, which has no make, no compiler, no sudo, no git and no ca-certificates) with
# the checkout copied in, `./demo` and then `./test`, as root in a chroot. They must install
# what they need, show the example report and pass the suite; `./demo` installs and builds the
# programs alone (what it installed and how long it took are printed), and so does the
# README's install of the Debian package, with the packaging tools. Then the suite passes
# as an ordinary user in a clone of their own, and once more (ctest alone) in an environment
# as bare as `env -i` leaves: no TERM, no terminal.
# It needs root, debootstrap and the Debian mirror that this machine's apt uses (or the one in
# ACTREP_DEBIAN_MIRROR); it skips without them. It downloads the base system and the toolchain
# and builds everything, which takes several minutes; nothing is kept from one run to the next.
# Usage: minimal_debian.sh WORK_DIR (made afresh; the logs are left there).
set -u
[ $# -eq 1 ] || {
  echo "usage: $0 WORK_DIR" >&2
  exit 2
}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] ||
  skip "debootstrap and chroot need root; run as root to check the README's commands on a minimal Debian"
command -v debootstrap >/dev/null 2>&1 ||
  skip "debootstrap is not installed (apt-get install debootstrap)"
for tool in chroot unshare mount tar; do
  command -v $tool >/dev/null 2>&1 || skip "$tool is missing"
done

# The first Debian mirror of $suite in this machine's apt sources, in either format.
find_mirror() {
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v suite=$suite '$1 == "deb" {
        sub(/\[[^]]*\]/, ""); $0 = $0
        if ($3 == suite) { print $2; exit }
      }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v suite=$suite 'BEGIN { RS = "" }
      {
        types = ""; uris = ""; suites = ""
        n = split($0, lines, "\n")
        for (k = 1; k <= n; k++) {
          line = lines[k]
          if (line ~ /^#/) continue
          if (sub(/^Types:[ \t]*/, "", line)) types = line
          else if (sub(/^URIs:[ \t]*/, "", line)) uris = line
          else if (sub(/^Suites:[ \t]*/, "", line)) suites = line
        }
        if ((" " types " ") ~ / deb / && (" " suites " ") ~ (" " suite " ")) {
          split(uris, u, " "); print u[1]; exit
        }
      }' "$f"
  done
}
mirror=${ACTREP_DEBIAN_MIRROR:-$(find_mirror | head -n 1)}
[ -n "$mirror" ] ||
  skip "no Debian mirror of $suite in /etc/apt/sources.list(.d); set ACTREP_DEBIAN_MIRROR"

work=$1
# Nothing may stay mounted below the work directory before it is removed.
mounted_below() {
  awk -v dir="$(cd "$work" 2>/dev/null && pwd -P)" 'index($5, dir "/") == 1 { found = 1 }
    END { exit !found }' /proc/self/mountinfo
}
if [ -d "$work" ]; then
  mounted_below && {
    echo "FAIL: something is mounted below $work; it is left alone"
    exit 1
  }
  rm -rf "$work"
fi
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
root=$work/root
cleanup() {
  if [ -d "$root" ] && ! mounted_below; then rm -rf "$root"; fi
}
trap cleanup EXIT

probe=$work/Release
if command -v timeout >/dev/null 2>&1; then limit="timeout 60"; else limit=""; fi
$limit /usr/lib/apt/apt-helper download-file "$mirror/dists/$suite/Release" "$probe" \
  >"$work/probe.log" 2>&1 && [ -s "$probe" ] ||
  skip "the Debian mirror $mirror cannot be reached ($(tail -n 1 "$work/probe.log"))"
rm -f "$probe"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Shows the end of the log $1 and stops.
abort() {
  tail -n 40 "$1"
  echo "FAIL: $2"
  exit 1
}
seconds() { date +%s; }

start=$(seconds)
echo "debootstrap --variant=minbase $suite from $mirror"
debootstrap --variant=minbase $suite "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  abort "$work/debootstrap.log" "debootstrap"
base_done=$(seconds)

# The checkout, without build directories and git's own files, in root's home (mode 700).
mkdir "$root/root/actrep"
tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . |
  tar -C "$root/root/actrep" -xf - || {
  echo "FAIL: copying the checkout"
  exit 1
}

# Runs the shell command $2 in $home/actrep in the chroot, as the user $1, with a new user's
# environment (HOME=$home, and $term_setting unless it is empty), its output in the log $3. /proc and
# a pseudo-terminal file system of its own are mounted in a mount namespace of their own, so
# that nothing stays mounted when it ends.
home=/root
term_setting=TERM=${TERM:-xterm}
in_chroot() {
  unshare --mount --fork sh -c '
    root=$1 user=$2
    shift 2
    mount -t proc proc "$root/proc" &&
      mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts" &&
      mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" || exit 125
    exec chroot --userspec="$user" "$root" "$@"' \
    sh "$root" "$1" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=$home ${term_setting:+"$term_setting"} \
    ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    sh -c "cd $home/actrep && $2" >"$3" 2>&1
}

# What makes this a test of a machine without the tools.
in_chroot 0:0 'for tool in make cmake c++ sudo git; do command -v $tool || true; done' \
  "$work/before.log"
[ -s "$work/before.log" ] && fail "the minimal system has already: $(cat "$work/before.log")"
[ -e "$root/etc/ssl/certs/ca-certificates.crt" ] && fail "the minimal system has ca-certificates"

# Without root and without sudo, the set-up says why it cannot install and fails.
chmod -R a+rX "$root/root"
in_chroot 65534:65534 'scripts/setup' "$work/setup-nobody.log"
status=$?
[ $status -ne 0 ] || fail "scripts/setup without root and sudo: exit status 0"
grep -q "sudo is not installed" "$work/setup-nobody.log" ||
  fail "scripts/setup without root and sudo: no word of sudo: $(cat "$work/setup-nobody.log")"
grep -q "make" "$work/setup-nobody.log" ||
  fail "scripts/setup without root and sudo: does not name the packages"
# Root's home closed again, as on a fresh system: the checkout lies where no other account
# reaches it, as a newcomer's clone in /root does, and the suite must pass there too.
chmod 700 "$root/root"

# The README's two commands, as they are printed.
commands=$(sed -n '/^## Two commands/,/^## /p' "$source_dir/README.md" |
  sed -n '/^```sh$/,/^```$/{/^```/d;s/[[:space:]]*#.*//;p;}')
demo_command=$(echo "$commands" | sed -n 1p)
test_command=$(echo "$commands" | sed -n 2p)
[ "$(echo "$commands" | wc -l)" -eq 2 ] && [ -n "$demo_command" ] && [ -n "$test_command" ] || {
  echo "FAIL: the README's \"Two commands\" are not two: $commands"
  exit 1
}

echo "$demo_command"
in_chroot 0:0 "$demo_command" "$work/demo.log"
status=$?
demo_done=$(seconds)
[ $status -eq 0 ] || abort "$work/demo.log" "$demo_command: exit status $status"
# What the demo installed and built: the programs' tools and targets alone.
echo "$demo_command: $(grep -m 1 'newly installed' "$work/demo.log" | sed 's/^[0-9]* upgraded, //;s/,.*//')" \
  "($(grep -m 1 '^Need to get' "$work/demo.log" | sed 's/^Need to get //;s/ of archives.*//') to fetch," \
  "$(grep -m 1 '^After this operation' "$work/demo.log" | sed 's/^After this operation, //;s/ of additional.*//') on disk)," \
  "$(grep -c '^\[[0-9]*/[0-9]*\] ' "$work/demo.log") build steps, $((demo_done - base_done)) s"
for tool in tmux lintian clang libgtest-dev; do
  in_chroot 0:0 "dpkg-query -W -f='\${Status}' $tool 2>/dev/null" "$work/has-$tool.log"
  grep -q "install ok installed" "$work/has-$tool.log" && fail "$demo_command installed $tool"
done
[ -e "$root/root/actrep/build/actrep_tests" ] && fail "$demo_command built the tests"

# The README's install from the checkout, as root: the package, with the packaging tools alone
# beside the programs'; then it is removed again.
package_command='make package && dpkg -i build/actrep_*.deb'
grep -qF "$package_command" "$source_dir/README.md" || fail "the README installs otherwise"
echo "$package_command"
in_chroot 0:0 "$package_command && /usr/bin/actrep --version && dpkg --purge actrep" \
  "$work/package.log"
status=$?
[ $status -eq 0 ] || abort "$work/package.log" "$package_command: exit status $status"
echo "$package_command: $(grep -m 1 'newly installed' "$work/package.log" | sed 's/^[0-9]* upgraded, //;s/,.*//')"
in_chroot 0:0 "dpkg-query -W -f='\${Status}' libgtest-dev 2>/dev/null" "$work/has-libgtest-dev.log"
grep -q "install ok installed" "$work/has-libgtest-dev.log" &&
  fail "$package_command installed the suite's tools"
package_done=$(seconds)
# The set-up named what it installs before apt-get began.
announced=$(grep -n -m 1 "^scripts/setup: installing with apt-get .* make" "$work/demo.log" |
  cut -d: -f1)
apt_began=$(grep -n -m 1 "^Reading package lists" "$work/demo.log" | cut -d: -f1)
[ -n "$announced" ] && [ -n "$apt_began" ] && [ "$announced" -lt "$apt_began" ] ||
  fail "$demo_command: no line naming the packages before apt-get ran"
cmp -s "$root/root/actrep/build/demo-drive/WC30/DISP/HELLO9.BBS" \
  "$source_dir/tests/data/example_report.bbs" || fail "$demo_command: the report written differs"
# The report as shown: its text without the display codes, with the names the demo gives.
sed -e 's/\r$//' -e 's/@CLS@//g' -e 's/@[0-9A-F][0-9A-F]@//g' -e 's/@BBS@/Example BBS/g' \
  -e 's/@SYSOP@/The Sysop/g' "$source_dir/tests/data/example_report.bbs" >"$work/report.txt"
grep -B 22 -m 1 '^(the report ' "$work/demo.log" | sed '$d' >"$work/shown.txt"
cmp -s "$work/report.txt" "$work/shown.txt" || {
  diff "$work/report.txt" "$work/shown.txt" | head -n 20
  fail "$demo_command: the report shown differs"
}

echo "$test_command"
in_chroot 0:0 "$test_command" "$work/test.log"
status=$?
test_done=$(seconds)
[ $status -eq 0 ] || abort "$work/test.log" "$test_command: exit status $status"
grep -q "tests passed, 0 tests failed out of" "$work/test.log" ||
  abort "$work/test.log" "$test_command: no test summary"
grep "tests passed, 0 tests failed out of" "$work/test.log"
sed -n '/^The following tests did not run:/,/^$/p' "$work/test.log"
grep -q "^scripts/setup: installing" "$work/test.log" ||
  fail "$test_command: did not install what the suite needs beyond the programs"

# Fails with $3 unless the suite whose exit status is $1 and whose output is in file $2 passed
# (its last lines are shown then); else shows its summary and the tests it did not run.
expect_suite_passed() {
  if [ "$1" -ne 0 ] || ! grep -q "tests passed, 0 tests failed out of" "$2"; then
    tail -n 40 "$2"
    fail "$3: exit status $1"
  else
    grep "tests passed, 0 tests failed out of" "$2"
    sed -n '/^The following tests did not run:/,/^$/p' "$2"
  fi
}

# The suite as an ordinary user, in a clone in a home of their own (mode 700), with the
# packages root installed; the account's shell is /bin/sh (dash), as useradd gives it, so that
# the suite holds whatever shell the account has.
in_chroot 0:0 'useradd --create-home --shell /bin/sh sysop && chmod 700 /home/sysop' \
  "$work/useradd.log" || abort "$work/useradd.log" "useradd"
tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . |
  tar -C "$root/home/sysop" --one-top-level=actrep -xf - &&
  in_chroot 0:0 'chown -R sysop:sysop /home/sysop/actrep' "$work/chown.log" || {
  echo "FAIL: copying the checkout for sysop"
  exit 1
}
uid=$(sed -n 's/^sysop:[^:]*:\([0-9]*\):\([0-9]*\):.*/\1:\2/p' "$root/etc/passwd")
echo "$test_command, as the ordinary user sysop ($uid)"
home=/home/sysop
in_chroot "$uid" "$test_command" "$work/test-sysop.log"
status=$?
home=/root
user_done=$(seconds)
expect_suite_passed $status "$work/test-sysop.log" "$test_command as sysop"

# The suite in root's build once more, from an environment as bare as `env -i` leaves (no
# TERM, no LANG) and with no terminal: a container run, a cron job.
echo "ctest in an environment without TERM and without a terminal"
saved_term_setting=$term_setting
term_setting=""
in_chroot 0:0 'setsid -w ctest --test-dir build --output-on-failure -j "$(nproc)" </dev/null' \
  "$work/test-bare.log"
status=$?
term_setting=$saved_term_setting
bare_done=$(seconds)
expect_suite_passed $status "$work/test-bare.log" "ctest without TERM"

echo "base system $((base_done - start)) s, $demo_command $((demo_done - base_done)) s," \
  "package $((package_done - demo_done)) s, $test_command $((test_done - package_done)) s," \
  "as sysop $((user_done - test_done)) s," \
  "without TERM $((bare_done - user_done)) s, in all $((bare_done - start)) s (logs in $work)"
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
