#!/bin/sh
# The developer's commands: how ./test hands its arguments to make and ctest (make install
# and make uninstall are checked by install.sh).
# Usage: developer_commands.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build=$2
. "$source_dir/tests/lib.sh"
make_scratch developer
command -v make >/dev/null 2>&1 || skip "make is missing"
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

finish
