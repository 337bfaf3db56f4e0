// The spaced review's window: what is asked, the answer checked, the rating recorded.
#include "trainer/RepetitionWindow.h"

#include <QKeyEvent>

#include "data/Unit6.h"
#include "trainer/CommandCheck.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

namespace {

// A letter's position here is also the index of its option, its button and its digit key less one.
// kRussianKeys must keep the same order.
const QString kLetters = QStringLiteral("ABCDE");
// The same keys on a Russian layout: Ф И С В У sit where A B C D E do.
const QString kRussianKeys = QStringLiteral("ФИСВУ");

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(true);  // Enter presses the focused button
    return b;
}

// A question whose chapter lies outside 1 to 8 is shown as an exam question.
QString chapterName(const Repetition::Item& it) {
    if (it.kind == Repetition::Kind::Task) return QStringLiteral("Командный тренажёр");
    return it.chapter >= 1 && it.chapter <= 8 ? QStringLiteral("Глава %1").arg(it.chapter)
                                              : QStringLiteral("Экзамен");
}

}  // namespace

// Builds the controls for both kinds of item at once, in overlapping places; showItem() and
// showAnswer() decide which of them are visible.
TRepetition::TRepetition(QWidget* parent)
    : TForm("Repetition", "Повторение", 640, 420, TForm::Frame::Dialog, TForm::Position::Desktop,
            parent) {
    headLabel = place(new QLabel(this), 8, 8, 624, 20);
    headLabel->setObjectName("headLabel");
    headLabel->setStyleSheet("QLabel { font-weight: bold; }");

    promptLabel = place(new QLabel(this), 8, 32, 624, 96);
    promptLabel->setObjectName("promptLabel");
    promptLabel->setWordWrap(true);
    promptLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps characters such as < and & in a task from being read as markup.
    promptLabel->setTextFormat(Qt::PlainText);
    promptLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    promptLabel->setStyleSheet(
        "QLabel { background-color: palette(base); color: palette(text); padding: 6px; "
        "font-size: 13px; }");
    promptLabel->setAccessibleName("Задание");

    // Five rows, 40 pixels apart: the last starts at 296 and ends at 330, just above the result
    // label at 338.
    for (int i = 0; i < 5; ++i) {
        const QString letter = kLetters.mid(i, 1);
        optionButtons[i] = place(button("option" + letter, letter, this), 8, 136 + i * 40, 36, 34);
        optionButtons[i]->setToolTip(
            QStringLiteral("Ответ %1 (клавиша %1 или %2)").arg(letter).arg(i + 1));
        optionLabels[i] = place(new QLabel(this), 52, 136 + i * 40, 580, 34);
        optionLabels[i]->setObjectName("optionText" + letter);
        optionLabels[i]->setWordWrap(true);
        optionLabels[i]->setTextFormat(Qt::PlainText);
        optionLabels[i]->installEventFilter(this);  // a click on the text answers too
        optionLabels[i]->setBuddy(optionButtons[i]);
        // The letter is captured by value, since the loop variable is gone by the time the button
        // is pressed.
        connect(optionButtons[i], &QPushButton::clicked, this,
                guard([this, letter] { answerQuestion(letter); }));
    }

    commandEdit = place(new QLineEdit(this), 8, 136, 624, 40);
    commandEdit->setObjectName("commandEdit");
    // The same limit as in shellWords(), so a typed answer is never refused for its length.
    commandEdit->setMaxLength(Trainer::maxCommandLength);
    commandEdit->setStyleSheet(
        "QLineEdit { background-color: black; color: silver; font-weight: bold; "
        "font-size: 13px; }");
    commandEdit->setPlaceholderText("Наберите команду и нажмите Enter");
    commandEdit->setAccessibleName("Команда");
    connect(commandEdit, &QLineEdit::returnPressed, this,
            guard(this, &TRepetition::commandEditReturn));

    resultLabel = place(new QLabel(this), 8, 338, 624, 40);
    resultLabel->setObjectName("resultLabel");
    resultLabel->setWordWrap(true);
    resultLabel->setTextFormat(Qt::PlainText);
    resultLabel->setStyleSheet("QLabel { font-weight: bold; }");

    rereadButton = place(button("rereadButton", "Перечитать", this), 8, 387, 100, 25);
    knowButton = place(button("knowButton", "Знаю", this), 352, 387, 88, 25);
    dontKnowButton = place(button("dontKnowButton", "Не знаю", this), 448, 387, 88, 25);
    // Shares its place with dontKnowButton. showAnswer() shows one or the other, never both, so a
    // second click aimed at one could land on its successor.
    nextButton = place(button("nextButton", "Дальше", this), 448, 387, 88, 25);
    closeButton = place(button("closeButton", "Закрыть", this), 544, 387, 88, 25);
    knowButton->setToolTip("Ответ был известен: следующее повторение позже");
    dontKnowButton->setToolTip("Ответ угадан: следующее повторение раньше");
    rereadButton->setToolTip("Открыть страницу учебника, где это объясняется");
    connect(knowButton, &QPushButton::clicked, this, guard(this, &TRepetition::knowButtonClick));
    connect(dontKnowButton, &QPushButton::clicked, this,
            guard(this, &TRepetition::dontKnowButtonClick));
    connect(nextButton, &QPushButton::clicked, this, guard(this, &TRepetition::nextButtonClick));
    connect(rereadButton, &QPushButton::clicked, this,
            guard(this, &TRepetition::rereadButtonClick));
    connect(closeButton, &QPushButton::clicked, this, guard([this] { close(); }));
    closeOnEscape();
}

