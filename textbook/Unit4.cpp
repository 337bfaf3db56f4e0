// The intro window: the video page with its subtitles, pause and replay, "Пропустить", Esc,
// and the end step that opens chapter 1.
#include "textbook/Unit4.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPalette>

#include "data/Unit6.h"
#include "textbook/PageMap.h"
#include "ui/Guard.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Accessible.h"

Instance<TMovie, Win::Movie> Movie;

Q_LOGGING_CATEGORY(lcIntro, "trivesta.intro")

namespace {
// A link's blue, light enough to read on the black window, near white under the mouse or
// the focus; its key in grey beside it.
const char* const kSkipStyle = "QLabel { color: rgb(90, 150, 255); font-size: 11px; }";
const char* const kSkipHoverStyle = "QLabel { color: rgb(235, 235, 240); font-size: 11px; }";
const char* const kKeyColour = "#9096a6";
const char* const kBoxStyle =
    "QCheckBox { color: rgb(215, 218, 226); font-size: 11px; spacing: 4px; }"
    "QCheckBox:disabled { color: rgb(110, 112, 120); }";
// Light text on a dark, nearly opaque band: readable on every slide, light or dark.
const char* const kSubtitleStyle =
    "QLabel { color: white; background-color: rgba(0, 0, 0, 200); border-radius: 3px; }";
constexpr int kSubtitlePadX = 8, kSubtitlePadY = 2;
// The slides keep their last 50 of 313 rows for a footer line; the band stands there, its
// foot just above the strip of links.
constexpr int kSubtitleFoot = 309;

// The video's wanted state, set again on every question, so a pause asked for before the
// video was ready still holds; the answer is where the video is, in seconds (-1: no video).
const char* const kPlayState = R"JS(
(function (paused) {
  var v = document.querySelector('video');
  if (!v) return -1;
  if (paused) {
    if (!v.paused) v.pause();
  } else if (v.paused && !v.ended && v.readyState > 0) {
    var p = v.play();
    // Where sound may not start by itself, silently rather than not at all.
    if (p && p.catch) p.catch(function (e) {
      if (e && e.name === 'NotAllowedError') { v.muted = true; v.play(); }
    });
  }
  return v.currentTime;
})(%1)
)JS";
const char* const kRestart = R"JS(
(function () {
  var v = document.querySelector('video');
  if (!v) return -1;
  v.currentTime = 0;
  var p = v.play();
  if (p && p.catch) p.catch(function () {});
  return 0;
})()
)JS";

QString linkText(const QString& name, const QString& key) {
    return QStringLiteral("%1 <span style=\"color:%2\">(%3)</span>")
        .arg(name.toHtmlEscaped(), QLatin1String(kKeyColour), key.toHtmlEscaped());
}

bool isEnter(const QKeyEvent* k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// The window's letter keys, on a Latin or a Russian layout (К and С share R's and C's keys;
// their key codes are the capitals' code points).
enum class IntroKey { None, Pause, Replay, Subtitles };
IntroKey introKey(const QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_Space:
            return IntroKey::Pause;
        case Qt::Key_R:
        case 0x041A:  // К
            return IntroKey::Replay;
        case Qt::Key_C:
        case 0x0421:  // С
            return IntroKey::Subtitles;
        default:
            return IntroKey::None;
    }
}

}  // namespace

