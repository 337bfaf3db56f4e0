// The page viewer: the web engine module loaded and its view created on the first page.
#include "textbook/WebViewer.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QUrl>

#include "textbook/ViewerBackend.h"
#include "widgets/Module.h"

static bool gRecordOnly = false;

void TWebViewer::setRecordOnly(bool on) {
    gRecordOnly = on;
}

namespace {

ViewerBackend* backend() {
    static ViewerBackend* loaded = nullptr;
#ifdef TRIVESTA_VIEWER_DIR
    const QString buildDir = QStringLiteral(TRIVESTA_VIEWER_DIR);
#else
    const QString buildDir;
#endif
    if (!loaded)
        loaded = Module::load<ViewerBackend>(kViewerModule, buildDir,
                                             "Не удалось запустить просмотр страниц");
    return loaded;
}

// When the program starts without an OpenGL context shared from the start (which would slow
// every start), the engine notes as it comes up that it composes in software, as intended
// here; only those notes are dropped, everything else goes on to the usual handler.
QtMessageHandler usualHandler = nullptr;

void quietEngineStart(QtMsgType type, const QMessageLogContext& where, const QString& text) {
    static const char* const expected[] = {
        "Qt WebEngine seems to be initialized from a plugin",
        "WebEngineContext used before QtWebEngineCore::initialize()",
        "No suitable graphics backend found",
        "Sandboxing disabled by user",  // as root, where the program turns it off
    };
    for (const char* e : expected)
        if (text.startsWith(QLatin1String(e))) return;
    if (usualHandler) usualHandler(type, where, text);
}

}  // namespace

TWebViewer::TWebViewer(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
}

TWebViewer::~TWebViewer() {
    // The view (and its page) goes while the module that made it is still loaded; a
    // script's value it hands back on the way finds the viewer going and is dropped.
    going_ = true;
    delete view_;
}

void TWebViewer::createView() {
    // The engine's sandbox cannot work for root (CI machines); an ordinary user keeps it.
    if (geteuid() == 0) {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Without a sandbox the two zygote processes that would start its renderers have
        // nothing to do: about 80 MB resident saved.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-zygote"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-zygote").trimmed());
    }
    // The engine's caches sized for a few dozen local pages rather than the web: what reading
    // twenty pages leaves behind in the renderer drops from about 30 to 20 MB, pages load as
    // fast and look the same.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--enable-low-end-device-mode"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --enable-low-end-device-mode").trimmed());
    // Without this the engine keeps its pages' accessibility off on Linux for good. With it,
    // the pages' tree is built only while an assistive technology is active.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // For good, not around this call alone: the engine says the last of them later, when it
    // first composes a page. Installed once, so that it never hands on to itself.
    static const bool quiet = [] {
        usualHandler = qInstallMessageHandler(quietEngineStart);
        return true;
    }();
    Q_UNUSED(quiet);
    view_ = backend()->createView(this, background_, [this](bool ok) {
        if (dark_) backend()->setDark(view_, true);
        if (warming_) {
            // The blank page is done: the page asked for meanwhile goes now.
            warming_ = false;
            if (!deferred_.isEmpty()) backend()->load(view_, deferred_);
            deferred_.clear();
            return;
        }
        // The engine reports a link the program took as a load that failed: nothing loaded.
        if (!ok && linkTaken_) {
            linkTaken_ = false;
            return;
        }
        // A load cut short by the next one reports failure; the marks wait for the page.
        if (ok && !marking_.isEmpty()) {
            backend()->highlight(view_, marking_);
            marking_.clear();
        }
        // The reader names the viewer by the page it shows.
        const QString title = view_->property("title").toString();
        setAccessibleName(title);
        view_->setAccessibleName(title);
        placeInTabOrder();  // the engine may have made its page's widget anew
        Q_EMIT loaded(ok);
    });
    backend()->onLink(view_, [this](const QUrl& url) { return followLink(url); });
    view_->setGeometry(rect());
    backend()->setZoom(view_, zoom_ / 100.0);
    if (dark_) backend()->setDark(view_, true);
    view_->show();
    placeInTabOrder();
}

