// Times the administration as the administrator meets it, over 10 000 accounts and
// 10 000 questions: the data module reading those tables at start-up, and the click on
// "Войти" until the administration window is on screen, each against the same over the
// small delivered database; then the export of all marks against a bare libxlsxwriter
// loop writing the same cells into the same folder. Prints one table row per measure.
#include <xlsxwriter.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "admin/MarksSheet.h"
#include "admin/RecordSheets.h"
#include "admin/Unit10.h"
#include "admin/Unit11.h"
#include "admin/Workbook.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "bench/Median.h"
#include "data/Settings.h"
#include "data/Unit6.h"
#include "ui/Application.h"
#include "ui/Session.h"
#include "widgets/Skin.h"

namespace {
constexpr int kRows = 10000;
constexpr int kRounds = 5;

void row(const QString& figure, double value, const QString& reference, double ref) {
    std::printf("| %s | %.0f ms | %.0f ms (%s) | %.2f |\n", qPrintable(figure), value, ref,
                qPrintable(reference), value / ref);
}

// A copy of the delivered database, with 10 000 learners and 10 000 questions when `big`.
void makeDb(const QString& file, bool big) {
    QFile::remove(file);
    if (!QFile::copy(BENCH_DB, file)) qFatal("cannot copy %s", BENCH_DB);
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!big) return;
    Database raw;
    raw.open(file, Settings::databasePassword());
    const QString hash = PasswordHash::make("Пароль-1");
    QRandomGenerator rng(7);
    Transaction tr(raw);
    const QStringList names = {"Иван", "Анна", "Олег", "Мария", "Пётр", "Елена"};
    const QStringList surnames = {"Иванов", "Петрова", "Сидоров", "Кузнецова", "Смирнов"};
    for (int i = 0; i < kRows; ++i) {
        QVariantMap p = {{"n", names[i % names.size()]},
                         {"s", surnames[i % surnames.size()] + "-" + QString::number(i)},
                         {"g", QString("ИТ-%1").arg(11 + i % 9)},
                         {"l", "learner" + QString::number(i)},
                         {"h", hash},
                         {"cr", int(rng.bounded(-15, 60))}};
        // Marks up to the chapter reached; the rest never written.
        const int reached = int(rng.bounded(0, 9));
        QString cols, vals;
        for (int g = 1; g <= reached; ++g) {
            cols += QString(", g%1").arg(g);
            vals += QString(", %1").arg(50 + rng.bounded(0, 51));
        }
        if (reached == 8) cols += ", exam", vals += QString(", %1").arg(rng.bounded(20, 41));
        raw.exec(
            "INSERT INTO accounts (Name, Surname, \"Group\", Login, Password, progress, "
            "commands_record" +
                cols + ") VALUES (:n, :s, :g, :l, :h, " + QString::number(reached + 1) + ", :cr" +
                vals + ")",
            p);
    }
    for (int i = 0; i < kRows; ++i)
        raw.exec(
            "INSERT INTO test (vopros_test, a, b, c, d, e, pravilno, glava) VALUES "
            "(:q, 'Первый ответ', 'Второй ответ', 'Третий ответ', 'Четвёртый ответ', "
            "'Пятый ответ', :ok, :g)",
            {{"q", QString("Вопрос %1: какая команда показывает содержимое каталога и "
                           "его скрытые файлы?")
                       .arg(i)},
             {"ok", QString(QChar('A' + i % 5))},
             {"g", 1 + i % 9}});
    tr.commit();
}

struct Open {
    double load;  // the data module's create handler
    double show;  // "Войти" to the window exposed
    double made;  // the same as the program starts: the window made by the click
};

double enterOnce() {
    path = QStringLiteral(BENCH_SOURCE_DIR);
    Main->Show();
    Password->Show();
    QCoreApplication::processEvents();
    Password->sEdit1->setText("tomatogreen");
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(Password->sButton1, Qt::LeftButton);
    while (!(testredaktor->isVisible() && testredaktor->windowHandle() &&
             testredaktor->windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 20000) qFatal("the administration window did not appear");
    }
    const double ms = t.nsecsElapsed() / 1e6;
    Startup::destroyAll();
    return ms;
}

Open openOnce(const QString& folder) {
    TDM::setDatabaseFolderForTests(folder);
    Open r{};
    {
        TDM dm;
        QElapsedTimer t;
        t.start();
        dm.DataModuleCreate();
        r.load = t.nsecsElapsed() / 1e6;
    }
    Startup::createAll();
    r.show = enterOnce();
    Startup::createStart();
    r.made = enterOnce();
    return r;
}

