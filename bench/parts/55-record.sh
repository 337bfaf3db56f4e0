#!/usr/bin/env bash
# The review and history windows of a learner with 1 000 attempts; grading with the record.
set -euo pipefail

prog=$BENCH_BUILD/bench/record/bench-record
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$prog" 2>"$BENCH_TMP/err"
