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
summarise "$BENCH_TMP"/warm* | grep -E 'background|with a page shown \(all' | grep -v proportional |
    sed 's/with a page shown (all processes)/with a page shown, engine started in the background (all processes)/'

# As an ordinary user too: the engine keeps its sandbox and its zygote processes, which root
# (the bench's usual user) runs without. Their pages are mostly shared with the others, so
# the plain sum counts them again; the proportional row counts each page once.
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && command -v runuser >/dev/null; then
    user=$(mktemp -d /tmp/trivesta-bench-user.XXXXXX)
    mkdir -p "$user/run" && chmod 755 "$user" && chmod 700 "$user/run" && chown -R nobody "$user"
    chmod a+r "$(dirname "$probe")/probe.MDB"
    for i in $(seq "$runs"); do
        runuser -u nobody -- env DISPLAY="$DISPLAY" HOME="$user" XDG_RUNTIME_DIR="$user/run" \
            QT_LOGGING_RULES="$QT_LOGGING_RULES" QTWEBENGINE_CHROMIUM_FLAGS="$QTWEBENGINE_CHROMIUM_FLAGS" \
            timeout 120 "$probe" bench "$BENCH_BIN" >"$BENCH_TMP/user$i" 2>>"$BENCH_TMP/err" || true
    done
    rm -rf "$user"
    if [ -s "$BENCH_TMP/user1" ]; then
        summarise "$BENCH_TMP"/user* | grep -E 'with a page shown \(all|after 20 more' |
            sed 's/(all processes/(all processes, as an ordinary user, sandbox on/'
    else
        echo "| textbook as an ordinary user | failed: $(tail -1 "$BENCH_TMP/err") | | |"
    fi
else
    echo "| textbook as an ordinary user | skipped: needs root and the user nobody | | |"
fi
