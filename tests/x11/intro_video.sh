#!/usr/bin/env bash
# The intro window with the course's video in a real X display at scale 1 and 2
# (QT_SCALE_FACTOR): the subtitles keep time with the playing video, Space and R act on
# the video itself; the window is photographed at a one-line and a two-line subtitle, paused,
# and over the fullest slide.
# Usage: intro_video.sh <folder of trivesta> <output folder for screenshots>
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
x11_test_init textbook_tst_introplay "$@"

for scale in 1 2; do
    step "the intro at scale $scale"
    xvfb_start 1920x1080
    QT_SCALE_FACTOR=$scale TRIVESTA_SHOTS=$OUT "$TEST" >"$OUT/scale-$scale.log" 2>&1 ||
        fail "at scale $scale: $(grep -E 'FAIL|Loc' "$OUT/scale-$scale.log" | head -n 20)"
    for s in 1-line 2-lines paused trainer; do
        [ -s "$OUT/$scale-intro-$s.png" ] || fail "no picture $scale-intro-$s.png"
    done
    xvfb_stop
done
say "PASS: the intro's subtitles, pause and replay at scale 1 and 2; pictures in $OUT"
