// What the teacher's statistics show, read from the learning record: each question of the
// bank (asked, share right, the wrong letter chosen most), each test's results by group,
// and the trainer's scores by group.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>

class Database;

namespace Stats {

struct Question {
    qint64 id = 0;
    QString text;
    int chapter = 0;      // 0 when the bank holds none
    int page = -1;        // -1 when none
    int asked = 0;        // answers recorded for it
    int right = 0;        // of those, right
    QString wrongLetter;  // the wrong letter chosen most ("" when none); ties: the first letter
    int wrongCount = 0;
    std::array<int, 5> chosen{};  // how often each letter A–E was chosen
    // The point-biserial correlation of this question's score (right or not) with the rest
    // of its attempt's score; null when it cannot be told (everyone right, or wrong, or the
    // rest the same in every attempt).
    QVariant discrimination;
    // The share right, 0 to 1; -1 when never asked.
    double share() const { return asked > 0 ? double(right) / asked : -1; }
};

// Every question of the bank, worst first (lowest share right; never asked ones last).
QVector<Question> questions(Database& db);

// Fewer answers than this and a question's figures say little: it is listed apart.
inline constexpr int kMinAskedDefault = 5;

// Pearson's r of 0/1 scores with the rest scores, from their sums over n answers; null when
// either side does not vary.
QVariant pointBiserial(double n, double sumX, double sumY, double sumXY, double sumYY);

// The results of one test (1-8 a chapter, 9 the exam) over the learners of a group.
struct TestResult {
    int test = 0;
    int passed = 0;       // learners with a passing mark stored
    int failed = 0;       // tried it (an attempt or a mark) and not passed
    int notStarted = 0;   // neither
    int marked = 0;       // learners with any mark stored (the average's count)
    double average = 0;   // of the stored marks; 0 when none
    QStringList bands;    // the marks' bands, lowest first
    QVector<int> counts;  // learners in each band
};

inline const QString kAllGroups = QStringLiteral("Все группы");

// The groups of the accounts, sorted, each once ("" for learners without a group).
QStringList groups(Database& db);
// Tests 1 to 9, for the learners of `group` (kAllGroups: every learner); the exam passes
// from the pass mark kept in the database.
QVector<TestResult> classResults(Database& db, const QString& group);

struct TrainerResult {
    QString group;
    int learners = 0;  // who played at least once
    int games = 0;
    int best = 0;
    double average = 0;
};
// One row per group with games, sorted by group.
QVector<TrainerResult> trainer(Database& db);

QString testName(int test);     // "Глава 3", "Экзамен"
QString percent(double share);  // "57 %", "" for -1

}  // namespace Stats