// Each opening takes a fresh list of the items due now and starts from its beginning. The list is
// not extended during the session: an item answered wrongly is not asked again until a later
// opening finds it due.
void TRepetition::open() {
    const CurrentUser& u = Session::current().user;
    items_ = Repetition::dueItems(DM->ADOConnection_base, u.user_id, u.progress,
                                  QDateTime::currentDateTimeUtc());
    index_ = 0;
    done_ = 0;
    if (items_.isEmpty())
        finish();
    else
        showItem();
    Show();
}

void TRepetition::showItem() {
    const Repetition::Item& it = items_[index_];
    // Opens the item for an answer. answerQuestion() and commandEditReturn() accept nothing while
    // this is true, so it has to be reset for each item.
    answered_ = false;
    const bool question = it.kind == Repetition::Kind::Question;
    headLabel->setText(QStringLiteral("Задание %1 из %2 · %3")
                           .arg(index_ + 1)
                           .arg(items_.size())
                           .arg(chapterName(it)));
    promptLabel->setText(question ? it.text : QStringLiteral("Наберите команду: ") + it.text);
    for (int i = 0; i < 5; ++i) {
        optionButtons[i]->setVisible(question);
        // Undoes what answerQuestion() did to the buttons for the previous item: they were
        // disabled and up to two of them were coloured.
        optionButtons[i]->setEnabled(true);
        optionButtons[i]->setStyleSheet({});
        optionLabels[i]->setVisible(question);
        optionLabels[i]->setText(question ? it.options[i] : QString());
        optionButtons[i]->setAccessibleName(
            QStringLiteral("Ответ %1: %2").arg(kLetters[i]).arg(it.options[i]));
    }
    commandEdit->setVisible(!question);
    // The verdict right under what was answered.
    resultLabel->move(8, question ? 338 : 186);
    commandEdit->setEnabled(true);
    commandEdit->clear();
    resultLabel->clear();
    // No rating or next button is offered before an answer; showAnswer() brings back those that
    // fit the verdict.
    for (QPushButton* b : {rereadButton, knowButton, dontKnowButton, nextButton}) b->hide();
    if (question)
        optionButtons[0]->setFocus();
    else
        commandEdit->setFocus();
}

// Buttons, option texts and keys all end up here, so the check of answered_ lets only the first of
// them count. The index check covers the state after finish(), when there is no current item.
void TRepetition::answerQuestion(const QString& letter) {
    if (answered_ || index_ >= items_.size()) return;
    const Repetition::Item& it = items_[index_];
    if (it.kind != Repetition::Kind::Question) return;
    // With the answer B and the choice D, right is 1 and chosen is 3: button B turns green and
    // button D red. An answer that is not one of the letters gives -1, and then no button is
    // marked as right.
    const int right = int(kLetters.indexOf(it.answer));
    const int chosen = int(kLetters.indexOf(letter));
    for (int i = 0; i < 5; ++i) optionButtons[i]->setEnabled(false);
    if (right >= 0)
        optionButtons[right]->setStyleSheet(
            "QPushButton { background-color: rgb(190, 230, 195); color: black; "
            "font-weight: bold; }");
    if (chosen >= 0 && chosen != right)
        optionButtons[chosen]->setStyleSheet(
            "QPushButton { background-color: rgb(240, 190, 190); color: black; }");
    const QString told =
        right >= 0 ? QStringLiteral("%1) %2").arg(it.answer, it.options[right]) : it.answer;
    showAnswer(letter == it.answer, told);
}

void TRepetition::commandEditReturn() {
    if (answered_ || index_ >= items_.size()) return;
    const Repetition::Item& it = items_[index_];
    if (it.kind != Repetition::Kind::Task) return;
    const QString typed = commandEdit->text();
    if (typed.trimmed().isEmpty()) return;  // an Enter on nothing is not an answer
    // Disabled so that the command stays readable next to the verdict but can no longer be edited.
    // showItem() enables the field again.
    commandEdit->setEnabled(false);
    showAnswer(Trainer::commandMatches(typed, it.answer, it.accept), it.answer);
}

