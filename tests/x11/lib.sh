# Helpers for the tests that run the real program in a real X window and drive it from
# outside: a private Xvfb and home, a copy of the program beside a fresh database, windows
# found by title, clicks at window-relative positions, typing, message boxes answered,
# the database read with sqlite3, a screenshot at every step. Sourced by the road scripts.
#
#   x11_init <folder of trivesta> <output folder>
#   app_start; expect_window "Интерактивное обучение"; click "Интерактивное обучение" 540 388
#
# Every wait has a timeout; a failure names the step and leaves a screenshot.

set -euo pipefail
# Window titles and typed text are Cyrillic: a caller without a UTF-8 locale (a server, a
# container) would break every look-up by title.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

X11_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SRC_ROOT=$(cd "$X11_DIR/../.." && pwd)

STEP="setup"
SHOT_N=0
WORK= OUT= APP= DB= BIN= APP_PID= XVFB_PID=

say() { echo "[$(date +%H:%M:%S)] $*"; }

step() {
    STEP=$1
    say "step: $STEP"
}

shot() {
    [ -n "${DISPLAY:-}" ] || return 0
    SHOT_N=$((SHOT_N + 1))
    local f
    f=$(printf '%s/%02d-%s.png' "$OUT" "$SHOT_N" "$1")
    import -window root "$f" 2>/dev/null || true
}

fail() {
    echo "FAIL in step \"$STEP\": $*" >&2
    shot "failed" || true
    if [ -n "$OUT" ] && [ -s "$OUT/stderr.log" ]; then
        echo "--- the program's stderr (last lines):" >&2
        tail -n 20 "$OUT/stderr.log" >&2 || true
    fi
    exit 1
}

x11_cleanup() {
    local rc=$?
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null || true
        sleep 0.5
        kill -9 "$APP_PID" 2>/dev/null || true
    fi
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    [ -n "$PG_DATA" ] && "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_DATA" -m immediate -w stop >/dev/null 2>&1 || true
    # A failed run keeps its database for a look; a passed one leaves nothing behind.
    if [ "$rc" != 0 ] && [ -n "$DB" ] && [ -f "$DB" ]; then cp "$DB" "$OUT/base.MDB" || true; fi
    [ -n "$WORK" ] && rm -rf "$WORK"
    exit "$rc"
}

