#!/usr/bin/env bash
# The windows in a real X display on several screens and scales (QT_SCALE_FACTOR): each
# one checked for text cut by its control and for fitting the screen, and photographed.
# Usage: highdpi.sh <folder of trivesta> <output folder for screenshots>
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
x11_test_init app_tst_highdpi "$@"

# The screens and scales learners have; on each, every window fits and nothing is cut.
for case in 1366x768@1 1366x768@1.25 1920x1080@1.5 1920x1080@2 2880x1800@2; do
    size=${case%@*}
    scale=${case#*@}
    step "screen $size at scale $scale"
    xvfb_start "$size"
    mkdir -p "$OUT/$case"
    QT_SCALE_FACTOR=$scale TRIVESTA_SHOTS=$OUT/$case "$TEST" >"$OUT/$case.log" 2>&1 ||
        fail "on $size at $scale: $(grep -E 'FAIL|Loc' "$OUT/$case.log" | head -n 20)"
    xvfb_stop
done
say "PASS: every window on 1366×768 at 1 and 1.25, 1920×1080 at 1.5 and 2, 2880×1800 at 2; screenshots in $OUT"