TMovie::TMovie(QWidget* parent)
    : TForm("Movie", "Movie", 440, 325, TForm::Frame::None, TForm::Position::Desktop, parent) {
    bindInstance(this, Movie, Win::Movie);
    Windows::requests().startIntro = [this] { startPlaying(); };
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("TMovie#Movie { background-color: black; }");
    // The window's text colour, which the link takes under the mouse, is light on black.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(235, 235, 240));
    setPalette(pal);
    // The window's font, 11 pixels, set here so the strip is measured in the size it draws.
    QFont wf = font();
    wf.setPixelSize(11);
    setFont(wf);

    webbrowser = place(new TWebViewer("webbrowser", this), 0, 0, 440, 313);
    webbrowser->setPageBackground(Qt::black);

    subtitles = new QLabel(this);
    subtitles->setObjectName("subtitles");
    subtitles->setStyleSheet(kSubtitleStyle);
    QFont sf = font();
    sf.setPixelSize(13);
    sf.setWeight(QFont::DemiBold);
    subtitles->setFont(sf);
    subtitles->setWordWrap(true);
    subtitles->setAlignment(Qt::AlignCenter);
    subtitles->setTextFormat(Qt::PlainText);
    subtitles->setContentsMargins(kSubtitlePadX, kSubtitlePadY, kSubtitlePadX, kSubtitlePadY);
    subtitles->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitles->hide();

    buildStrip();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kIntroMs);
    Timer1->setSingleShot(true);
    // To the millisecond, also after a pause: a coarse timer may run 5 % (near 3 s) over.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, guard(this, &TMovie::Timer1Timer));

    positionTimer = new QTimer(this);
    positionTimer->setObjectName("positionTimer");
    positionTimer->setInterval(kPositionMs);
    connect(positionTimer, &QTimer::timeout, this, guard(this, &TMovie::askPosition));
}

// The strip under the video, left to right in the tab order: pause, replay, skip, subtitles;
// each names its key.
void TMovie::buildStrip() {
    pauseButton = addLink("Пауза", "Пробел", [this] { togglePause(); });
    pauseButton->setObjectName("pauseButton");
    pauseButton->setToolTip("Пауза и продолжение: пробел");
    // As wide as its longer text, so the strip does not shift when it changes.
    const int pauseW = fontMetrics().horizontalAdvance("Дальше (Пробел)") + 4;
    // The strip's height: the link's, or the font's if that is taller, inside the window.
    const int stripH = qMax(13, fontMetrics().height());
    const int stripY = qMin(312 - (stripH - 13) / 2, 325 - stripH);
    place(pauseButton, 6, stripY, pauseW, stripH);
    replayButton = addLink("Сначала", "R", [this] { replay(); });
    replayButton->setObjectName("replayButton");
    replayButton->setToolTip("Смотреть сначала: R");
    place(replayButton, 6 + pauseW + 8, stripY, fontMetrics().horizontalAdvance("Сначала (R)") + 4,
          stripH);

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
    place(sWebLabel1, 190 - (w - 59) / 2, stripY, w, stripH);
    links_.insert(sWebLabel1, [this] { sWebLabel1Click(); });
    sWebLabel1->installEventFilter(this);
    // Reachable without a mouse: Tab to the link, Enter skips.
    sWebLabel1->setFocusPolicy(Qt::StrongFocus);
    sWebLabel1->setAccessibleName("Пропустить видео");
    sWebLabel1->setAccessibleDescription("Клавиша Esc");
    sWebLabel1->setToolTip("Пропустить вступление: Esc");
    auto* skipKey = new QLabel(QStringLiteral("(Esc)"), this);
    skipKey->setObjectName("skipKey");
    skipKey->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(QLatin1String(kKeyColour)));
    skipKey->setAccessibleName(sWebLabel1->accessibleDescription());
    place(skipKey, sWebLabel1->geometry().right() + 3, stripY,
          fontMetrics().horizontalAdvance(skipKey->text()) + 2, stripH);

    subtitlesBox = new QCheckBox("Субтитры (C)", this);
    subtitlesBox->setObjectName("subtitlesBox");
    subtitlesBox->setStyleSheet(kBoxStyle);
    subtitlesBox->setChecked(true);
    subtitlesBox->setAccessibleName("Субтитры");
    subtitlesBox->setAccessibleDescription("Клавиша C");
    subtitlesBox->setToolTip("Субтитры: C");
    subtitlesBox->adjustSize();
    place(subtitlesBox, 434 - subtitlesBox->width(), stripY, subtitlesBox->width(), stripH);
    subtitlesBox->installEventFilter(this);
    connect(subtitlesBox, &QCheckBox::toggled, this, guard([this](bool on) {
                showCue();
                Accessible::announce(this, on ? "Субтитры включены" : "Субтитры выключены");
            }));
    setTabOrder(pauseButton, replayButton);
    setTabOrder(replayButton, sWebLabel1);
    setTabOrder(sWebLabel1, subtitlesBox);
}

