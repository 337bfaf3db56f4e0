#!/usr/bin/env bash
# The command trainer: a whole game on the real timer, and the answer round trip.
set -euo pipefail

prog=$BENCH_BUILD/bench/trainer/bench-trainer
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$prog" 2>"$BENCH_TMP/err"
