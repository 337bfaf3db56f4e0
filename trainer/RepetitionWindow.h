// The spaced review «Повторение»: today's due questions and trainer tasks, one by one, a
// question as in a test, a task as in the trainer; each answer sets the item's next date.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "review/Repetition.h"
#include "widgets/Form.h"

class TRepetition : public TForm {
    Q_OBJECT
public:
    explicit TRepetition(QWidget* parent = nullptr);

    QLabel* headLabel;                            // "Задание 2 из 5 · Глава 3"
    QLabel* promptLabel;                          // the question, or the task's description
    std::array<QPushButton*, 5> optionButtons{};  // A–E
    std::array<QLabel*, 5> optionLabels{};
    QLineEdit* commandEdit;  // a task's answer
    QLabel* resultLabel;
    QPushButton* rereadButton;    // "Перечитать": the page that teaches the question
    QPushButton* knowButton;      // "Знаю"
    QPushButton* dontKnowButton;  // "Не знаю"
    QPushButton* nextButton;      // "Дальше", after a wrong answer
    QPushButton* closeButton;

    // Reads what is due today for the signed-in learner and asks the first.
    void open();
    int remaining() const { return int(items_.size()) - index_; }
    // An Enter that answered, repeated or pressed twice, does not also rate or go on.
    static constexpr int verdictHoldMs = 300;

    void answerQuestion(const QString& letter);
    void commandEditReturn();
    void knowButtonClick();
    void dontKnowButtonClick();
    void nextButtonClick();
    void rereadButtonClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QVector<Repetition::Item> items_;
    int index_ = 0;
    int done_ = 0;
    bool answered_ = false;
    QElapsedTimer verdictShown_;
    bool held() const { return verdictShown_.isValid() && verdictShown_.elapsed() < verdictHoldMs; }
    void showItem();
    void showAnswer(bool right, const QString& told);
    void rate(Fsrs::Rating g);
    void finish();
};
