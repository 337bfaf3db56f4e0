// The textbook window's test panel: the question draw, recording answers, and grading.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyleHints>
#include <functional>

#include "data/Unit6.h"
#include "review/Repetition.h"
#include "testing/Draw.h"
#include "testing/Grading.h"
#include "testing/Record.h"
#include "textbook/Unit7.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "widgets/Accessible.h"

namespace {

const char* const kMemoStyle = "QPlainTextEdit { font-size: 13px; }";
const char* const kLabelStyle = "QLabel { font-size: 11px; }";
// The chosen answer: a warm background and a thick frame, readable without colour too.
const char* const kChosenMemoStyle =
    "QPlainTextEdit { background-color: rgb(255, 236, 179); color: black; font-size: 13px; "
    "border: 3px solid rgb(200, 110, 0); }";
const char* const kChosenLabelStyle =
    "QLabel { color: rgb(200, 110, 0); font-size: 13px; font-weight: bold; }";

// The answer a key names: 0 … 4, or -1. The Cyrillic letters lie on the same keys as A–E;
// their key codes are the capitals' code points.
int answerIndex(const QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_A:
        case 0x0424:  // Ф
        case Qt::Key_1:
            return 0;
        case Qt::Key_B:
        case 0x0418:  // И
        case Qt::Key_2:
            return 1;
        case Qt::Key_C:
        case 0x0421:  // С
        case Qt::Key_3:
            return 2;
        case Qt::Key_D:
        case 0x0412:  // В
        case Qt::Key_4:
            return 3;
        case Qt::Key_E:
        case 0x0423:  // У
        case Qt::Key_5:
            return 4;
        default:
            return -1;
    }
}

bool typingInto(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->isEditable();
    return qobject_cast<QAbstractSpinBox*>(w) != nullptr;
}

QLabel* panelLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet(kLabelStyle);
    return l;
}

TDBMemo* answerMemo(const QString& name, const QString& field, int top, QWidget* parent) {
    auto* m = place(new TDBMemo(name, DM->DStemp_test, field, parent), 32, top, 577, 50);
    m->setReadOnly(true);
    m->setStyleSheet(kMemoStyle);
    m->viewport()->setCursor(Qt::PointingHandCursor);
    return m;
}

}  // namespace

