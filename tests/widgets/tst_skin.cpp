// The look: the application font and the colours the windows rely on, and that the small
// captions of the windows fit their controls in that font.
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "accounts/Unit2.h"
#include "support/TestEnv.h"
#include "textbook/Unit7.h"
#include "ui/Windows.h"
#include "widgets/DBControls.h"
#include "widgets/Skin.h"

class TstSkin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Skin::apply(*qApp); }
    void cleanup() { Skin::setDark(*qApp, false); }
    void applicationFont();
    void colours();
    void captionsFit_data();
    void captionsFit();
    void passwordMask();
    void darkWindows_data();
    void darkWindows();
    void darkAndBack();
};

void TstSkin::applicationFont() {
    const QFont f = QApplication::font();
    QCOMPARE(f.pixelSize(), 11);
    QCOMPARE(QFontInfo(f).family(), QString("Liberation Sans"));
    // The other platform's font names land on the same metric-compatible face.
    for (const char* name : {"MS Sans Serif", "Tahoma"}) {
        QFont g(QString::fromLatin1(name));
        g.setPixelSize(11);
        QCOMPARE(QFontInfo(g).family(), QString("Liberation Sans"));
    }
    // Cyrillic comes from the face itself, not from a fallback.
    QFontMetrics fm(f);
    for (QChar c : QString("АБВЖЩЫЭЮЯабвжщыэюяЁё")) QVERIFY2(fm.inFont(c), qPrintable(QString(c)));
    QVERIFY(qApp->styleSheet().contains("QPushButton"));
}

void TstSkin::colours() {
    QWidget w;
    auto* label = new QLabel("Фамилия", &w);
    auto* edit = new TDBEdit("e", nullptr, "Name", &w);
    auto* memo = new TDBMemo("m", nullptr, "a", &w);
    auto* combo = new TDBComboBox("c", nullptr, "glava", {"", "1"}, &w);
    auto* tree = new QTreeWidget(&w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const QColor labelColour(66, 69, 82), editColour(242, 242, 245);
    QCOMPARE(label->palette().color(label->foregroundRole()), labelColour);
    for (QWidget* x : std::initializer_list<QWidget*>{edit, memo, combo, tree}) {
        QCOMPARE(x->palette().color(QPalette::Base), editColour);
        QCOMPARE(x->palette().color(QPalette::Text), QColor(Qt::black));
    }
    // What is drawn, not only what is set: the middle of an empty edit is the edit colour,
    // read-only ones (the profile's) included.
    edit->resize(120, 21);
    for (bool ro : {false, true}) {
        edit->setReadOnly(ro);
        const QImage img = edit->grab().toImage();
        QCOMPARE(QColor(img.pixel(img.width() / 2, img.height() / 2)), editColour);
    }
}

void TstSkin::captionsFit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("button");
    QTest::newRow("surname label") << "Фамилия" << 49 << false;
    QTest::newRow("group label") << "Группа" << 35 << false;
    QTest::newRow("name label") << "Имя " << 25 << false;
    QTest::newRow("account label") << "Учетные данные пользователя" << 161 << false;
    QTest::newRow("marks label") << "Успеваемасть по результатам тестирования изученных глав:"
                                 << 316 << false;
    QTest::newRow("points label") << "Оценки представлены в баллах по каждой главе" << 252 << false;
    QTest::newRow("finish") << "Завершить тестирование" << 153 << true;
    QTest::newRow("export") << "Вывод данных в MS Exel" << 185 << true;
    QTest::newRow("start") << "Начать обучение" << 105 << true;
    QTest::newRow("admin") << "Администратор" << 105 << true;
    QTest::newRow("main menu") << "Главное меню" << 89 << true;
}

void TstSkin::captionsFit() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, button);
    QWidget w;
    QWidget* c = button ? static_cast<QWidget*>(new QPushButton(text, &w))
                        : static_cast<QWidget*>(new QLabel(text, &w));
    c->ensurePolished();
    const int need = c->fontMetrics().horizontalAdvance(text) + (button ? 10 : 0);
    QVERIFY2(need <= width, qPrintable(QString("needs %1 of %2").arg(need).arg(width)));
    QVERIFY(c->fontMetrics().height() <= 13);
}

// A masked edit shows "*" for each character, whatever the style sheet does.
void TstSkin::passwordMask() {
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    edit.setText("секрет");
    edit.ensurePolished();
    QCOMPARE(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit),
             int('*'));
    QCOMPARE(edit.displayText(), QString("******"));
}

