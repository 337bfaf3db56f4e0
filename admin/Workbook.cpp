// The exported workbook: written with libxlsxwriter into a fresh file, then opened on the desktop.
#include "admin/Workbook.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "data/Errors.h"
#include "ui/Guard.h"
#include "ui/Messages.h"

namespace Workbook {

namespace {
Opener& opener() {
    static Opener o;
    return o;
}

QString failure(const QString& file, const QString& why) {
    return QString("Не удалось записать книгу с оценками в файл %1: %2").arg(file, why);
}
}  // namespace

QString reserveFile(const QString& folder, const QDateTime& now) {
    // An empty name would mean the current folder: never write there unasked.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw AppError(
            QString("Не удалось создать файл книги с оценками: папка %1 не найдена")
                .arg(folder.isEmpty() ? "временных файлов" : QDir::toNativeSeparators(folder)));
    const QString stem =
        QString::fromUtf8(MarksSheet::kSheetName) + "-" + now.toString("yyyyMMdd-HHmmss");
    QDir dir(folder);
    QString lastError;
    for (int n = 1; n <= 1000; ++n) {
        QFile f(dir.filePath(QString("%1-%2.xlsx").arg(stem).arg(n)));
        // NewOnly: the name is ours only if nobody (an earlier export, another program)
        // holds it already.
        // Marks are private: the owner alone reads the workbook.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            f.close();
            return f.fileName();
        }
        if (!f.exists()) {
            lastError = f.errorString();
            break;
        }
    }
    throw AppError(QString("Не удалось создать файл книги с оценками в папке %1: %2")
                       .arg(QDir::toNativeSeparators(folder),
                            lastError.isEmpty() ? "все имена заняты" : lastError));
}

void write(const QString& file, const QVector<Sheet>& sheets, const Progress& progress) {
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook* wb = workbook_new(name.constData());
    if (!wb) throw AppError(failure(file, "недостаточно памяти"));

    lxw_error err = LXW_NO_ERROR;
    auto keep = [&err](lxw_error e) {
        if (err == LXW_NO_ERROR) err = e;
    };
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_font_size(head, 12);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy hh:mm");
    qint64 total = 0, done = 0;
    for (const Sheet& sh : sheets) total += sh.rows.size();
    if (progress) progress(0, total);

    for (const Sheet& sh : sheets) {
        const QByteArray sheetName = sh.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
        if (!ws) {
            workbook_close(wb);
            QFile::remove(file);
            throw AppError(failure(file, "не удалось добавить лист " + sh.name));
        }
        // Widths first: from the headers alone, or from the data too, up to a readable cap.
        QVector<double> fitted(sh.headers.size());
        for (int c = 0; c < sh.headers.size(); ++c)
            fitted[c] = MarksSheet::columnWidth(sh.headers[c]);
        if (sh.fitToData)
            for (const auto& row : sh.rows)
                for (int c = 0; c < row.size() && c < fitted.size(); ++c) {
                    const MarksSheet::Cell& cell = row[c];
                    const double w = cell.kind == MarksSheet::Cell::Kind::Date
                                         ? MarksSheet::dataWidth("00.00.0000 00:00")
                                         : MarksSheet::dataWidth(cell.text);
                    fitted[c] = qMax(fitted[c], qMin(w, 50.0));
                }
        for (int c = 0; c < sh.headers.size(); ++c) {
            const double w = sh.widths.value(c) > 0 ? sh.widths.value(c) : fitted[c];
            keep(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, nullptr));
            keep(worksheet_write_string(ws, 0, lxw_col_t(c), sh.headers[c].toUtf8().constData(),
                                        head));
        }
        if (!sh.headers.isEmpty()) {
            worksheet_freeze_panes(ws, 1, 0);
            keep(worksheet_autofilter(ws, 0, 0, lxw_row_t(sh.rows.size()),
                                      lxw_col_t(sh.headers.size() - 1)));
        }
        lxw_row_t r = 1;
        for (const auto& row : sh.rows) {
            for (int c = 0; c < row.size(); ++c) {
                const MarksSheet::Cell& cell = row[c];
                switch (cell.kind) {
                    case MarksSheet::Cell::Kind::Empty:
                        break;
                    case MarksSheet::Cell::Kind::Number:
                        keep(worksheet_write_number(ws, r, lxw_col_t(c), cell.number, nullptr));
                        break;
                    case MarksSheet::Cell::Kind::Text:
                        keep(worksheet_write_string(ws, r, lxw_col_t(c),
                                                    cell.text.toUtf8().constData(), nullptr));
                        break;
                    case MarksSheet::Cell::Kind::Date: {
                        const QDate d = cell.when.date();
                        const QTime t = cell.when.time();
                        lxw_datetime dt{d.year(), d.month(),  d.day(),
                                        t.hour(), t.minute(), double(t.second())};
                        keep(worksheet_write_datetime(ws, r, lxw_col_t(c), &dt, date));
                        break;
                    }
                }
            }
            ++r;
            if (progress && (++done % 2000) == 0) progress(done, total);
        }
    }
    // Closing writes the file and frees the workbook, whatever went before.
    lxw_error closed = workbook_close(wb);
    keep(closed);
    if (err != LXW_NO_ERROR) {
        QFile::remove(file);
        throw AppError(failure(file, QString::fromUtf8(lxw_strerror(err))));
    }
    if (progress) progress(total, total);
}

