#!/usr/bin/env bash
# Two learners on two computers of a class, the server set up as README has it (an owner
# that is no superuser, the learners' computers holding the shared role): each registers in
# the real window of their own copy of the program, takes the test of chapter 1, which the
# server grades, and sees their own mark in the profile window; afterwards the teacher's
# figures hold both, each once.
#
# Usage: classroom_road.sh <folder of trivesta> <output folder for screenshots>
export X11_BACKEND=postgresql
# Skipped where PostgreSQL 15 is not installed.
[ -x "${TRIVESTA_PG_BINDIR:-/usr/lib/postgresql/15/bin}/initdb" ] || exit 77
source "$(dirname "$0")/lib.sh"
x11_init "$@"

START="Интерактивное обучение"
SIGNIN="Авторизация"
REG="Регистрация"
BOOK="Тривеста [интерактивное обучение]"
PROFILE="Информация о профиле"

# The second computer: a copy of the program of its own, with the same settings file.
FIRST=$APP
SECOND=$WORK/app2
mkdir -p "$SECOND"
cp "$FIRST/trivesta" "$FIRST/trivesta-webview.so" "$FIRST/trivesta.ini" "$SECOND/"
ln -s "$BIN/content" "$SECOND/content"

memo_y() { case $1 in A) echo 244 ;; B) echo 299 ;; C) echo 354 ;; D) echo 409 ;; E) echo 465 ;; esac; }
other() { case $1 in A) echo B ;; B) echo C ;; C) echo D ;; D) echo E ;; *) echo A ;; esac; }

# road <program folder> <name> <surname> <login> <password> <wrong answers> <mark>
road() {
    local name=$2 surname=$3 login=$4 password=$5 wrong=$6 mark=$7 i q right seen=""
    APP=$1
    step "$login: registration on $(basename "$APP")"
    app_start
    expect_window "$START" 30
    click "$START" 540 388                  # "Начать обучение"
    expect_window "$SIGNIN"
    click "$SIGNIN" 132 116                 # "Регистрация"
    expect_window "$REG"
    fill "$REG" 147 26 "$name"
    fill "$REG" 149 58 "$surname"
    fill "$REG" 150 90 "ИТ-21"
    fill "$REG" 148 146 "$login"
    fill "$REG" 147 178 "$password"
    click "$REG" 96 209                     # tick "Начать обучение"
    click "$REG" 92 244                     # "Зарегистрировать"
    expect_window "Movie"
    focus "Movie"
    keys Escape
    expect_window "$BOOK"
    wait_sql "SELECT progress FROM accounts WHERE login = '$login'" 1

    step "$login: the test of chapter 1"
    click "$BOOK" 48 64                     # "Введение"
    keys Down Down
    sleep 1.5
    keys Down Down Down Down Down Down Down # "Тест по главе 1"
    sleep 0.5
    click "$BOOK" 800 538                   # "Начать тестирование"
    sleep 1
    for i in $(seq 10); do
        click "$BOOK" 896 $((57 + 1 + 18 * (i - 1) + 9))
        click "$BOOK" 300 120 3
        q=$(xclip -o -selection primary 2>/dev/null || true)
        [ -n "$q" ] || fail "no question text shown for question $i"
        right=$(sql "SELECT pravilno FROM test WHERE glava = 1 AND vopros_test = '${q//\'/\'\'}'")
        [ -n "$right" ] || fail "question $i (\"$q\") is not one of chapter 1"
        case $seen in *"|$q|"*) fail "question $i is shown twice: \"$q\"" ;; esac
        seen="$seen|$q|"
        if [ "$i" -gt $((10 - wrong)) ]; then right=$(other "$right"); fi
        click "$BOOK" 575 "$(memo_y "$right")"
    done
    click "$BOOK" 579 525                   # "Завершить тестирование"
    answer_box Информация "$login-result"
    wait_sql "SELECT progress || '|' || g1 FROM accounts WHERE login = '$login'" "2|$mark"

    shot "$login-tree"                      # the mark beside the chapter
    click "$BOOK" 912 604                   # "Выход"
    answer_box Подтверждение "$login-exit"
    wait_exit

    # The profile shows the marks read at sign-in: at the next one, on the same computer.
    step "$login: signed in again, the mark in the profile"
    app_start
    expect_window "$START" 30
    click "$START" 540 388
    expect_window "$SIGNIN"
    fill "$SIGNIN" 132 18 "$login"
    fill "$SIGNIN" 132 50 "$password"
    click "$SIGNIN" 93 84                   # "Войти"
    expect_window "$BOOK"
    click "$BOOK" 324 604                   # "Информация о профиле"
    expect_window "$PROFILE"
    sleep 0.5
    shot "$login-profile"
    click "$PROFILE" 357 140                # "ОК"
    wait_no_window "$PROFILE"
    click "$BOOK" 912 604
    answer_box Подтверждение "$login-exit-again"
    wait_exit
}

road "$FIRST" "Анна" "Смирнова" "anna.s" "Секрет-42" 2 80
road "$SECOND" "Борис" "Котов" "boris.k" "Пароль-17" 3 70

step "the teacher's figures"
expect_sql "SELECT string_agg(login || ':' || g1 || ':' || progress, ' ' ORDER BY id) FROM accounts" \
    "anna.s:80:2 boris.k:70:2"
expect_sql "SELECT string_agg(a.login || ':' || t.right_count || ':' || t.mark, ' ' ORDER BY t.id) FROM attempts t JOIN accounts a ON a.id = t.account_id" \
    "anna.s:8:80 boris.k:7:70"
expect_sql "SELECT count(*) FROM attempt_answers" 20
# Each learner's own login, none of the owner's powers.
expect_sql "SELECT count(*) FROM account_roles r JOIN pg_roles p ON p.rolname = r.role_name WHERE p.rolcanlogin AND NOT p.rolsuper AND NOT p.rolcreaterole" 2
expect_sql "SELECT rolsuper FROM pg_roles WHERE rolname = 'trivesta'" 0
expect_intact
say "PASS: two learners on two computers; screenshots in $OUT"
