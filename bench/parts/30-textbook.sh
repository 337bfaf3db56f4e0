#!/usr/bin/env bash
# The textbook: time from a tree selection to the page loaded in the viewer (the first page,
# which starts the web engine, and later ones) and resident memory with the textbook shown,
# all processes of the engine included. Median of three program runs.
set -euo pipefail

probe=$BENCH_BUILD/bench/textbook/textbook_probe
[ -x "$probe" ] || { echo "no $probe" >&2; exit 1; }
runs=${BENCH_TEXTBOOK_RUNS:-3}
# Cold: the engine starts on the first page; warm: it was started in the background while
# the learner signed in, as the program does.
for i in $(seq "$runs"); do
    timeout 120 "$probe" bench "$BENCH_BIN" >"$BENCH_TMP/run$i" 2>>"$BENCH_TMP/err"
    timeout 120 "$probe" bench "$BENCH_BIN" warm >"$BENCH_TMP/warm$i" 2>>"$BENCH_TMP/err"
done
# Same rows in the same order each run: the median of each row's value.
summarise() {
awk -F'|' -v n="$runs" '
    { key = FNR; gsub(/^ +| +$/, "", $2); name[key] = $2; ref[key] = $4
      split($3, v, " "); val[key, FILENAME] = v[1] + 0; unit[key] = v[2]; files[FILENAME] = 1; rows = FNR }
    END {
        for (k = 1; k <= rows; k++) {
            m = 0; for (f in files) a[++m] = val[k, f]
            for (i = 2; i <= m; i++) { x = a[i]; j = i - 1; while (j > 0 && a[j] > x) { a[j + 1] = a[j]; j-- } a[j + 1] = x }
            med = (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
            ratio = ""
            if (ref[k] ~ /[0-9]/) { split(ref[k], r, " "); if (r[1] > 0) ratio = sprintf("%.2f", med / r[1]) }
            printf "| %s (median of %d runs) | %.0f %s |%s| %s |\n", name[k], n, med, unit[k], ref[k], ratio
            delete a
        }
    }' "$@"
}
summarise "$BENCH_TMP"/run*
# Of the warm runs, only what differs: the first page and the memory with it.
summarise "$BENCH_TMP"/warm* | grep -E 'background|with a page shown \(all' |
    sed 's/with a page shown (all processes)/with a page shown, engine started in the background (all processes)/'
