// Paints the start picture: title, a monitor showing a Linux desktop with a file manager and
// a terminal, and a penguin beside it.
#include "app/picture/StartPicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace StartPicture {

namespace {

QFont font(const QString& family, int px, int weight = QFont::Normal) {
    QFont f(family);
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void background(QPainter& p) {
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0.0, QColor(24, 36, 62));
    g.setColorAt(0.55, QColor(38, 62, 98));
    g.setColorAt(1.0, QColor(30, 48, 78));
    p.fillRect(0, 0, kWidth, kHeight, g);
    // Soft light behind the monitor and the penguin.
    auto glow = [&](QPointF c, qreal r, QColor col) {
        QRadialGradient rg(c, r);
        rg.setColorAt(0, col);
        col.setAlpha(0);
        rg.setColorAt(1, col);
        p.setPen(Qt::NoPen);
        p.setBrush(rg);
        p.drawEllipse(c, r, r);
    };
    glow({250, 260}, 300, QColor(90, 140, 200, 70));
    glow({530, 250}, 130, QColor(140, 190, 240, 60));
    // A few faint diagonal streaks, like a wallpaper's.
    p.setPen(QPen(QColor(255, 255, 255, 14), 18));
    for (int i = 0; i < 5; ++i) p.drawLine(-100 + i * 160, kHeight, 160 + i * 160, 0);
}

void title(QPainter& p) {
    const QString t = "Тривеста";
    QFont f = font("DejaVu Sans", 44, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(f);
    const QRect r(0, 8, kWidth, 58);
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(r.translated(2, 3), Qt::AlignCenter, t);
    p.setPen(QColor(250, 250, 255));
    p.drawText(r, Qt::AlignCenter, t);
    p.setFont(font("DejaVu Sans", 14));
    p.setPen(QColor(178, 204, 238));
    p.drawText(QRect(0, 66, kWidth, 22), Qt::AlignCenter,
               "интерактивный самоучитель операционной системы Linux");
    p.setPen(QPen(QColor(178, 204, 238, 120), 1));
    p.drawLine(150, 94, 449, 94);
}

void windowFrame(QPainter& p, const QRect& r, const QString& caption, QColor bar, QColor text,
                 QColor body) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(r.translated(3, 4), 6, 6);
    QPainterPath clip;
    clip.addRoundedRect(r, 6, 6);
    p.save();
    p.setClipPath(clip);
    p.fillRect(r, body);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 20), bar);
    p.setFont(font("DejaVu Sans", 10, QFont::DemiBold));
    p.setPen(text);
    p.drawText(QRect(r.left(), r.top(), r.width(), 20), Qt::AlignCenter, caption);
    // Close button at the right of the title bar.
    p.setBrush(QColor(text.red(), text.green(), text.blue(), 60));
    p.drawEllipse(QPoint(r.right() - 11, r.top() + 10), 5, 5);
    p.restore();
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 6, 6);
}

void folder(QPainter& p, int x, int y, QColor c, const QString& label) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.darker(120));
    p.drawRoundedRect(QRect(x, y, 14, 6), 2, 2);
    p.setBrush(c);
    p.drawRoundedRect(QRect(x, y + 3, 30, 21), 3, 3);
    p.setPen(QColor(50, 54, 64));
    p.setFont(font("DejaVu Sans", 8));
    p.drawText(QRect(x - 12, y + 26, 54, 14), Qt::AlignHCenter | Qt::AlignTop, label);
}

void fileManager(QPainter& p, const QRect& r) {
    windowFrame(p, r, "Домашняя папка", QColor(232, 233, 237), QColor(60, 62, 70),
                QColor(250, 250, 251));
    const QRect side(r.left(), r.top() + 20, 74, r.height() - 20);
    p.fillRect(side.adjusted(1, 0, 0, -1), QColor(238, 239, 242));
    p.setFont(font("DejaVu Sans", 9));
    const QStringList places{"Домашняя", "Документы", "Загрузки", "Музыка", "Корзина"};
    for (int i = 0; i < places.size(); ++i) {
        const QRect row(side.left() + 4, side.top() + 8 + i * 18, side.width() - 8, 16);
        if (i == 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(53, 132, 228));
            p.drawRoundedRect(row, 3, 3);
            p.setPen(Qt::white);
        } else {
            p.setPen(QColor(70, 74, 84));
        }
        p.drawText(row.adjusted(5, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, places[i]);
    }
    const QColor blue(98, 160, 234), yellow(246, 196, 80);
    const int x0 = side.right() + 18, y0 = r.top() + 34, dx = 56;
    folder(p, x0, y0, blue, "Документы");
    folder(p, x0 + dx, y0, blue, "Загрузки");
    folder(p, x0 + 2 * dx, y0, yellow, "Музыка");
    folder(p, x0, y0 + 52, yellow, "Видео");
    folder(p, x0 + dx, y0 + 52, blue, "Проекты");
}

