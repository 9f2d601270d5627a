#!/bin/bash
# The live results site from the command line: the demo's meet is published, then followed with
# --watch while another process (the CLI) saves one more result; the event page and its JSON must
# change within 2 seconds of the save. Also the press list and the errors of both commands.
set -u
CLI="$1"
T=$(mktemp -d)
WATCH=
cleanup() {
    [ -n "$WATCH" ] && kill "$WATCH" 2>/dev/null && wait "$WATCH" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
export WAVELO_INI="$T/wavelo.ini"
fail() { echo "FAIL: $*" >&2; exit 1; }
cli() { "$CLI" --data-dir "$T/out/data" --meet 1 "$@"; }

"$CLI" demo "$T/out" >"$T/log" 2>&1 || { cat "$T/log" >&2; fail "demo"; }
# The demo writes the live site of its meet.
for f in index.html schedule.html meet.json style.css; do
    [ -s "$T/out/live/$f" ] || fail "demo: no live/$f"
done
ls "$T/out/live"/event-*-heats.html >/dev/null 2>&1 || fail "demo: no event pages"

# publish: a fresh folder, every page; an unwritable one: exit 2 naming it, nothing written.
cli publish --out "$T/site" >"$T/pub.log" 2>&1 || { cat "$T/pub.log" >&2; fail "publish"; }
grep -q "written" "$T/pub.log" || fail "publish printed no summary"
[ -s "$T/site/index.html" ] || fail "no index.html"
: >"$T/blocker"
cli publish --out "$T/blocker/site" >"$T/bad.log" 2>&1
[ $? = 2 ] || fail "an unwritable folder must exit 2"
grep -q "blocker/site" "$T/bad.log" || fail "the error must name the folder: $(cat "$T/bad.log")"
cli publish >/dev/null 2>&1 && fail "publish without --out must fail"

# A heat swimmer of event 1 that is not yet on its page with this time.
row=$(cli sql "SELECT Lauf, Bahn FROM meldung WHERE Nummer = 1 AND RecType = 99 AND Lauf > 0 AND SortCode = 0 ORDER BY Lauf, Bahn LIMIT 1" | tail -1)
heat=${row%%$'\t'*}
lane=${row##*$'\t'}
[ -n "$heat" ] && [ -n "$lane" ] || fail "no heat row in event 1"
page=$(ls "$T/site"/event-001-heats.html) || fail "no page of event 1"
json="$T/site/event-001.json"
cp "$page" "$T/page.before"
cp "$json" "$T/json.before"

cli publish --out "$T/site" --watch --interval 500 --for 120 >"$T/watch.log" 2>&1 &
WATCH=$!
# The first run of the watcher is done when it has printed its summary.
for _ in $(seq 1 200); do
    grep -q "written" "$T/watch.log" && break
    sleep 0.1
done
grep -q "written" "$T/watch.log" || fail "the watcher did not start: $(cat "$T/watch.log")"

cli result set --event 1 --heat "$heat" --lane "$lane" --time 9:59.99 >"$T/set.log" 2>&1 ||
    { cat "$T/set.log" >&2; fail "result set"; }
saved=$(date +%s%N)
changed=
# Generous slack in the loop; the requirement is checked on the measured time below.
for _ in $(seq 1 100); do
    if ! cmp -s "$page" "$T/page.before" && ! cmp -s "$json" "$T/json.before"; then
        changed=$(date +%s%N)
        break
    fi
    sleep 0.05
done
[ -n "$changed" ] || fail "the event page and its JSON did not change after the result was saved"
ms=$(( (changed - saved) / 1000000 ))
echo "event page and JSON rewritten ${ms} ms after the save"
[ "$ms" -le 2000 ] || fail "rewritten after ${ms} ms, more than 2 s"
grep -q "9:59.99" "$page" || fail "the new time is not on the page"
grep -q "9:59.99" "$json" || fail "the new time is not in the JSON"
kill "$WATCH" && wait "$WATCH" 2>/dev/null
WATCH=

# Links planted in the output folder never lead out of it: a link at a page's name (to an existing
# file and to one not yet there) is replaced by the page; a linked subfolder is refused.
mkdir -p "$T/planted" "$T/elsewhere"
echo "keep me" >"$T/elsewhere/precious"
ln -s "$T/elsewhere/precious" "$T/planted/index.html"
ln -s "$T/elsewhere/created" "$T/planted/meet.json"
ln -s "$T/elsewhere/precious" "$T/planted/.index.html.part"
cli publish --out "$T/planted" >"$T/planted.log" 2>&1 || { cat "$T/planted.log" >&2; fail "publish over links"; }
[ "$(cat "$T/elsewhere/precious")" = "keep me" ] || fail "a file outside the folder was overwritten"
[ -e "$T/elsewhere/created" ] && fail "a file outside the folder was created"
[ -L "$T/planted/index.html" ] && fail "index.html is still the planted link"
grep -q "<html" "$T/planted/index.html" || fail "index.html was not written"

# The meet replaced under a running watcher (a copy moved into place, as a restore by hand does;
# the restore command itself refuses while the watcher has the meet open): the site takes the
# replacing meet's name.
cli meet set "edtBez=Name Of The Copy" >/dev/null 2>&1 || fail "meet set"
cp -a "$T/out/data/M0001" "$T/copy" || fail "copy of the meet"
cli meet set "edtBez=Name Before Restore" >/dev/null 2>&1 || fail "meet set"
cli publish --out "$T/site2" --watch --interval 100 --for 60 >"$T/watch2.log" 2>&1 &
WATCH=$!
for _ in $(seq 1 200); do
    grep -q "written" "$T/watch2.log" && break
    sleep 0.1
done
grep -q "Name Before Restore" "$T/site2/index.html" || fail "the watcher did not publish the meet's name"
mv "$T/out/data/M0001" "$T/replaced" && mv "$T/copy" "$T/out/data/M0001" || fail "meet replaced by hand"
for _ in $(seq 1 50); do
    grep -q "Name Of The Copy" "$T/site2/index.html" && break
    sleep 0.1
done
grep -q "Name Of The Copy" "$T/site2/index.html" || fail "after the replacement the site still shows the old name"
grep -q "Name Before Restore" "$T/site2/meet.json" && fail "meet.json still names the meet as it was before"
# An edit of the main data by another program shows too.
cli meet set "edtBez=Edited While Watching" >/dev/null 2>&1 || fail "meet set while watching"
for _ in $(seq 1 50); do
    grep -q "Edited While Watching" "$T/site2/index.html" && break
    sleep 0.1
done
grep -q "Edited While Watching" "$T/site2/index.html" || fail "the edited name did not reach the site"
kill "$WATCH" && wait "$WATCH" 2>/dev/null
WATCH=

# The press list: wire text, table, PDF; bad options are usage errors.
cli print press --format txt --out "$T/press.txt" >/dev/null 2>&1 || fail "print press txt"
grep -q ";  " "$T/press.txt" || fail "wire text has no entries"
cli print press --type table --ranks 1-3 --ranks "4-8:ZZZ*" --format txt --out "$T/table.txt" >/dev/null 2>&1 ||
    fail "print press table"
grep -qP "^1\.\t" "$T/table.txt" || fail "table lines"
cli print press --format pdf --out "$T/press.pdf" >/dev/null 2>&1 || fail "print press pdf"
[ -s "$T/press.pdf" ] || fail "no press.pdf"
cli print press --ranks 3-1 --format txt --out "$T/x.txt" >/dev/null 2>&1
[ $? = 1 ] || fail "a reversed range must be a usage error"
cli print press --type news --format txt --out "$T/x.txt" >/dev/null 2>&1
[ $? = 1 ] || fail "an unknown type must be a usage error"
echo "publish ok"
