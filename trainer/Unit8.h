// The command trainer: type the command described, thirty seconds a game.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "testing/Draw.h"
#include "trainer/Countdown.h"
#include "widgets/Accessible.h"
#include "widgets/DBControls.h"
#include "widgets/Form.h"

// The entry box: reports every key press to the window before handling it itself.
class TEntryEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEntryEdit(QWidget* parent) : QLineEdit(parent) {}
    std::function<bool(int key, Qt::KeyboardModifiers shift)> onKeyDown;  // true: handled

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class TTrenazher : public TForm {
    Q_OBJECT
public:
    explicit TTrenazher(QWidget* parent = nullptr);
    void FormCreate();

    QLabel* sLabelFX1;
    QPushButton* sButton1;
    TEntryEdit* Edit1;
    TDBMemo* sDBMemo1;
    QLabel* sLabel3;
    QLabel* sLabel4;
    TValueLabel* sLabel5;  // the countdown; a value of seconds to the reader
    QLabel* sLabel6;       // the expected command after a wrong answer
    QLabel* bestLabel;     // "Лучший результат: N", greeting a new best after a game
    QTimer* Timer1;
    QTimer* Timer2;  // hides sLabel6 again
    static constexpr int expectedShownMs = 3000;

    int command_id = 1;
    QVector<int> task_ids;  // the table's tasks, read at each start
    int verno = 0;
    int neverno = 0;
    QVector<qint64> missed;        // tasks answered wrong in this game, for the spaced review
    Trainer::Countdown countdown;  // hours, minutes, seconds, ticks
    QString seconds_text, ticks_text;

    void sButton1Click();
    // Enter counts an answer; true when the key was handled here.
    bool Edit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void Timer1Timer();
    void FormClose();
    void showExpected(const QString& command);
    void hideExpected();
    // The task, the time left and the score, for a screen reader (F2).
    QString spokenState() const;
    // The learner's best score as stored; `fresh` greets it as just reached.
    void showBest(bool fresh = false);

    // Keys are ignored this long in the score box: an Enter typed as the game ends is no
    // answer to it.
    static constexpr int scoreBoxKeysIgnoredMs = 500;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    Testing::ClockRandom random_;
    void pickCommand(int previous);
    void loadCommand();
    void endGame();  // back to the idle window after the score
};

extern Instance<TTrenazher, Win::Trenazher> Trenazher;
