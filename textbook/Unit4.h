// The introduction: a frameless black window playing intro.html, ended by its timer or a skip.
#pragma once

#include <QLabel>
#include <QTimer>

#include "textbook/WebViewer.h"
#include "widgets/Form.h"

class QKeyEvent;

class TMovie : public TForm {
    Q_OBJECT
public:
    explicit TMovie(QWidget* parent = nullptr);

    TWebViewer* webbrowser;
    QLabel* sWebLabel1;  // "Пропустить"
    QTimer* Timer1;

    // The intro end step: the textbook shown, the learner's progress raised by one.
    void Timer1Timer();
    // Skip: the black page in place of the intro, then the end step.
    void sWebLabel1Click();
    void FormKeyDown(QKeyEvent* e);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
};

extern Instance<TMovie, Win::Movie> Movie;
