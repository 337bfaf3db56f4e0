#!/usr/bin/env bash
# The administrator's road through the real program in a real X window, driven from
# outside: a wrong then the right password, a question added with all its fields, one with
# an empty field refused, a grid cell typed into and left by Next (a refused value first),
# a learner's marks looked at, the learners' grid filtered, the statistics window (Ctrl+T)
# with its questions and class pages, the class window (Ctrl+K) filtered and a learner's
# attempts opened from it, a question's key mended and the attempts regraded, the marks
# saved as CSV through the file dialog, a learner's progress reset, the export of all marks
# with the record sheets (the opener stubbed, the workbook checked on disk), back to the
# start window and out.
# Usage: admin_road.sh <folder of trivesta> <output folder for screenshots>
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
x11_init "$@"

START="Интерактивное обучение"
PASSWORD="Введите пароль администратора"
ADMIN="Администрирование"

# Two learners with marks, as earlier runs would have left them.
sql "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress, g1, g2, exam, commands_record)
     VALUES ('Иван', 'Петров', 'ИТ-11', 'ivan', 'x', 3, 80, 100, NULL, -15),
            ('Мария', 'Кузнецова', 'ИТ-12', 'maria', 'x', 10, 90, 90, 35, 40)"
questions=$(sql "SELECT count(*) FROM test")
# Their attempts, the answers given and trainer games, as the record keeps them.
sql "INSERT INTO attempts (id, account_id, test, finished_at, right_count, total, mark)
     SELECT 1, ID, 1, '2026-12-01T10:00:00Z', 8, 10, 80 FROM accounts WHERE Login = 'ivan';
     INSERT INTO attempts (id, account_id, test, finished_at, right_count, total, mark)
     SELECT 2, ID, 1, '2026-12-02T10:00:00Z', 4, 10, NULL FROM accounts WHERE Login = 'maria';
     INSERT INTO attempt_answers (attempt_id, position, question_id, vopros_test, chosen, correct)
     SELECT a.id, t.id_test % 10 + 1, t.id_test, t.vopros_test,
            CASE WHEN (t.id_test + a.id) % 3 = 0 THEN 'B' ELSE t.pravilno END, t.pravilno
     FROM attempts a, (SELECT * FROM test WHERE glava = 1 ORDER BY id_test LIMIT 10) t;
     INSERT INTO trainer_games (account_id, played_at, right, wrong, score)
     SELECT ID, '2026-12-03', 3, 1, 25 FROM accounts"

# The bank editor's navigator buttons (First … Refresh, 25 px each) and its fields, in
# window coordinates.
nav() { echo $((121 + 25 * $1 + 12)); }
NEXT=$(nav 2) INSERT=$(nav 4) POST=$(nav 6) CANCEL=$(nav 7) NAV_Y=162
# The chapter cell of the bank grid's first row: the grid stands at 16, 32, under its title
# row; the indicator column is 12 px wide, the question column 405.
CELL_X=$((16 + 1 + 12 + 405 + 20)) CELL_Y=$((32 + 1 + 18 + 9))
answer_y() { case $1 in a) echo 305 ;; b) echo 365 ;; c) echo 425 ;; d) echo 485 ;; e) echo 544 ;; esac; }

step "start window"
app_start
expect_window "$START" 30
shot start
expect_no_box

step "wrong password"
click "$START" 540 420                  # "Администратор"
expect_window "$PASSWORD"
expect_size "$PASSWORD" 259x84
fill "$PASSWORD" 132 26 "tomatogreeN"
click "$PASSWORD" 133 60                # "Войти"
answer_box Information wrong-password
is_shown "$PASSWORD" || fail "the password window went away after a wrong password"
is_shown "$ADMIN" && fail "a wrong password opened the administration"

step "right password"
fill "$PASSWORD" 132 26 "tomatogreen"
click "$PASSWORD" 133 60
expect_window "$ADMIN"
expect_size "$ADMIN" 940x663
wait_no_window "$PASSWORD"
wait_no_window "$START"
shot administration
expect_no_box

