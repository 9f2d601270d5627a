#!/bin/bash
# Backup and restore from the command line: a meet saved while another program keeps saving
# results comes back sound in a fresh data directory; an existing meet is replaced only with
# --overwrite; kill -9 in the middle of a restore leaves the meet sound, old or new, never half.
set -u
CLI="$1"
T=$(mktemp -d)
WRITER=
trap '[ -n "$WRITER" ] && kill "$WRITER" 2>/dev/null; rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" --meet 1 "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

"$CLI" --data-dir "$T/data" meet create --name "Backup meet" --date 2024-06-01 --lanes 8 >/dev/null || fail "meet create"
run event add --number 1 --discipline "100 FR" --gender M >/dev/null || fail "event add"
for s in $(seq 1 16); do
    run entry add --event 1 --name "Swimmer$s, Max" --club SCA --birth 2000 --gender M --time "1:$((10 + s)).00" \
        >/dev/null || fail "entry add $s"
done
run seed --events 1 >/dev/null || fail "seed"

# Results keep arriving while the backup is made.
( i=0; while true; do i=$(( (i + 1) % 50 )); run result set --event 1 --heat 1 --lane 4 --time "1:0$((i % 10)).$((10 + i))" \
    >/dev/null 2>&1; done ) &
WRITER=$!
sleep 0.5
run backup meet --out "$T/meet" >"$T/backup.out" || fail "backup meet: $(cat "$T/backup.out")"
[ -f "$T/meet.zip" ] || fail "the archive is meet.zip"
kill "$WRITER"; wait "$WRITER" 2>/dev/null; WRITER=
run backup meet --out "$T/meet.zip" >/dev/null 2>&1 && fail "an existing archive replaced without --yes"
run backup meet --out "$T/meet.zip" --yes >/dev/null || fail "replaced with --yes"

fresh() { "$CLI" --data-dir "$T/fresh" "$@"; }
fresh restore meet "$T/meet.zip" >"$T/restore.out" || fail "restore into a fresh directory: $(cat "$T/restore.out")"
fresh --meet 1 meet check >/dev/null || fail "restored meet is sound"
[ "$(fresh --meet 1 sql "SELECT count(*) FROM meldung" | tail -n 1)" = \
  "$(run sql "SELECT count(*) FROM meldung" | tail -n 1)" ] || fail "same entries"

# An existing meet: only with --overwrite.
fresh restore meet "$T/meet.zip" >/dev/null 2>&1 && fail "existing meet replaced without a choice"
fresh --meet 1 sql "SELECT count(*) FROM meldung" >/dev/null || fail "meet still there"
fresh restore meet "$T/meet.zip" --as-new | grep -q "^2" || fail "restored as meet 2"

# kill -9 at any moment of a restore over the meet: afterwards it is sound and complete.
for delay in 0.02 0.05 0.1 0.15 0.2 0.3; do
    fresh restore meet "$T/meet.zip" --overwrite >/dev/null 2>&1 &
    pid=$!
    sleep "$delay"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fresh --meet 1 meet check >/dev/null || fail "meet not sound after kill -9 at $delay s"
    [ "$(fresh --meet 1 sql "SELECT count(*) FROM meldung" | tail -n 1)" = 16 ] || fail "entries lost at $delay s"
done
# Another program has the meet open: replacing its files under it would lose what it writes next.
# (Opened once by this program first, the database is in WAL mode, as any meet in use is.)
fresh --meet 1 meet show >/dev/null || fail "meet show"
python3 -c "import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1]); c.execute('SELECT count(*) FROM meldung').fetchall(); time.sleep(30)" \
    "$T/fresh/M0001/meeting.sqlite" &
HOLDER=$!
sleep 0.5
fresh restore meet "$T/meet.zip" --overwrite >/dev/null 2>"$T/err"
rc=$?
kill "$HOLDER" 2>/dev/null
wait "$HOLDER" 2>/dev/null
[ $rc -eq 3 ] || fail "restore over a meet open elsewhere: exit $rc: $(cat "$T/err")"
grep -q "open in another program" "$T/err" || fail "the refusal says why: $(cat "$T/err")"
fresh restore meet "$T/meet.zip" --overwrite >/dev/null || fail "restore once the other program is gone"
for d in "$T"/fresh/M*; do
    [ -f "$d/meeting.ini" ] || fail "a meet directory without meeting.ini: $d"
done

# Automatic backups and the base data.
run backup auto --keep 2 >/dev/null || fail "backup auto"
run backup auto --keep 2 >/dev/null || fail "backup auto again"
[ "$(run backup list | tail -n +2 | wc -l)" -le 2 ] || fail "at most 2 kept"
run backup base --out "$T/base.zip" >/dev/null || fail "backup base"
run restore meet "$T/base.zip" --as-new >/dev/null 2>&1 && fail "a base archive restored as a meet"

# A meet archive whose meet database is in fact the base database: refused (exit 2) with the archive
# named, before the meet is touched. Taking events from it likewise, with a message, not a crash.
python3 - "$T/base.zip" "$T/data/M0001/meeting.ini" "$T/baseinside.zip" <<'PY' || fail "python zip"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as base, zipfile.ZipFile(sys.argv[3], "w", zipfile.ZIP_DEFLATED) as out:
    out.writestr("meeting.sqlite", base.read("base.sqlite"))
    out.write(sys.argv[2], "meeting.ini")
    out.writestr("Mar-Tide.inf", "ID=QX_Meet\r\nDirectoryID=1\r\n")
PY
entries=$(run sql "SELECT count(*) FROM meldung" | tail -n 1)
run restore meet "$T/baseinside.zip" --overwrite >/dev/null 2>"$T/err"
[ $? -eq 2 ] || fail "a base database restored as a meet: $(cat "$T/err")"
grep -q "baseinside.zip.*base database" "$T/err" || fail "the refusal names the archive and the fault: $(cat "$T/err")"
[ "$(run sql "SELECT count(*) FROM meldung" | tail -n 1)" = "$entries" ] || fail "the meet changed"
run restore part "$T/baseinside.zip" --events 1 >/dev/null 2>"$T/err"
[ $? -eq 2 ] || fail "restore part of a base database: $(cat "$T/err")"
grep -q "baseinside.zip.*base database" "$T/err" || fail "restore part names the archive: $(cat "$T/err")"
grep -q "range_check" "$T/err" && fail "restore part: $(cat "$T/err")"
# Events the archive does not hold: named, exit 2, nothing taken.
run event add --number 9 --discipline "50 FR" --gender M >/dev/null || fail "event add 9"
run restore part "$T/meet.zip" --events 9 >/dev/null 2>"$T/err"
[ $? -eq 2 ] || fail "restore part of an event the archive lacks: $(cat "$T/err")"
grep -q "meet.zip.*none of the chosen events (9)" "$T/err" || fail "names archive and event: $(cat "$T/err")"
run restore part "$T/meet.zip" --events 1 >"$T/out" 2>"$T/err" || fail "restore part: $(cat "$T/err")"

run restore base "$T/base.zip" >/dev/null 2>&1 && fail "base restored without --yes"
run restore base "$T/base.zip" --yes >/dev/null || fail "restore base"
echo ok
