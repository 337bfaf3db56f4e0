// The command trainer: type the command described, thirty seconds a game.
#include "trainer/Unit8.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QShortcut>

#include "data/Unit6.h"
#include "review/Repetition.h"
#include "testing/Record.h"
#include "testing/TrainerTasks.h"
#include "trainer/CommandCheck.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Skin.h"

Instance<TTrenazher, Win::Trenazher> Trenazher;

namespace {

// Arial and Calibri are not installed here; these keep their metrics and look.
QString sansFamily() {
    for (const char* f : {"Liberation Sans", "Arimo", "DejaVu Sans"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(f))) return QString::fromLatin1(f);
    return QStringLiteral("Sans Serif");
}

void setAutoText(QLabel* l, const QString& text) {
    l->setText(text);
    l->adjustSize();
}

}  // namespace

void TEntryEdit::keyPressEvent(QKeyEvent* e) {
    if (onKeyDown && onKeyDown(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

TTrenazher::TTrenazher(QWidget* parent)
    : TForm("Trenazher", "# Командный тренажер", 500, 250, TForm::Frame::Dialog,
            TForm::Position::Screen, parent) {
    bindInstance(this, Trenazher, Win::Trenazher);
    const QString sans = sansFamily();

    sLabelFX1 =
        place(new QLabel(QStringLiteral("Интерактивное приложение \"Командный тренажер\""), this),
              27, 16, 447, 24);
    sLabelFX1->setObjectName("sLabelFX1");
    sLabelFX1->setAlignment(Qt::AlignCenter);
    sLabelFX1->setStyleSheet("QLabel { font-weight: bold; font-size: 16px; }");

    sButton1 = place(new QPushButton(QStringLiteral("Старт!"), this), 212, 40, 75, 25);
    sButton1->setObjectName("sButton1");
    connect(sButton1, &QPushButton::clicked, this, guard(this, &TTrenazher::sButton1Click));

    Edit1 = place(new TEntryEdit(this), 21, 72, 457, 49);
    Edit1->setObjectName("Edit1");
    Edit1->setFixedHeight(49);
    Edit1->setStyleSheet(
        QStringLiteral("QLineEdit { background-color: black; color: silver; "
                       "font-family: \"%1\"; font-weight: bold; font-size: 13px; }")
            .arg(sans));
    Edit1->onKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        return Edit1KeyDown(key, shift);
    };

    sDBMemo1 =
        place(new TDBMemo("sDBMemo1", DM->DataSource3, "discription", this), 21, 131, 457, 65);
    sDBMemo1->setReadOnly(true);
    sDBMemo1->setStyleSheet("QPlainTextEdit { font-size: 13px; }");

    sLabel3 = place(new QLabel(this), 50, 208);
    sLabel3->setObjectName("sLabel3");
    sLabel4 = place(new QLabel(this), 400, 208);
    sLabel4->setObjectName("sLabel4");
    setAutoText(sLabel3, QStringLiteral("Верно: 0"));
    setAutoText(sLabel4, QStringLiteral("Неверно: 0"));

    sLabel5 = place(new TValueLabel(this), 167, 208, 162, 25);
    sLabel5->setRange(0, 30);
    sLabel5->setObjectName("sLabel5");
    sLabel5->setAlignment(Qt::AlignCenter);
    sLabel5->setStyleSheet(
        QStringLiteral("QLabel { font-family: \"%1\"; font-size: 13px; }").arg(sans));
    sLabel5->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(16);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, guard(this, &TTrenazher::Timer1Timer));

    // After a wrong answer, the command that was expected, for a moment, on the free row
    // under the counters.
    sLabel6 = place(new QLabel(this), 21, 230, 457, 18);
    sLabel6->setObjectName("sLabel6");
    sLabel6->setAlignment(Qt::AlignCenter);
    sLabel6->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; font-size: 13px; }"));
    Skin::setTone(sLabel6, "wrong");
    sLabel6->hide();
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setSingleShot(true);
    Timer2->setInterval(expectedShownMs);
    connect(Timer2, &QTimer::timeout, this, guard(this, &TTrenazher::hideExpected));

    Edit1->setAccessibleName(QStringLiteral("Команда"));
    Edit1->setAccessibleDescription(QStringLiteral("Наберите команду из задания и нажмите Enter"));
    sDBMemo1->setAccessibleName(QStringLiteral("Задание"));
    // The countdown's spoken value changes once a second, not at every tick.
    sLabel5->setAccessibleName(QStringLiteral("Время до конца игры"));
    sLabel5->setValue(30, QStringLiteral("Осталось 30 сек"));
    auto* say = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(say, &QShortcut::activated, this,
            guard([this] { Accessible::announce(this, spokenState()); }));
    sButton1->setAccessibleDescription(
        QStringLiteral("Начать игру на 30 секунд; F2 во время игры читает задание, время и счёт"));

    // Beside the start button, in the free space of the top row.
    bestLabel = place(new QLabel(this), 300, 44, 178, 18);
    bestLabel->setObjectName("bestLabel");
    bestLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bestLabel->hide();

    Edit1->setEnabled(false);
}

