// The exported workbook: a fresh file in a folder, written with libxlsxwriter, and the
// desktop's spreadsheet application that opens it.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "admin/MarksSheet.h"

namespace Workbook {

// The folder exports go to: the user's own folder "trivesta-<uid>" in the system's
// temporary folder, made (mode 0700) when missing. Throws AppError when that name is held
// by someone else. A missing temporary folder is returned as it is, for reserveFile to name.
QString exportFolder();

// Removes this program's workbooks in `folder` that are the user's and older than a day.
void removeOld(const QString& folder, const QDateTime& now = QDateTime::currentDateTime());

// Reserves a new file "Оценки-YYYYMMDD-HHMMSS-N.xlsx" in `folder` (created empty, never an
// existing one), so that every export gets a workbook of its own. Throws AppError when
// the folder cannot take a file.
QString reserveFile(const QString& folder, const QDateTime& now = QDateTime::currentDateTime());

// One sheet: its name, the headers in bold 12 points over columns fitted to them (or the
// given widths, where one is given), then the rows.
// Every sheet's header row stays in view and carries the spreadsheet's filter buttons.
struct Sheet {
    QString name;
    QStringList headers;
    MarksSheet::Rows rows;
    QVector<double> widths;  // per column; 0 or missing: fitted (see fitToData)
    bool fitToData = false;  // fitted to the header and the data (capped); else the header
};
// Called now and then with the rows written so far and the rows in all.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Writes the sheets in order. Throws AppError naming the file and the reason; a file that
// could not be written completely is removed.
void write(const QString& file, const QVector<Sheet>& sheets, const Progress& progress = {});
// The sheet "Оценки" alone.
void write(const QString& file, const QStringList& headers, const MarksSheet::Rows& rows);

// Opens a file in the desktop's application for it; false when no opener could be started.
// An opener that then fails (nothing can open the file) gives an error box naming it.
using Opener = std::function<bool(const QString& file)>;
bool open(const QString& file);
void setOpener(Opener o);  // tests; an empty opener restores the desktop's

}  // namespace Workbook
