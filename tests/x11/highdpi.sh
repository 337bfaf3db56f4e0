#!/usr/bin/env bash
# The windows in a real X display on several screens and scales (QT_SCALE_FACTOR): each
# one checked for text cut by its control and for fitting the screen, and photographed.
# Usage: highdpi.sh <folder of trivesta> <output folder for screenshots>
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ $# = 2 ] || { echo "usage: $0 <folder of trivesta> <output folder>" >&2; exit 2; }
BIN=$(cd "$1" && pwd)
OUT=$2
rm -rf "$OUT"
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
TEST=$BIN/tests/app_tst_highdpi
[ -x "$TEST" ] || fail "no test program at $TEST"
command -v Xvfb >/dev/null || fail "missing tools; install the packages: xvfb"

WORK=$(mktemp -d)
trap x11_cleanup EXIT
mkdir -p "$WORK/run"
chmod 700 "$WORK/run"
export XDG_RUNTIME_DIR=$WORK/run QT_QPA_PLATFORM=xcb
export QT_LOGGING_RULES="qt.webenginecontext.info=false" QTWEBENGINE_CHROMIUM_FLAGS=--log-level=3

# The screens and scales learners have; on each, every window fits and nothing is cut.
for case in 1366x768@1 1366x768@1.25 1920x1080@1.5 1920x1080@2 2880x1800@2; do
    size=${case%@*}
    scale=${case#*@}
    step "screen $size at scale $scale"
    rm -f "$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$WORK/display" \
        2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    for i in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=:$(tr -d '\n' <"$WORK/display")
    mkdir -p "$OUT/$case"
    QT_SCALE_FACTOR=$scale TRIVESTA_SHOTS=$OUT/$case "$TEST" >"$OUT/$case.log" 2>&1 ||
        fail "on $size at $scale: $(grep -E 'FAIL|Loc' "$OUT/$case.log" | head -n 20)"
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
done
say "PASS: every window on 1366×768 at 1 and 1.25, 1920×1080 at 1.5 and 2, 2880×1800 at 2; screenshots in $OUT"
