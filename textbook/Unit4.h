// The introduction: a frameless black window playing intro.html, ended by its timer or a skip.
#pragma once

#include <QTimer>

#include "textbook/WebViewer.h"
#include "widgets/Form.h"

class TMovie : public TForm {
    Q_OBJECT
public:
    explicit TMovie(QWidget* parent = nullptr);

    TWebViewer* webbrowser;
    QTimer* Timer1;

    void Timer1Timer();
    void sWebLabel1Click();
};

extern TMovie* Movie;