void terminal(QPainter& p, const QRect& r) {
    // The title and the last prompt show the folder the session ended in, as bash does.
    windowFrame(p, r, "user@debian: ~/Документы", QColor(48, 50, 58), QColor(220, 222, 228),
                QColor(30, 31, 36));
    QFont mono = font("DejaVu Sans Mono", 10);
    p.setFont(mono);
    struct Line {
        QString prompt, text, dir = "~";
    };
    const QList<Line> lines{{"$ ", "ls"},           {"", "Документы  Загрузки  Музыка"},
                            {"$ ", "pwd"},          {"", "/home/user"},
                            {"$ ", "uname -o"},     {"", "GNU/Linux"},
                            {"$ ", "cd Документы"}, {"$ ", "", "~/Документы"}};
    const QFontMetrics fm(mono);
    int y = r.top() + 34;
    for (const Line& l : lines) {
        int x = r.left() + 10;
        if (!l.prompt.isEmpty()) {
            p.setPen(QColor(138, 226, 52));
            p.drawText(x, y, "user@debian");
            x += fm.horizontalAdvance("user@debian");
            p.setPen(QColor(220, 222, 228));
            p.drawText(x, y, ":");
            x += fm.horizontalAdvance(":");
            p.setPen(QColor(114, 159, 207));
            p.drawText(x, y, l.dir);
            x += fm.horizontalAdvance(l.dir);
            p.setPen(QColor(220, 222, 228));
            p.drawText(x, y, l.prompt);
            x += fm.horizontalAdvance(l.prompt);
        }
        p.setPen(QColor(236, 238, 242));
        p.drawText(x, y, l.text);
        x += fm.horizontalAdvance(l.text);
        if (&l == &lines.last())  // the cursor
            p.fillRect(QRect(x, y - fm.ascent(), fm.horizontalAdvance('m'), fm.height()),
                       QColor(220, 222, 228));
        y += fm.height() + 2;
    }
}

void monitor(QPainter& p) {
    const QRect bezel(20, 106, 446, 296);
    const QRect screen = bezel.adjusted(9, 9, -9, -17);
    // Stand.
    QPainterPath stand;
    stand.moveTo(bezel.center().x() - 34, bezel.bottom());
    stand.lineTo(bezel.center().x() + 34, bezel.bottom());
    stand.lineTo(bezel.center().x() + 48, 440);
    stand.lineTo(bezel.center().x() - 48, 440);
    stand.closeSubpath();
    p.setPen(Qt::NoPen);
    QLinearGradient sg(0, bezel.bottom(), 0, 440);
    sg.setColorAt(0, QColor(40, 43, 52));
    sg.setColorAt(1, QColor(70, 74, 86));
    p.setBrush(sg);
    p.drawPath(stand);
    p.setBrush(QColor(58, 62, 74));
    p.drawRoundedRect(QRect(bezel.center().x() - 90, 438, 180, 9), 4, 4);
    // Bezel and screen.
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawRoundedRect(bezel.translated(4, 6), 12, 12);
    QLinearGradient bg(0, bezel.top(), 0, bezel.bottom());
    bg.setColorAt(0, QColor(52, 55, 66));
    bg.setColorAt(1, QColor(28, 30, 37));
    p.setBrush(bg);
    p.drawRoundedRect(bezel, 12, 12);
    p.setBrush(QColor(120, 190, 255));
    p.drawEllipse(QPoint(bezel.center().x(), bezel.bottom() - 8), 2, 2);

    p.save();
    p.setClipRect(screen);
    QLinearGradient wg(screen.topLeft(), screen.bottomRight());
    wg.setColorAt(0, QColor(34, 109, 160));
    wg.setColorAt(0.6, QColor(64, 150, 170));
    wg.setColorAt(1, QColor(112, 180, 160));
    p.fillRect(screen, wg);
    p.setPen(QPen(QColor(255, 255, 255, 30), 30));
    p.drawArc(QRect(screen.left() - 80, screen.top() + 90, 620, 300), 0, 180 * 16);
    // Top panel.
    const QRect panel(screen.left(), screen.top(), screen.width(), 17);
    p.fillRect(panel, QColor(22, 23, 28));
    p.setFont(font("DejaVu Sans", 9, QFont::DemiBold));
    p.setPen(QColor(235, 236, 240));
    p.drawText(panel.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, "Обзор");
    p.drawText(panel, Qt::AlignCenter, "9:41");
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 236, 240));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPoint(panel.right() - 12 - i * 12, panel.center().y() + 1), 3, 3);

    fileManager(p, QRect(screen.left() + 14, screen.top() + 30, 250, 150));
    terminal(p, QRect(screen.left() + 170, screen.top() + 96, 250, 162));
    p.restore();
}

