// What a screen reader is told beyond Qt's own: panels as panes, password fields without
// their text, spoken announcements, values that count down.
#pragma once

#include <QLabel>
#include <QString>

class QWidget;

namespace Accessible {

// Installs the program's accessibility factory; harmless to call again. It is consulted
// only while an assistive technology (or a test) asks, so it costs nothing otherwise.
void install();

// Speaks a short text in the window of `w` without moving the focus: a notification that
// appears and is gone again.
void announce(QWidget* w, const QString& text);

// Gives `w` the focus a moment later, once a reader has taken in the changes just made to
// it: a reader that sees a text change in a focused control takes that control for the
// focus silently, and then drops the focus event itself as old news.
void focusSoon(QWidget* w);
inline constexpr int kFocusDelayMs = 250;

}  // namespace Accessible

// A label whose text is for the eye only; the reader gets a value between a minimum and a
// maximum, as of a progress bar, with its own spoken text.
class TValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit TValueLabel(QWidget* parent) : QLabel(parent) {}
    void setRange(int lo, int hi) { lo_ = lo, hi_ = hi; }
    // The value the reader gets and its words; only a change is reported.
    void setValue(int v, const QString& spoken);
    int value() const { return value_; }
    int minimum() const { return lo_; }
    int maximum() const { return hi_; }
    QString spoken() const { return spoken_; }

private:
    int lo_ = 0, hi_ = 100, value_ = 0;
    QString spoken_;
};

// A label that works as a button (a link-like "Пропустить"): the reader gets a button whose
// press action emits `pressed`, as a click or Enter on it does in its window.
class TButtonLabel : public QLabel {
    Q_OBJECT
public:
    TButtonLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

Q_SIGNALS:
    void pressed();
};
