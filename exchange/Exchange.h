// Question bank files: Aiken, GIFT and Moodle XML read into the bank's own shape (five
// options A–E, one right letter, a chapter and a teaching page) and written back out.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Exchange {

enum class Format { Aiken, Gift, MoodleXml };
enum class Encoding { Auto, Utf8, Cp1251 };

// "aiken", "gift", "moodlexml"; false for any other name.
bool formatFromName(const QString& name, Format* out);
QString formatName(Format f);   // "aiken", …
QString formatTitle(Format f);  // "Aiken", "GIFT", "Moodle XML"

// The format a file is most likely in, from its first bytes, else from its name's extension
// (the other platform writes GIFT into .txt files too); GIFT when nothing tells.
Format guessFormat(const QByteArray& head, const QString& fileName);

// Larger files are refused unread: a bank of ten thousand questions is a few megabytes.
inline constexpr qint64 kMaxFileBytes = qint64(16) * 1024 * 1024;
// The length checks of the `test` table, counted as the database counts (characters).
inline constexpr int kMaxText = 2000;
inline constexpr int kOptions = 5;
inline constexpr int kExamChapter = 9;

struct Question {
    int line = 0;           // where it starts in the file; 0 for a question from the bank
    QString text;           // vopros_test
    QStringList options;    // a … e, always five; a missing option is ""
    QString right;          // "A" … "E"
    int chapter = 0;        // glava, 1 … 9
    QVariant page;          // the teaching page; null when not known
    int droppedImages = 0;  // pictures of the file's question left out (the bank holds text)
};

struct Problem {
    int line = 0;
    QString text;
};

struct ReadOptions {
    Format format = Format::Gift;
    Encoding encoding = Encoding::Auto;
    int chapter = 0;  // 1 … 9: every question goes there; 0: taken from the file's categories
};

struct ReadResult {
    QString error;                // set when the whole file is refused; then there are no questions
    QString encoding;             // what the text was read as: "UTF-8", "CP1251", "UTF-16"
    QVector<Question> questions;  // only those that fit the bank
    QVector<Problem> problems;    // every question left out, by its line
};

ReadResult readFile(const QString& path, const ReadOptions& options);
ReadResult readData(const QByteArray& data, const ReadOptions& options);

// The file's bytes, UTF-8 without a byte order mark.
QByteArray write(const QVector<Question>& questions, Format format);

// "Глава 3", "Chapter 3", "3", the last part of "$course$/top/Глава 3"; "Экзамен" and
// "Exam" are the exam pool. 0 when the name holds no chapter 1 … 9.
int chapterFromCategory(const QString& category);
QString categoryName(int chapter);  // "Глава 3"

// Characters as SQLite's length() counts them (a surrogate pair is one).
int textLength(const QString& s);

}  // namespace Exchange
