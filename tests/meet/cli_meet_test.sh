#!/bin/bash
# Builds a meet through wavelo-cli: 2 periods, 10 events with 3 age groups each, 200 entries;
# then checks the event list, selections, entry list and the refusals.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

meet=$(run meet create --name "CLI meet" --date 2024-06-01) || fail "meet create"
disciplines=("50 FR" "100 FR" "50 BR" "100 BR" "50 BA")
for i in $(seq 1 10); do
    gender=$([ $((i % 2)) -eq 1 ] && echo M || echo W)
    period=$([ "$i" -le 5 ] && echo 1 || echo 2)
    run --meet "$meet" event add --number "$i" --discipline "${disciplines[$(((i - 1) % 5))]}" --gender "$gender" \
        --period "$period" --ages 9-10,11-12,13-14 >/dev/null || fail "event add $i"
done
[ "$(run event list | tail -n +2 | wc -l)" -eq 10 ] || fail "event list count"
run event list | grep -q $'^7\t2\t1\t.*\t9-10,11-12,13-14$' || fail "event 7 in period 2 with three age groups"
[ "$(run select @2 | tail -n +2 | cut -f1 | tr '\n' ' ')" = "6 7 8 9 10 " ] || fail "select @2"
[ "$(run select 1-3,7 | tail -n +2 | cut -f1 | tr '\n' ' ')" = "1 2 3 7 " ] || fail "select 1-3,7"
[ "$(run select @3 | tail -n +2 | wc -l)" -eq 0 ] || fail "select @3"

# The tree's period labels speak the chosen language: its weekday and month names in the long date
# format of the settings (2024-06-01 is a Saturday); the numeric short format stays as set.
run settings set Config edtLongDate "dddd, d. mmmm yyyy" >/dev/null || fail "settings set edtLongDate"
"$CLI" --lang de --data-dir "$T/data" event tree | head -n 1 | grep -qx 'Abschnitt 1 - Samstag, 1. Juni 2024' ||
    fail "German period label: $("$CLI" --lang de --data-dir "$T/data" event tree | head -n 1)"
"$CLI" --lang us --data-dir "$T/data" event tree | head -n 1 | grep -q 'Saturday, 1. June 2024' ||
    fail "English period label"
for lang in fr:samedi:juin it:sabato:giugno; do
    IFS=: read -r code day month <<<"$lang"
    [ -f "$(dirname "$0")/../../lang/wavelo.x$code" ] || continue
    label=$("$CLI" --lang "$code" --data-dir "$T/data" event tree | head -n 1)
    echo "$label" | grep -qi "$day, 1. $month 2024" || fail "$code period label: $label"
done
[ "$(run event tree | grep -c '^  ')" -ge 10 ] || fail "event tree lists the events under their periods"

# 20 men and 20 women aged 9 to 14, each entered in the five events of their gender.
for s in $(seq 1 20); do
    year=$((2010 + s % 6))
    for i in $(seq 1 10); do
        if [ $((i % 2)) -eq 1 ]; then g=M; first="Max$s"; else g=W; first="Eva$s"; fi
        run entry add --event "$i" --name "Swimmer$s, $first" --club "SC$((s % 4))" --birth "$year" --gender "$g" \
            --time "1:$((10 + s)).$((10 + i))" >/dev/null || fail "entry add $s $i"
    done
done
[ "$(run entry list | tail -n +2 | wc -l)" -eq 200 ] || fail "entry list shows 200 entries"
[ "$(run entry list --event 4 | tail -n +2 | wc -l)" -eq 20 ] || fail "entry list --event 4"
run entry list --event 1 | grep -q $'^1\t[0-9]*\tSwimmer1, Max1\tSC1\t1:11.11\t0' || fail "entry row"

# Refusals: the same swimmer twice, a relay in an individual event, the out-of-competition question.
run entry add --event 1 --name "Swimmer1, Max1" --club SC1 --birth 2011 --gender M 2>"$T/err"
[ $? -eq 3 ] && grep -q "already exists" "$T/err" || fail "duplicate entry"
run entry add --event 1 --relay --name "SC1 Team" --club SC1 --gender M 2>"$T/err"
[ $? -eq 3 ] && grep -q "Relay teams" "$T/err" || fail "relay in an individual event"
run entry add --event 2 --name "Other, Tom" --club SC1 --birth 2011 --gender M 2>"$T/err"
[ $? -eq 3 ] && grep -q "out of competition" "$T/err" || fail "question without --yes"
run entry add --event 2 --name "Other, Tom" --club SC1 --birth 2011 --gender M --no 2>/dev/null
[ $? -eq 3 ] || fail "answer no"
run entry add --event 2 --name "Other, Tom" --club SC1 --birth 2011 --gender M --yes | grep -q $'^2\t[0-9]*\t1$' ||
    fail "entered out of competition"
[ "$(run entry list | tail -n +2 | wc -l)" -eq 201 ] || fail "entry count after the refusals"
run event default 2>/dev/null
[ $? -eq 3 ] || fail "event default asks before replacing"
echo "ok"