QLabel* TMovie::addLink(const QString& name, const QString& key, std::function<void()> action) {
    auto* l = new TButtonLabel(linkText(name, key), this);
    connect(l, &TButtonLabel::pressed, this, guard([action] { action(); }));
    l->setTextFormat(Qt::RichText);
    l->setStyleSheet(kSkipStyle);
    l->setCursor(Qt::PointingHandCursor);
    l->setFocusPolicy(Qt::StrongFocus);
    l->setAccessibleName(name);
    l->setAccessibleDescription("Клавиша " + key);
    l->installEventFilter(this);
    links_.insert(l, action);
    return l;
}

void TMovie::startPlaying() {
    webbrowser->Navigate(path + "/content/intro.html");
    loadSubtitles();
    paused_ = false;
    showPaused();
    ++epoch_;  // nothing an earlier showing asked counts now
    setPlayPosition(-1);
    Timer1->setInterval(kIntroMs);
    Timer1->start();
    positionTimer->start();
}

void TMovie::loadSubtitles() {
    const QString file = path + "/content/video/intro.vtt";
    track_ = WebVtt::read(file);
    if (!track_.error.isEmpty())
        qCWarning(lcIntro).noquote() << "Субтитры вступления не показаны:" << track_.error;
    for (const QString& note : std::as_const(track_.skipped))
        qCWarning(lcIntro).noquote() << file + ":" << note << "(пропущено)";
    if (track_.error.isEmpty() && track_.cues.isEmpty())
        qCWarning(lcIntro).noquote()
            << "Субтитры вступления не показаны: в" << file << "нет ни одной реплики";
    const bool any = !track_.cues.isEmpty();
    subtitlesBox->setEnabled(any);
    subtitlesBox->setToolTip(any ? "Субтитры: C" : "Субтитров к этому видео нет");
}

void TMovie::Timer1Timer() {
    hide();
    Windows::Show(Win::Book);
    Timer1->stop();
    // A pause may have left the timer with what remained; the next showing starts afresh.
    Timer1->setInterval(kIntroMs);
    paused_ = false;
    positionTimer->stop();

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

void TMovie::togglePause() {
    if (isHidden()) return;
    paused_ = !paused_;
    // The window closes when the video would have ended: its timer waits while it pauses.
    if (paused_) {
        remainingMs_ = Timer1->isActive() ? Timer1->remainingTime() : -1;
        Timer1->stop();
    } else if (remainingMs_ >= 0) {
        Timer1->start(remainingMs_);
    }
    webbrowser->runScript(QString::fromLatin1(kPlayState).arg(paused_ ? "true" : "false"));
    showPaused();
    Accessible::announce(this, paused_ ? "Пауза" : "Воспроизведение");
}

// The pause link offers what Space does next.
void TMovie::showPaused() {
    const QString name = paused_ ? "Дальше" : "Пауза";
    pauseButton->setText(linkText(name, "Пробел"));
    pauseButton->setAccessibleName(name);
}

void TMovie::replay() {
    if (isHidden()) return;
    paused_ = false;
    showPaused();
    Timer1->setInterval(kIntroMs);
    Timer1->start();
    webbrowser->runScript(QString::fromLatin1(kRestart));
    ++epoch_;  // an answer still on its way tells of the video before the restart
    setPlayPosition(0);
    Accessible::announce(this, "Вступление сначала");
}

void TMovie::setSubtitlesShown(bool on) {
    if (subtitlesBox->isEnabled()) subtitlesBox->setChecked(on);
}

void TMovie::askPosition() {
    if (isHidden()) return;
    const int asked = epoch_;
    webbrowser->runScript(QString::fromLatin1(kPlayState).arg(paused_ ? "true" : "false"),
                          [this, asked](const QVariant& v) {
                              if (isHidden() || asked != epoch_) return;
                              bool ok = false;
                              const double s = v.toDouble(&ok);
                              setPlayPosition(ok && s >= 0 ? qRound64(s * 1000) : -1);
                          });
}

void TMovie::setPlayPosition(qint64 ms) {
    positionMs_ = ms;
    showCue();
}

void TMovie::showCue() {
    const QString text =
        subtitlesBox->isChecked() && positionMs_ >= 0 ? track_.textAt(positionMs_) : QString();
    if (text.isEmpty()) {
        subtitles->hide();
        subtitles->clear();
        return;
    }
    if (text == subtitles->text() && !subtitles->isHidden()) return;
    subtitles->setText(text);
    // Its lines as even as they go (the narrowest wrap with no more lines than the widest),
    // centred over the foot of the video, growing upwards.
    const QFontMetrics fm = subtitles->fontMetrics();
    const auto wrapped = [&fm, &text](int width) {
        return fm.boundingRect(QRect(0, 0, width, 10000), Qt::AlignHCenter | Qt::TextWordWrap,
                               text);
    };
    int hi = 440 - 16 - 2 * kSubtitlePadX;
    const int lines = wrapped(hi).height();
    for (int lo = hi / 4; lo < hi;) {
        const int mid = (lo + hi) / 2;
        if (wrapped(mid).height() <= lines)
            hi = mid;
        else
            lo = mid + 1;
    }
    const QRect r = wrapped(hi);
    // A word longer than a line, or more lines than the video is high, stays in the window.
    const int w = qMin(r.width() + 2 * kSubtitlePadX + 2, 440 - 16);
    const int h = qMin(r.height() + 2 * kSubtitlePadY, kSubtitleFoot);
    subtitles->setGeometry((440 - w) / 2, kSubtitleFoot - h, w, h);
    subtitles->show();
    subtitles->raise();
}

void TMovie::FormKeyDown(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        sWebLabel1Click();
        return;
    }
    switch (introKey(e)) {
        case IntroKey::Pause:
            togglePause();
            break;
        case IntroKey::Replay:
            replay();
            break;
        case IntroKey::Subtitles:
            setSubtitlesShown(!subtitlesBox->isChecked());
            break;
        case IntroKey::None:
            break;
    }
}

