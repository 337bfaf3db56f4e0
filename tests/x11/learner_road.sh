#!/usr/bin/env bash
# The learner's road through the real program in a real X window, driven from outside:
# registration with "Начать обучение", the intro skipped with Esc, a page of chapter 1,
# its last page's link to the test, the chapter 1 test passed, the dark theme, a textbook search with a page opened from its results, a
# trainer game (regrouped options right, capitals wrong), the profile, and the confirmed
# exit; the database is checked after each step that writes and once more at the end.
# Usage: learner_road.sh <folder of trivesta> <output folder for screenshots>
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
x11_init "$@"

START="Интерактивное обучение"
SIGNIN="Авторизация"
REG="Регистрация"
BOOK="Тривеста [интерактивное обучение]"
REVIEW="Разбор теста"
HISTORY="Мои результаты"
TRAINER="# Командный тренажер"
PROFILE="Информация о профиле"
REPETITION="Повторение"

step "start window"
app_start
expect_window "$START" 30
expect_size "$START" 596x477
shot start
expect_no_box

step "sign-in window"
click "$START" 540 388                  # "Начать обучение"
expect_window "$SIGNIN"
expect_size "$SIGNIN" 224x135
shot signin

step "registration"
click "$SIGNIN" 132 116                 # "Регистрация"
expect_window "$REG"
expect_size "$REG" 266x293
wait_no_window "$SIGNIN"
fill "$REG" 147 26 "Анна"
fill "$REG" 149 58 "Смирнова"
fill "$REG" 150 90 "ИТ-21"
fill "$REG" 148 146 "anna.s"
fill "$REG" 147 178 "Секрет-42"
click "$REG" 96 209                     # tick "Начать обучение"
shot registration-filled
expect_sql "SELECT count(*) FROM accounts" 0
click "$REG" 92 244                     # "Зарегистрировать"
expect_window "Movie"
expect_size "Movie" 440x325
wait_no_window "$REG"
wait_no_window "$START"
shot intro
expect_sql "SELECT Name || '|' || Surname || '|' || \"Group\" || '|' || Login || '|' || progress FROM accounts" \
    "Анна|Смирнова|ИТ-21|anna.s|0"
# The password is kept as a hash, never as typed.
expect_sql "SELECT Password LIKE '\$argon2id\$%' AND instr(Password, 'Секрет') = 0 FROM accounts" 1

step "intro skipped with Esc"
focus "Movie"
keys Escape
expect_window "$BOOK"
expect_size "$BOOK" 968x630
wait_no_window "Movie"
wait_sql "SELECT progress FROM accounts" 1
sleep 1
shot textbook-greeting
expect_no_box

step "a page of chapter 1"
click "$BOOK" 48 64                     # "Введение", the first node
keys Down Down                          # "Глава 1 …", then "Что такое Linux?"
sleep 1.5
shot chapter1-page
expect_no_box
wait_sql "SELECT last_page FROM learner_prefs" 11   # kept for the next sign-in

step "the test of chapter 1, by the link at the end of the chapter"
keys Down Down Down Down Down Down      # on down to "Обзор дистрибутивов", the last page
sleep 1.5
wait_sql "SELECT last_page FROM learner_prefs" 17
# From the keyboard: past "Повторение" into the page, over its one glossary link onto the
# last one, and Enter.
keys Tab Tab Tab
sleep 0.5
shot chapter1-last-page                 # "К тесту по главе 1 →" at the bottom right, focused
keys Return
sleep 1
expect_no_box                           # due: the start panel, no box
shot start-panel
click "$BOOK" 800 538                   # "Начать тестирование", under the test's page
sleep 1
shot test-panel

# The test in progress is the program's own (a table of its connection): it is read off the
# screen. The question memo is read through the mouse selection, its right answer looked up
# in the bank; the grade at the end shows what the clicks stored.
question() {  # the question shown now
    click "$BOOK" 300 120 3
    xclip -o -selection primary 2>/dev/null || true
}
memo_y() { case $1 in A) echo 244 ;; B) echo 299 ;; C) echo 354 ;; D) echo 409 ;; E) echo 465 ;; esac; }
other() { case $1 in A) echo B ;; B) echo C ;; C) echo D ;; D) echo E ;; *) echo A ;; esac; }
answer() { click "$BOOK" 575 "$(memo_y "$1")"; }  # letter
seen=""
for i in $(seq 10); do
    click "$BOOK" 896 $((57 + 1 + 18 * (i - 1) + 9))  # the grid row of question i
    q=$(question)
    [ -n "$q" ] || fail "no question text shown for question $i"
    right=$(sql "SELECT pravilno FROM test WHERE glava = 1 AND vopros_test = '${q//\'/\'\'}'")
    [ -n "$right" ] || fail "question $i (\"$q\") is not one of chapter 1"
    case $seen in *"|$q|"*) fail "question $i is shown twice: \"$q\"" ;; esac
    seen="$seen|$q|"
    case $i in
        1) answer "$(other "$right")"; answer "$right" ;;  # the last click counts
        9 | 10) answer "$(other "$right")" ;;             # two wrong: 80 points
        *) answer "$right" ;;
    esac
