// The question bank as the exchange formats see it: duplicates found before an import,
// a set stored all or nothing, and the bank (or one chapter) read out for export.
#pragma once

#include <QVector>

#include "exchange/Exchange.h"

class Database;

namespace Exchange {

// For each question, why it repeats one already there ("" when it is new): the same text
// in the same chapter, in the bank or earlier in the same set.
QStringList findDuplicates(Database& db, const QVector<Question>& questions);

// Inserts every question in one transaction: all of them or, on any refusal, none.
void store(Database& db, const QVector<Question>& questions);

// The bank in the order of its rows; chapter 0 for the whole bank.
QVector<Question> loadBank(Database& db, int chapter = 0);

}  // namespace Exchange
