#!/bin/sh
# The developer's commands: how ./test hands its arguments to make and ctest, and
# `make install` and `make uninstall` on the build tree, staged below a DESTDIR.
# Usage: developer_commands.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build=$2
. "$source_dir/tests/lib.sh"
make_scratch developer
command -v make >/dev/null 2>&1 || {
  echo "SKIP: make is missing"
  exit 77
}
real_make=$(command -v make)

# ./test with `make` replaced by one that only prints what it would run (make -n); the
# ctest command it prints is then run with `ctest` replaced by one that writes each of its
# arguments on a line of $scratch/ctest-args.
mkdir "$scratch/fake"
cat >"$scratch/fake/make" <<FAKE
#!/bin/sh
exec "$real_make" -n "\$@"
FAKE
cat >"$scratch/fake/ctest" <<'FAKE'
#!/bin/sh
printf '%s\n' "$@" >"$CTEST_ARGS_FILE"
FAKE
chmod +x "$scratch/fake/make" "$scratch/fake/ctest"
# The arguments ctest gets from `./test "$@"`, in $scratch/ctest-args.
ctest_gets() {
  rm -f "$scratch/ctest-args"
  (cd "$scratch" && PATH=$scratch/fake:$PATH "$source_dir/test" BUILD="$scratch/build" "$@") \
    >"$scratch/make-n" 2>&1 || {
    fail "./test $*: make -n failed: $(cat "$scratch/make-n")"
    return 1
  }
  grep '^ctest ' "$scratch/make-n" >"$scratch/ctest-line" || {
    fail "./test $*: no ctest command: $(cat "$scratch/make-n")"
    return 1
  }
  (PATH=$scratch/fake:$PATH CTEST_ARGS_FILE=$scratch/ctest-args sh "$scratch/ctest-line")
}
# ctest got exactly the lines given after its own --test-dir, --output-on-failure and -j.
expect_ctest_args() {
  printf '%s\n' --test-dir "$scratch/build" --output-on-failure -j "$jobs" "$@" |
    cmp -s - "$scratch/ctest-args" ||
    fail "ctest got: $(tr '\n' ' ' <"$scratch/ctest-args" 2>/dev/null), expected: $*"
}

jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
# Nothing of the make that runs the suite (its variables, as make test TEST_JOBS=6 passes
# them on) reaches the makes run here.
unset CTEST_PARALLEL_LEVEL TEST_JOBS CTEST_ARGS MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES
# Each case: the arguments of ./test, then "|", then what ctest gets after the suite's own.
while IFS='|' read -r name given expected; do
  case_name="./test $name"
  # shellcheck disable=SC2086  # the words are split on purpose
  ctest_gets $given && expect_ctest_args $expected
done <<'CASES'
no argument||
a ctest option and its value|-R umask|-R umask
a bare name is a pattern|WriteReport|-R WriteReport
options, names and make's variables mixed|-V WriteReport CXX_COMPILER=g++ -E tsan|-V -R WriteReport -E tsan
a pattern that holds an equals sign|-R a=b|-R a=b
CASES

case_name="./test: quotes and dollars reach ctest as they stand"
ctest_gets -R "it's \$HOME" && expect_ctest_args -R "it's \$HOME"
case_name="./test: CTEST_PARALLEL_LEVEL chooses the count"
jobs=3
CTEST_PARALLEL_LEVEL=3 ctest_gets && expect_ctest_args

# make install and make uninstall, on the build tree (which the suite has built already, so
# that -o build leaves it alone), below a DESTDIR of the scratch directory. The build tree's
# own manifest, from an install of its developer, is put back at the end.
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then
  cp -p "$manifest" "$scratch/saved-manifest"
  trap 'mv -f "$scratch/saved-manifest" "$manifest"; rm -rf "$scratch"' EXIT
else
  trap 'rm -f "$manifest"; rm -rf "$scratch"' EXIT
fi
dest=$scratch/dest
prefix=/opt/actrep-check
case_name="make install PREFIX DESTDIR"
"$real_make" -C "$source_dir" -o build install BUILD="$build" PREFIX=$prefix DESTDIR="$dest" \
  >"$scratch/install.log" 2>&1 || fail "exit status $?: $(tail -n 5 "$scratch/install.log")"
for file in bin/actrep bin/actrep-view; do
  [ -x "$dest$prefix/$file" ] || fail "$prefix/$file is not installed"
done
cmp -s "$dest$prefix/bin/actrep" "$build/actrep" || fail "bin/actrep is not the built program"
find "$dest" -type f | sort >"$scratch/installed"
sed "s|^|$dest|" "$manifest" | sort >"$scratch/listed"
cmp -s "$scratch/installed" "$scratch/listed" ||
  fail "the manifest differs from what was installed: $(diff "$scratch/installed" "$scratch/listed")"
[ -z "$(find "$dest" -mindepth 1 -maxdepth 1 ! -name opt)" ] || fail "files installed outside PREFIX"

case_name="make uninstall"
touch "$dest$prefix/bin/not-ours"
"$real_make" -C "$source_dir" uninstall BUILD="$build" DESTDIR="$dest" >"$scratch/uninstall.log" 2>&1 ||
  fail "exit status $?: $(tail -n 5 "$scratch/uninstall.log")"
[ "$(find "$dest" -type f)" = "$dest$prefix/bin/not-ours" ] ||
  fail "left or removed: $(find "$dest" -type f)"
"$real_make" -C "$source_dir" uninstall BUILD="$build" DESTDIR="$dest" >"$scratch/uninstall.log" 2>&1 &&
  fail "a second uninstall, without a manifest, succeeded"
grep -q "nothing to uninstall" "$scratch/uninstall.log" || fail "no word of the missing manifest"

finish
