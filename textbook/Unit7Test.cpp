// The textbook window's test panel: the question draw, recording answers, and grading.
#include <QLabel>
#include <QSignalBlocker>

#include "data/Unit6.h"
#include "testing/Draw.h"
#include "testing/Grading.h"
#include "textbook/Unit7.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Session.h"

namespace {

const char* const kMemoStyle =
    "QPlainTextEdit { background-color: rgb(242, 242, 245); color: black; font-size: 13px; }";
const char* const kLabelStyle = "QLabel { color: rgb(66, 69, 82); font-size: 11px; }";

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
    DBGrid1 = new TDBGrid("DBGrid1", DM->DStemp_test,
                          {{"nomervopros", QStringLiteral("№"), 20}, {"vashotvet", QString(), 20}},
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

    sButton1 =
        place(new QPushButton(QStringLiteral("Завершить тестирование"), p), 248, 456, 153, 25);
    sButton1->setObjectName("sButton1");
    connect(sButton1, &QPushButton::clicked, this, guard(this, &TBook::sButton1Click));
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
        auto resync = [src] {
            src->blockSignals(false);
            Q_EMIT src->dataChanged();
            Q_EMIT src->recordChanged();
            Q_EMIT src->stateChanged();
        };
        try {
            drawn = Testing::drawQuestions(*DM->ADOQtest, *DM->ADOQuery1, *DM->ADOTtemp_test, exam,
                                           glava, Testing::drawRandom());
        } catch (...) {
            resync();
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
    t->FieldByName("vashotvet").SetAsString(letter);
    t->Post();
}

void TBook::sDBMemo2Click() {
    answer(QStringLiteral("A"));
}
void TBook::sDBMemo3Click() {
    answer(QStringLiteral("B"));
}
void TBook::sDBMemo4Click() {
    answer(QStringLiteral("C"));
}
void TBook::sDBMemo5Click() {
    answer(QStringLiteral("D"));
}
void TBook::sDBMemo6Click() {
    answer(QStringLiteral("E"));
}

void TBook::sButton1Click() {
    CurrentUser& user = Session::current().user;
    const bool exam = exam_mode;
    const int right = Testing::rightCount(*DM->ADOTtemp_test);
    const Testing::Outcome o = Testing::outcome(exam, user.glava, right, user.user_id);

    Query* q = DM->ADOQuery1;
    if (!o.resultMessage.isEmpty()) Msg::info(o.resultMessage);
    {
        // The mark and the opened chapter land together or not at all.
        Transaction tx(DM->ADOConnection_base);
        if (!o.markStatement.isEmpty()) {
            q->SetSQL(o.markStatement);
            q->ExecSQL();
            Session::expectAccountWritten(q->RowsAffected());
        }
        if (o.advance) {
            q->SetSQL(Testing::progressStatement(user.user_id));
            q->ExecSQL();
            Session::expectAccountWritten(q->RowsAffected());
        }
        tx.commit();
    }
    if (o.advance) {
        q->SetSQL(Testing::accountStatement(user.user_id));
        q->Open();
        if (q->RecordCount() > 0) user.progress = int(q->FieldByName("progress").AsInteger());
        showPanel(Panel::Browser);
    }
    if (!o.failureMessage.isEmpty()) Msg::info(o.failureMessage);
    browser->Navigate(Testing::pageFile(path, o, user.progress));
    showPanel(Panel::Browser);
}
