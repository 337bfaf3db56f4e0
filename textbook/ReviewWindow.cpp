// The review window: the attempt list, the chosen attempt's questions and their page links.
#include "textbook/ReviewWindow.h"

#include <QDateTime>
#include <QUrl>
#include <algorithm>

#include "data/Unit6.h"
#include "textbook/PageMap.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

namespace {
QString pageTitle(int page) {
    for (const PageMap::Node& n : PageMap::nodes())
        if (n.page == page) return n.text;
    return QString();
}
}  // namespace

TReview::TReview(QWidget* parent)
    : TForm("Review", "Разбор теста", 860, 560, TForm::Frame::Dialog, TForm::Position::Desktop,
            parent) {
    Label1 = place(new QLabel("Попытки", this), 8, 8, 250, 16);
    Label1->setObjectName("Label1");
    attemptList = place(new QListWidget(this), 8, 28, 250, 490);
    attemptList->setObjectName("attemptList");
    summary = place(new QLabel(this), 268, 8, 584, 40);
    summary->setObjectName("summary");
    summary->setWordWrap(true);
    summary->setStyleSheet("QLabel { font-size: 13px; font-weight: bold; }");
    answersView = place(new TReviewText(this), 268, 52, 584, 466);
    answersView->setObjectName("answersView");
    answersView->onLink = [this](const QUrl& u) { answersViewAnchorClicked(u); };
    // A caret for the keys, so that a screen reader reads line by line; Tab visits the
    // links and Enter follows one.
    answersView->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    closeButton = place(new QPushButton("Закрыть", this), 772, 527, 80, 25);
    closeButton->setObjectName("closeButton");
    Label1->setBuddy(attemptList);
    attemptList->setAccessibleName("Попытки");
    attemptList->setAccessibleDescription("Завершённые тесты, последний первым");
    answersView->setAccessibleName("Разбор попытки");
    answersView->setAccessibleDescription(
        "Вопросы с ответами; ссылки открывают страницу учебника для повторения");

    connect(attemptList, &QListWidget::currentRowChanged, this,
            guard(this, &TReview::attemptListChange));
    connect(closeButton, &QPushButton::clicked, this, guard([this] { close(); }));
    closeOnEscape();
}

void TReviewText::doSetSource(const QUrl& name, QTextDocument::ResourceType) {
    if (onLink) Guard::run([&] { onLink(name); });
}

QString TReview::localTime(const QString& utc) {
    QDateTime t = QDateTime::fromString(utc, Qt::ISODate);
    if (!t.isValid()) return utc;
    return t.toLocalTime().toString("dd.MM.yyyy HH:mm");
}

QString TReview::attemptCaption(const Record::Attempt& a) {
    QString s = QString("%1 — %2: %3 из %4")
                    .arg(localTime(a.finishedAt), Record::testName(a.test))
                    .arg(a.right)
                    .arg(a.total);
    return s + (a.passed() ? QString(", оценка %1").arg(a.mark.toString()) : ", не сдан");
}

void TReview::open() {
    fill(Session::current().user.user_id, 0);
    Show();
}

void TReview::openFor(int accountId, int test, const QString& who) {
    setWindowTitle("Разбор теста: " + who);
    fill(accountId, test);
    Show();
}

void TReview::fill(int accountId, int test) {
    attempts_ = Record::attempts(DM->ADOConnection_base, accountId);
    const QSignalBlocker quiet(attemptList);
    attemptList->clear();
    for (const Record::Attempt& a : attempts_) attemptList->addItem(attemptCaption(a));
    if (attempts_.isEmpty()) {
        summary->setText("Завершённых тестов пока нет");
        answersView->setHtml("<p>Пройдите тест по главе, и здесь появится его разбор.</p>");
    } else {
        int row = 0;
        for (int r = 0; r < attempts_.size(); ++r)
            if (attempts_[r].test == test) {
                row = r;
                break;
            }
        attemptList->setCurrentRow(row);
        attemptListChange();
    }
}

