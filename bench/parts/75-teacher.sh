#!/usr/bin/env bash
# The teacher's tools: the statistics window over 1 000 000 recorded answers and 10 000
# learners, a filter keystroke over 10 000 learners, the export with the record sheets
# over 10 000 learners and 100 000 attempts.
set -euo pipefail

prog=$BENCH_BUILD/bench/teacher/bench-teacher
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$prog" "$BENCH_TMP" 2>"$BENCH_TMP/err"
