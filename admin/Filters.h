// The filters of the administration grids: what the administrator types is found
// literally, without regard to letter case, in any of a row's named columns.
#pragma once

#include <QString>
#include <QStringList>

#include "data/Dataset.h"

namespace Filters {

// Rows one of whose `fields` contains `text` (folded to one case; quotes, %, _ and
// backslashes are plain characters). An empty text keeps every row.
Dataset::RowFilter containing(const Dataset& ds, const QStringList& fields, const QString& text);

// The bank: question text containing `text`, and chapter `chapter` (0: every chapter).
Dataset::RowFilter questions(const Dataset& ds, const QString& text, int chapter);

// The learners' columns the filter looks in.
const QStringList& learnerFields();

}  // namespace Filters
