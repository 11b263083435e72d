# The logs of the hostile classes, each of `bytes` bytes, made once in the folder `data`: the
# board's kind (board), that kind with a quotation mark before every line (board-quoted), NUL
# bytes (nul), "Zmodem," over and over with no line end (no-line-end), one long line of text and keywords (long-line), a quotation mark a line
# (quotes), binary data (binary), lines of 5,000 spaces (spaces) and of 5,000 hyphens
# (hyphens). Sourced by long_lines.sh and run_bench.sh, which set data, mib, bytes, make_log
# (actrep_make_log) and reference (actrep_reference); make_logs makes them.

# One line of `count` copies of the character `char`, then `tail`.
line_of() { printf "%$2s" '' | tr ' ' "$1"; printf '%s\r\n' "$3"; }

make_logs() {
  [ -f "$data/board" ] || "$make_log" --size "${mib}M" "$data/board" >/dev/null
  # The board's kind with a quotation mark before every line: each quoted item runs on over a
  # line end into the next line.
  [ -f "$data/board-quoted" ] || sed 's/^/"/' "$data/board" | head -c "$bytes" >"$data/board-quoted"
  [ -f "$data/nul" ] || head -c "$bytes" /dev/zero >"$data/nul"
  [ -f "$data/no-line-end" ] || yes 'Zmodem,' | tr -d '\n' | head -c "$bytes" >"$data/no-line-end"
  for kind in long-line quotes binary; do
    [ -f "$data/$kind" ] || "$reference" log "$kind" "$bytes" >"$data/$kind"
  done
  if [ ! -f "$data/spaces" ]; then
    line_of ' ' 5000 'Zmodem' >"$data/line"
    while [ "$(wc -c <"$data/line")" -lt "$bytes" ]; do cat "$data/line" "$data/line" >"$data/two"; mv "$data/two" "$data/line"; done
    head -c "$bytes" "$data/line" >"$data/spaces"
  fi
  if [ ! -f "$data/hyphens" ]; then
    line_of '-' 5000 'READY' >"$data/line"
    while [ "$(wc -c <"$data/line")" -lt "$bytes" ]; do cat "$data/line" "$data/line" >"$data/two"; mv "$data/two" "$data/line"; done
    head -c "$bytes" "$data/line" >"$data/hyphens"
  fi
  rm -f "$data/line"
}
hostile_kinds="board nul no-line-end long-line spaces hyphens quotes board-quoted binary"
