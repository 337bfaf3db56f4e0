#!/usr/bin/env bash
# The textbook search over the shipped pages' index, against a bare FTS5 query.
set -euo pipefail

prog=$BENCH_BUILD/bench/search/bench-search
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
"$prog" "$BENCH_BIN/content/search.idx" 2>"$BENCH_TMP/err"