void TBook::buildTestPanel() {
    QWidget* p = stestpanel;

    TDBGrid::Options opts;
    opts.titles = false;
    opts.indicator = true;
    opts.readOnly = true;
    DBGrid1 = new TDBGrid(
        "DBGrid1", DM->DStemp_test,
        {{"nomervopros", QStringLiteral("№"), 20}, {"vashotvet", QStringLiteral("Ответ"), 20}},
        opts, p);
    // Aligned to the right edge, the panel's full height.
    place(DBGrid1, p->width() - 80, 0, 80, p->height());

    sDBMemo1 = place(new TDBMemo("sDBMemo1", DM->DStemp_test, "vopros_test", p), 24, 22, 577, 89);
    sDBMemo1->setReadOnly(true);
    sDBMemo1->setStyleSheet(kMemoStyle);
    QLabel* q = panelLabel("testQuestionLabel", QStringLiteral("Вопрос"), p);
    q->setAlignment(Qt::AlignCenter);
    place(q, 24, 4, 577, 16);

    const struct {
        const char* name;
        const char* field;
        const char* label;
        int top;
        TDBMemo** member;
    } answers[] = {
        {"sDBMemo2", "a", "A)", 162, &sDBMemo2}, {"sDBMemo3", "b", "B)", 217, &sDBMemo3},
        {"sDBMemo4", "c", "C)", 272, &sDBMemo4}, {"sDBMemo5", "d", "D)", 327, &sDBMemo5},
        {"sDBMemo6", "e", "E)", 383, &sDBMemo6},
    };
    for (const auto& a : answers) {
        *a.member = answerMemo(a.name, a.field, a.top, p);
        QLabel* l = panelLabel(QStringLiteral("testAnswerLabel") + QChar(a.label[0]),
                               QString::fromLatin1(a.label), p);
        place(l, 12, a.top + 2, 18, 16);
    }
    connect(sDBMemo2, &TDBMemo::clicked, this, guard(this, &TBook::sDBMemo2Click));
    connect(sDBMemo3, &TDBMemo::clicked, this, guard(this, &TBook::sDBMemo3Click));
    connect(sDBMemo4, &TDBMemo::clicked, this, guard(this, &TBook::sDBMemo4Click));
    connect(sDBMemo5, &TDBMemo::clicked, this, guard(this, &TBook::sDBMemo5Click));
    connect(sDBMemo6, &TDBMemo::clicked, this, guard(this, &TBook::sDBMemo6Click));

    const char* letters = "ABCDE";
    TDBMemo* memos[] = {sDBMemo2, sDBMemo3, sDBMemo4, sDBMemo5, sDBMemo6};
    for (int i = 0; i < 5; ++i) {
        memos[i]->setAccessibleName(QStringLiteral("Ответ ") + QChar(letters[i]));
        memos[i]->setAccessibleDescription(QStringLiteral("Выбрать: щелчок или клавиша %1, %2, %3")
                                               .arg(QChar(letters[i]))
                                               .arg(QStringLiteral("ФИСВУ")[i])
                                               .arg(i + 1));
    }
    sDBMemo1->setAccessibleName(QStringLiteral("Вопрос"));
    DBGrid1->setAccessibleName(QStringLiteral("Вопросы теста"));
    DBGrid1->setAccessibleDescription(QStringLiteral(
        "Номер вопроса и выбранный ответ; Page Up и Page Down переходят между вопросами"));
    connect(DM->DStemp_test, &DataSource::recordChanged, this, guard(this, &TBook::markChosen));
    connect(DM->DStemp_test, &DataSource::dataChanged, this, guard(this, &TBook::markChosen));
    qApp->installEventFilter(this);

    sButton1 =
        place(new QPushButton(QStringLiteral("Завершить тестирование"), p), 248, 456, 153, 25);
    sButton1->setObjectName("sButton1");
    connect(sButton1, &QPushButton::clicked, this, guard(this, &TBook::sButton1Click));

    // The keys and the count, under the question; the next question beside the finish.
    keysLabel = place(panelLabel("keysLabel", QString(), p), 24, 118, 577, 16);
    keysLabel->setAlignment(Qt::AlignCenter);
    nextQuestionButton =
        place(new QPushButton(QStringLiteral("Следующий вопрос"), p), 416, 456, 129, 25);
    nextQuestionButton->setObjectName("nextQuestionButton");
    nextQuestionButton->setAutoDefault(false);
    nextQuestionButton->setToolTip(QStringLiteral("Page Down"));
    connect(nextQuestionButton, &QPushButton::clicked, this, guard([this] { moveQuestion(+1); }));
    connect(DM->DStemp_test, &DataSource::dataChanged, this, guard(this, &TBook::showAnswered));
    connect(DM->DStemp_test, &DataSource::recordChanged, this, guard(this, &TBook::showAnswered));
    // Reading order: the question, its answers, the finish, then the list on the right.
    QWidget* order[] = {sDBMemo1, sDBMemo2, sDBMemo3,           sDBMemo4, sDBMemo5,
                        sDBMemo6, sButton1, nextQuestionButton, DBGrid1};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TBook::sButton2Click() {
    const bool exam = exam_mode;
    const int glava = Session::current().user.glava;
    int drawn = 0;
    {
        // The bound grid and memos follow once, when the test is ready, rather than at every
        // field of every copied question.
        DataSource* src = DM->DStemp_test;
        const QSignalBlocker quiet(src);
        auto resync = [this, src] {
            src->blockSignals(false);
            // The chosen look first: a memo restyled after its new text would lay it out twice.
            markChosen();
            Q_EMIT src->dataChanged();
            Q_EMIT src->recordChanged();
            Q_EMIT src->stateChanged();
        };
        try {
            testStartedAt_ = Record::nowUtc();
            drawn = Testing::drawQuestions(*DM->ADOQtest, *DM->ADOTtemp_test, exam, glava,
                                           Testing::drawRandom(), &drawnIds_);
        } catch (...) {
            resync();
            showPanel(Panel::Start);  // no test has started: its start is offered again
            throw;
        }
        resync();
    }
    if (drawn == 0) {
        Msg::info(QStringLiteral(
            "В банке вопросов нет вопросов для этого теста. Обратитесь к администратору."));
        showPanel(Panel::Start);
    }
}

void TBook::answer(const QString& letter) {
    Table* t = DM->ADOTtemp_test;
    // No test drawn yet: there is no row to answer, and Edit would start one.
    if (!t->Active() || t->RecordCount() == 0) return;
    t->Edit();
    try {
        t->FieldByName("vashotvet").SetAsString(letter);
        t->Post();
        // The chosen answer's name says so, but a reader speaks that only where the focus is.
        const int i = int(QStringLiteral("ABCDE").indexOf(letter));
        TDBMemo* memos[] = {sDBMemo2, sDBMemo3, sDBMemo4, sDBMemo5, sDBMemo6};
        if (i >= 0 && !memos[i]->hasFocus()) Accessible::announce(this, "Выбран ответ " + letter);
    } catch (...) {
        // A refused write leaves the answer as stored: what is shown and what is graded.
        try {
            t->Cancel();
            t->Refresh();
        } catch (...) {
        }
        throw;
    }
}

// The second click of a double-click on "Начать тестирование" lands on the panel that the
// first one showed: it is no choice of the learner's.
void TBook::answerClick(const QString& letter) {
    if (testShown_.isValid() &&
        testShown_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval())
        return;
    answer(letter);
}

void TBook::sDBMemo2Click() {
    answerClick(QStringLiteral("A"));
}
void TBook::sDBMemo3Click() {
    answerClick(QStringLiteral("B"));
}
void TBook::sDBMemo4Click() {
    answerClick(QStringLiteral("C"));
}
void TBook::sDBMemo5Click() {
    answerClick(QStringLiteral("D"));
}
void TBook::sDBMemo6Click() {
    answerClick(QStringLiteral("E"));
}

void TBook::markChosen() {
    Table* t = DM->ADOTtemp_test;
    const QString chosen = t->Active() && t->RecordCount() > 0 && t->RecNo() >= 0
                               ? t->FieldByName("vashotvet").AsString()
                               : QString();
    TDBMemo* memos[] = {sDBMemo2, sDBMemo3, sDBMemo4, sDBMemo5, sDBMemo6};
    const QString letters = QStringLiteral("ABCDE");
    for (int i = 0; i < 5; ++i) {
        const bool on = chosen == letters[i];
        if (memos[i]->property("chosen").toBool() == on && memos[i]->property("styled").toBool())
            continue;
        memos[i]->setProperty("chosen", on);
        memos[i]->setProperty("styled", true);
        memos[i]->setStyleSheet(on ? kChosenMemoStyle : kMemoStyle);
        if (QLabel* l =
                stestpanel->findChild<QLabel*>(QStringLiteral("testAnswerLabel") + letters[i]))
            l->setStyleSheet(on ? kChosenLabelStyle : kLabelStyle);
        const QString name = QStringLiteral("Ответ ") + letters[i];
        memos[i]->setAccessibleName(on ? name + QStringLiteral(", выбран") : name);
    }
    // The question says where it stands, so that moving on is heard.
    const int n = t->Active() ? t->RecordCount() : 0;
    sDBMemo1->setAccessibleName(n > 0 && t->RecNo() >= 0
                                    ? QStringLiteral("Вопрос %1 из %2").arg(t->RecNo() + 1).arg(n)
                                    : QStringLiteral("Вопрос"));
}

int TBook::answeredCount() const {
    const Table* t = DM->ADOTtemp_test;
    if (!t->Active()) return 0;
    const int col = t->FieldIndex("vashotvet");
    int n = 0;
    for (int r = 0; col >= 0 && r < t->RecordCount(); ++r)
        if (!t->CellText(r, col).isEmpty()) ++n;
    return n;
}

void TBook::showAnswered() {
    const Table* t = DM->ADOTtemp_test;
    const int total = t->Active() ? t->RecordCount() : 0;
    keysLabel->setText(
        QStringLiteral("Ответ: 1–5 или A–E · следующий вопрос: PgDn · %1 из %2 отвечено")
            .arg(answeredCount())
            .arg(total));
    nextQuestionButton->setEnabled(total > 0 && t->RecNo() < total - 1);
}

void TBook::moveQuestion(int step) {
    Table* t = DM->ADOTtemp_test;
    if (!t->Active() || t->RecordCount() == 0) return;
    const int row = qBound(0, t->RecNo() + step, t->RecordCount() - 1);
    if (row == t->RecNo()) return;
    t->MoveTo(row);
    focusQuestion();
}

bool TBook::testPanelKey(QKeyEvent* k) {
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    if ((k->key() == Qt::Key_PageDown && mods == Qt::NoModifier) ||
        (ctrl && (k->key() == Qt::Key_Right || k->key() == Qt::Key_Down))) {
        Guard::run([this] { moveQuestion(+1); });
        return true;
    }
    if ((k->key() == Qt::Key_PageUp && mods == Qt::NoModifier) ||
        (ctrl && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Up))) {
        Guard::run([this] { moveQuestion(-1); });
        return true;
    }
    if ((mods & ~Qt::ShiftModifier) != Qt::NoModifier) return false;
    const int i = answerIndex(k);
    if (i < 0 || typingInto(QApplication::focusWidget())) return false;
    Guard::run([this, i] { answer(QString(QChar(u"ABCDE"[i]))); });
    return true;
}

