// The whole class at a glance: every learner with the result of each test (the mark of a
// passed one, the count of failed attempts, or nothing yet), the trainer's best and the date
// of the last activity, read in three grouped statements.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <array>

class Database;

namespace ClassRecord {

inline constexpr int kTests = 9;  // chapters 1–8, then the exam

struct Result {
    QVariant mark;   // the stored passing mark; null when not passed
    int failed = 0;  // finished attempts without a pass
    QString lastAt;  // UTC, the latest finished attempt ("" when none)
    bool passed() const { return !mark.isNull(); }
    bool started() const { return passed() || failed > 0; }
};

struct Learner {
    qint64 id = 0;
    QString surname, name, group, login;
    std::array<Result, kTests> tests;
    QVariant trainerBest;  // null when never played
    QString lastActivity;  // UTC, the latest attempt or game ("" when none)
};

// Every account, in the order they were made; the exam passes from the kept pass mark.
QVector<Learner> learners(Database& db);

// What a cell shows: "80", "не сдан (2)", "—".
QString resultText(const Result& r);
// A sort key that puts "—" below every failure and failures below every mark.
double resultOrder(const Result& r);
// "21.12.2026 14:05" in local time, "" for none.
QString localTime(const QString& utc);
QString testTitle(int test);  // "Глава 3", "Экзамен"

}  // namespace ClassRecord