# The tools these tests drive the program with, each named with its Debian package.
need_tools() {
    local t pkg missing=
    for t in Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils import:imagemagick \
        setxkbmap:x11-xkb-utils xclip:xclip sqlite3:sqlite3 unzip:unzip; do
        pkg=${t#*:}
        t=${t%%:*}
        command -v "$t" >/dev/null || missing="$missing $pkg"
    done
    [ -z "$missing" ] || fail "missing tools; install the packages:$missing"
}

# The two arguments every road takes: the folder of trivesta and an output folder, emptied.
x11_args() {
    [ $# = 2 ] || { echo "usage: $0 <folder of trivesta> <output folder>" >&2; exit 2; }
    BIN=$(cd "$1" && pwd)
    OUT=$2
    rm -rf "$OUT"
    mkdir -p "$OUT"
    OUT=$(cd "$OUT" && pwd)
}

# For a road that runs one test program of the build ($1) on displays of its own: TEST, a
# work folder and the environment; the road's two arguments follow.
x11_test_init() {
    local name=$1
    shift
    x11_args "$@"
    TEST=$BIN/tests/$name
    [ -x "$TEST" ] || fail "no test program at $TEST"
    command -v Xvfb >/dev/null || fail "missing tools; install the packages: xvfb"
    WORK=$(mktemp -d)
    trap x11_cleanup EXIT
    mkdir -p "$WORK/run"
    chmod 700 "$WORK/run"
    export XDG_RUNTIME_DIR=$WORK/run QT_QPA_PLATFORM=xcb
    export QT_LOGGING_RULES="qt.webenginecontext.info=false" QTWEBENGINE_CHROMIUM_FLAGS=--log-level=3
}

# A private X display of the size $1 (WIDTHxHEIGHT), made DISPLAY; xvfb_stop ends it.
xvfb_start() {
    rm -f "$WORK/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$WORK/display" \
        2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    local i
    for i in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=:$(tr -d '\n' <"$WORK/display")
}

xvfb_stop() {
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}

# Sets up everything: the program's copy with a fresh database from the test fixture, a
# private home, a stub spreadsheet opener, and our own X display.
x11_init() {
    x11_args "$@"
    need_tools
    [ -x "$BIN/trivesta" ] || fail "no program at $BIN/trivesta"
    [ -x "$BIN/tools/mkbase" ] || fail "no database builder at $BIN/tools/mkbase"
    [ -f "$BIN/trivesta-webview.so" ] || fail "no viewer module beside the program"
    [ -d "$BIN/content" ] || fail "no content/ beside the program"

    WORK=$(mktemp -d)
    trap x11_cleanup EXIT
    APP=$WORK/app
    DB=$APP/base.MDB
    mkdir -p "$APP" "$WORK/home" "$WORK/run" "$WORK/tmp" "$WORK/stub"
    chmod 700 "$WORK/run"
    cp "$BIN/trivesta" "$BIN/trivesta-webview.so" "$APP/"
    # The pages are only read: a link is as good as a copy.
    ln -s "$BIN/content" "$APP/content"
    "$BIN/tools/mkbase" --schema "$SRC_ROOT/data/schema.sql" --seed "$SRC_ROOT/tests/fixture" \
        --out "$DB" --force >"$OUT/mkbase.log" 2>&1 || fail "mkbase: $(cat "$OUT/mkbase.log")"
    if [ "${X11_BACKEND:-sqlite}" = postgresql ]; then pg_init; fi

    # Whatever the program opens with the desktop's opener is recorded, never launched.
    cat >"$WORK/stub/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$WORK/opened.log"
EOF
    chmod +x "$WORK/stub/xdg-open"
    export PATH="$WORK/stub:$PATH"
    export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run TMPDIR=$WORK/tmp
    export QT_LOGGING_RULES="qt.webenginecontext.info=false" QTWEBENGINE_CHROMIUM_FLAGS=--log-level=3
    unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

    xvfb_start 1280x1024
    # Cyrillic in the keymap: otherwise xdotool binds each letter to a spare key for a
    # moment, and the program, reading the map late, drops letters of a long text.
    setxkbmap -layout us,ru || fail "setxkbmap could not load the us,ru layouts"
    say "display $DISPLAY, work folder $WORK"
}

app_start() {
    (cd "$APP" && exec ./trivesta >>"$OUT/stdout.log" 2>>"$OUT/stderr.log") &
    APP_PID=$!
}

app_running() { [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; }

# Waits for the program to end by itself and checks its exit status.
wait_exit() {
    local i rc=0
    for i in $(seq 100); do app_running || break; sleep 0.1; done
    app_running && fail "the program is still running"
    wait "$APP_PID" || rc=$?
    APP_PID=
    [ "$rc" = 0 ] || fail "the program ended with status $rc"
}

regex_quote() { sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$1"; }

# The program's visible windows whose title is exactly $1 (newest last).
find_windows() {
    xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$(regex_quote "$1")\$" \
        2>/dev/null || true
}

# Prints the id of the visible window titled $1, waiting up to $2 seconds (default 20).
# Ids are not kept between steps: a window may get a new one (a web view added to it
# makes Qt create its native window anew), so every action looks its window up by title.
wait_window() {
    local title=$1 limit=${2:-20} i w
    for i in $(seq $((limit * 10))); do
        w=$(find_windows "$title" | tail -n 1)
        if [ -n "$w" ]; then
            echo "$w"
            return 0
        fi
        app_running || fail "the program ended while waiting for the window \"$title\""
        sleep 0.1
    done
    fail "no window \"$title\" within $limit s"
}

# Waits for the window titled $1 and lets it paint.
expect_window() {
    wait_window "$@" >/dev/null
    sleep 0.3
}

# Waits until no visible window is titled $1.
wait_no_window() {
    local title=$1 limit=${2:-10} i
    for i in $(seq $((limit * 10))); do
        [ -z "$(find_windows "$title")" ] && return 0
        sleep 0.1
    done
    fail "the window \"$title\" is still shown after $limit s"
}

is_shown() { [ -n "$(find_windows "$1")" ]; }

# Client size of the window titled $1 as "WxH".
window_size() {
    local w
    w=$(wait_window "$1" 5)
    xwininfo -id "$w" 2>/dev/null | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h}' || true
}

expect_size() {
    local s
    s=$(window_size "$1")
    [ "$s" = "$2" ] || fail "the window \"$1\" is $s, expected $2"
}

# Gives the keyboard focus to the window titled $1 (no window manager: no activation).
focus() {
    local w
    w=$(wait_window "$1" 5)
    timeout 5 xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w" 2>/dev/null ||
        fail "could not focus the window \"$1\""
    sleep 0.1
}

# A left click (or $4 clicks) at x, y inside the window titled $1.
click() {
    local w
    focus "$1"
    w=$(wait_window "$1" 5)
    xdotool mousemove --window "$w" "$2" "$3" click --repeat "${4:-1}" --delay 80 1 ||
        fail "could not click at $2, $3 in the window \"$1\""
    sleep 0.25
}

# Keys and text go to the focused window (no --window: that would send synthetic events
# which Qt ignores for typing).
keys() {
    xdotool key --delay 40 "$@"
    sleep 0.2
}

type_text() {
    xdotool type --delay 20 -- "$1"
    sleep 0.2
}

# Clicks a text field of window $1 at x, y, empties it and types $4.
fill() {
    click "$1" "$2" "$3"
    keys ctrl+a BackSpace
    type_text "$4"
}

# Waits for a message box titled $1, photographs it as $2, presses $3 (default Return, its
# first button) and waits for it to go. A box's text cannot be read from outside; the
# screenshot shows it, and the database shows what followed.
answer_box() {
    local title=$1 name=$2 key=${3:-Return}
    expect_window "$title"
    shot "$name"
    focus "$title"
    keys "$key"
    wait_no_window "$title" 5
}

# No message box of any kind is shown (an unexpected error box would be one).
expect_no_box() {
    local t
    for t in Информация Подтверждение "Тривеста"; do
        [ -z "$(find_windows "$t")" ] || fail "an unexpected box \"$t\" is shown"
    done
}

# With X11_BACKEND=postgresql the program runs on a PostgreSQL 15 of the test's own
# (loopback, a free port, its own folder, stopped at the end), pointed at by the settings
# file beside the program, as a classroom computer is, with the learners' role. The roles
# are README's: an owner that is no superuser, with CREATEROLE, and the shared role, whose
# password mkbase gives it.
PG_DATA=
PG_AS=()
pg_init() {
    PG_BIN=${TRIVESTA_PG_BINDIR:-/usr/lib/postgresql/15/bin}
    [ -x "$PG_BIN/initdb" ] || fail "no PostgreSQL 15 in $PG_BIN"
    local srv=$WORK/pg port owner
    mkdir -p "$srv"
    if [ "$(id -u)" = 0 ]; then
        owner=$(getent passwd postgres >/dev/null && echo postgres || echo nobody)
        chmod 755 "$WORK"
        chown "$owner" "$srv"
        PG_AS=(runuser -u "$owner" --)
    fi
    printf 'super-pw\n' >"$srv/pw"
    [ "${#PG_AS[@]}" = 0 ] || chown "$owner" "$srv/pw"
    "${PG_AS[@]}" "$PG_BIN/initdb" -D "$srv/data" -U postgres --pwfile="$srv/pw" \
        -A scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync --no-instructions \
        >"$OUT/initdb.log" 2>&1 || fail "initdb: $(tail -3 "$OUT/initdb.log")"
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    PG_DATA=$srv/data
    "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$srv/log" -w -o \
        "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories='' -c fsync=off" \
        start >/dev/null || fail "the server did not start"
    PG_OWNER="host=127.0.0.1 port=$port user=trivesta sslmode=disable"
    PGPASSWORD=super-pw "$PG_BIN/psql" -qX "host=127.0.0.1 port=$port user=postgres sslmode=disable dbname=postgres" \
        -c "CREATE ROLE trivesta LOGIN CREATEROLE PASSWORD 'owner-pw'" \
        -c "CREATE ROLE trivesta_learner LOGIN" \
        -c "CREATE DATABASE road OWNER trivesta" >/dev/null || fail "no database on the server"
    PGPASSWORD=owner-pw TRIVESTA_LEARNER_PASSWORD=learner-pw "$BIN/tools/mkbase" --schema "$SRC_ROOT/data/schema-postgresql.sql" \
        --seed "$SRC_ROOT/tests/fixture" --postgresql "$PG_OWNER dbname=road" \
        --learner-role trivesta_learner >"$OUT/mkbase.log" 2>&1 || fail "mkbase: $(cat "$OUT/mkbase.log")"
    # The checks' statements are written for SQLite; this one function is all they miss.
    PGPASSWORD=owner-pw "$PG_BIN/psql" -qX "$PG_OWNER dbname=road" -c \
        "CREATE FUNCTION instr(text, text) RETURNS integer LANGUAGE sql AS 'SELECT strpos(\$1, \$2)'" \
        >/dev/null || fail "no instr() on the server"
    rm -f "$DB"
    printf '[database]\nbackend=postgresql\nhost=127.0.0.1\nport=%s\nname=road\nuser=trivesta_learner\nsslmode=disable\npassword=learner-pw\n' \
        "$port" >"$APP/trivesta.ini"
    say "PostgreSQL on port $port"
}

# One value from the program's database (read while it runs: the program writes at once).
sql() {
    if [ -n "$PG_DATA" ]; then
        # psql says t/f where SQLite says 1/0.
        PGPASSWORD=owner-pw "$PG_BIN/psql" -qXtA "$PG_OWNER dbname=road" -c "$1" | sed 's/^t$/1/; s/^f$/0/'
        return "${PIPESTATUS[0]}"
    fi
    sqlite3 -batch -noheader -cmd ".timeout 3000" "$DB" "$1"
}

# Waits until the query $1 gives $2.
wait_sql() {
    local query=$1 want=$2 limit=${3:-10} i got=
    for i in $(seq $((limit * 10))); do
        got=$(sql "$query" 2>/dev/null || true)
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "database: \"$query\" gave \"$got\", expected \"$want\""
}

expect_sql() {
    local got
    got=$(sql "$1") || fail "database query failed: $1"
    [ "$got" = "$2" ] || fail "database: \"$1\" gave \"$got\", expected \"$2\""
}

expect_intact() {
    if [ -n "$PG_DATA" ]; then
        # The server keeps its own files whole; what could go wrong here is a doubled row.
        expect_sql "SELECT count(*) = count(DISTINCT login_key) FROM accounts" 1
        return
    fi
    expect_sql "PRAGMA integrity_check" "ok"
}

