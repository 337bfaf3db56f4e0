// A ring two pixels wide around whatever control has the keyboard focus, in every window,
// so a keyboard user always sees where they are whatever a control's own style draws.
#pragma once

#include <QPointer>
#include <QWidget>

class QApplication;

class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 2;
    // One ring for the application; it follows the focus from then on.
    static void install(QApplication& app);
    static FocusRing* instance();
    QWidget* target() const { return target_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    FocusRing();
    void follow(QWidget* w);
    void place();
    QPointer<QWidget> target_;
};
