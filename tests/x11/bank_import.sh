#!/usr/bin/env bash
# The bank's files through the real program in a real X window: the administration
# window, Ctrl+I, a GIFT file's path typed and its preview shown (a new question, a
# duplicate, a refused one), the import confirmed, then Ctrl+E exporting chapter 3.
# Usage: bank_import.sh <folder of trivesta> <output folder for screenshots>
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
x11_init "$@"

START="Интерактивное обучение"
PASSWORD="Введите пароль администратора"
ADMIN="Администрирование"
IMPORT="Импорт вопросов"
EXPORT="Экспорт вопросов"

questions=$(sql "SELECT count(*) FROM test")
file=$WORK/home/bank.gift
cat >"$file" <<'GIFT'
$CATEGORY: Глава 3

// [tag:page-33]
Какая команда создаёт каталог? {=mkdir ~rmdir ~touch ~cat ~ls}

Вопрос 3.07 {=a ~b}

Верно ли, что ls удаляет файлы? {FALSE}

$CATEGORY: Экзамен

Что выводит pwd? {~дату =текущий каталог ~список файлов}
GIFT

step "administration"
app_start
expect_window "$START" 30
click "$START" 540 420                  # "Администратор"
expect_window "$PASSWORD"
fill "$PASSWORD" 132 26 "tomatogreen"
click "$PASSWORD" 133 60
expect_window "$ADMIN"
shot administration

step "preview"
focus "$ADMIN"
keys ctrl+i
expect_window "$IMPORT"
focus "$IMPORT"
type_text "$file"
keys Return
sleep 0.5
shot preview
is_shown "$IMPORT" || fail "Return in the file field closed the dialog"
expect_sql "SELECT count(*) FROM test" "$questions"

step "import"
read -r w h < <(window_size "$IMPORT" | tr x ' ')
click "$IMPORT" $((w - 150)) $((h - 22))   # "Добавить в банк (2)"
answer_box Информация imported
wait_no_window "$IMPORT"
expect_sql "SELECT count(*) FROM test" $((questions + 2))
expect_sql "SELECT page FROM test WHERE vopros_test LIKE 'Какая команда созд%'" 33
expect_sql "SELECT glava FROM test WHERE vopros_test = 'Что выводит pwd?'" 9
expect_sql "SELECT count(*) FROM test WHERE vopros_test = 'Вопрос 3.07'" 1
shot after-import

step "export"
focus "$ADMIN"
keys ctrl+e
expect_window "$EXPORT"
shot export
focus "$EXPORT"
keys Return                             # "Выгрузить": the whole bank as GIFT, the default file
answer_box Информация exported
out=$WORK/home/вопросы.gift
[ -s "$out" ] || fail "no exported file at $out"
grep -qF 'Какая команда создаёт каталог?' "$out" || fail "the export lacks the imported question"
grep -qF '// [tag:page-33]' "$out" || fail "the export lacks the page tag"

step "exit"
click "$ADMIN" 676 596                  # "Главное меню"
expect_window "$START"
click "$START" 540 452                  # "Выйти"
wait_exit
expect_intact
say "PASS: the bank's files; screenshots in $OUT"