step "a question added"
click "$ADMIN" "$INSERT" $NAV_Y
fill "$ADMIN" 256 223 "Какая команда показывает текущий каталог?"
fill "$ADMIN" 265 "$(answer_y a)" "ls"
fill "$ADMIN" 265 "$(answer_y b)" "pwd"
fill "$ADMIN" 265 "$(answer_y c)" "cd"
fill "$ADMIN" 265 "$(answer_y d)" "whoami"
fill "$ADMIN" 265 "$(answer_y e)" "echo \$PWD"
fill "$ADMIN" 176 598 "B"               # "Правильный ответ"
fill "$ADMIN" 348 598 "6"               # "Глава"
shot question-filled
click "$ADMIN" "$POST" $NAV_Y
expect_no_box
wait_sql "SELECT count(*) FROM test" $((questions + 1))
expect_sql "SELECT a || '|' || b || '|' || c || '|' || d || '|' || e || '|' || pravilno || '|' || glava
            FROM test WHERE vopros_test = 'Какая команда показывает текущий каталог?'" \
    'ls|pwd|cd|whoami|echo $PWD|B|6'
shot question-saved

step "a question with an empty field refused"
click "$ADMIN" "$INSERT" $NAV_Y
fill "$ADMIN" 256 223 "Вопрос без ответа B"
fill "$ADMIN" 265 "$(answer_y a)" "первый"
fill "$ADMIN" 265 "$(answer_y c)" "третий"
fill "$ADMIN" 265 "$(answer_y d)" "четвёртый"
fill "$ADMIN" 265 "$(answer_y e)" "пятый"
fill "$ADMIN" 176 598 "A"
fill "$ADMIN" 348 598 "2"
click "$ADMIN" "$POST" $NAV_Y
answer_box Information empty-field      # "Укажите ОТВЕТ (B)"
expect_sql "SELECT count(*) FROM test" $((questions + 1))
shot refused-kept-in-edit
click "$ADMIN" "$CANCEL" $NAV_Y         # drop it
sleep 0.5
expect_no_box
expect_sql "SELECT count(*) FROM test WHERE vopros_test = 'Вопрос без ответа B'" 0

step "a grid cell typed into, then Next"
# The first row is the question added above (Insert put it where the cursor stood).
first=$(sql "SELECT id_test FROM test WHERE vopros_test = 'Какая команда показывает текущий каталог?'")
was=6 new=4
click "$ADMIN" $CELL_X $CELL_Y
type_text "1e1"                         # no Enter: the navigator takes the cell as it stands
click "$ADMIN" "$NEXT" $NAV_Y
answer_box "Тривеста" chapter-refused   # "Поле «Глава»: нужно целое число"
expect_sql "SELECT glava FROM test WHERE id_test = $first" "$was"
shot refused-cell-open                  # the cell open again with "1e1"
keys ctrl+a BackSpace
type_text "$new"
click "$ADMIN" "$NEXT" $NAV_Y
expect_no_box
wait_sql "SELECT glava FROM test WHERE id_test = $first" "$new"
shot cell-saved-by-next

step "a learner's marks"
click "$ADMIN" 620 78                   # the second learner in the accounts grid
sleep 0.5
shot marks-second-learner
click "$ADMIN" 620 60                   # the first one
sleep 0.5
shot marks-first-learner
expect_no_box

step "the learners' grid filtered"
fill "$ADMIN" 738 20 "КУЗН"             # the filter on the title line of "Пользователи"
sleep 0.5
shot filtered-learners                  # Кузнецова alone, her marks below
expect_no_box
keys ctrl+a BackSpace
sleep 0.3

step "statistics"
click "$ADMIN" 620 60                   # focus in the window, on the first learner
keys ctrl+t
expect_window "Статистика"
sleep 0.5
shot statistics                         # the questions, worst first
expect_no_box
keys ctrl+Tab                           # the page "Класс"
sleep 0.5
shot statistics-class                   # tests, passed, average, the chart of marks
focus "Статистика"
keys Escape
wait_no_window "Статистика"

step "the class window"
click "$ADMIN" 620 60
keys ctrl+k
expect_window "Класс"
sleep 0.5
shot class                              # every learner against every test
focus "Класс"
keys Tab                                # from the group list to the text filter
type_text "кузн"
sleep 0.3
shot class-filtered                     # Кузнецова alone
keys Tab Return                         # her row: her attempts
expect_window "Разбор теста: Кузнецова Мария"
sleep 0.5
shot class-learner-review
focus "Разбор теста: Кузнецова Мария"
keys Escape
wait_no_window "Разбор теста: Кузнецова Мария"
focus "Класс"
keys Escape
wait_no_window "Класс"
expect_no_box

