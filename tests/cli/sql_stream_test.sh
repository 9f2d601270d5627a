#!/bin/bash
# sql prints each row as it is read, as text and as JSON: a query without end, cut by the reader
# after a few lines, ends at once instead of collecting rows until memory runs out.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
fail() { echo "FAIL: $*" >&2; exit 1; }
cli() { "$CLI" --data-dir "$T/data" --meet 1 "$@"; }

"$CLI" --data-dir "$T/data" meet create --name "Rows" >/dev/null || fail "meet create"
endless="WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x, 'row ' || x AS label FROM n"

# A memory limit far below what collecting would reach within the time limit.
out=$( (ulimit -v 1000000; timeout 20 "$CLI" --data-dir "$T/data" --meet 1 sql "$endless" | head -n 4) )
[ "$out" = $'x\tlabel\n1\trow 1\n2\trow 2\n3\trow 3' ] || fail "text rows were not streamed: $out"
json=$( (ulimit -v 1000000; timeout 20 "$CLI" --data-dir "$T/data" --meet 1 --json sql "$endless" | head -c 100) )
[[ "$json" == '[{"x": 1, "label": "row 1"}, {"x": 2, "label": "row 2"}, {"x": 3, '* ]] ||
    fail "JSON rows were not streamed: $json"

# Whole results: as before, and a complete JSON array; errors are still errors.
[ "$(cli sql "SELECT 1 AS a, 'b' AS b")" = $'a\tb\n1\tb' ] || fail "small result"
[ "$(cli --json sql "SELECT 1 AS a WHERE 0")" = "[]" ] || fail "empty JSON result"
[ "$(cli --json sql "SELECT 7 AS a, NULL AS b")" = '[{"a": 7, "b": ""}]' ] || fail "JSON row"
cli sql "SELECT nothing FROM nowhere" >/dev/null 2>&1
[ $? = 2 ] || fail "a wrong query must exit 2"
cli sql "DELETE FROM meldung" >/dev/null 2>&1
[ $? = 2 ] || fail "a change must be refused"
echo "sql stream ok"