void TTrenazher::showEvent(QShowEvent* e) {
    Guard::run([this] { showBest(); });
    TForm::showEvent(e);
}

void TTrenazher::showBest(bool fresh) {
    const std::optional<int> best =
        Record::bestScore(DM->ADOConnection_base, Session::current().user.user_id);
    bestLabel->setVisible(best.has_value());
    if (!best) return;
    bestLabel->setText(fresh ? QStringLiteral("Новый лучший результат: %1!").arg(*best)
                             : Record::bestText(*best));
    bestLabel->setStyleSheet(fresh ? "QLabel { font-weight: bold; }" : "");
    Skin::setTone(bestLabel, fresh ? "ok" : "");
    bestLabel->setAccessibleName(bestLabel->text());
}

void TTrenazher::FormCreate() {
    command_id = 1;
    setAutoText(sLabel3, QStringLiteral("Верно: 0"));
    setAutoText(sLabel4, QStringLiteral("Неверно: 0"));
    Edit1->setEnabled(false);
    sLabel5->hide();
}

void TTrenazher::pickCommand(int previous) {
    // Every task of the table, never the one just asked twice in a row.
    random_.reseed();
    command_id = TrainerTasks::next(task_ids, previous, random_);
}

void TTrenazher::loadCommand() {
    DM->ADOQuery3->SetSQL(QStringLiteral("SELECT * FROM commands WHERE id = ") +
                          QString::number(command_id) + " ");
    DM->ADOQuery3->Open();
    // Read with the entry's name whenever the entry takes the focus.
    Edit1->setAccessibleDescription(QStringLiteral("Задание: ") +
                                    DM->ADOQuery3->FieldByName("discription").AsString());
}

QString TTrenazher::spokenState() const {
    if (!Timer1->isActive()) return QStringLiteral("Игра не идёт. Нажмите «Старт!»");
    return QStringLiteral("%1. Осталось %2 сек. Верно: %3, неверно: %4.")
        .arg(Edit1->accessibleDescription())
        .arg(countdown.seconds)
        .arg(verno)
        .arg(neverno);
}

void TTrenazher::sButton1Click() {
    Record::startGame(DM->ADOConnection_base);
    // A restart during a game does not ask the task on show again.
    const int onShow = Timer1->isActive() ? command_id : 0;
    countdown.start();
    Timer1->start();
    sLabel5->show();
    Edit1->setEnabled(true);
    // A restart during a game starts the counts on screen afresh with the score.
    verno = 0;
    neverno = 0;
    missed.clear();
    hideExpected();
    setAutoText(sLabel3, QStringLiteral("Верно: 0"));
    setAutoText(sLabel4, QStringLiteral("Неверно: 0"));
    task_ids = TrainerTasks::ids(DM->ADOConnection_base);
    pickCommand(onShow);
    loadCommand();
    Edit1->clear();
    Accessible::focusSoon(Edit1);
}