done
shot test-answered

step "the test finished"
click "$BOOK" 579 525                   # "Завершить тестирование"
answer_box Информация test-result      # 80 points, "Хорошо"
wait_sql "SELECT progress || '|' || g1 FROM accounts" "2|80"
# The page opened after the grading is where the learner now is, in the tree too.
wait_sql "SELECT last_page FROM learner_prefs" 20
sleep 1
shot chapter2-opened
expect_no_box

step "the dark theme"
click "$BOOK" 170 42                    # "Тёмная тема" on: the pages and the windows
wait_sql "SELECT dark FROM learner_prefs" 1
sleep 1
shot chapter2-dark
# The windows and boxes are dark too: the passed test's node answers with a box.
click "$BOOK" 60 79                     # "Глава 1 …"
sleep 0.5
click "$BOOK" 90 185                    # its "Тест по главе 1"
answer_box Информация passed-box-dark
click "$BOOK" 324 604                   # "Информация о профиле"
expect_window "$PROFILE"
sleep 0.5
shot profile-dark
click "$PROFILE" 357 140                # "ОК"
wait_no_window "$PROFILE"
click "$BOOK" 170 42                    # and off again
wait_sql "SELECT dark FROM learner_prefs" 0
sleep 0.5
shot chapter2-light-again

step "the textbook search"
SEARCH="Поиск по учебнику"
# The marks' yellow on the page, counted in a screenshot of the textbook.
marked_pixels() {
    import -window "$(wait_window "$BOOK" 5)" "$WORK/book.png" 2>/dev/null || return 0
    convert "$WORK/book.png" -fill black +opaque "#ffe27a" -fill white -opaque "#ffe27a" \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null || echo 0
}
focus "$BOOK"
keys ctrl+f
expect_window "$SEARCH"
expect_size "$SEARCH" 460x470
type_text "пингвина"
keys Return
sleep 0.5
shot search-results
keys Return                             # the first result, the same Enter again
wait_no_window "$SEARCH"
sleep 1.5
shot search-page-marked
[ "$(marked_pixels)" -gt 200 ] || fail "no word marked on the page opened from the search"
expect_no_box
# A page of a chapter not yet open leads to the access page, with nothing marked.
focus "$BOOK"
keys ctrl+f
expect_window "$SEARCH"
keys ctrl+a
type_text "chmod"
keys Return
sleep 0.5
shot search-closed-chapter
keys Return
wait_no_window "$SEARCH"
sleep 1.5
shot search-access-page
[ "$(marked_pixels)" -lt 50 ] || fail "marks on the access page"
expect_no_box

step "the trainer game"
click "$BOOK" 136 604                   # "# Командный тренажер"
expect_window "$TRAINER"
expect_size "$TRAINER" 500x250
shot trainer
# Every task asks for `ls -la` here, so that the answers can show what the check accepts:
# options regrouped, spaces, a long option; and that letter case counts.
sql "UPDATE commands SET command = 'ls -la', accept = 'flags=laAhrtR --all=-a --almost-all=-A --human-readable=-h'"
click "$TRAINER" 249 52                 # "Старт!"
started=$(date +%s)
# Three right answers, the task read off the description memo through the mouse selection,
# then one in capitals, which is wrong: 3 × 10 − 5 = 25.
for typed in "ls -al" "  ls  -a   -l " "ls --all -l"; do
    click "$TRAINER" 249 150 3          # a triple click selects the description
    task=$(xclip -o -selection primary 2>/dev/null || true)
    [ -n "$task" ] || fail "no command description shown in the trainer"
    cmd=$(sql "SELECT command FROM commands WHERE discription = '${task//\'/\'\'}'")
    [ "$cmd" = "ls -la" ] || fail "the description \"$task\" is none of the commands"
    click "$TRAINER" 249 96
    type_text "$typed"
    keys Return
done
click "$TRAINER" 249 96
type_text "LS -LA"
keys Return
shot trainer-playing                    # the expected command shows under the counters
[ $(($(date +%s) - started)) -lt 25 ] || fail "the answers took too long to fit in one game"
expect_window "Тривеста" 60             # the score, at the end of the countdown
answer_box "Тривеста" trainer-score
wait_sql "SELECT commands_record FROM accounts" 25

