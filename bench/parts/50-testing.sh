#!/usr/bin/env bash
# The exam's question draw from a bank of 10 000 and its grading, against bare SQLite.
set -euo pipefail

prog=$BENCH_BUILD/bench/testing/bench-testing
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$prog" 2>"$BENCH_TMP/err"
