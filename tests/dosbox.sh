#!/bin/sh
# The board's own host, for real: DOSBox (without a display) mounts a folder as drive C:, a
# DOS batch file appends log lines as the board does (ECHO ... >> C:\WC30\ACTIVITY.001, CR LF),
# actrep runs on the host, and DOS finds the report: DIR lists HELLO9.BBS, and COPY and TYPE
# give actrep's bytes. A report first created while DOSBox runs is not seen from DOS until
# RESCAN, as the README tells the sysop; after RESCAN it is.
# Usage: dosbox.sh ACTREP_BINARY SOURCE_DIR ACTREP_REFERENCE
set -u
actrep=$1
source_dir=$2
reference=$3
. "$source_dir/tests/lib.sh"
command -v dosbox >/dev/null 2>&1 || skip "dosbox is missing (Debian package dosbox)"
make_scratch dosbox
drive=$scratch/c
mkdir -p "$drive/WC30/DISP" "$scratch/home"
# Another display file of the board's, so that DISP is a folder DOS has looked into.
printf '@CLS@Welcome\r\n' >"$drive/WC30/DISP/HELLO1.BBS"
report=$drive/WC30/DISP/HELLO9.BBS

# Runs DOSBox without a display or sound on $drive as C:, with the DOS commands of the file $1
# after the mount; it exits after them. Its own settings file goes to a home of the test's.
dosbox_runs() {
  {
    printf '[sdl]\noutput=surface\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n'
    printf '[autoexec]\nmount c "%s"\nc:\n' "$drive"
    cat "$1"
    printf 'exit\n'
  } >"$scratch/dosbox.conf"
  HOME=$scratch/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 60 dosbox -conf "$scratch/dosbox.conf" -noconsole -exit >"$scratch/dosbox.log" 2>&1
}
# The host file of the DOS file $1 (DOS names files in upper case).
from_dos() { printf '%s/%s' "$drive" "$1"; }

case_name="the board's batch file appends its log"
printf '%s\r\n' 'ECHO ------------------------------------>> C:\WC30\ACTIVITY.001' \
  'ECHO Zmodem downloaded>> C:\WC30\ACTIVITY.001' 'ECHO New user>> C:\WC30\ACTIVITY.001' \
  'ECHO Bulletin>> C:\WC30\ACTIVITY.001' 'ECHO ------------------------------------>> C:\WC30\ACTIVITY.001' \
  'ECHO message left>> C:\WC30\ACTIVITY.001' >"$drive/BOARD.BAT"
printf 'CALL C:\\BOARD.BAT\n' >"$scratch/commands"
dosbox_runs "$scratch/commands" || fail "dosbox: status $?: $(tail -n 3 "$scratch/dosbox.log")"
printf '%s\r\n' ------------------------------------ "Zmodem downloaded" "New user" Bulletin \
  ------------------------------------ "message left" | cmp -s - "$drive/WC30/ACTIVITY.001" ||
  fail "the log DOS wrote: $(od -c "$drive/WC30/ACTIVITY.001" | head -n 5)"

case_name="actrep on the host, the report read from DOS"
run
expect_status 0
expect_no_output
"$reference" report <"$drive/WC30/ACTIVITY.001" | cmp -s - "$report" ||
  fail "the report is not that of the board's log"
printf '%s\n' 'DIR C:\WC30\DISP > C:\DIR.TXT' 'COPY C:\WC30\DISP\HELLO9.BBS C:\COPY.BBS' \
  'TYPE C:\WC30\DISP\HELLO9.BBS > C:\TYPE.BBS' >"$scratch/commands"
dosbox_runs "$scratch/commands" || fail "dosbox: status $?: $(tail -n 3 "$scratch/dosbox.log")"
# DIR writes the size with a comma between each three digits.
size=$(stat -c %s "$report" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta')
grep -q "^HELLO9 *BBS *$size " "$(from_dos DIR.TXT)" || fail "DIR: $(cat "$(from_dos DIR.TXT)")"
cmp -s "$(from_dos COPY.BBS)" "$report" || fail "COPY gives other bytes"
cmp -s "$(from_dos TYPE.BBS)" "$report" || fail "TYPE gives other bytes"

# DOS lists DISP and says it is ready, then waits until the host removes WAIT.TXT (a file
# that goes away is seen at once; one that comes is not); meanwhile actrep creates the report.
case_name="a report first created while DOSBox runs"
rm -f "$report" "$drive"/*.TXT "$drive"/*.BBS
: >"$drive/WAIT.TXT"
printf '%s\n' 'DIR C:\WC30\DISP > C:\FIRST.TXT' 'ECHO ready> C:\READY.TXT' ':wait' \
  'IF EXIST C:\WAIT.TXT GOTO wait' 'DIR C:\WC30\DISP > C:\BEFORE.TXT' \
  'COPY C:\WC30\DISP\HELLO9.BBS C:\COPY1.BBS' 'RESCAN' 'DIR C:\WC30\DISP > C:\AFTER.TXT' \
  'COPY C:\WC30\DISP\HELLO9.BBS C:\COPY2.BBS' >"$scratch/commands"
dosbox_runs "$scratch/commands" &
session=$!
i=0
while [ ! -e "$(from_dos READY.TXT)" ] && [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
[ -e "$(from_dos READY.TXT)" ] || fail "DOSBox did not start: $(tail -n 3 "$scratch/dosbox.log")"
run
expect_status 0
rm -f "$drive/WAIT.TXT"
wait $session || fail "dosbox: status $?: $(tail -n 3 "$scratch/dosbox.log")"
grep -q "^HELLO1 *BBS" "$(from_dos FIRST.TXT)" || fail "DOS did not list DISP: $(cat "$(from_dos FIRST.TXT)")"
grep -q "^HELLO9" "$(from_dos BEFORE.TXT)" && fail "DOS saw the new report without RESCAN"
[ -e "$(from_dos COPY1.BBS)" ] && fail "DOS copied the new report without RESCAN"
grep -q "^HELLO9 *BBS *$size " "$(from_dos AFTER.TXT)" ||
  fail "DIR after RESCAN: $(cat "$(from_dos AFTER.TXT)")"
cmp -s "$(from_dos COPY2.BBS)" "$report" || fail "COPY after RESCAN gives other bytes"

finish