step "the review of the test"
# The fixture's bank names no pages; the review reads them from the bank when it opens.
sql "UPDATE test SET page = 11 + id_test % 7 WHERE glava = 1"
focus "$BOOK"
keys ctrl+r
expect_window "$REVIEW"
expect_size "$REVIEW" 860x560
sleep 0.5
shot review
# The first link of the passed test, reached from the keyboard, opens its page.
page=$(sql "SELECT t.page FROM attempt_answers x JOIN test t ON t.id_test = x.question_id WHERE x.position = 1")
[ -n "$page" ] || fail "question 1 of the attempt teaches no page"
focus "$REVIEW"
keys Tab Tab Return                     # from the list into the answers, onto the first link
sleep 1.5
shot review-link-page
expect_no_box
focus "$REVIEW"
keys Escape
wait_no_window "$REVIEW"
click "$BOOK" 738 604                   # "Разбор" opens it again
expect_window "$REVIEW"
focus "$REVIEW"
keys Escape
wait_no_window "$REVIEW"

step "the spaced review"
# The test's two wrong answers and the trainer's wrong command are due today, in that order.
due_now() { sql "SELECT count(*) FROM review_items WHERE due_at <= '$(date -u +%Y-%m-%dT%H:%M:%SZ)'"; }
[ "$(due_now)" = 3 ] || fail "due now: $(due_now) items, expected 3"
due_right() {  # the right letter of due question $1 (1, 2)
    sql "SELECT t.pravilno FROM review_items r JOIN test t ON t.id_test = r.question_id ORDER BY r.due_at, r.id LIMIT 1 OFFSET $(($1 - 1))"
}
option_y() { case $1 in A) echo 153 ;; B) echo 193 ;; C) echo 233 ;; D) echo 273 ;; E) echo 313 ;; esac; }
right1=$(due_right 1)                    # read before a rating moves its item on
right2=$(due_right 2)
shot textbook-repetition-due             # "Повторение (3)" above the page
focus "$BOOK"
keys ctrl+p
expect_window "$REPETITION"
expect_size "$REPETITION" 640x420
sleep 0.5
shot repetition-question
# The first by mouse, wrong: the right answer shows, "Дальше" goes on.
click "$REPETITION" 26 "$(option_y "$(other "$right1")")"
shot repetition-wrong
sleep 0.4                                # the verdict holds off keys and clicks a moment
click "$REPETITION" 492 399              # "Дальше"
# The second by keys alone: its letter, then Tab to "Не знаю" and Enter.
focus "$REPETITION"
keys "$(tr 'A-E' 'a-e' <<<"$right2")"
shot repetition-right
sleep 0.4
keys Tab Return
# The trainer's task, typed as in the trainer, then "Знаю" with Enter.
focus "$REPETITION"
type_text "ls -la"
keys Return
shot repetition-task
sleep 0.4
keys Return
sleep 0.3
shot repetition-done
# Again for the wrong one, Hard for "Не знаю", Good for "Знаю"; each due on another day.
ratings=$(sql "SELECT rating FROM review_log WHERE origin = 3 ORDER BY id" | tr '\n' ' ')
[ "$ratings" = "1 2 3 " ] || fail "the repetitions logged the ratings \"$ratings\", expected 1 2 3"
[ "$(due_now)" = 0 ] || fail "still due after the repetition: $(due_now)"
expect_no_box
focus "$REPETITION"
keys Escape
wait_no_window "$REPETITION"

step "the history"
focus "$BOOK"
keys ctrl+h
expect_window "$HISTORY"
expect_size "$HISTORY" 900x600
sleep 0.5
shot history
focus "$HISTORY"
click "$HISTORY" 636 18                  # the tab "Повторение": one bar, today, 3
sleep 0.5
shot history-repetition
keys Escape
wait_no_window "$HISTORY"

step "the profile window"
click "$BOOK" 324 604                   # "Информация о профиле"
expect_window "$PROFILE"
expect_size "$PROFILE" 734x159
shot profile
click "$PROFILE" 447 140                # "История"
expect_window "$HISTORY"
focus "$HISTORY"
keys Escape
wait_no_window "$HISTORY"
click "$PROFILE" 357 140                # "ОК"
wait_no_window "$PROFILE"

step "exit confirmed"
click "$BOOK" 912 604                   # "Выход"
answer_box Подтверждение exit-question  # "&Да" is the default button
wait_exit

step "the database afterwards"
expect_intact
expect_sql "SELECT count(*) FROM accounts" 1
expect_sql "SELECT Name || '|' || Surname || '|' || progress || '|' || g1 || '|' || commands_record || '|' || coalesce(CAST(g2 AS TEXT), '') FROM accounts" \
    "Анна|Смирнова|2|80|25|"
expect_sql "SELECT test || '|' || right_count || '|' || total || '|' || mark || '|' || (SELECT count(*) FROM attempt_answers) FROM attempts" \
    "1|8|10|80|10"
expect_sql "SELECT \"right\" || '|' || wrong || '|' || score FROM trainer_games" "3|1|25"
# The repetitions changed no mark: the same row as before them, checked above.
expect_sql "SELECT count(*) || '|' || sum(reps) FROM review_items" "3|3"
say "PASS: the learner's road; screenshots in $OUT"
