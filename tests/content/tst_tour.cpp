// The introduction's tour of the textbook window: it names every button a learner sees there
// and every shortcut the window answers, so a control added later cannot go unmentioned.
#include <QAbstractButton>
#include <QFile>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>

#include "support/HtmlScan.h"
#include "support/TestEnv.h"
#include "textbook/Unit7.h"
#include "ui/Session.h"

namespace {

// Words only, in lower case: captions carry marks ("# ", "< ", " >") the page sets apart.
QString words(const QString& text) {
    QString out;
    for (const QChar c : text.toLower()) out += c.isLetterOrNumber() ? c : QChar(' ');
    return out.simplified();
}

QString introText() {
    QFile f(QStringLiteral(TRIVESTA_SOURCE_DIR) + "/content/0.html");
    return f.open(QIODevice::ReadOnly) ? HtmlScan::plainText(QString::fromUtf8(f.readAll()))
                                       : QString();
}

}  // namespace

class TstTour : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyButtonAndShortcutNamed() {
        const QString intro = introText();
        QVERIFY(!intro.isEmpty());
        TestEnv env;
        const int id = env.addAccount("learner", "secret", 1);
        env.start();
        Session::current().user = {id, 0, 1};
        Book->Show();
        QVERIFY(QTest::qWaitForWindowActive(Book));

        const QString said = words(intro);
        QStringList missing;
        int buttons = 0;
        for (QAbstractButton* b : Book->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(Book) || b->text().trimmed().isEmpty()) continue;
            ++buttons;
            if (!said.contains(words(b->text()))) missing << b->text();
        }
        int keys = 0;
        for (QShortcut* s : Book->findChildren<QShortcut*>()) {
            if (!s->isEnabled() || s->key().isEmpty()) continue;
            ++keys;
            const QString key = s->key().toString(QKeySequence::PortableText);
            if (!intro.contains(key)) missing << key;
        }
        // The window this tour describes: its row of buttons and its three keys at least.
        QVERIFY2(buttons >= 7, qPrintable(QString("кнопок %1").arg(buttons)));
        QVERIFY2(keys >= 3, qPrintable(QString("сочетаний %1").arg(keys)));
        QVERIFY2(missing.isEmpty(), qPrintable("введение не называет: " + missing.join(", ")));
    }

    // The check above compares words, so it must tell a caption that is there from one that
    // is not.
    void wordsCompare() {
        QVERIFY(words("Кнопка «#\u00a0Командный тренажер» открывает")
                    .contains(words("# Командный тренажер")));
        QVERIFY(words("«&lt;\u00a0Назад»").contains(words("< Назад")));
        QVERIFY(!words("кнопки «Далее» и «Назад»").contains(words("Разбор")));
    }
};

QTEST_MAIN(TstTour)
#include "tst_tour.moc"
