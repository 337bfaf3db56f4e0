#!/usr/bin/env bash
# Started with no graphical session, the program says so in Russian and English, with the
# way to start it under Xvfb, and exits 1 instead of aborting with Qt's advice to reinstall.
set -u
bin=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
export LANG=C.UTF-8
cd "$bin" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./trivesta >"$out" 2>&1
rc=$?
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$out"; exit 1; }
[ "$rc" -eq 1 ] || fail "exit status $rc, expected 1"
grep -q 'нужен графический сеанс' "$out" || fail "no Russian message"
grep -q 'needs a graphical session' "$out" || fail "no English message"
grep -q 'xvfb-run' "$out" || fail "no word on Xvfb"
grep -qi 'reinstall' "$out" && fail "Qt's reinstall advice shown"
echo "PASS: no display said plainly"