void penguin(QPainter& p) {
    const qreal cx = 538, top = 176;
    p.setPen(Qt::NoPen);
    // Shadow.
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(QPointF(cx, top + 178), 46, 8);
    // Flippers.
    p.setBrush(QColor(22, 22, 26));
    p.save();
    p.translate(cx - 40, top + 104);
    p.rotate(18);
    p.drawEllipse(QRectF(-11, -34, 22, 68));
    p.restore();
    p.save();
    p.translate(cx + 40, top + 104);
    p.rotate(-18);
    p.drawEllipse(QRectF(-11, -34, 22, 68));
    p.restore();
    // Body and head.
    QRadialGradient body(QPointF(cx - 14, top + 60), 110);
    body.setColorAt(0, QColor(62, 64, 72));
    body.setColorAt(1, QColor(14, 14, 18));
    p.setBrush(body);
    p.drawEllipse(QRectF(cx - 44, top + 40, 88, 134));
    p.drawEllipse(QRectF(cx - 32, top, 64, 66));
    // Belly.
    QRadialGradient belly(QPointF(cx, top + 100), 60);
    belly.setColorAt(0, QColor(255, 255, 255));
    belly.setColorAt(1, QColor(222, 226, 232));
    p.setBrush(belly);
    p.drawEllipse(QRectF(cx - 31, top + 62, 62, 106));
    p.drawEllipse(QRectF(cx - 18, top + 30, 36, 40));
    // Eyes.
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(cx - 17, top + 16, 15, 19));
    p.drawEllipse(QRectF(cx + 2, top + 16, 15, 19));
    p.setBrush(QColor(16, 16, 20));
    p.drawEllipse(QRectF(cx - 11, top + 23, 7, 9));
    p.drawEllipse(QRectF(cx + 5, top + 23, 7, 9));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(cx - 9, top + 24, 2.5, 2.5));
    p.drawEllipse(QRectF(cx + 7, top + 24, 2.5, 2.5));
    // Beak.
    QPainterPath beak;
    beak.moveTo(cx - 15, top + 41);
    beak.quadTo(cx, top + 31, cx + 15, top + 41);
    beak.quadTo(cx, top + 56, cx - 15, top + 41);
    p.setBrush(QColor(246, 170, 30));
    p.drawPath(beak);
    p.setPen(QPen(QColor(200, 120, 10), 1));
    p.drawLine(QPointF(cx - 12, top + 42), QPointF(cx + 12, top + 42));
    p.setPen(Qt::NoPen);
    // Feet.
    p.setBrush(QColor(246, 170, 30));
    p.drawEllipse(QRectF(cx - 42, top + 160, 38, 18));
    p.drawEllipse(QRectF(cx + 4, top + 160, 38, 18));
}

}  // namespace

QPixmap make() {
    QPixmap pm(kWidth, kHeight);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    background(p);
    title(p);
    monitor(p);
    penguin(p);
    return pm;
}

}  // namespace StartPicture
