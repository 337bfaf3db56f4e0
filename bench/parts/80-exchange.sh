#!/usr/bin/env bash
# Bank exchange: import of a 10 000-question GIFT file against bare SQLite inserts.
set -euo pipefail

prog=$BENCH_BUILD/bench/exchange/bench-exchange
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
"$prog" 2>"$BENCH_TMP/err"
