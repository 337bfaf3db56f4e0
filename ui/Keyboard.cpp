// Keys that work the same in every window: Enter presses the focused button, as Space does.
#include "ui/Keyboard.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->hasFocus()) return false;
    // Push and tool buttons; check boxes keep Space, as everywhere.
    QAbstractButton* b = qobject_cast<QPushButton*>(w);
    if (!b) b = qobject_cast<QToolButton*>(w);
    if (!b || !b->isEnabled() || !b->isVisible()) return false;
    // Only plain Enter (the keypad's too); held down it presses once. A dialog's button would
    // take Ctrl+Enter too, so that is stopped here, the same in every window.
    if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || k->isAutoRepeat()) return true;
    b->click();
    return true;
}