bool TTrenazher::Edit1KeyDown(int key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;

    // The command on show and its accepted forms; the typed text is compared here, exactly
    // as a shell would read it, never inside a statement.
    const QString typed = Edit1->text();
    QString expected;
    bool right = false;
    for (const TrainerTasks::Answer& a :
         TrainerTasks::answers(DM->ADOConnection_base, command_id)) {
        expected = a.command;
        right = Trainer::commandMatches(typed, expected, a.accept);
        if (right) break;
    }
    if (right) {
        ++verno;
        setAutoText(sLabel3, QStringLiteral("Верно: ") + QString::number(verno));
        hideExpected();
    } else {
        ++neverno;
        if (!missed.contains(command_id)) missed << command_id;
        setAutoText(sLabel4, QStringLiteral("Неверно: ") + QString::number(neverno));
        showExpected(expected);
    }
    Edit1->clear();
    pickCommand(command_id);
    loadCommand();
    Accessible::announce(this, (right ? QStringLiteral("Верно. ")
                                      : QStringLiteral("Неверно. Правильно: ") + expected + ". ") +
                                   Edit1->accessibleDescription());
    return true;
}

void TTrenazher::showExpected(const QString& command) {
    if (command.trimmed().isEmpty()) {
        hideExpected();
        return;
    }
    const QString text = QStringLiteral("Правильно: ") + command;
    sLabel6->setText(sLabel6->fontMetrics().elidedText(text, Qt::ElideRight, sLabel6->width()));
    sLabel6->setToolTip(text);
    sLabel6->setAccessibleName(text);
    sLabel6->show();
    Timer2->start();
}

void TTrenazher::hideExpected() {
    Timer2->stop();
    sLabel6->hide();
    sLabel6->clear();
}

void TTrenazher::endGame() {
    command_id = 1;
    setAutoText(sLabel3, QStringLiteral("Верно: 0"));
    setAutoText(sLabel4, QStringLiteral("Неверно: 0"));
    Edit1->setEnabled(false);
    sLabel5->hide();
    hideExpected();
}

void TTrenazher::Timer1Timer() {
    const bool over = countdown.tick();
    bool accountGone = false;
    if (over) {
        Timer1->stop();
        const int s = Trainer::score(verno, neverno);
        const std::optional<int> before =
            Record::bestScore(DM->ADOConnection_base, Session::current().user.user_id);
        Msg::plain(Trainer::scoreMessage(s), scoreBoxKeysIgnoredMs);
        // The game ends the same way whether the score could be stored or not; the score
        // and the game's row in the record land together.
        int written = 1;
        try {
            written = Record::storeGame(DM->ADOConnection_base, *DM->ADOQuery3,
                                        Session::current().user.user_id, verno, neverno, s);
            if (written == 1) {
                Repetition::addMistakes(DM->ADOConnection_base, Session::current().user.user_id,
                                        Repetition::Kind::Task, missed, Repetition::Origin::Trainer,
                                        QDateTime::currentDateTimeUtc());
                Windows::ask(Windows::requests().repetitionChanged);
            }
        } catch (...) {
            endGame();
            throw;
        }
        endGame();
        accountGone = written != 1;
        if (!accountGone) showBest(before ? s > *before : s > 0);
    }
    ticks_text = Trainer::twoDigits(countdown.ticks);
    seconds_text = Trainer::twoDigits(countdown.seconds);
    sLabel5->setText(countdown.label());
    // Spoken in full: a reader says "с" as a letter.
    sLabel5->setValue(countdown.seconds, QStringLiteral("Осталось %1 сек").arg(countdown.seconds));
    if (accountGone) Session::expectAccountWritten(0);
}

void TTrenazher::FormClose() {
    DM->ADOQuery2->Close();
    DM->ADOQuery3->Close();
    Edit1->setEnabled(false);
    sLabel5->hide();
    Timer1->stop();
    hideExpected();
    setAutoText(sLabel3, QStringLiteral("Верно: 0"));
    setAutoText(sLabel4, QStringLiteral("Неверно: 0"));
}

void TTrenazher::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();  // hidden, never destroyed
}
