// Placing the administration window's labels: each part of the window (bank editor,
// learners, teacher's tools) builds its controls with these.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace FormPlacing {

// A label at its designed place. Our font is not the one the layout was drawn with, so
// a text that does not fit grows its label about the designed centre rather than clip.
inline QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
                     int width = -1, int height = 13) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    const QSize hint = l->sizeHint();
    if (width < 0) width = hint.width();
    if (hint.width() > width) {
        left -= (hint.width() - width) / 2;
        width = hint.width();
    }
    height = qMax(height, hint.height());
    l->setGeometry(left, top, width, height);
    return l;
}

// A label that sits on the left of its edit, right-aligned against it, and moves with it.
inline QLabel* stickyLabel(QWidget* parent, const char* name, const QString& text, QWidget* edit) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QSize hint = l->sizeHint();
    l->setGeometry(edit->x() - 6 - hint.width(), edit->y() + (edit->height() - hint.height()) / 2,
                   hint.width(), hint.height());
    return l;
}

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

}  // namespace FormPlacing
