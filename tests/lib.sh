# What the test scripts share: a scratch directory, failures counted and reported, a drive
# holding the example log, and runs of actrep without a controlling terminal (so that an error
# message goes to standard error). Sourced after `actrep` and `source_dir` are set.

failures=0
: "${case_name:=}"

# Makes $scratch, a fresh directory removed at exit.
make_scratch() {
  scratch=$(mktemp -d "/tmp/actrep-$1-XXXXXX")
  trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
}

# Lets other accounts run the program: copies $actrep, once, into $scratch/bin and points
# $actrep at the copy, with $scratch open to all. The build tree may lie where only its owner
# can reach it (a checkout under /root, mode 700, or in a mktemp folder); the scratch
# directory is in /tmp, which every account reaches.
share_program_with_others() {
  chmod 755 "$scratch"
  [ "$actrep" = "$scratch/bin/${actrep##*/}" ] && return
  mkdir -p "$scratch/bin"
  cp "$actrep" "$scratch/bin/" && chmod 755 "$scratch/bin" "$scratch/bin/${actrep##*/}" &&
    actrep=$scratch/bin/${actrep##*/}
  # The library that a test preloads into the program goes with it: the loader of another
  # account's run cannot read it in a build tree below a private home either.
  if [ -n "${ACTREP_FAILING_CALLS_LIBRARY:-}" ] && [ -f "$ACTREP_FAILING_CALLS_LIBRARY" ]; then
    cp "$ACTREP_FAILING_CALLS_LIBRARY" "$scratch/bin/" &&
      chmod 755 "$scratch/bin/${ACTREP_FAILING_CALLS_LIBRARY##*/}" &&
      ACTREP_FAILING_CALLS_LIBRARY=$scratch/bin/${ACTREP_FAILING_CALLS_LIBRARY##*/}
  fi
}

# Ends the script as skipped (ctest's SKIP_RETURN_CODE), saying why.
skip() {
  echo "SKIP: $*"
  exit 77
}

fail() {
  echo "FAIL: $case_name: $*"
  failures=$((failures + 1))
}

# Ends the script: status 1 when a check failed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# Runs make with the arguments given in the source tree on the suite's build tree $build (built
# already, so that -o programs leaves it alone), with nothing of the make that runs the suite;
# its output goes to $scratch/make.log.
make_in_source() {
  (
    unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES
    make -C "$source_dir" -o programs BUILD="$build" "$@" >"$scratch/make.log" 2>&1
  )
}

# Removes the build tree's records of the installs below $scratch (as PREFIX or as DESTDIR);
# those of the build tree's developer stay.
forget_scratch_installs() {
  grep -l -e "^prefix $scratch" -e "^destdir $scratch" "$build"/installs/*.record 2>/dev/null |
    while IFS= read -r r; do rm -f "$r"; done
}

# A drive at $1 holding the example log and an empty DISP directory; sets $drive.
new_drive() {
  drive=$1
  mkdir -p "$drive/WC30/DISP"
  cp "$source_dir/examples/drive/WC30/ACTIVITY.001" "$drive/WC30/"
}

# Runs actrep on $drive with no controlling terminal and any arguments given; keeps its exit
# status in $status and its standard output and error in $scratch/out and $scratch/err.
run() {
  (cd "$scratch" && ACTREP_ROOT=$drive setsid -w "$actrep" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null)
  status=$?
}

# Stops process $1 (SIGSTOP) and returns once it has stopped. The signal takes effect only when
# the process next leaves the kernel: one preempted in a call (a rename, a write) still ends
# that call after kill returns, on a loaded machine a good while later.
stop_process() {
  kill -STOP "$1"
  while [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null || echo T)" != T ]; do sleep 0.01; done
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
expect_no_output() { [ -s "$scratch/out" ] && fail "standard output: $(cat "$scratch/out")"; true; }
# Standard error holds exactly the message $1 and the explanation $2, each with a line end.
expect_error() {
  printf '%s\n%s\n' "$1" "$2" | cmp -s - "$scratch/err" ||
    fail "standard error: '$(cat "$scratch/err")', expected '$1' and '$2'"
}
