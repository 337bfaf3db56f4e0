#!/usr/bin/env bash
# Runs the real program in a real X window: the start window appears with its client size,
# alone and without an error box, is photographed, and "Выйти" ends the program.
# Usage: smoke.sh <folder of trivesta> <output folder for screenshots>
set -euo pipefail
# Window titles and typed text are Cyrillic: a caller without a UTF-8 locale (a server, a
# container) would break every look-up by title.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

bindir=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
title="Интерактивное обучение"

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$bindir/trivesta" ] || fail "no program at $bindir/trivesta"
[ -f "$bindir/base.MDB" ] || fail "no base.MDB beside the program"
[ -d "$bindir/content" ] || fail "no content/ beside the program"

work=$(mktemp -d)
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_LOGGING_RULES=qt.webenginecontext.info=false QTWEBENGINE_CHROMIUM_FLAGS=--log-level=3
unset QT_QPA_PLATFORM

xpid= ppid_=
cleanup() {
    [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null || true
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Our own display: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(tr -d '\n' <"$work/display")

cd "$bindir"
./trivesta >"$out/stdout.log" 2>"$out/stderr.log" &
ppid_=$!

wid=
for _ in $(seq 150); do
    wid=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    kill -0 "$ppid_" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.2
done
[ -n "$wid" ] || fail "no window \"$title\" within 30 s"
sleep 0.5  # let it paint

geom=$(xwininfo -id "$wid")
w=$(awk '/^  Width:/ {print $2}' <<<"$geom")
h=$(awk '/^  Height:/ {print $2}' <<<"$geom")
[ "$w" = 596 ] && [ "$h" = 477 ] || fail "client size ${w}x${h}, expected 596x477"

# The start window alone: no other window of the program, no error box.
visible=$(xdotool search --onlyvisible --pid "$ppid_" 2>/dev/null | wc -l)
[ "$visible" = 1 ] || fail "$visible visible windows, expected only the start window"

import -window root "$out/screen.png"
import -window "$wid" "$out/start-window.png"

# "Выйти" (its centre in window coordinates) ends the program at once, exit status 0.
xdotool mousemove --window "$wid" 540 452 click 1
for _ in $(seq 50); do kill -0 "$ppid_" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$ppid_" 2>/dev/null; then
    import -window root "$out/after-exit-click.png"
    fail "the program did not end on \"Выйти\""
fi
rc=0
wait "$ppid_" || rc=$?
ppid_=
[ "$rc" = 0 ] || fail "exit status $rc"

# Without base.MDB beside the program: one error box captioned "Тривеста" comes before the
# start window, and once it is answered the start window still appears.
mkdir -p "$work/nodb"
cp "$bindir/trivesta" "$work/nodb/"
cp "$bindir"/*.so "$work/nodb/" 2>/dev/null || true
"$work/nodb/trivesta" >"$out/nodb-stdout.log" 2>"$out/nodb-stderr.log" &
ppid_=$!
box=
for _ in $(seq 150); do
    box=$(xdotool search --all --onlyvisible --pid "$ppid_" --name "^Тривеста\$" 2>/dev/null | head -1 || true)
    [ -n "$box" ] && break
    kill -0 "$ppid_" 2>/dev/null || fail "the program ended before its error box appeared"
    sleep 0.2
done
[ -n "$box" ] || fail "no error box for a missing base.MDB"
sleep 0.5
import -window root "$out/missing-database.png"
[ -z "$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true)" ] ||
    fail "the start window was shown before the error box was answered"
# A real key press on the focused box: a synthetic event to a window id may miss it.
xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box" 2>/dev/null || true
xdotool key Return
wid=
for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    sleep 0.2
done
[ -n "$wid" ] || fail "no start window after the error box"
xdotool mousemove --window "$wid" 540 452 click 1
for _ in $(seq 50); do kill -0 "$ppid_" 2>/dev/null || break; sleep 0.2; done
kill -0 "$ppid_" 2>/dev/null && fail "the program did not end on \"Выйти\" after the error box"
ppid_=
echo "OK: start window ${w}x${h}; error box before it without base.MDB; screenshots in $out"
