// The export's sheets beside "Оценки": "Вопросы", the statistics of every question, and
// "Попытки", every attempt of every learner.
#pragma once

#include "admin/Workbook.h"

class Database;

namespace RecordSheets {
Workbook::Sheet questions(Database& db);
Workbook::Sheet attempts(Database& db);
}  // namespace RecordSheets