// Records the verdict and leads to the rating. A wrong answer is rated here at once; a right one
// waits until the user says whether it was known or guessed, and closing the window before that
// records no rating.
void TRepetition::showAnswer(bool right, const QString& told) {
    answered_ = true;
    verdictShown_.start();
    const Repetition::Item& it = items_[index_];
    // Only a question with a positive page number can be reread, so rereadButtonClick() takes the
    // page without checking it.
    rereadButton->setVisible(it.kind == Repetition::Kind::Question && !it.page.isNull() &&
                             it.page.toInt() > 0);
    if (right) {
        Skin::setTone(resultLabel, "ok");
        resultLabel->setText(QStringLiteral("Верно: «%1». Вы знали ответ или угадали?").arg(told));
        knowButton->show();
        dontKnowButton->show();
        knowButton->setFocus();
    } else {
        Skin::setTone(resultLabel, "wrong");
        // The text is set before rate() is called: told may refer to the answer inside
        // items_[index_], which rate() assigns over.
        resultLabel->setText(QStringLiteral("Неверно. Правильный ответ: «%1»").arg(told));
        // Not known: the next date is set now, whatever comes next.
        rate(Fsrs::Rating::Again);
        nextButton->show();
        nextButton->setFocus();
    }
    resultLabel->setAccessibleName(resultLabel->text());
}

// Stores the rating and replaces the item with the updated one that comes back. The count and the
// notice come after that, so an exception while storing leaves both undone.
void TRepetition::rate(Fsrs::Rating g) {
    items_[index_] = Repetition::rate(DM->ADOConnection_base, Session::current().user.user_id,
                                      items_[index_], g, QDateTime::currentDateTimeUtc());
    ++done_;
    Windows::ask(Windows::requests().repetitionChanged);
}

void TRepetition::knowButtonClick() {
    // A wrong answer sets answered_ too, but it leaves this button hidden, so an item already
    // rated Again cannot be rated a second time from here.
    if (!answered_ || knowButton->isHidden() || held()) return;
    rate(Fsrs::Rating::Good);
    nextButtonClick();
}

void TRepetition::dontKnowButtonClick() {
    if (!answered_ || dontKnowButton->isHidden() || held()) return;
    // A guessed answer is rated Hard, not Again: it was right, yet it should return sooner than a
    // known one.
    rate(Fsrs::Rating::Hard);
    nextButtonClick();
}

void TRepetition::nextButtonClick() {
    // held() is asked only when the Next button itself is showing, after a wrong answer. The two
    // rating buttons have already asked it before they call this method with Next hidden.
    if (nextButton->isVisible() && held()) return;
    ++index_;
    if (index_ < items_.size())
        showItem();
    else
        finish();
}

void TRepetition::rereadButtonClick() {
    if (index_ >= items_.size()) return;
    // index_ and the verdict stay as they are, so the user can read the page and go on from the
    // same item.
    Windows::ask(Windows::requests().openPage, items_[index_].page.toInt());
}

void TRepetition::finish() {
    // Puts the index past the end, which is what the answer, reread and key handlers test for.
    // open() also comes here directly when nothing is due, and done_ is then 0 and selects the
    // second text below.
    index_ = int(items_.size());
    headLabel->setText("Повторение");
    for (int i = 0; i < 5; ++i) {
        optionButtons[i]->hide();
        optionLabels[i]->hide();
    }
    commandEdit->hide();
    for (QPushButton* b : {rereadButton, knowButton, dontKnowButton, nextButton}) b->hide();
    resultLabel->clear();
    promptLabel->setText(
        done_ > 0 ? QStringLiteral("На сегодня всё: повторено заданий — %1. Следующие даты "
                                   "повторения уже назначены.")
                        .arg(done_)
                  : QStringLiteral("На сегодня повторять нечего. Вопросы тестов и задания "
                                   "тренажёра, в которых были ошибки, появятся здесь в свой "
                                   "день."));
    closeButton->setFocus();
}

void TRepetition::keyPressEvent(QKeyEvent* e) {
    const bool asking =
        !answered_ && index_ < items_.size() && items_[index_].kind == Repetition::Kind::Question;
    // Combinations with Ctrl or Alt are left to the base class, so shortcuts do not answer a
    // question.
    if (asking && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString t = e->text().toUpper();
        int i = -1;
        // The key 3 gives index 2, which is the letter C.
        if (e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5) i = e->key() - Qt::Key_1;
        // Keys such as Shift carry no text, and searching for an empty string would find it at
        // position 0 and answer A; hence the length test. A typed "и" becomes "И", position 1 in
        // kRussianKeys, and answers B.
        if (i < 0 && t.size() == 1) {
            i = int(kLetters.indexOf(t));
            if (i < 0) i = int(kRussianKeys.indexOf(t));
        }
        if (i >= 0) {
            Guard::run([&] { answerQuestion(kLetters.mid(i, 1)); });
            e->accept();
            return;
        }
    }
    TForm::keyPressEvent(e);
}

// The filter is installed on the option texts only. They are not disabled after an answer, so
// clicks still arrive, and answerQuestion() ignores them.
bool TRepetition::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 5; ++i)
            if (watched == optionLabels[i]) {
                Guard::run([&] { answerQuestion(kLetters.mid(i, 1)); });
                return true;
            }
    return TForm::eventFilter(watched, e);
}