step "a mended key regraded"
# The first question of chapter 1, answered in both attempts: its key changes to another
# letter, the editor offers to regrade, and the record follows.
target=$(sql "SELECT min(id_test) FROM test WHERE glava = 1")
old=$(sql "SELECT pravilno FROM test WHERE id_test = $target")
new=A; [ "$old" = A ] && new=B
text=$(sql "SELECT substr(vopros_test, 1, 25) FROM test WHERE id_test = $target")
fill "$ADMIN" 280 20 "$text"            # the bank's filter: the question on top
sleep 0.5
click "$ADMIN" 200 60                   # its row
click "$ADMIN" 160 596                  # "Правильный ответ"
keys ctrl+a BackSpace
type_text "$new"
click "$ADMIN" "$POST" $NAV_Y
answer_box Confirm regrade-asked        # the preview; Yes
answer_box Information regrade-done
expect_sql "SELECT count(*) FROM attempt_answers WHERE question_id = $target AND correct <> '$new'" 0
expect_sql "SELECT pravilno FROM test WHERE id_test = $target" "$new"
shot regraded
fill "$ADMIN" 280 20 ""                 # the filter emptied again
keys ctrl+a BackSpace
sleep 0.3

step "marks saved as CSV"
click "$ADMIN" 872 564                  # "Сохранить…"
expect_window "Сохранить оценки"
sleep 0.5
shot save-as-dialog
type_text "$WORK/журнал.csv"
keys Return
answer_box Information saved-csv
[ -s "$WORK/журнал.csv" ] || fail "no CSV at $WORK/журнал.csv"
head -c 3 "$WORK/журнал.csv" | od -An -tx1 | grep -q "ef bb bf" || fail "the CSV has no BOM"
grep -q "^.*Фамилия;Имя;Группа;Глава 1;" "$WORK/журнал.csv" || fail "the CSV's header: $(head -n 1 "$WORK/журнал.csv")"
grep -q "^Петров;Иван;ИТ-11;[0-9]*;100;" "$WORK/журнал.csv" || fail "Петров's row is not in the CSV"
cp "$WORK/журнал.csv" "$OUT/marks.csv"

step "a learner's progress reset"
click "$ADMIN" 620 60                   # Петров (progress 3, marks 80 and 100)
click "$ADMIN" 734 640                  # "Сбросить прогресс"
answer_box Confirm reset-progress-asked
answer_box Information reset-progress-done
expect_sql "SELECT progress || '|' || coalesce(g1, '') || '|' || coalesce(g2, '') || '|' || commands_record
            FROM accounts WHERE Login = 'ivan'" '0|||-15'
expect_sql "SELECT count(*) FROM attempts" 2
shot progress-reset

step "export"
click "$ADMIN" 724 564                  # "Вывод данных в MS Exel"
for _ in $(seq 100); do [ -s "$WORK/opened.log" ] && break; sleep 0.1; done
[ -s "$WORK/opened.log" ] || fail "the workbook was not handed to the desktop's opener"
expect_no_box
book=$(head -n 1 "$WORK/opened.log")
book=${book#file://}
book=$(printf '%b' "${book//%/\\x}")  # the URL's %XX escapes
case $book in "$WORK/tmp/"*.xlsx) ;; *) fail "opened \"$book\", not a workbook in the temporary folder" ;; esac
[ -s "$book" ] || fail "no workbook at $book"
cp "$book" "$OUT/export.xlsx"
sheets=$(unzip -p "$book" xl/workbook.xml | grep -o 'sheet name="[^"]*"' | tr '\n' ' ')
[ "$sheets" = 'sheet name="Оценки" sheet name="Вопросы" sheet name="Попытки" ' ] ||
    fail "the workbook's sheets are: $sheets"
strings=$(unzip -p "$book" xl/sharedStrings.xml)
for want in Петров Кузнецова ИТ-12 "Глава 8" Тренажер; do
    grep -qF "$want" <<<"$strings" || fail "the workbook lacks \"$want\""
done
shot exported

step "main menu"
click "$ADMIN" 676 596                  # "Главное меню"
expect_window "$START"
wait_no_window "$ADMIN"
shot back-at-start

step "exit"
click "$START" 540 452                  # "Выйти"
wait_exit

step "the database afterwards"
expect_intact
expect_sql "SELECT count(*) FROM test" $((questions + 1))
expect_sql "SELECT count(*) FROM accounts" 2
say "PASS: the administrator's road; screenshots in $OUT"
