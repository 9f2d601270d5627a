#!/bin/bash
# Bad files and bad moments through wavelo-cli: a cut-off or over-deep Lenex file imports nothing,
# a result typed during a long import waits for it, a damaged meet file fails every reading
# command, a meet whose file was kept aside stays closed, and a read-only copy can still be read.
set -u
CLI="$1"
CORPUS="$2"
SRC="$CORPUS/lenex/dresden_stollen_2025_entries.lef"
if [ ! -r "$SRC" ]; then
    # A CI run must not pass without the files it is meant to read.
    if [ -n "${CI:-}" ] && [ "${CI:-}" != false ]; then
        echo "the corpus is not at $CORPUS (CI=$CI): failed" >&2
        exit 1
    fi
    echo "the corpus is not at $CORPUS: skipped (under CI=true this fails)"
    exit 0
fi
T=$(mktemp -d)
trap 'chmod -R u+w "$T" 2>/dev/null; rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" --meet 1 "$@"; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
entries() { run sql "SELECT count(*) FROM meldung" | tail -n 1; }

"$CLI" --data-dir "$T/data" meet create --name "Damage" --date 2025-12-06 >/dev/null || fail "meet create"
run import lenex "$SRC" --create-events --yes >/dev/null 2>"$T/err" || fail "import: $(cat "$T/err")"
n=$(entries)
[ "$n" -gt 1000 ] || fail "only $n entries imported"
run seed >/dev/null 2>"$T/err" || fail "seed: $(cat "$T/err")"

# A Lenex 3.0 file cut in the middle: refused whole, with the place, and the meet unchanged.
head -c $(($(stat -c %s "$SRC") / 2)) "$SRC" >"$T/cut.lef"
run import lenex "$T/cut.lef" --yes >/dev/null 2>"$T/err"
rc=$?
[ $rc -eq 2 ] || fail "cut-off file: exit $rc"
grep -q "Line [0-9]*, column [0-9]*: " "$T/err" || fail "cut-off file: no line and column: $(cat "$T/err")"
grep -q "%s" "$T/err" && fail "cut-off file: the message has a literal %s"
[ "$(entries)" = "$n" ] || fail "cut-off file changed the meet"

# 400,000 nested elements of the old dialect: refused, no crash, in the import and in the dump.
{
    printf '<LENEX>'
    yes '<CONTACT>' | head -n 400000 | tr -d '\n'
} >"$T/deep.lef"
run import lenex "$T/deep.lef" --yes >/dev/null 2>"$T/err"
rc=$?
[ $rc -eq 2 ] && grep -q "nested deeper than 256" "$T/err" || fail "deep import: exit $rc: $(head -c 300 "$T/err")"
"$CLI" lenex dump "$T/deep.lef" >/dev/null 2>"$T/err"
rc=$?
[ $rc -eq 2 ] || fail "deep dump: exit $rc"

# Seconds of 60 are a typing slip, not the next minute.
read -r heat lane < <(run startlist --events 1 | awk -F'\t' 'NR == 2 { print $3, $4 }')
run result set --event 1 --heat "$heat" --lane "$lane" --time 1:60.00 >/dev/null 2>"$T/err"
rc=$?
[ $rc -eq 2 ] && grep -q "below 60" "$T/err" || fail "1:60.00: exit $rc: $(cat "$T/err")"

run result set --event 999 --heat 1 --lane 1 --time 1:02.34 >/dev/null 2>"$T/err"
[ $? -eq 2 ] && grep -q "event 999 does not exist" "$T/err" || fail "missing event: $(cat "$T/err")"
run meet check >"$T/out" 2>"$T/err" || fail "meet check of a sound meet: $(cat "$T/out" "$T/err")"

# A result typed while another program writes (the entries desk importing a late file) waits for
# that write to end and succeeds. The other writer holds the lock for six seconds, longer than
# writers used to wait.
if command -v sqlite3 >/dev/null; then
    (
        echo "BEGIN IMMEDIATE; UPDATE meldung SET MReuegeld = MReuegeld WHERE Nummer = 2;"
        sleep 6
        echo "COMMIT;"
    ) | sqlite3 "$T/data/M0001/meeting.sqlite" &
    holder=$!
    sleep 1
else
    run import lenex "$SRC" --yes >/dev/null 2>&1 &
    holder=$!
fi
run result set --event 1 --heat "$heat" --lane "$lane" --time 1:02.34 >"$T/out" 2>"$T/err" ||
    fail "result set while another program writes: $(cat "$T/err")"
