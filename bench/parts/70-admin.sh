#!/usr/bin/env bash
# Administration: the window opened over 10 000 accounts and 10 000 questions, and the
# export of 10 000 accounts against bare libxlsxwriter writing the same cells.
set -euo pipefail

prog=$BENCH_BUILD/bench/admin/bench-admin
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$prog" "$BENCH_TMP" 2>"$BENCH_TMP/err"
