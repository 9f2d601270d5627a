#!/bin/bash
# kill -9 at any moment of "restore meet --overwrite" leaves the old meet or the new one, each whole:
# its database (swimmers, entries) and its meeting.ini (the meet's name) from the same meet, never
# the archive's database with the old settings. Killed backups and restores leave no copy of the
# meet in the temporary folder, and what they leave beside the data is gone after the next start.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
# Work copies must never land here.
export TMPDIR="$T/tmp"
mkdir -p "$TMPDIR"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$CLI" demo "$T/out" >"$T/log" 2>&1 || {
    cat "$T/log" >&2
    fail "demo"
}
D="$T/out/data"
run() { "$CLI" --data-dir "$1" --meet 1 "${@:2}"; }

# What the meet is, read as a user reads it: the name from meeting.ini, swimmers and entries from
# the database.
state() {
    local name swimmers entries
    name=$(run "$1" meet show | awk -F'\t' '$1 == "edtBez" { print $2 }')
    swimmers=$(run "$1" sql "SELECT count(*), total(\"SW-ID\"), group_concat(Name, '') FROM schwimmer" | tail -n 1 | md5sum)
    entries=$(run "$1" sql "SELECT count(*), total(Zeit), total(Lauf * 10 + Bahn) FROM meldung" | tail -n 1)
    echo "$name|${swimmers%% *}|$entries"
}

# The new meet is the demo as it is; the old one has another name and more swimmers and entries.
run "$D" backup meet --out "$T/new.zip" >/dev/null || fail "backup meet"
new=$(state "$D")
run "$D" meet set edtBez="Old meet" >/dev/null || fail "meet set"
for s in 1 2 3; do
    run "$D" entry add --event 1 --name "Oldtimer$s, Otto" --club C1000 --birth 1990 --gender M --time "1:0$s.00" \
        >/dev/null 2>"$T/err" || fail "entry add: $(cat "$T/err")"
done
old=$(state "$D")
[ "${old%%|*}" = "Old meet" ] || fail "the old meet's name did not change: $old"
[ "${old#*|}" != "${new#*|}" ] || fail "old and new have the same database; the trial would prove nothing"
cp -a "$D" "$T/old"

# How long a restore takes here, so that the kills spread over the whole of it.
start=$(date +%s%N)
run "$D" restore meet "$T/new.zip" --overwrite >/dev/null 2>"$T/err" || fail "restore: $(cat "$T/err")"
took=$((($(date +%s%N) - start) / 1000))
[ "$(state "$D")" = "$new" ] || fail "the restored meet is not the archive's: $(state "$D")"

gotOld=0
gotNew=0
for i in 0 1 2 3 4 5 6 7 8 9 10 11 12 13; do
    delay=$(awk -v t="$took" -v i="$i" 'BEGIN { printf "%.6f", t * i / 12 / 1000000 }')
    rm -rf "$T/try" && cp -a "$T/old" "$T/try"
    "$CLI" --data-dir "$T/try" --meet 1 restore meet "$T/new.zip" --overwrite >/dev/null 2>&1 &
    pid=$!
    sleep "$delay"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    now=$(state "$T/try")
    if [ "$now" = "$old" ]; then
        gotOld=$((gotOld + 1))
    elif [ "$now" = "$new" ]; then
        gotNew=$((gotNew + 1))
    else
        fail "killed after ${delay}s: neither the old meet nor the new one: $now (old: $old, new: $new)"
    fi
    run "$T/try" meet check >"$T/check" 2>&1 || fail "killed after ${delay}s: meet check: $(cat "$T/check")"
    left=$(cd "$T/try" && ls -A | grep -v -e '^M0001$' -e '^base.sqlite' -e '^backups$')
    [ -z "$left" ] || fail "killed after ${delay}s: left in the data directory after the next start: $left"
done
echo "restore kills: $gotOld left the old meet, $gotNew the new one (restore takes ${took} us)"

# Backups killed at any moment (the automatic one too) leave nothing behind after the next start.
for cmd in "backup meet --out $T/killed.zip --yes" "backup auto"; do
    for delay in 0.01 0.03 0.05 0.08; do
        # Started directly (not through a function), so that the kill reaches the program itself.
        "$CLI" --data-dir "$D" --meet 1 $cmd >/dev/null 2>&1 &
        pid=$!
        sleep "$delay"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        run "$D" meet show >/dev/null || fail "meet show after a killed $cmd"
        left=$(cd "$D" && ls -A | grep -v -e '^M0001$' -e '^base.sqlite' -e '^backups$')
        [ -z "$left" ] || fail "$cmd killed after ${delay}s: left in the data directory: $left"
    done
done
# (Qt keeps its runtime directory there when the session has none; it holds no data.)
copies=$(ls -A "$TMPDIR" | grep -v '^runtime-')
[ -z "$copies" ] || fail "copies left in the temporary folder: $copies"
echo "restore kill ok"
