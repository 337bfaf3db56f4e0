// The look: the application font and the colours the windows rely on, and that the small
// captions of the windows fit their controls in that font.
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "support/TestEnv.h"
#include "widgets/DBControls.h"
#include "widgets/Skin.h"

class TstSkin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Skin::apply(*qApp); }
    void applicationFont();
    void colours();
    void captionsFit_data();
    void captionsFit();
    void passwordMask();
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

TRIVESTA_TEST_MAIN(TstSkin)
#include "tst_skin.moc"
