#!/usr/bin/env bash
# The real page viewer in a real X window: the textbook shows its first page (text and
# pictures drawn), a missing file breaks nothing, and the intro window plays a video by
# itself and ends on Esc. A picture of the textbook window is left in the output folder.
# Usage: textbook_viewer.sh <folder of trivesta> <output folder>
set -euo pipefail
# Window titles and typed text are Cyrillic: a caller without a UTF-8 locale (a server, a
# container) would break every look-up by title.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

bindir=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
probe=$bindir/bench/textbook/textbook_probe

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$probe" ] || fail "no probe at $probe (build the whole project first)"
[ -f "$bindir/trivesta-webview.so" ] || fail "no viewer module beside the program"
[ -f "$bindir/content/0.html" ] || fail "no content/0.html beside the program"

work=$(mktemp -d)
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_LOGGING_RULES=qt.webenginecontext.info=false QTWEBENGINE_CHROMIUM_FLAGS=--log-level=3
unset QT_QPA_PLATFORM

xpid=
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(tr -d '\n' <"$work/display")

# A short clip for the autoplay check, made here (the course's own video may not exist yet).
clip=
if command -v ffmpeg >/dev/null; then
    ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 3 \
        -c:v libvpx-vp9 -b:v 200k "$work/clip.webm" && clip=$work/clip.webm
fi
[ -n "$clip" ] || echo "note: no ffmpeg, the video check is left out"

if ! timeout 120 "$probe" render "$out/textbook.png" "$bindir" $clip >"$out/probe.log" 2>"$out/probe.err"; then
    cat "$out/probe.log" "$out/probe.err" >&2
    fail "the viewer check failed"
fi
cat "$out/probe.log"
echo "PASS: picture in $out/textbook.png"
