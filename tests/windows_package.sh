#!/bin/sh
# The Windows .zip as `make windows-package` makes it, made afresh in a scratch directory: the
# programs, the README, the licence and the nightly task's script at its top, in no folder of
# their own, so that "Extract All" into C:\actrep gives every C:\actrep\ path that the README
# names; and the extracted actrep.exe runs.
# Usage: windows_package.sh BUILD_DIR SOURCE_DIR VERSION CPACK
set -u
build=$1
source_dir=$2
version=$3
cpack=$4
actrep=$build/actrep.exe
. "$source_dir/tests/lib.sh"
command -v unzip >/dev/null 2>&1 || skip "no unzip"
make_scratch win-zip
: "${WINEPREFIX:=$build/wine-prefix}"
export WINEPREFIX WINEDEBUG=-all

case_name="the package is made"
zip=$scratch/actrep-$version-windows-x86_64.zip
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$scratch/cpack.log")"
[ -f "$zip" ] || { fail "no $zip: $(ls "$scratch")"; finish; }

case_name="the files at the zip's top"
unzip -Z1 "$zip" | sort >"$scratch/names"
printf '%s\n' LICENSE README.md actrep-nightly.cmd actrep-view.exe actrep.exe | sort |
  cmp -s - "$scratch/names" || fail "the zip holds: $(cat "$scratch/names")"

case_name="extracted into C:/actrep, the README's paths"
mkdir "$scratch/actrep"
unzip -q "$zip" -d "$scratch/actrep" || fail "unzip"
# All but the nightly task's log, which its runs make there.
grep -o 'C:\\actrep\\[A-Za-z0-9._-]*' "$source_dir/README.md" | grep -v 'actrep-nightly\.log$' |
  sort -u >"$scratch/paths"
[ -s "$scratch/paths" ] || fail "the README names no path under C:/actrep"
while read -r path; do
  [ -f "$scratch/actrep/${path#C:\\actrep\\}" ] ||
    fail "the README names $(printf '%s' "$path" | tr '\\' /), which is not there"
done <"$scratch/paths"
(cd "$scratch" && wine "$scratch/actrep/actrep.exe" --version >"$scratch/out" 2>"$scratch/err" </dev/null)
status=$?
expect_status 0
printf 'actrep %s\r\n' "$version" | cmp -s - "$scratch/out" || fail "output: $(cat "$scratch/out")"

# The Windows targets take the job count as make test does; make only prints what it would run.
while read -r setting jobs; do
  [ "$setting" = - ] && setting=
  case_name="make windows-test with ${setting:-no count given}"
  # shellcheck disable=SC2086  # the setting is one word or none
  env -u TEST_JOBS -u CTEST_PARALLEL_LEVEL -u MAKEFLAGS -u MAKELEVEL -u MFLAGS $setting \
    make -n -C "$source_dir" windows-test WINDOWS_BUILD="$build" BUILD="$scratch/linux-build" \
    >"$scratch/make-n" 2>&1 || fail "make -n: $(cat "$scratch/make-n")"
  grep -qx "cmake --build $build -j $jobs" "$scratch/make-n" ||
    fail "the build: $(grep 'cmake --build' "$scratch/make-n")"
  grep -qx "ctest --test-dir $build --output-on-failure -j $jobs" "$scratch/make-n" ||
    fail "the suite: $(grep ctest "$scratch/make-n")"
done <<CASES
TEST_JOBS=3 3
CTEST_PARALLEL_LEVEL=5 5
- $(nproc)
CASES

finish
