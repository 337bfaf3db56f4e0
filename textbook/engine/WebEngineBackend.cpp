// The web engine module: QWebEngineView pages on a private off-the-record profile.
#include <QLoggingCategory>
#include <QObject>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "textbook/ViewerBackend.h"

namespace {

// A view that owns its profile, and drops its page before the profile as the engine asks.
class PageView : public QWebEngineView {
public:
    PageView(QWidget* parent, const QColor& background) : QWebEngineView(parent) {
        // Off the record: no cookies, cache or history written to the user's home.
        profile_ = new QWebEngineProfile();
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        page_ = new QWebEnginePage(profile_, this);
        page_->setBackgroundColor(background);
        QWebEngineSettings* s = page_->settings();
        // The intro's video starts by itself; pages use the pictures and media beside them
        // and nothing from the network.
        s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
        setPage(page_);
    }
    ~PageView() override {
        delete page_;
        delete profile_;
    }

private:
    QWebEngineProfile* profile_;
    QWebEnginePage* page_;
};

class WebEngineBackend : public QObject, public ViewerBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ViewerBackend_iid)
    Q_INTERFACES(ViewerBackend)
public:
    QWidget* createView(QWidget* parent, const QColor& background,
                        std::function<void(bool)> loaded) override {
        // Pages are drawn in software: the view then needs no OpenGL context shared from
        // the program's start (costly on every start) and never turns its window into an
        // OpenGL one (which tears the window down and makes it again, a visible blink).
        // Text pages and the intro video need no more.
        static const bool software = [] {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            // The engine's start-up report reads an OpenGL context that is not there in
            // software mode (and would only go to the terminal): leave it off.
            QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
            return true;
        }();
        Q_UNUSED(software);
        auto* v = new PageView(parent, background);
        QObject::connect(v, &QWebEngineView::loadFinished, v, std::move(loaded));
        return v;
    }
    void load(QWidget* view, const QUrl& url) override { static_cast<PageView*>(view)->load(url); }
};

}  // namespace

#include "WebEngineBackend.moc"
