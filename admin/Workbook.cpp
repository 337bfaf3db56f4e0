// The exported workbook: written with libxlsxwriter into a fresh file, then opened on the desktop.
#include "admin/Workbook.h"

#include <xlsxwriter.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "data/Errors.h"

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
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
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
        // Widths first, from the headers alone: the data never widens a column.
        for (int c = 0; c < sh.headers.size(); ++c) {
            const double w = sh.widths.value(c) > 0 ? sh.widths.value(c)
                                                    : MarksSheet::columnWidth(sh.headers[c]);
            keep(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, nullptr));
            keep(worksheet_write_string(ws, 0, lxw_col_t(c), sh.headers[c].toUtf8().constData(),
                                        head));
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
    const QString t = QDir::tempPath();
    return t.isEmpty() ? qEnvironmentVariable("TMPDIR") : t;
}

bool open(const QString& file) {
    if (opener()) return opener()(file);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void setOpener(Opener o) {
    opener() = std::move(o);
}

}  // namespace Workbook
