// The intro window: the video page, "Пропустить", Esc, and the end step that opens chapter 1.
#include "textbook/Unit4.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include "data/Unit6.h"
#include "textbook/PageMap.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Accessible.h"

Instance<TMovie, Win::Movie> Movie;

namespace {
// A link's blue, light enough to read on the black window.
const char* const kSkipStyle = "QLabel { color: rgb(90, 150, 255); font-size: 11px; }";
const char* const kSkipHoverStyle = "QLabel { color: palette(window-text); font-size: 11px; }";
}  // namespace

TMovie::TMovie(QWidget* parent)
    : TForm("Movie", "Movie", 440, 325, TForm::Frame::None, TForm::Position::Desktop, parent) {
    bindInstance(this, Movie, Win::Movie);
    Windows::requests().startIntro = [this] {
        webbrowser->Navigate(path + "/content/intro.html");
        Timer1->start();
    };
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("TMovie#Movie { background-color: black; }");
    // The window's text colour, which the link takes under the mouse, is light on black.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(235, 235, 240));
    setPalette(pal);

    webbrowser = place(new TWebViewer("webbrowser", this), 0, 0, 440, 313);
    webbrowser->setPageBackground(Qt::black);

    auto* skip = new TButtonLabel("Пропустить", this);
    sWebLabel1 = skip;
    // A screen reader presses it as a button.
    connect(skip, &TButtonLabel::pressed, this, guard(this, &TMovie::sWebLabel1Click));
    sWebLabel1->setObjectName("sWebLabel1");
    sWebLabel1->setStyleSheet(kSkipStyle);
    sWebLabel1->setCursor(Qt::PointingHandCursor);
    sWebLabel1->setAlignment(Qt::AlignCenter);
    // Centred where the link stands, widened only if this font's text needs more room.
    const int w = qMax(59, sWebLabel1->fontMetrics().horizontalAdvance(sWebLabel1->text()) + 2);
    const int h = qMax(13, sWebLabel1->fontMetrics().height());
    place(sWebLabel1, 190 - (w - 59) / 2, 312 - (h - 13) / 2, w, h);
    sWebLabel1->installEventFilter(this);
    // Reachable without a mouse: Tab to the link, Enter or Space skips.
    sWebLabel1->setFocusPolicy(Qt::StrongFocus);
    sWebLabel1->setAccessibleName("Пропустить видео");

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(54850);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, guard(this, &TMovie::Timer1Timer));
}

void TMovie::Timer1Timer() {
    hide();
    Windows::Show(Win::Book);
    Timer1->stop();

    CurrentUser& user = Session::current().user;
    Query* q = DM->ADOQuery1;
    q->SetSQL("Update accounts set progress = progress + 1 where id=" +
              QString::number(user.user_id));
    q->ExecSQL();
    Session::expectAccountWritten(q->RowsAffected());

    q->SetSQL("SELECT * FROM accounts WHERE id=" + QString::number(user.user_id));
    q->Open();
    user.progress = int(q->FieldByName("progress").AsInteger());
}

void TMovie::sWebLabel1Click() {
    // Only while the intro plays: the end step runs once for each showing.
    if (isHidden()) return;
    webbrowser->Navigate(PageMap::namedFile(path, "black.html"));
    Timer1Timer();
}

void TMovie::FormKeyDown(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) sWebLabel1Click();
}

bool TMovie::eventFilter(QObject* watched, QEvent* e) {
    if (watched == sWebLabel1) {
        switch (e->type()) {
            case QEvent::Enter:
                sWebLabel1->setStyleSheet(kSkipHoverStyle);
                break;
            case QEvent::Leave:
            case QEvent::FocusOut:
                sWebLabel1->setStyleSheet(kSkipStyle);
                break;
            case QEvent::FocusIn:
                sWebLabel1->setStyleSheet(kSkipHoverStyle);
                break;
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(e)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                    Guard::run([this] { sWebLabel1Click(); });
                    return true;
                }
                break;
            }
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
                    sWebLabel1->rect().contains(
                        static_cast<QMouseEvent*>(e)->position().toPoint())) {
                    Guard::run([this] { sWebLabel1Click(); });
                    return true;
                }
                break;
            default:
                break;
        }
    }
    // Key preview: Esc reaches the window whichever of its controls has the focus.
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Escape) {
                Guard::run([this, k] { FormKeyDown(k); });
                return true;
            }
        }
    }
    return TForm::eventFilter(watched, e);
}

void TMovie::showEvent(QShowEvent* e) {
    qApp->installEventFilter(this);
    TForm::showEvent(e);
}

void TMovie::hideEvent(QHideEvent* e) {
    qApp->removeEventFilter(this);
    TForm::hideEvent(e);
}
