// The page viewer: one operation, Navigate to a local file. The web engine is created on
// the first navigation, so it costs nothing at start-up.
#pragma once

#include <QStringList>
#include <QWidget>

class QWebEngineView;

class TWebViewer : public QWidget {
    Q_OBJECT
public:
    TWebViewer(const QString& name, QWidget* parent);
    void Navigate(const QString& file);

    QString currentFile() const { return current_; }
    QWebEngineView* view() const { return view_; }

    // Tests: record navigations instead of creating the web engine.
    static void setRecordOnly(bool on);
    static bool recordOnly();
    QStringList navigations;

private:
    QWebEngineView* view_ = nullptr;
    QString current_;
};