bool TBook::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && stestpanel->isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && testPanelKey(static_cast<QKeyEvent*>(e))) return true;
    }
    return TForm::eventFilter(watched, e);
}

void TBook::sButton1Click() {
    CurrentUser& user = Session::current().user;
    const bool exam = exam_mode;
    // On a classroom server the server grades and stores the test here.
    const int right = Testing::finishRight(DM->ADOConnection_base, *DM->ADOTtemp_test);
    const int examPass = exam ? Testing::examPassMark(DM->ADOConnection_base) : 0;
    const Testing::Outcome o = Testing::outcome(exam, user.glava, right, user.user_id, examPass);

    const int total = DM->ADOTtemp_test->RecordCount();
    // The count in words too: a screen reader gives the learner no grid to look at.
    const QString count = QStringLiteral("Верно %1 из %2").arg(right).arg(total);
    if (!o.resultMessage.isEmpty()) Msg::info(o.resultMessage, count);
    // The mark, the opened chapter and the attempt land together or not at all.
    Record::Attempt a;
    a.accountId = user.user_id;
    a.test = Record::testNumber(exam, user.glava);
    a.startedAt = testStartedAt_;
    a.right = right;
    a.total = total;
    // The wrong answers go to the spaced review with them, in the same commit; marks and
    // progress stay as graded even if that part fails. All right: nothing to queue.
    std::function<void(const Record::Attempt&)> queue;
    if (right < total)
        queue = [](const Record::Attempt& stored) {
            Repetition::addAttemptMistakes(DM->ADOConnection_base, stored.accountId, stored.id,
                                           QDateTime::currentDateTimeUtc());
        };
    Record::storeGrading(DM->ADOConnection_base, o, a, drawnIds_, &Session::expectAccountWritten,
                         queue);
    DM->answerFold->start();  // the new answers counted while the learner reads on
    refreshRepetitionLater();
    // The finish button goes with its panel: the focus returns to the tree, not through the
    // row of buttons (a screen reader would say the first of them).
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (o.advance) {
        const int progress = Record::progressOf(DM->ADOConnection_base, user.user_id);
        if (progress >= 0) user.progress = progress;
        showPanel(Panel::Browser);
    }
    // A failed test says how far it was from a pass, and offers the review of its answers.
    bool review = false;
    if (!o.failureMessage.isEmpty())
        review = Msg::infoOr(
            o.failureMessage + QChar(13) +
                Testing::countLine(right, int(a.total), exam ? examPass : Testing::kPassRight),
            QStringLiteral("Разбор"));
    browser->Navigate(Testing::pageFile(path, o, user.progress));
    showPanel(Panel::Browser);
    markTree();
    // Next and Back go on from the page shown, and the tree shows it: not the test's page.
    page = o.conclusion ? 100 : user.progress * 10;
    followInTree(page, true);
    rememberPage(page);
    tree->setFocus(Qt::OtherFocusReason);
    if (review) sButton10Click();
}
