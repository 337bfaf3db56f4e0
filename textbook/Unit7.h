// The textbook window: the chapter tree, the viewer, the start and test panels, the clock.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "textbook/WebViewer.h"
#include "widgets/DBControls.h"
#include "widgets/Form.h"

class TBook : public TForm {
    Q_OBJECT
public:
    explicit TBook(QWidget* parent = nullptr);

    QLabel* Label2;
    QWidget* sbrowserpanel;
    QWidget* sstartpanel;
    QWidget* stestpanel;
    TWebViewer* browser;
    QTreeWidget* tree;
    QPushButton* sButton2;  // "test load", never visible

    // Test panel controls (built by buildTestPanel).
    TDBGrid* DBGrid1 = nullptr;
    TDBMemo* sDBMemo1 = nullptr;
    TDBMemo* sDBMemo2 = nullptr;
    TDBMemo* sDBMemo3 = nullptr;
    TDBMemo* sDBMemo4 = nullptr;
    TDBMemo* sDBMemo5 = nullptr;
    TDBMemo* sDBMemo6 = nullptr;
    QPushButton* sButton1 = nullptr;

    // Shows one of the three panels, switching them in the fixed order.
    enum class Panel { Start, Browser, Test };
    void showPanel(Panel p);

    // The question draw, answering and grading (textbook/Unit7Test.cpp).
    void buildTestPanel();
    void sButton2Click();
    void sButton1Click();
    void answer(const QString& letter);
    void sDBMemo2Click();
    void sDBMemo3Click();
    void sDBMemo4Click();
    void sDBMemo5Click();
    void sDBMemo6Click();
};

extern TBook* Book;
