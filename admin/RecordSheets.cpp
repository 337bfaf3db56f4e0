// The sheets "Вопросы" and "Попытки", built from the learning record.
#include "admin/RecordSheets.h"

#include "admin/Statistics.h"
#include "data/Database.h"

namespace RecordSheets {

namespace {
MarksSheet::Cell number(double v) {
    MarksSheet::Cell c;
    c.kind = MarksSheet::Cell::Kind::Number;
    c.number = v;
    c.text = QString::number(v);
    return c;
}

MarksSheet::Cell text(const QString& t) {
    MarksSheet::Cell c;
    c.text = t;
    if (!t.isEmpty()) c.kind = MarksSheet::Cell::Kind::Text;
    return c;
}

MarksSheet::Cell value(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::LongLong) return number(double(v.toLongLong()));
    return text(v.toString());
}
}  // namespace

Workbook::Sheet questions(Database& db) {
    Workbook::Sheet s;
    s.name = "Вопросы";
    s.headers = {"Вопрос",
                 "Глава",
                 "Задан",
                 "Верно, %",
                 "Различение",
                 "A",
                 "B",
                 "C",
                 "D",
                 "E",
                 "Частый неверный ответ",
                 "Выбран раз",
                 "Страница",
                 "Данных"};
    s.widths = {60};
    s.fitToData = true;
    for (const Stats::Question& q : Stats::questions(db)) {
        QVector<MarksSheet::Cell> row;
        row << text(q.text) << (q.chapter ? number(q.chapter) : MarksSheet::Cell{})
            << number(q.asked)
            << (q.asked ? number(qRound(q.share() * 1000) / 10.0) : MarksSheet::Cell{})
            << (q.discrimination.isNull()
                    ? MarksSheet::Cell{}
                    : number(qRound(q.discrimination.toDouble() * 100) / 100.0));
        for (int n : q.chosen) row << number(n);
        row << text(q.wrongLetter) << (q.wrongCount ? number(q.wrongCount) : MarksSheet::Cell{})
            << (q.page >= 0 ? number(q.page) : MarksSheet::Cell{})
            << text(q.asked < Stats::kMinAskedDefault ? QString("мало") : QString());
        s.rows << row;
    }
    return s;
}

Workbook::Sheet attempts(Database& db) {
    Workbook::Sheet s;
    s.name = "Попытки";
    s.headers = {"Фамилия", "Имя", "Группа", "Тест", "Дата", "Верно", "Всего", "Оценка"};
    s.fitToData = true;
    const ResultSet rs = db.select(
        "SELECT a.Surname, a.Name, a.\"Group\", t.test, t.finished_at, t.right_count, t.total, "
        "t.mark FROM attempts t JOIN accounts a ON a.ID = t.account_id ORDER BY t.id");
    s.rows.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
        QVector<MarksSheet::Cell> row;
        row.reserve(8);
        row << value(r[0]) << value(r[1]) << value(r[2]) << text(Stats::testName(r[3].toInt()))
            << MarksSheet::dateCellOf(r[4].toString()) << value(r[5]) << value(r[6]) << value(r[7]);
        s.rows << row;
    }
    return s;
}

}  // namespace RecordSheets
