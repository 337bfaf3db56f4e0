#!/usr/bin/env bash
# The intro window with the course's video in a real X display at scale 1 and 2
# (QT_SCALE_FACTOR): the subtitles keep time with the playing video, Space and R act on
# the video itself; the window is photographed at a one-line and a two-line subtitle, paused,
# and over the fullest slide.
# Usage: intro_video.sh <folder of trivesta> <output folder for screenshots>
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ $# = 2 ] || { echo "usage: $0 <folder of trivesta> <output folder>" >&2; exit 2; }
BIN=$(cd "$1" && pwd)
OUT=$2
rm -rf "$OUT"
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
TEST=$BIN/tests/textbook_tst_introplay
[ -x "$TEST" ] || fail "no test program at $TEST"
command -v Xvfb >/dev/null || fail "missing tools; install the packages: xvfb"

WORK=$(mktemp -d)
trap x11_cleanup EXIT
mkdir -p "$WORK/run"
chmod 700 "$WORK/run"
export XDG_RUNTIME_DIR=$WORK/run QT_QPA_PLATFORM=xcb
export QT_LOGGING_RULES="qt.webenginecontext.info=false" QTWEBENGINE_CHROMIUM_FLAGS=--log-level=3

for scale in 1 2; do
    step "the intro at scale $scale"
    rm -f "$WORK/display"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$WORK/display" \
        2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=:$(tr -d '\n' <"$WORK/display")
    QT_SCALE_FACTOR=$scale TRIVESTA_SHOTS=$OUT "$TEST" >"$OUT/scale-$scale.log" 2>&1 ||
        fail "at scale $scale: $(grep -E 'FAIL|Loc' "$OUT/scale-$scale.log" | head -n 20)"
    for s in 1-line 2-lines paused trainer; do
        [ -s "$OUT/$scale-intro-$s.png" ] || fail "no picture $scale-intro-$s.png"
    done
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
done
say "PASS: the intro's subtitles, pause and replay at scale 1 and 2; pictures in $OUT"