// A link in the strip: blue, the window's text colour under the mouse or the focus;
// a click or Enter does what it says.
bool TMovie::linkEvent(QLabel* link, QEvent* e) {
    switch (e->type()) {
        case QEvent::Enter:
        case QEvent::FocusIn:
            link->setStyleSheet(kSkipHoverStyle);
            break;
        case QEvent::Leave:
        case QEvent::FocusOut:
            if (!link->hasFocus() && !link->underMouse()) link->setStyleSheet(kSkipStyle);
            break;
        case QEvent::KeyPress:
            if (isEnter(static_cast<QKeyEvent*>(e))) {
                const auto action = links_.value(link);
                Guard::run([&action] { action(); });
                return true;
            }
            break;
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton && link->rect().contains(m->position().toPoint())) {
                const auto action = links_.value(link);
                Guard::run([&action] { action(); });
                return true;
            }
            break;
        }
        default:
            break;
    }
    return false;
}

// Key preview: the window's keys work whichever of its controls has the focus, the page's
// included. Space, R and C are the window's own even on a link: Space there would otherwise
// skip the video the learner meant to pause.
bool TMovie::previewKey(QKeyEvent* k) {
    if (k->key() == Qt::Key_Escape) {
        Guard::run([this, k] { FormKeyDown(k); });
        return true;
    }
    if (introKey(k) == IntroKey::None ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Held down, the key acts once.
    if (!k->isAutoRepeat()) Guard::run([this, k] { FormKeyDown(k); });
    return true;
}

bool TMovie::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (previewKey(k)) return true;
            if (watched == subtitlesBox && isEnter(k)) {
                Guard::run([this] { setSubtitlesShown(!subtitlesBox->isChecked()); });
                return true;
            }
        }
    }
    if (auto* link = qobject_cast<QLabel*>(watched); link && links_.contains(link))
        if (linkEvent(link, e)) return true;
    return TForm::eventFilter(watched, e);
}

void TMovie::showEvent(QShowEvent* e) {
    qApp->installEventFilter(this);
    TForm::showEvent(e);
}

void TMovie::hideEvent(QHideEvent* e) {
    qApp->removeEventFilter(this);
    positionTimer->stop();
    TForm::hideEvent(e);
}