void write(const QString& file, const QStringList& headers, const MarksSheet::Rows& rows) {
    write(file, {Sheet{QString::fromUtf8(MarksSheet::kSheetName), headers, rows, {}}});
}

QString exportFolder() {
    // tempPath() is empty when TMPDIR names a folder that does not exist; keep that name
    // so the error can say which folder is missing.
    QString t = QDir::tempPath();
    if (t.isEmpty()) return qEnvironmentVariable("TMPDIR");
    if (!QFileInfo(t).isDir()) return t;
    QString dir = QDir(t).filePath(QString("trivesta-%1").arg(geteuid()));
    const QByteArray name = QFile::encodeName(dir);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        throw AppError(
            QString("Не удалось создать папку %1 для книги с оценками: %2")
                .arg(QDir::toNativeSeparators(dir), QString::fromLocal8Bit(strerror(errno))));
    // In a folder everyone may write to, a name may be taken first by someone else: the
    // folder must be a real one of ours that nobody else can enter.
    struct stat st {};
    if (lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        throw AppError(QString("Папка %1 для книги с оценками принадлежит не вам; удалите её или "
                               "задайте другую временную папку (TMPDIR)")
                           .arg(QDir::toNativeSeparators(dir)));
    if ((st.st_mode & 0777) != 0700 && chmod(name.constData(), 0700) != 0)
        throw AppError(
            QString("Не удалось закрыть папку %1 от других пользователей: %2")
                .arg(QDir::toNativeSeparators(dir), QString::fromLocal8Bit(strerror(errno))));
    return dir;
}

void removeOld(const QString& folder, const QDateTime& now) {
    constexpr qint64 kKeepSeconds = qint64(24) * 60 * 60;
    // Only this program's workbooks, by their name; anything else in the folder stays.
    const QString pattern = QString::fromUtf8(MarksSheet::kSheetName) + "-*-*-*.xlsx";
    QDirIterator it(folder, {pattern}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.ownerId() == geteuid() && fi.lastModified().secsTo(now) > kKeepSeconds)
            QFile::remove(fi.filePath());
    }
}

namespace {
QString cannotOpen(const QString& file) {
    return QString(
               "Книга с оценками записана в файл %1, но открыть её не удалось: "
               "не найдено приложение, которое может открыть этот файл.")
        .arg(QDir::toNativeSeparators(file));
}
}  // namespace

bool open(const QString& file) {
    if (opener()) return opener()(file);
    const QString xdg = QStandardPaths::findExecutable("xdg-open");
    if (xdg.isEmpty()) return false;
    // The opener tells by its exit status whether anything could open the file. It may run
    // as long as the spreadsheet does, so its end is awaited without holding the window.
    auto* p = new QProcess(QCoreApplication::instance());
    p->setProgram(xdg);
    p->setArguments({file});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, guard([p, file] {
                         p->deleteLater();
                         if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
                             Msg::error(cannotOpen(file));
                     }));
    p->start();
    if (!p->waitForStarted()) {
        delete p;
        return false;
    }
    return true;
}

void setOpener(Opener o) {
    opener() = std::move(o);
}

}  // namespace Workbook
