// The navigator: a row of small buttons that move through a dataset and edit it.
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <iterator>

#include "ui/Guard.h"
#include "ui/Messages.h"
#include "widgets/DBControls.h"

namespace {

constexpr int kButton = 25;

// Glyphs are drawn rather than taken from a font: the fonts at hand lack the media symbols.
QIcon glyph(TDBNavigator::Button b) {
    const qreal dpr = 2.0;
    QPixmap pm(int(16 * dpr), int(16 * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(46, 64, 96);
    auto triangle = [&](qreal x, bool left, qreal h = 10) {
        QPainterPath path;
        const qreal top = 8 - h / 2, bottom = 8 + h / 2, w = h * 0.6;
        if (left) {
            path.moveTo(x + w, top);
            path.lineTo(x, 8);
            path.lineTo(x + w, bottom);
        } else {
            path.moveTo(x, top);
            path.lineTo(x + w, 8);
            path.lineTo(x, bottom);
        }
        path.closeSubpath();
        p.fillPath(path, ink);
    };
    auto bar = [&](qreal x) { p.fillRect(QRectF(x, 3, 1.8, 10), ink); };
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (b) {
        case TDBNavigator::First:
            bar(3.6);
            triangle(6.2, true);
            break;
        case TDBNavigator::Prior:
            triangle(5, true);
            break;
        case TDBNavigator::Next:
            triangle(5, false);
            break;
        case TDBNavigator::Last:
            triangle(4, false);
            bar(10.6);
            break;
        case TDBNavigator::Insert:
            p.setPen(pen);
            p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
            p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
            break;
        case TDBNavigator::Delete:
            p.setPen(pen);
            p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
            break;
        case TDBNavigator::Edit: {
            QPainterPath path;  // an upward triangle, as a caret above the row
            path.moveTo(3.5, 11);
            path.lineTo(8, 4.5);
            path.lineTo(12.5, 11);
            path.closeSubpath();
            p.fillPath(path, ink);
            break;
        }
        case TDBNavigator::Post:
            p.setPen(QPen(QColor(34, 128, 58), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.8, 11.8), QPointF(12.5, 4.5)}));
            break;
        case TDBNavigator::Cancel:
            p.setPen(QPen(QColor(176, 44, 44), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
            p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
            break;
        case TDBNavigator::Refresh: {
            p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(QRectF(3.5, 3.5, 9, 9), 100 * 16, 280 * 16);
            QPainterPath head;  // arrowhead at the arc's open end, pointing clockwise
            head.moveTo(7.2, 1.4);
            head.lineTo(10.6, 3.6);
            head.lineTo(7.2, 5.8);
            head.closeSubpath();
            p.fillPath(head, ink);
            break;
        }
    }
    p.end();
    return QIcon(pm);
}

// Hint and object name suffix of each button, in the order of TDBNavigator::Button.
struct ButtonText {
    const char* hint;
    const char* name;
    const char* spoken;  // what a screen reader says for the picture
};
constexpr ButtonText kButtons[] = {
    {"First record", "First", "Первая запись"},      {"Prior record", "Prior", "Предыдущая запись"},
    {"Next record", "Next", "Следующая запись"},     {"Last record", "Last", "Последняя запись"},
    {"Insert record", "Insert", "Добавить запись"},  {"Delete record", "Delete", "Удалить запись"},
    {"Edit record", "Edit", "Изменить запись"},      {"Post edit", "Post", "Сохранить запись"},
    {"Cancel edit", "Cancel", "Отменить изменения"}, {"Refresh data", "Refresh", "Обновить данные"},
};
static_assert(std::size(kButtons) == TDBNavigator::Refresh + 1);

}  // namespace

TDBNavigator::TDBNavigator(const QString& name, DataSource* src, const QVector<Button>& buttons,
                           bool hints, QWidget* parent)
    : QWidget(parent), src_(src), buttons_(Refresh + 1, nullptr) {
    setObjectName(name);
    for (Button b : buttons) {
        if (buttons_[b]) continue;  // each kind once
        auto* t = new QToolButton(this);
        t->setObjectName(name + "_" + kButtons[b].name);
        t->setIcon(glyph(b));
        t->setIconSize(QSize(16, 16));
        t->setAutoRaise(false);
        t->setFocusPolicy(Qt::NoFocus);  // a click must not take focus from the edited control
        if (hints) t->setToolTip(QString::fromLatin1(kButtons[b].hint));
        t->setAccessibleName(QString::fromUtf8(kButtons[b].spoken));
        connect(t, &QToolButton::clicked, this, guard([this, b] { BtnClick(b); }));
        buttons_[b] = t;
        shown_.append(b);
    }
    if (src) {
        connect(src, &DataSource::dataChanged, this, guard(this, &TDBNavigator::updateEnabled));
        connect(src, &DataSource::recordChanged, this, guard(this, &TDBNavigator::updateEnabled));
        connect(src, &DataSource::stateChanged, this, guard(this, &TDBNavigator::updateEnabled));
    }
    resize(sizeHint());
    updateEnabled();
}

QToolButton* TDBNavigator::button(Button b) const {
    return b >= 0 && b < buttons_.size() ? buttons_[b] : nullptr;
}

QSize TDBNavigator::sizeHint() const {
    return QSize(kButton * int(shown_.size()), kButton);
}

void TDBNavigator::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int n = int(shown_.size());
    if (n == 0) return;
    const int w = width(), h = height();
    for (int i = 0; i < n; ++i) {
        const int left = w * i / n, right = w * (i + 1) / n;
        buttons_[shown_[i]]->setGeometry(left, 0, right - left, h);
    }
}

void TDBNavigator::BtnClick(Button b) {
    Dataset* ds = src_ ? src_->DataSet() : nullptr;
    if (!ds) return;
    // A value still being typed into a grid cell counts, as if Enter had been pressed.
    if (!TDBGrid::commitEdits(src_)) return;
    try {
        switch (b) {
            case First:
                ds->First();
                break;
            case Prior:
                ds->Prior();
                break;
            case Next:
                ds->Next();
                break;
            case Last:
                ds->Last();
                break;
            case Insert:
                ds->Insert();
                break;
            case Delete:
                if (!Msg::confirmDelete()) return;  // Cancel keeps the row
                ds->Delete();
                break;
            case Edit:
                ds->Edit();
                break;
            case Post:
                ds->Post();
                break;
            case Cancel:
                ds->Cancel();
                break;
            case Refresh:
                ds->Refresh();
                break;
        }
    } catch (...) {
        // A refused save keeps the row as typed, and the cell being typed in open.
        TDBGrid::reopenEdits(src_);
        throw;
    }
    updateEnabled();
    Q_EMIT clickedButton(b);
}

void TDBNavigator::updateEnabled() {
    Dataset* ds = src_ ? src_->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    const bool editing = active && (ds->State() == DsState::Edit || ds->State() == DsState::Insert);
    const int n = active ? ds->RecordCount() : 0;
    const int cur = active ? ds->RecNo() : -1;
    // The ends are where the cursor stands, not only where a move has bumped into them.
    const bool atFirst = !active || n == 0 || ds->Bof() || cur <= 0;
    const bool atLast = !active || n == 0 || ds->Eof() || cur >= n - 1;
    auto set = [&](Button b, bool on) {
        if (buttons_[b]) buttons_[b]->setEnabled(on);
    };
    set(First, !atFirst);
    set(Prior, !atFirst);
    set(Next, !atLast);
    set(Last, !atLast);
    set(Insert, active);
    set(Delete, active && n > 0);
    set(Edit, active && !editing);
    set(Post, editing);
    set(Cancel, editing);
    set(Refresh, active);
}
