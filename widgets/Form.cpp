// A window of the program: fixed client size, dialog frame or none, centred at first show.
#include "widgets/Form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "widgets/Accessible.h"

TForm::TForm(const QString& objectName, const QString& caption, int clientWidth, int clientHeight,
             Frame frame, Position pos, QWidget* parent)
    : QWidget(parent), pos_(pos) {
    Accessible::install();  // before any of the window's controls is asked about
    setObjectName(objectName);
    setWindowTitle(caption);
    Qt::WindowFlags f = Qt::Window;
    if (frame == Frame::Dialog)
        f |= Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    else
        f |= Qt::FramelessWindowHint;
    setWindowFlags(f);
    setFixedSize(clientWidth, clientHeight);
}

void TForm::Show() {
    show();
    raise();
    activateWindow();
}

void TForm::keyPressEvent(QKeyEvent* e) {
    if (closeOnEscape_ && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TForm::showEvent(QShowEvent* e) {
    if (!centred_) {
        centred_ = true;
        // Desktop: the whole virtual desktop; screen: the primary screen.
        QScreen* s = QGuiApplication::primaryScreen();
        if (s) {
            QRect area = pos_ == Position::Desktop ? s->virtualGeometry() : s->geometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(e);
}
