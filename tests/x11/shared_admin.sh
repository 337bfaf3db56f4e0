#!/usr/bin/env bash
# Who may open the administration on a shared installation: the program, run as a learner
# (an unprivileged user of group users) against a root-owned program folder and a shared
# database, checks the administrator password against the hash kept in the database. An
# unreadable settings file beside the program is an error box at start-up and nothing opens; neither the default password
# nor a hash in the learner's own settings opens the administration, not even from a copy
# of the program the learner made and pointed at the shared database.
# Usage: shared_admin.sh <folder of trivesta> <output folder for screenshots>
# It lays out a root-owned installation and runs the program as another user: only root
# can. Anyone else gets CTest's skip (77) with a note, not a failure.
if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: this test sets up a root-owned installation and needs root"
    exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
x11_init "$@"
command -v setpriv >/dev/null || fail "no setpriv (package util-linux)"
LEARNER_UID=$(id -u nobody) || fail "no user nobody"
LEARNER_GID=$(getent group users | cut -d: -f3)
[ -n "$LEARNER_GID" ] || fail "no group users"

START="Интерактивное обучение"
PASSWORD="Введите пароль администратора"
ADMIN="Администрирование"
BOX="Тривеста"

# The installation as the package lays it out: the program folder is root's, the database
# lives in a group-writable setgid folder, linked beside the program.
chmod 755 "$WORK"
rm "$APP/content"
cp -r "$BIN/content" "$APP/content"
SHARED=$WORK/var
mkdir -p "$SHARED"
chgrp users "$SHARED"
chmod 2775 "$SHARED"
mv "$DB" "$SHARED/base.MDB"
DB=$SHARED/base.MDB
chgrp users "$DB"
chmod 0660 "$DB"
ln -s "$DB" "$APP/base.MDB"
chown -R root:root "$APP"
chmod -R go-w "$APP"

# The teacher's password, set by root with the package's tool.
printf 'Учитель-7\nУчитель-7\n' | "$BIN/tools/trivesta-passwd" admin --db "$DB" \
    --settings "$APP/trivesta.ini" >"$OUT/passwd.log" 2>&1 ||
    fail "trivesta-passwd: $(cat "$OUT/passwd.log")"
teacher_hash=$(sql "SELECT value FROM meta WHERE key = 'admin_password_hash'")
[ -n "$teacher_hash" ] || fail "trivesta-passwd stored no hash in the database"

# A hash of a password the learner chose, as the learner would put it in a settings file of
# their own (made with the same tool on a scratch database).
"$BIN/tools/mkbase" --schema "$SRC_ROOT/data/schema.sql" --seed "$SRC_ROOT/tests/fixture" \
    --out "$WORK/scratch.MDB" --force >/dev/null 2>&1 || fail "mkbase for the scratch database"
printf 'взлом\nвзлом\n' | "$BIN/tools/trivesta-passwd" admin --db "$WORK/scratch.MDB" \
    --settings "$WORK/scratch.ini" >/dev/null 2>&1 || fail "trivesta-passwd on the scratch database"
learner_hash=$(sqlite3 "$WORK/scratch.MDB" "SELECT value FROM meta WHERE key = 'admin_password_hash'")

# The learner's own home, runtime folder and settings file (which names that hash).
LHOME=$WORK/learner
mkdir -p "$LHOME/.config/Trivesta" "$LHOME/run" "$LHOME/tmp"
printf '[admin]\npassword_hash=%s\n' "$learner_hash" >"$LHOME/.config/Trivesta/trivesta.ini"
chmod 700 "$LHOME/run"
chown -R "$LEARNER_UID:$LEARNER_GID" "$LHOME"

# Starts the program in folder $1 as the learner.
learner_start() {
    (cd "$1" && exec setpriv --reuid="$LEARNER_UID" --regid="$LEARNER_GID" --clear-groups \
        env HOME="$LHOME" XDG_RUNTIME_DIR="$LHOME/run" TMPDIR="$LHOME/tmp" ./trivesta \
        >>"$OUT/stdout.log" 2>>"$OUT/stderr.log") &
    APP_PID=$!
}

# Types each of the passwords $2… into the password window of a program started in $1:
# all but the last are refused, the last opens the administration.
passwords() {
    local folder=$1 n=0
    shift
    learner_start "$folder"
    expect_window "$START" 30
    click "$START" 540 420                  # "Администратор"
    expect_window "$PASSWORD"
    while [ $# -gt 1 ]; do
        fill "$PASSWORD" 132 26 "$1"
        click "$PASSWORD" 133 60            # "Войти"
        n=$((n + 1))
        answer_box Information "refused-$n"
        is_shown "$ADMIN" && fail "\"$1\" opened the administration"
        shift
    done
    fill "$PASSWORD" 132 26 "$1"
    click "$PASSWORD" 133 60
    expect_window "$ADMIN"
    shot administration
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
    wait_no_window "$ADMIN" 10
}

step "a settings file beside the program that the learner cannot read"
printf '[database]\n' >"$APP/trivesta.ini"
chmod 0600 "$APP/trivesta.ini"
learner_start "$APP"
expect_window "$BOX" 30
shot settings-unreadable
is_shown "$START" && fail "the start window opened despite the unreadable settings"
focus "$BOX"
keys Return
# Start-up goes on with the database closed, and nothing opens the administration.
expect_window "$START" 10
click "$START" 540 420                      # "Администратор"
expect_window "$PASSWORD"
fill "$PASSWORD" 132 26 "tomatogreen"
click "$PASSWORD" 133 60                    # "Войти"
sleep 1
shot default-refused
is_shown "$ADMIN" && fail "the default password opened the administration without settings"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=
wait_no_window "$START" 10
expect_sql "SELECT count(*) FROM accounts" 0

step "the installed program: only the teacher's password"
chmod 0644 "$APP/trivesta.ini"
passwords "$APP" "tomatogreen" "взлом" "Учитель-7"

step "the learner's own copy pointed at the shared database"
MINE=$LHOME/mine
setpriv --reuid="$LEARNER_UID" --regid="$LEARNER_GID" --clear-groups \
    sh -c "mkdir -p '$MINE' && cp '$APP/trivesta' '$APP/trivesta-webview.so' '$MINE/' &&
           ln -s '$APP/content' '$MINE/content' && ln -s '$DB' '$MINE/base.MDB'" ||
    fail "the learner could not copy the program"
passwords "$MINE" "tomatogreen" "взлом" "Учитель-7"

step "the database afterwards"
[ "$(sql "SELECT value FROM meta WHERE key = 'admin_password_hash'")" = "$teacher_hash" ] ||
    fail "the administrator's hash in the database changed"
expect_sql "PRAGMA integrity_check" ok
say "all steps passed"
