// Regrading after a question's right letter is mended: the attempts that asked it are graded
// again from their recorded answers, their marks and the learners' marks follow, and a test
// that now passes opens the next chapter as grading does. Progress is never taken back.
#pragma once

#include <QString>

class Database;

namespace Regrade {

struct Preview {
    int attempts = 0;     // finished attempts whose recorded key for the question differs
    int markChanged = 0;  // of those, how many get another right count or mark
    int passChanged = 0;  // of those, how many turn from failed to passed or back
    int learners = 0;     // learners with at least one attempt whose mark changes
    int newlyPassed = 0;  // attempts that pass now and did not
};

// The right letter the bank holds for the question ("" when it is not there).
QString storedKey(Database& db, qint64 questionId);

// What regrading to `key` would change; nothing is written.
Preview preview(Database& db, qint64 questionId, const QString& key);
// Regrades in one transaction (all or nothing) and returns what changed.
Preview apply(Database& db, qint64 questionId, const QString& key);

}  // namespace Regrade
