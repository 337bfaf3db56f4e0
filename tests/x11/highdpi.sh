#!/usr/bin/env bash
# The windows in a real X display at device pixel ratios 1.5 and 2 (QT_SCALE_FACTOR): each
# one checked for text cut by its control, and photographed.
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
# Room for the textbook window at twice its size.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset 3>"$WORK/display" \
    2>"$WORK/xvfb.log" &
XVFB_PID=$!
for i in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=:$(tr -d '\n' <"$WORK/display")

for scale in 1 1.5 2; do
    step "scale $scale"
    QT_SCALE_FACTOR=$scale TRIVESTA_SHOTS=$OUT "$TEST" >"$OUT/scale-$scale.log" 2>&1 ||
        fail "at scale $scale: $(grep -E 'FAIL|Loc' "$OUT/scale-$scale.log" | head -n 20)"
done
say "PASS: every window at 1, 1.5 and 2; screenshots in $OUT"