// The same cells as the export (every sheet it writes), written straight from memory with
// libxlsxwriter, the texts already in UTF-8.
double bareExport(const QString& file, const QVector<Workbook::Sheet>& sheets) {
    struct Bare {
        QByteArray name;
        QVector<QByteArray> heads;
        QVector<QVector<QByteArray>> texts;
    };
    QVector<Bare> prepared;
    for (const auto& sh : sheets) {
        Bare b{sh.name.toUtf8(), {}, QVector<QVector<QByteArray>>(sh.rows.size())};
        for (const QString& h : sh.headers) b.heads << h.toUtf8();
        for (int r = 0; r < sh.rows.size(); ++r)
            for (const auto& c : sh.rows[r]) b.texts[r] << c.text.toUtf8();
        prepared << b;
    }
    const QByteArray name = QFile::encodeName(file);

    QElapsedTimer t;
    t.start();
    lxw_workbook* wb = workbook_new(name.constData());
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    format_set_font_size(bold, 12);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy hh:mm");
    for (int s = 0; s < sheets.size(); ++s) {
        const Bare& b = prepared[s];
        const MarksSheet::Rows& rows = sheets[s].rows;
        lxw_worksheet* ws = workbook_add_worksheet(wb, b.name.constData());
        for (int c = 0; c < b.heads.size(); ++c) {
            worksheet_set_column(ws, c, c, 12, nullptr);
            worksheet_write_string(ws, 0, c, b.heads[c].constData(), bold);
        }
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const auto& cell = rows[r][c];
                if (cell.kind == MarksSheet::Cell::Kind::Number)
                    worksheet_write_number(ws, r + 1, c, cell.number, nullptr);
                else if (cell.kind == MarksSheet::Cell::Kind::Text)
                    worksheet_write_string(ws, r + 1, c, b.texts[r][c].constData(), nullptr);
                else if (cell.kind == MarksSheet::Cell::Kind::Date) {
                    const QDate d = cell.when.date();
                    const QTime t = cell.when.time();
                    lxw_datetime dt{d.year(), d.month(),  d.day(),
                                    t.hour(), t.minute(), double(t.second())};
                    worksheet_write_datetime(ws, r + 1, c, &dt, date);
                }
            }
        worksheet_freeze_panes(ws, 1, 0);
        worksheet_autofilter(ws, 0, 0, lxw_row_t(rows.size()), lxw_col_t(b.heads.size() - 1));
    }
    if (workbook_close(wb) != LXW_NO_ERROR) qFatal("bare workbook failed");
    return t.nsecsElapsed() / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Skin::apply(app);
    QTemporaryDir dir(argc > 1 ? QString(argv[1]) + "/bench-admin-XXXXXX" : QString());
    const QString small = dir.filePath("small"), big = dir.filePath("big"),
                  out = dir.filePath("out");
    for (const QString& d : {small, big, out}) QDir().mkpath(d);
    Settings::setFileForTests(dir.filePath("trivesta.ini"));
    makeDb(small + "/base.MDB", false);
    makeDb(big + "/base.MDB", true);

    QVector<double> loadBig, loadSmall, showBig, showSmall, madeBig, madeSmall;
    for (int i = 0; i < kRounds; ++i) {
        const Open s = openOnce(small), b = openOnce(big);
        loadSmall << s.load;
        showSmall << s.show;
        madeSmall << s.made;
        loadBig << b.load;
        showBig << b.show;
        madeBig << b.made;
    }

    // The export, through the button, with the folder and the opener of a test run.
    qputenv("TMPDIR", out.toUtf8());
    TDM::setDatabaseFolderForTests(big);
    Startup::createAll();
    QStringList written;
    Workbook::setOpener([&written](const QString& f) {
        written << f;
        return true;
    });
    QVector<double> ours, bare;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        testredaktor->sButton1Click();
        ours << t.nsecsElapsed() / 1e6;
    }
    DM->ADOQexport->First();
    const QVector<Workbook::Sheet> sheets = {
        Workbook::Sheet{QString::fromUtf8(MarksSheet::kSheetName),
                        MarksSheet::headers(),
                        MarksSheet::rowsFrom(*DM->ADOQexport),
                        {}},
        RecordSheets::questions(DM->ADOConnection_base),
        RecordSheets::attempts(DM->ADOConnection_base)};
    if (sheets[0].rows.size() != kRows) qFatal("export read %d rows", int(sheets[0].rows.size()));
    for (int i = 0; i < kRounds; ++i)
        bare << bareExport(out + QString("/bare-%1.xlsx").arg(i), sheets);
    const qint64 size = QFileInfo(written.value(0)).size();
    Startup::destroyAll();

    row(QString("administration window: database read at start-up, %1 accounts + %1 questions "
                "(median of %2)")
            .arg(kRows)
            .arg(kRounds),
        median(loadBig), "the delivered database", median(loadSmall));
    row(QString("administration window: \"Войти\" to window shown, %1 accounts + %1 questions "
                "(median of %2)")
            .arg(kRows)
            .arg(kRounds),
        median(showBig), "the delivered database", median(showSmall));
    row(QString("administration window: first \"Войти\" after start, the window made by it, %1 "
                "accounts + %1 questions (median of %2)")
            .arg(kRows)
            .arg(kRounds),
        median(madeBig), "the delivered database", median(madeSmall));
    row(QString("export of %1 accounts to .xlsx (%2 KB; median of %3)")
            .arg(kRows)
            .arg(size / 1024)
            .arg(kRounds),
        median(ours), "bare libxlsxwriter, same cells of the same 3 sheets", median(bare));
    return 0;
}
