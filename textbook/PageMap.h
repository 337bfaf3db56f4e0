// The textbook's page map: the chapter tree's nodes, chapters of pages, the access rule,
// the Next/Back ranges and the files of the content folder.
#pragma once

#include <QString>
#include <QVector>

namespace PageMap {

enum class Kind { Content, Test, Exam };

struct Node {
    int level;  // 0 top-level, 1 child of the chapter heading above it
    int page;
    QString text;
};

// The 60 nodes of the chapter tree, in their order.
const QVector<Node>& nodes();

// Page number divided by 10, rounded toward zero.
int chapterOf(int page);
// A chapter test (18, 27, …, 85), the exam (90), or anything else.
Kind kindOf(int page);
// A page is open when its chapter does not exceed the learner's progress.
bool isOpen(int page, int progress);

// Next and Back move by one inside a chapter's reading range and stay put elsewhere.
int nextPage(int page);
int backPage(int page);

// The files of the content folder under `root`.
QString pageFile(const QString& root, int page);              // <root>/content/<n>.html
QString namedFile(const QString& root, const QString& name);  // <root>/content/<name>
// What the guarded load shows for a page: its own file, or the access-denied page.
QString guardedFile(const QString& root, int page, int progress);

// Whether the test of chapter `glava` may be taken at the stored progress.
enum class Due { AlreadyPassed, Due, NotYetOpen };
Due dueCheck(int glava, int storedProgress);

}  // namespace PageMap
