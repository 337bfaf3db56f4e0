#!/usr/bin/env bash
# Sign-in: from the click on "Войти" to the textbook window on screen, the password hash
# checked on the way, in a real X window.
set -euo pipefail

prog=$BENCH_BUILD/bench/signin/bench-signin
[ -x "$prog" ] || { echo "no $prog: build the project first" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$prog" 2>"$BENCH_TMP/err"
