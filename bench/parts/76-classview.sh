#!/usr/bin/env bash
# The class window over 1 000 learners with 5 attempts each: shown, and a filter keystroke.
set -euo pipefail

prog=$BENCH_BUILD/bench/classview/bench-classview
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$prog" "$BENCH_TMP" 2>"$BENCH_TMP/err"
