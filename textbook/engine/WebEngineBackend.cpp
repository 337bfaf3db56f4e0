// The web engine module: QWebEngineView pages on a private off-the-record profile.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QObject>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <functional>

#include "textbook/ViewerBackend.h"

namespace {

// Wraps each whole-word occurrence of the words and phrases in the body's text in a <mark>,
// outside scripts and styles, marks the elements named "#id", and brings the first into
// view. The words arrive as a JSON array.
const char* const kHighlight = R"JS(
(function (words) {
  if (!document.body || !words.length) return 0;
  // "#id" names a passage: the element itself is marked, as words are.
  var ids = words.filter(function (w) { return w.charAt(0) === '#'; });
  words = words.filter(function (w) { return w.charAt(0) !== '#'; });
  var passage = null;
  ids.forEach(function (id) {
    var el = document.getElementById(id.slice(1));
    if (!el) return;
    el.classList.add('found');
    el.style.background = '#ffe27a';
    el.style.outline = '2px solid #e0b400';
    if (!passage) passage = el;
  });
  if (!words.length) {
    if (passage) passage.scrollIntoView({block: 'center'});
    return passage ? 1 : 0;
  }
  // A phrase matches across any run of blanks, as the page may break or space it.
  var esc = words.map(function (w) {
    return w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\s+/g, '\\s+');
  });
  var re = new RegExp('(?<![\\p{L}\\p{N}])(?:' + esc.join('|') + ')(?![\\p{L}\\p{N}])', 'giu');
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: function (n) {
      var p = n.parentNode && n.parentNode.nodeName;
      return (p === 'SCRIPT' || p === 'STYLE' || p === 'MARK') ? NodeFilter.FILTER_REJECT
                                                             : NodeFilter.FILTER_ACCEPT;
    }
  });
  var nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  var first = null, count = 0;
  nodes.forEach(function (node) {
    var text = node.nodeValue, last = 0, m, frag = null;
    re.lastIndex = 0;
    while ((m = re.exec(text)) !== null) {
      if (!frag) frag = document.createDocumentFragment();
      frag.appendChild(document.createTextNode(text.slice(last, m.index)));
      var mark = document.createElement('mark');
      mark.className = 'found';
      mark.style.background = '#ffe27a';
      mark.style.color = 'inherit';
      mark.textContent = m[0];
      frag.appendChild(mark);
      if (!first) first = mark;
      last = m.index + m[0].length;
      ++count;
    }
    if (frag) {
      frag.appendChild(document.createTextNode(text.slice(last)));
      node.parentNode.replaceChild(frag, node);
    }
  });
  if (passage || first) (passage || first).scrollIntoView({block: 'center'});
  return count + (passage ? 1 : 0);
})(%1);
)JS";

// Turns the page dark (or back) by a style of its own: the page is inverted and turned
// back round the colour wheel, so its hues stay; pictures and video are inverted again
// and look as they are.
const char* const kDark = R"JS(
(function (on) {
  var s = document.getElementById('trivesta-dark');
  if (!on) { if (s) s.remove(); return; }
  if (s) return;
  s = document.createElement('style');
  s.id = 'trivesta-dark';
  s.textContent = 'html { filter: invert(0.9) hue-rotate(180deg); background: #fff; }' +
                  'img, video, picture, svg, canvas { filter: invert(1) hue-rotate(180deg); }';
  (document.head || document.documentElement).appendChild(s);
})(%1);
)JS";

// A page that offers each followed link to the program before loading it.
class LinkPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<bool(const QUrl&)> take;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        if (type == NavigationTypeLinkClicked && mainFrame && take && take(url)) return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, mainFrame);
    }
};

// A view that owns its profile, and drops its page before the profile as the engine asks.
class PageView : public QWebEngineView {
public:
    PageView(QWidget* parent, const QColor& background) : QWebEngineView(parent) {
        // Off the record: no cookies, cache or history written to the user's home.
        profile_ = new QWebEngineProfile();
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        // All 60 pages with their pictures are under 2 MB: the engine's default cache is
        // sized for the web and held 4 MB more resident for nothing.
        profile_->setHttpCacheMaximumSize(4 * 1024 * 1024);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        page_ = new LinkPage(profile_, this);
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

    bool dark = false;
    LinkPage* linkPage() const { return page_; }

private:
    QWebEngineProfile* profile_;
    LinkPage* page_;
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
    void setZoom(QWidget* view, qreal factor) override {
        static_cast<PageView*>(view)->setZoomFactor(factor);
    }
    void setDark(QWidget* view, bool dark) override {
        auto* v = static_cast<PageView*>(view);
        v->dark = dark;
        v->page()->setBackgroundColor(dark ? QColor(30, 32, 38) : QColor(Qt::white));
        applyDark(v);
    }
    void onLink(QWidget* view, std::function<bool(const QUrl&)> take) override {
        static_cast<PageView*>(view)->linkPage()->take = std::move(take);
    }
    static void applyDark(PageView* v) {
        v->page()->runJavaScript(QString::fromLatin1(kDark).arg(v->dark ? "true" : "false"),
                                 QWebEngineScript::ApplicationWorld);
    }
    void run(QWidget* view, const QString& script,
             std::function<void(const QVariant&)> done) override {
        static_cast<PageView*>(view)->page()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, done);
    }
    void highlight(QWidget* view, const QStringList& words) override {
        const QByteArray list =
            QJsonDocument(QJsonArray::fromStringList(words)).toJson(QJsonDocument::Compact);
        // In a world of its own: the page's scripts neither see nor disturb it.
        static_cast<PageView*>(view)->page()->runJavaScript(
            QString::fromLatin1(kHighlight).arg(QString::fromUtf8(list)),
            QWebEngineScript::ApplicationWorld);
    }
};

}  // namespace

#include "WebEngineBackend.moc"