// The engine's widget that takes the keys is made last of all, which puts it at the end of
// the window's tab order; Tab reaches the page where the viewer stands.
void TWebViewer::placeInTabOrder() {
    QWidget* keys = view_;
    while (keys->focusProxy()) keys = keys->focusProxy();
    if (keys == this || keys->previousInFocusChain() == this) return;
    // Qt orders only widgets that take the focus; the viewer itself never keeps it.
    setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(this, keys);
    setFocusPolicy(Qt::NoFocus);
}

void TWebViewer::setZoom(int percent) {
    zoom_ = percent;
    if (view_) backend()->setZoom(view_, percent / 100.0);
}

void TWebViewer::setDark(bool dark) {
    dark_ = dark;
    if (view_) backend()->setDark(view_, dark);
}

void TWebViewer::runScript(const QString& script, std::function<void(const QVariant&)> done) {
    if (gRecordOnly) {
        scripts.append(script);
        return;
    }
    if (!view_) return;
    backend()->run(view_, script, [self = QPointer<TWebViewer>(this), done](const QVariant& v) {
        if (self && !self->going_ && done) done(v);
    });
}

bool TWebViewer::followLink(const QUrl& url) {
    static const QRegularExpression numbered(QStringLiteral("^(\\d{1,3})\\.html$"));
    if (!url.isLocalFile()) return false;
    const QRegularExpressionMatch m = numbered.match(url.fileName());
    if (!m.hasMatch()) return false;
    // Later: a box the page's owner may show must not open inside the engine's own call.
    const int n = m.captured(1).toInt();
    linkTaken_ = true;
    QMetaObject::invokeMethod(
        this, [this, n] { Q_EMIT pageLinked(n); }, Qt::QueuedConnection);
    return true;
}

void TWebViewer::prepare() {
    if (view_ || gRecordOnly) return;
    createView();
    warming_ = true;
    backend()->load(view_, QUrl(QStringLiteral("about:blank")));
}

namespace {
QPointer<TWebViewer>& started() {
    static QPointer<TWebViewer> v;
    return v;
}
}  // namespace

void TWebViewer::startEngine() {
    if (started() || gRecordOnly) return;
    started() = new TWebViewer(QStringLiteral("browser"), nullptr);
    started()->prepare();
}

TWebViewer* TWebViewer::take(const QString& name, QWidget* parent) {
    TWebViewer* v = started();
    if (!v) return new TWebViewer(name, parent);
    started() = nullptr;
    v->setObjectName(name);
    v->setParent(parent);
    v->show();  // shown with its window, as a viewer made inside it
    return v;
}

void TWebViewer::dropStarted() {
    delete started().data();
}

QString TWebViewer::missingPage(const QString& file) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    const QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    return QString(
               "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
               "<title>Страница не найдена</title></head>"
               "<body style=\"font-family: sans-serif; margin: 24px; color: #424552\">"
               "<h2>Страница не найдена</h2>"
               "<p>Нет файла <code>%1</code>.</p>"
               "<p>Страницы учебника программа берёт из папки <code>content</code> в той "
               "папке, из которой её запустили. Вероятно, программа запущена из другой "
               "папки.</p>"
               "<p>Запустите её из её собственной папки:</p>"
               "<pre>cd %2\n./trivesta</pre>"
               "<p>или ярлыком «Тривеста» в меню приложений.</p>"
               "</body></html>")
        .arg(shown.toHtmlEscaped(), dir.toHtmlEscaped());
}

void TWebViewer::Navigate(const QString& file) {
    current_ = file;
    linkTaken_ = false;
    marking_ = highlighted = pending_;
    pending_.clear();
    // The engine's own page for a missing file is in English and says nothing of the cause.
    const bool missing = !QFileInfo(file).isFile();
    if (gRecordOnly) {
        navigations.append(file);
        shownMissing = missing ? missingPage(file) : QString();
        return;
    }
    if (!view_) createView();
    const QUrl url = missing ? QUrl("data:text/html;charset=utf-8;base64," +
                                    QString::fromLatin1(missingPage(file).toUtf8().toBase64()))
                             : QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    // A page asked for while the blank one still loads follows it rather than cut it short,
    // which would be reported as a page that failed.
    if (warming_)
        deferred_ = url;
    else
        backend()->load(view_, url);
}

void TWebViewer::resizeEvent(QResizeEvent* e) {
    if (view_) view_->setGeometry(QRect(QPoint(0, 0), e->size()));
    QWidget::resizeEvent(e);
}
