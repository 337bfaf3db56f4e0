// The account windows with the program's skin: every caption fits the box it is given.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "accounts/Unit2.h"
#include "accounts/Unit3.h"
#include "accounts/Unit5.h"
#include "accounts/Unit9.h"
#include "support/TestEnv.h"
#include "widgets/Skin.h"

class LayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsFit();
};

void LayoutTest::captionsFit() {
    Skin::apply(*qApp);
    TestEnv env;
    env.start();
    // The sign-in window also with each of its message lines, the longest wrapped.
    QList<std::function<void()>> states = {{}, {}, {}, {}, {}, {}};
    QList<QWidget*> windows{Authorization, Registration,  Correct,
                            Infoprof,      Authorization, Authorization};
    states[4] = [] { Authorization->showMessage(TAuthorization::refusedText(), true); };
    states[5] = [] { Authorization->showMessage(TRegistration::createdText(), false); };
    for (int i = 0; i < windows.size(); ++i) {
        QWidget* w = windows[i];
        w->show();
        if (states[i]) states[i]();
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->isHidden()) continue;
            const int need = l->wordWrap()
                                 ? l->heightForWidth(l->contentsRect().width()) - l->height()
                                 : l->fontMetrics().horizontalAdvance(l->text().trimmed());
            const int room = l->wordWrap() ? 0 : l->contentsRect().width();
            QVERIFY2(need <= room && l->fontMetrics().height() <= l->height() + 2,
                     qPrintable(QString("%1.%2: %3 px wide, text needs %4")
                                    .arg(w->objectName(), l->objectName())
                                    .arg(l->contentsRect().width())
                                    .arg(need)));
        }
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            const int need = b->fontMetrics().horizontalAdvance(b->text()) + 8;
            QVERIFY2(need <= b->width(), qPrintable(w->objectName() + "." + b->objectName()));
        }
        for (QCheckBox* c : w->findChildren<QCheckBox*>())
            QVERIFY2(c->sizeHint().width() <= c->width(),
                     qPrintable(QString("%1.%2: %3 px wide, needs %4")
                                    .arg(w->objectName(), c->objectName())
                                    .arg(c->width())
                                    .arg(c->sizeHint().width())));
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                QVERIFY2(w->rect().contains(child->geometry()),
                         qPrintable(w->objectName() + "." + child->objectName() +
                                    " outside its window"));
        w->hide();
    }
}

TRIVESTA_TEST_MAIN(LayoutTest)
#include "tst_layout.moc"
