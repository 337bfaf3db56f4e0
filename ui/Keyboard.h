// Keys that work the same in every window: Enter presses the focused button, as Space does.
#pragma once

#include <QObject>

// Installed once on the application object.
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