void TReview::attemptListChange() {
    const int row = attemptList->currentRow();
    if (row < 0 || row >= attempts_.size()) return;
    const Record::Attempt& a = attempts_[row];
    summary->setText(QString("%1, %2: верно %3 из %4 — %5")
                         .arg(Record::testName(a.test), localTime(a.finishedAt))
                         .arg(a.right)
                         .arg(a.total)
                         .arg(a.passed() ? QString("сдан, оценка %1").arg(a.mark.toString())
                                         : QString("не сдан")));
    const bool chapterPassed =
        Session::current().user.progress > a.test ||
        std::any_of(attempts_.begin(), attempts_.end(),
                    [&](const Record::Attempt& b) { return b.test == a.test && b.passed(); });
    answersView->setHtml(
        attemptHtml(a, Record::answers(DM->ADOConnection_base, a.id), chapterPassed));
}

QString TReview::attemptHtml(const Record::Attempt& a, const QVector<Record::Answer>& answers,
                             bool chapterPassed) {
    // Right answers show once the test is passed, in this attempt or a later one.
    const bool passed = a.passed() || chapterPassed;
    QString html;
    if (!a.passed() && passed)
        html +=
            "<p><i>Тест не сдан, но с тех пор вы его сдали: показаны и правильные ответы.</i></p>";
    else if (!passed)
        html +=
            "<p><i>Тест не сдан: показано, какие ответы неверны, и что перечитать. "
            "Правильные ответы откроются в разборе сданного теста.</i></p>";
    static const QString letters = "ABCDE";
    // Red and green that read on the answers' ground, light or dark.
    const QString wrongColour = Skin::dark() ? "#ff8a80" : "#b00020";
    const QString rightColour = Skin::dark() ? "#7bd88f" : "#1b7a2e";
    for (const Record::Answer& q : answers) {
        const bool right = q.right();
        html += QString("<p><b>%1. %2</b>").arg(q.position).arg(q.question.toHtmlEscaped());
        if (!q.inBank) html += " <i>(вопрос удалён из банка)</i>";
        html += "</p>";
        // A letter outside A–E (an edited file) shows as itself, never as an option.
        const int chosen = q.chosen.size() == 1 ? int(letters.indexOf(q.chosen)) : -1;
        if (passed) {
            html += "<ul>";
            for (int i = 0; i < 5; ++i) {
                QString item = QString("%1. %2").arg(letters[i]).arg(q.options[i].toHtmlEscaped());
                if (QString(letters[i]) == q.correct)
                    item = "<b>" + item + "</b> — правильный ответ";
                if (i == chosen)
                    item +=
                        right ? QString(" — ваш ответ")
                              : QString(" — <font color=\"%1\">ваш ответ</font>").arg(wrongColour);
                html += "<li>" + item + "</li>";
            }
            html += "</ul>";
        } else {
            const QString yours =
                q.chosen.isEmpty() ? QString("ответ не выбран")
                : chosen < 0       ? q.chosen.toHtmlEscaped()
                             : QString("%1. %2").arg(q.chosen, q.options[chosen].toHtmlEscaped());
            html += QString("<p>Ваш ответ: %1</p>").arg(yours);
        }
        html += right ? QString("<p><font color=\"%1\">Верно</font></p>").arg(rightColour)
                      : QString("<p><font color=\"%1\">Неверно</font></p>").arg(wrongColour);
        // Re-reading is offered where it helps: every question of a passed test, the wrong
        // ones of a failed test.
        const bool page = q.page.isValid() && !q.page.isNull();
        if (page && (passed || !right)) {
            const int n = q.page.toInt();
            const QString title = pageTitle(n);
            if (!title.isEmpty())
                html += QString("<p><a href=\"page:%1%2\">Перечитать: %3</a></p>")
                            .arg(n)
                            .arg(q.anchor.isEmpty() ? QString() : "#" + q.anchor.toHtmlEscaped())
                            .arg(title.toHtmlEscaped());
        }
        html += "<hr/>";
    }
    return html;
}

void TReview::answersViewAnchorClicked(const QUrl& link) {
    if (link.scheme() != "page") return;
    bool ok = false;
    const int n = link.path().toInt(&ok);
    if (!ok) return;
    // The textbook shows it under the tree's access rule: a closed chapter gives the
    // access page.
    if (link.hasFragment() && !link.fragment().isEmpty())
        Windows::ask(Windows::requests().openPassage, n, link.fragment());
    else
        Windows::ask(Windows::requests().openPage, n);
}
