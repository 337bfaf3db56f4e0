// The program's accessibility factory and its announcements.
#include "widgets/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLineEdit>
#include <QTimer>

namespace {

// A notification the reader speaks when it appears; never drawn.
class TAnnouncer : public QWidget {
public:
    explicit TAnnouncer(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("announcer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 0, 0);
        // Starts hidden, so that the show in announce is a real change from hidden to visible,
        // which is what Qt reports to the reader.
        hide();
    }
};

class NotificationAccessible : public QAccessibleWidget {
public:
    explicit NotificationAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
};

// Qt reports a plain QFrame with the role of a window frame, and a reader takes a panel
// inside a window for an inactive window of its own.
class PaneAccessible : public QAccessibleWidget {
public:
    PaneAccessible(QWidget* w, QAccessible::Role r) : QAccessibleWidget(w, r) {}
};

// A password field: no text interface at all. Qt's own line edit reports every typed
// character in its text events, whatever the echo mode, and a reader speaks them.
class PasswordAccessible : public QAccessibleWidget {
public:
    explicit PasswordAccessible(QLineEdit* e) : QAccessibleWidget(e, QAccessible::EditableText) {}
    QAccessible::State state() const override {
        // The base state comes first, so focus, visibility and the disabled flag are kept; only
        // the three flags of an edit field are set on top.
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        s.editable = true;
        s.readOnly = static_cast<QLineEdit*>(widget())->isReadOnly();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        // The value reads as empty, while the name and description still come from the base, so
        // the reader can say which field this is.
        return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
    }
};

class ValueAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ValueAccessible(TValueLabel* l) : QAccessibleWidget(l, QAccessible::ProgressBar) {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The reader reaches the value methods only through this cast. It must be a static_cast to
        // the second base class, since that base sits at another address than the object itself
        // and the result travels as a bare void pointer.
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? label()->spoken() : QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return label()->value(); }
    void setCurrentValue(const QVariant&) override {}  // the clock sets it, not the reader
    QVariant maximumValue() const override { return label()->maximum(); }
    QVariant minimumValue() const override { return label()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TValueLabel* label() const { return static_cast<TValueLabel*>(widget()); }
};

class ButtonLabelAccessible : public QAccessibleWidget {
public:
    explicit ButtonLabelAccessible(TButtonLabel* l) : QAccessibleWidget(l, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        // A name set explicitly on the label wins; the visible text stands in only when there is
        // none.
        if (t == QAccessible::Name && own.isEmpty()) return static_cast<QLabel*>(widget())->text();
        return own;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        // Emits the signal directly instead of faking a mouse click, so a window must connect to
        // pressed for the reader's action to have an effect.
        if (name == pressAction())
            Q_EMIT static_cast<TButtonLabel*>(widget())->pressed();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt calls this with the object's own class name first, then with each base class name in turn,
// until some factory answers. The checks that ignore the key therefore match on the first call,
// before Qt's own interface for QLabel or QLineEdit is considered. Null means Qt goes on with its
// own.
QAccessibleInterface* factory(const QString& key, QObject* o) {
    if (!o || !o->isWidgetType()) return nullptr;
    // TAnnouncer has no Q_OBJECT, so qobject_cast cannot recognise it and dynamic_cast is needed.
    if (auto* a = dynamic_cast<TAnnouncer*>(o)) return new NotificationAccessible(a);
    if (auto* v = qobject_cast<TValueLabel*>(o)) return new ValueAccessible(v);
    if (auto* b = qobject_cast<TButtonLabel*>(o)) return new ButtonLabelAccessible(b);
    // Compared by key rather than by cast: a QLabel is a QFrame too, but Qt finds its own
    // interface under the key QLabel before it ever asks for QFrame.
    if (key == QLatin1String("QFrame")) {
        auto* f = static_cast<QFrame*>(o);
        const bool line = f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine;
        return new PaneAccessible(f, line ? QAccessible::Separator : QAccessible::Pane);
    }
    // Every echo mode but Normal counts as a password here, including NoEcho. A Normal field falls
    // through to Qt's line edit interface and keeps its text events.
    if (auto* e = qobject_cast<QLineEdit*>(o))
        if (e->echoMode() != QLineEdit::Normal) return new PasswordAccessible(e);
    return nullptr;
}

}  // namespace

namespace Accessible {

void install() {
    // The static's initialiser runs on the first call only, so later calls do nothing.
    static const bool once = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(once);
}

void announce(QWidget* w, const QString& text) {
    if (!w || text.isEmpty()) return;
    QWidget* window = w->window();
    // One announcer per window is reused. Lacking a meta-object of its own, it is told from the
    // other direct child widgets by its object name alone, so no other direct child of a window
    // may be called announcer.
    auto* a =
        window->findChild<TAnnouncer*>(QStringLiteral("announcer"), Qt::FindDirectChildrenOnly);
    if (!a) a = new TAnnouncer(window);
    // Hidden first because show does nothing on a widget still visible from the previous
    // announcement. The name is set in between, so it is in place when the notification appears.
    a->hide();
    a->setAccessibleName(text);
    a->show();
    // Gone again soon, so that the next announcement appears anew.
    QTimer::singleShot(1000, a, &QWidget::hide);
}

void focusSoon(QWidget* w) {
    if (!w) return;
    // With w as the context object the timer is dropped if the widget is destroyed first, so the
    // captured pointer is not used after that.
    QTimer::singleShot(kFocusDelayMs, w, [w] {
        // Checked when the timer fires, not when it is set, as the widget may have been hidden or
        // disabled during the delay.
        if (w->isVisible() && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace Accessible

void TValueLabel::setValue(int v, const QString& spoken) {
    // New words alone are enough to report: the same number with a different spoken text goes on.
    // Both fields are stored before the event is sent, so a reader that answers it by asking for
    // the value gets the new one.
    if (v == value_ && spoken == spoken_) return;
    value_ = v;
    spoken_ = spoken;
    QAccessibleValueChangeEvent e(this, v);
    QAccessible::updateAccessibility(&e);
}