wait $holder
command -v sqlite3 >/dev/null && { grep -q "Waiting for" "$T/err" || fail "no word of the wait: $(cat "$T/err")"; }
[ "$(run sql "SELECT max(Zeit) FROM meldung WHERE Nummer = 1 AND Lauf = $heat AND Bahn = $lane" | tail -n 1)" = 623040 ] ||
    fail "the result was not stored"

# A read-only copy of the data directory (a backup disc) can be read, and refuses changes.
cp -a "$T/data" "$T/ro"
chmod -R a-w "$T/ro"
asReader=()
if [ "$(id -u)" -eq 0 ]; then
    # root writes anywhere: read as an ordinary user, or skip this part.
    if command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
        chmod -R a+rX "$T"
        asReader=(setpriv --reuid=65534 --regid=65534 --clear-groups env WAVELO_INI="$T/ro-user.ini")
        touch "$T/ro-user.ini" && chmod a+w "$T/ro-user.ini"
    else
        asReader=(skip)
    fi
fi
if [ "${asReader[0]:-}" != skip ]; then
    ro() { "${asReader[@]}" "$CLI" --data-dir "$T/ro" --meet 1 "$@"; }
    ro meet show >/dev/null 2>"$T/err" || fail "read-only: meet show: $(cat "$T/err")"
    [ "$(ro entry list | tail -n +2 | wc -l)" -eq "$n" ] || fail "read-only: entry list"
    [ "$(ro sql "SELECT count(*) FROM meldung" | tail -n 1)" = "$n" ] || fail "read-only: sql"
    mkdir -p "$T/rw" && chmod a+rwx "$T/rw"
    ro export lenex --kind entries --out "$T/rw/e.lef" >/dev/null 2>"$T/err" && [ -s "$T/rw/e.lef" ] ||
        fail "read-only: export: $(cat "$T/err")"
    ro result set --event 1 --heat "$heat" --lane "$lane" --time 1:03.00 >/dev/null 2>"$T/err"
    rc=$?
    [ $rc -ne 0 ] && grep -q "read-only" "$T/err" || fail "read-only: result set: exit $rc: $(cat "$T/err")"
fi

# Pages in the middle of the meet file turn to garbage: every reading command fails, none prints
# a short list as if it were whole.
db="$T/data/M0001/meeting.sqlite"
size=$(stat -c %s "$db")
yes garbage | head -c $((size / 2)) | dd of="$db" bs=4096 seek=$((size / 4 / 4096)) conv=notrunc status=none
refused() {
    run "$@" >"$T/out" 2>"$T/err"
    local rc=$?
    [ $rc -eq 2 ] || fail "$* on a damaged file: exit $rc, $(wc -l <"$T/out") lines"
    grep -q "meeting.sqlite" "$T/err" || fail "$*: the message names no file: $(cat "$T/err")"
}
refused entry list
refused startlist
refused results
refused sql "SELECT count(*), max(RiZeit) FROM meldung"
refused export lenex --kind entries --out "$T/e.lef"
refused print startlist --format txt --out "$T/s.txt"
[ ! -e "$T/s.txt" ] && [ ! -e "$T/e.lef" ] || fail "a list or export was written from a damaged file"
run meet check >"$T/out" 2>/dev/null
[ $? -eq 2 ] || fail "meet check on a damaged file"

# The header is lost too: the file is kept aside, and the meet stays closed on every later try.
printf 'this is no database' | dd of="$db" conv=notrunc status=none
run entry list >/dev/null 2>"$T/err"
[ $? -eq 2 ] && grep -q "kept as" "$T/err" || fail "damaged header: $(cat "$T/err")"
for _ in 1 2; do
    run entry list >/dev/null 2>"$T/err"
    [ $? -eq 2 ] && grep -q "stays closed" "$T/err" || fail "the next command opened the meet: $(cat "$T/err")"
    [ ! -e "$db" ] || fail "an empty meet took the damaged one's place"
done
run meet check >"$T/out" 2>/dev/null
[ $? -eq 2 ] && grep -q "damaged-" "$T/out" || fail "meet check of the kept file"

# An empty file is damaged, not a new meet.
rm -f "$T/data/M0001/"meeting.sqlite.damaged-*
: >"$db"
run meet show >/dev/null 2>"$T/err"
[ $? -eq 2 ] && grep -q "0 bytes" "$T/err" || fail "empty file: $(cat "$T/err")"
echo "damage ok"
