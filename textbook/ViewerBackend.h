// What the viewer asks of the web engine module, which is loaded on the first page shown so
// that start-up neither maps nor initialises the engine.
#pragma once

#include <QColor>
#include <QStringList>
#include <QVariant>
#include <QtPlugin>
#include <functional>

class QUrl;
class QWidget;

class ViewerBackend {
public:
    virtual ~ViewerBackend() = default;
    // A web view inside `parent`, showing `background` until a page paints; `loaded` is
    // called when each page finishes, with whether it loaded.
    virtual QWidget* createView(QWidget* parent, const QColor& background,
                                std::function<void(bool)> loaded) = 0;
    // Shows the url in place of whatever the view showed; returns at once.
    virtual void load(QWidget* view, const QUrl& url) = 0;
    // Marks every occurrence of the words (whole words, any case) in the page shown, and
    // the element of each "#id", and scrolls to the passage or else the first word.
    virtual void highlight(QWidget* view, const QStringList& words) = 0;
    // The page's zoom (1 is its own size).
    virtual void setZoom(QWidget* view, qreal factor) = 0;
    // Dark pages: light text on a dark ground, pictures as they are, for the page shown
    // (the viewer applies it again to each page that loads).
    virtual void setDark(QWidget* view, bool dark) = 0;
    // Runs a script in the page shown, in a world apart from the page's own scripts (the
    // page's elements are shared); `done` gets its value, unless the page goes first.
    virtual void run(QWidget* view, const QString& script,
                     std::function<void(const QVariant&)> done) = 0;
    // A link the learner follows in the page is offered to `take` first; a link it takes is
    // not loaded by the view.
    virtual void onLink(QWidget* view, std::function<bool(const QUrl&)> take) = 0;
};

#define ViewerBackend_iid "org.trivesta.ViewerBackend/5"
Q_DECLARE_INTERFACE(ViewerBackend, ViewerBackend_iid)

// File name of the module, looked for beside the executable.
inline constexpr const char* kViewerModule = "trivesta-webview.so";
