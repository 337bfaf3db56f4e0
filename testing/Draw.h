// The question draw: which bank questions a new test gets, and copying them into temp_test.
#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QVector>

class Query;
class Table;

namespace Testing {

// Where the draw's randomness comes from; tests swap in their own.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed() = 0;
    // Uniform over 0 … bound − 1 (bound ≥ 1).
    virtual int bounded(int bound) = 0;
};

// A generator seeded from the clock's nanoseconds and a count kept for the whole program,
// so that no two seeds (the draw's, the trainer's) are ever the same.
QRandomGenerator clockSeeded();

// A pseudo-random generator reseeded from the clock.
class ClockRandom : public RandomSource {
public:
    void reseed() override;
    int bounded(int bound) override;

private:
    QRandomGenerator gen_;
};

// The source the textbook window's draw uses: a ClockRandom unless a test set another.
RandomSource& drawRandom();
void setDrawRandom(RandomSource* source);  // nullptr restores the clock source

int drawSize(bool exam);
QString poolStatement(bool exam, int glava);
// One statement that copies the picked questions into temp_test, numbered by their place.
QString copyStatement(bool exam, int glava, const QVector<qint64>& ids);

// Picks `count` ids from the list without repetition: each pick is uniform over the ids
// not drawn yet, counted as if the gap each pick leaves were closed by moving the later
// ones down. A list shorter than `count` gives every id it has.
QVector<qint64> pick(QVector<qint64> ids, int count, RandomSource& rnd);

// The whole draw, in one transaction: empties temp_test, reads the pool's ids, picks, copies
// the picked questions numbered 1, 2, 3 …, then opens `temp` on its first row.
// Returns the number of rows copied; `ids`, when given, gets each row's bank id in order.
int drawQuestions(Query& clear, Table& temp, bool exam, int glava, RandomSource& rnd,
                  QVector<qint64>* ids = nullptr);

}  // namespace Testing
