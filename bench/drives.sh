# The benchmarks' drives: sourced by run_bench.sh and long_lines.sh, which set $data.

# A drive whose log is the given file ($data/drive-$1, its log $2); sets $drive and prints it.
# The log is a hard link to the file (a copy on another file system), not a symbolic one,
# which a run as root does not follow.
drive_for() {
  drive=$data/drive-$1
  mkdir -p "$drive/WC30/DISP"
  ln -f "$2" "$drive/WC30/ACTIVITY.001" 2>/dev/null || cp "$2" "$drive/WC30/ACTIVITY.001"
  echo "$drive"
}
