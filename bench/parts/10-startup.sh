#!/usr/bin/env bash
# Start-up: the time from process start to the start window being mapped, against a bare
# Qt window of the same size, and the resident memory at the start window.
set -euo pipefail

runs=${BENCH_STARTUP_RUNS:-9}
wait=$BENCH_BUILD/bench/startup/bench-waitshown
bare=$BENCH_BUILD/bench/startup/bench-bare-window
[ -x "$wait" ] || { echo "no $wait (libxcb1-dev missing at build?)" >&2; exit 1; }

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

: >"$BENCH_TMP/app" && : >"$BENCH_TMP/bare"
# One timed start: appends "<ms> <kB>" to the file, or stops with the helper's reason.
measure() {
    local into=$1
    shift
    if ! "$wait" "$@" >>"$into" 2>"$BENCH_TMP/err"; then
        echo "$(basename "$3"): $(grep -v '^QStandardPaths' "$BENCH_TMP/err" | tail -1)" >&2
        exit 1
    fi
}
cd "$BENCH_BIN"
# The memory is read 150 ms after the window is mapped: the start window settled, and the
# page engine, which the program starts 300 ms after its windows are made, not yet begun.
# Its cost is the row after, read 3 s after the window is mapped.
settle=150
# One warm-up each, then alternate so that both see the same machine.
measure /dev/null "Интерактивное обучение" $settle ./trivesta
measure /dev/null "Пустое окно" $settle "$bare"
for _ in $(seq "$runs"); do
    measure "$BENCH_TMP/app" "Интерактивное обучение" $settle ./trivesta
    measure "$BENCH_TMP/bare" "Пустое окно" $settle "$bare"
done
: >"$BENCH_TMP/app-engine"
for _ in 1 2 3; do measure "$BENCH_TMP/app-engine" "Интерактивное обучение" 3000 ./trivesta; done
m_engine=$(cut -d' ' -f2 "$BENCH_TMP/app-engine" | median)

t_app=$(cut -d' ' -f1 "$BENCH_TMP/app" | median)
t_bare=$(cut -d' ' -f1 "$BENCH_TMP/bare" | median)
m_app=$(cut -d' ' -f2 "$BENCH_TMP/app" | median)
m_bare=$(cut -d' ' -f2 "$BENCH_TMP/bare" | median)
awk -v ta="$t_app" -v tb="$t_bare" -v ma="$m_app" -v mb="$m_bare" -v n="$runs" 'BEGIN {
    printf "| start window shown (median of %d) | %.0f ms | %.0f ms (bare Qt window) | %.2f |\n", n, ta, tb, ta / tb
    printf "| resident memory at the start window | %.1f MB | %.1f MB (bare Qt window) | %.2f |\n", ma / 1024, mb / 1024, ma / mb
}'
awk -v me="$m_engine" -v mb="$m_bare" 'BEGIN {
    printf "| resident memory 3 s after the start window, page engine started in the background (all processes; median of 3) | %.1f MB | %.1f MB (bare Qt window) | %.2f |\n", me / 1024, mb / 1024, me / mb
}'

# Cold start: the page cache dropped before each start, as after a reboot. Only root may
# drop it (it is the whole machine's), so others get a note instead of the row.
cold=${BENCH_COLD_RUNS:-3}
if [ "$cold" = 0 ]; then
    :
elif [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
    : >"$BENCH_TMP/app-cold" && : >"$BENCH_TMP/bare-cold"
    for _ in $(seq "$cold"); do
        sync && echo 3 >/proc/sys/vm/drop_caches
        measure "$BENCH_TMP/app-cold" "Интерактивное обучение" 300 ./trivesta
        sync && echo 3 >/proc/sys/vm/drop_caches
        measure "$BENCH_TMP/bare-cold" "Пустое окно" 300 "$bare"
    done
    tc_app=$(cut -d' ' -f1 "$BENCH_TMP/app-cold" | median)
    tc_bare=$(cut -d' ' -f1 "$BENCH_TMP/bare-cold" | median)
    awk -v ta="$tc_app" -v tb="$tc_bare" -v n="$cold" 'BEGIN {
        printf "| start window shown, page cache dropped first (median of %d) | %.0f ms | %.0f ms (bare Qt window, cache dropped) | %.2f |\n", n, ta, tb, ta / tb
    }'
else
    echo "| start window shown, page cache dropped first | skipped: dropping the page cache needs root | | |"
fi
