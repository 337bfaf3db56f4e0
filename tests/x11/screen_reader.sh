#!/usr/bin/env bash
# A learner with a screen reader: sign in, the intro, a page, a chapter test and a trainer game, as
# the accessibility tree and its events show them (tests/x11/screen_reader.py walks them).
# Usage: screen_reader.sh <folder of trivesta> <output folder>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

x11_init "$1" "$2"
# The reader's words are Russian whatever the caller's locale.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
command -v dbus-run-session >/dev/null || fail "no dbus-run-session (package dbus-daemon)"
[ -x /usr/libexec/at-spi-bus-launcher ] || fail "no accessibility bus (package at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "no AT-SPI client (package python3-pyatspi)"

# A new learner (the intro first, then chapter 1) with a password from before hashing:
# signing in hashes it.
sql "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress)
     VALUES ('Анна', 'Слепцова', 'А-1', 'reader', 'secret77', 0)"

# Chapter 1's questions are taught on its first page: the review links there.
sql "UPDATE test SET page = 11 WHERE glava = 1"

step "the road under a screen reader"
# Its own session bus, so the accessibility bus and its registry are the test's own.
# With ORCA=1 a real Orca runs beside the client and logs what it speaks to $OUT/orca.log.
road=(/usr/bin/python3 "$X11_DIR/screen_reader.py" "$APP" "$OUT")
if [ "${ORCA:-}" = 1 ]; then
    road=(bash -c 'orca --replace -d speech -d braille -d main-window --debug-file "$1/orca.log" >"$1/orca.out" 2>&1 & sleep 3; shift; "$@"; rc=$?; kill %1; exit $rc' \
        orca "$OUT" "${road[@]}")
fi
timeout 90 dbus-run-session -- "${road[@]}" \
    2> >(grep -v -e 'fd limit' -e 'dbus-daemon\[' -e 'SpiRegistry' >&2) ||
    fail "the screen reader's road failed (events in $OUT/events.txt)"
# The password stayed out of the reader's reach and was stored as a hash.
expect_sql "SELECT Password LIKE '\$argon2id\$%' FROM accounts WHERE Login = 'reader'" 1
if grep -q secret77 "$OUT/events.txt"; then fail "the password reached the reader"; fi
say "PASS"
