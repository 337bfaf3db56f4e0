// The page viewer: one operation, Navigate to a local file. The web engine is loaded and
// created on the first navigation, so it costs nothing at start-up.
#pragma once

#include <QColor>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class TWebViewer : public QWidget {
    Q_OBJECT
public:
    TWebViewer(const QString& name, QWidget* parent);
    ~TWebViewer() override;
    // Shows the file in place of whatever was shown; returns at once, loading goes on.
    void Navigate(const QString& file);

    QString currentFile() const { return current_; }

    // Starts the engine with a blank page, so that the first real page finds it running;
    // nothing when it runs already (or in record-only mode). Returns at once.
    void prepare();
    // The same before any window with a viewer is made: a hidden viewer of its own starts
    // the engine, and the first viewer made by take() is that one.
    static void startEngine();
    // A viewer named `name` inside `parent`: the one startEngine made, when there is one.
    static TWebViewer* take(const QString& name, QWidget* parent);
    // The exit steps: the started viewer goes if no window took it.
    static void dropStarted();

    // The words to mark in the page the next Navigate shows, once it has loaded; an empty
    // list marks nothing.
    void highlightNext(const QStringList& words) { pending_ = words; }
    // The engine's view (a QWebEngineView), or null before the first page.
    QWidget* view() const { return view_; }

    // The pages' zoom in per cent, and dark pages; kept for every page after.
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    void setDark(bool dark);
    bool dark() const { return dark_; }

    // Runs a script in the page shown (see ViewerBackend::run); `done` gets its value, never
    // once the viewer is going. Nothing before the first page; record-only mode records it.
    void runScript(const QString& script, std::function<void(const QVariant&)> done = {});
    // A link the learner followed in the page: one to a numbered page of the book is taken
    // (reported by pageLinked once the engine is done with the click, not loaded here), any
    // other loads as usual. Returns whether it was taken.
    bool followLink(const QUrl& url);

    // Colour behind a page while it loads (the intro is black, not white).
    void setPageBackground(const QColor& c) { background_ = c; }

    // Tests: record navigations instead of creating the web engine.
    static void setRecordOnly(bool on);
    QStringList navigations;
    QStringList highlighted;  // the words marked in the last page (record-only mode too)
    QStringList scripts;      // record-only: the scripts asked for, in order
    QString shownMissing;     // record-only: the page shown for a missing file, else empty

    // The page shown in place of a file that is not there: it names the file and how to
    // start the program so that it finds its pages.
    static QString missingPage(const QString& file);

Q_SIGNALS:
    // A page finished loading (never emitted in record-only mode).
    void loaded(bool ok);
    // A link to page n of the book was followed; the owner decides what to show.
    void pageLinked(int n);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void createView();
    void placeInTabOrder();

    QWidget* view_ = nullptr;
    QString current_;
    QColor background_ = Qt::white;
    QStringList pending_;  // for the next navigation
    int zoom_ = 100;
    bool dark_ = false;
    QStringList marking_;     // for the page loading now
    bool warming_ = false;    // the blank page of prepare() is loading: no page to report
    bool going_ = false;      // being destroyed: script values are no longer wanted
    QUrl deferred_;           // asked for while it loads
    bool linkTaken_ = false;  // a link taken: the engine's report of its load is not a page
};