namespace {

double luminance(QRgb c) {
    auto lin = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double contrast(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The luminance of the ground under `r` in a window's picture: the median over the area
// inside its frame (or, for a label with none, with a margin round it), where the text's
// pixels are the fewer.
double groundIn(const QImage& img, QRect r, int inset = 3) {
    r = r.adjusted(inset, inset, -inset, -inset).intersected(img.rect());
    std::vector<double> l;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) l.push_back(luminance(img.pixel(x, y)));
    if (l.empty()) return -1;
    std::nth_element(l.begin(), l.begin() + qsizetype(l.size() / 2), l.end());
    return l[l.size() / 2];
}

}  // namespace

// Every window of the program, its message boxes and the sign-in's red line read in either
// look: each text stands out from its ground, and in the dark look the grounds are dark.
void TstSkin::darkWindows_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TstSkin::darkWindows() {
    QFETCH(bool, dark);
    TestEnv env;
    env.start();
    Skin::setDark(*qApp, dark);
    QCOMPARE(Skin::dark(), dark);
    // Every window, those made at their first use too.
    for (int i = 0; i < int(Win::Count); ++i) Windows::get(Win(i));
    for (const char* name : {"BookSearch", "Review", "History"}) QVERIFY(windowNamed(name));
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, "Подтверждение",
                                             "Вы действительно хотите выйти?",
                                             QMessageBox::Yes | QMessageBox::No);

    QStringList faults;
    int texts = 0;
    QList<QWidget*> windows{box.get()};
    // The intro window is black in either look, its web page its own.
    for (QWidget* w : QApplication::topLevelWidgets())
        if ((w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) &&
            w->objectName() != "Movie")
            windows << w;
    for (QWidget* w : std::as_const(windows)) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double whole = groundIn(img, img.rect());
        // The start window's picture is dark in either look; every other window follows it.
        if (dark && w->objectName() != "Main" && whole > 0.1)
            faults << w->objectName() + ": a light ground";
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!c->isVisibleTo(w) || !c->isEnabled() || c->width() < 4 || c->height() < 4)
                continue;
            auto* label = qobject_cast<QLabel*>(c);
            auto* button = qobject_cast<QAbstractButton*>(c);
            auto* edit = qobject_cast<QLineEdit*>(c);
            QString text;
            if (label && label->pixmap().isNull()) text = label->text().trimmed();
            if (button) text = button->text();
            if (edit) text = edit->text();
            if (text.isEmpty()) continue;
            ++texts;
            // The text's colour as the style draws it, on the ground as drawn.
            const QRgb fg = c->palette().color(c->foregroundRole()).rgb();
            const double under =
                groundIn(img, QRect(c->mapTo(w, QPoint(0, 0)), c->size()), label ? -4 : 3);
            if (under < 0) continue;
            const double r = contrast(luminance(fg), under);
            if (r < 4.5)
                faults << QStringLiteral("%1/%2 «%3»: contrast %4")
                              .arg(w->objectName(), c->objectName(), text)
                              .arg(r, 0, 'f', 2);
        }
        w->hide();
    }
    QVERIFY2(windows.size() > 15, qPrintable(QString::number(windows.size())));
    QVERIFY2(texts > 80, qPrintable(QString::number(texts)));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));

    // The red line is red in either look.
    Authorization->show();
    QVERIFY(QTest::qWaitForWindowExposed(Authorization));
    Authorization->showMessage(TAuthorization::refusedText(), true);
    QLabel* message = Authorization->messageLabel;
    QVERIFY(!message->isHidden());
    const QImage shown = Authorization->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at(message->mapTo(Authorization, QPoint(0, 0)), message->size());
    const double r = contrast(luminance(message->palette().color(QPalette::WindowText).rgb()),
                              groundIn(shown, at, -4));
    QVERIFY2(r >= 4.5, qPrintable(QString::number(r)));
    const QImage line = shown.copy(at);
    int red = 0;
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x) {
            const QColor c = line.pixelColor(x, y);
            if (c.red() > 150 && c.red() > c.green() + 80 && c.red() > c.blue() + 80) ++red;
        }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
    Skin::setDark(*qApp, false);
}

// Off again, the look is the usual one to the colour: the palette and the style sheet.
void TstSkin::darkAndBack() {
    const QPalette before = qApp->palette();
    const QString sheet = qApp->styleSheet();
    Skin::setDark(*qApp, true);
    QVERIFY(Skin::dark());
    QVERIFY(qApp->palette().color(QPalette::Window).lightness() < 80);
    Skin::setDark(*qApp, true);  // twice changes nothing
    Skin::setDark(*qApp, false);
    QVERIFY(!Skin::dark());
    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(qApp->palette(), before);
    // The usual skin applied again ends a dark look too.
    Skin::setDark(*qApp, true);
    Skin::apply(*qApp);
    QVERIFY(!Skin::dark());
}

TRIVESTA_TEST_MAIN(TstSkin)
#include "tst_skin.moc"
