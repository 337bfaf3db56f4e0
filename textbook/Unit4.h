// The introduction: a frameless black window playing intro.html, ended by its timer or a skip.
#pragma once

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QTimer>
#include <functional>

#include "textbook/WebViewer.h"
#include "textbook/WebVtt.h"
#include "widgets/Form.h"

class QKeyEvent;

class TMovie : public TForm {
    Q_OBJECT
public:
    explicit TMovie(QWidget* parent = nullptr);

    TWebViewer* webbrowser;
    QLabel* sWebLabel1;  // "Пропустить"
    QTimer* Timer1;

    // In the strip under the video, beside "Пропустить": each names its key.
    QLabel* pauseButton;      // Space: pause and go on
    QLabel* replayButton;     // R: from the start
    QCheckBox* subtitlesBox;  // C: subtitles shown (from the start)
    QLabel* subtitles;        // the cue showing, over the foot of the video
    QTimer* positionTimer;    // asks the video where it is, for the subtitles

    // The intro end step: the textbook shown, the learner's progress raised by one.
    void Timer1Timer();
    // Skip: the black page in place of the intro, then the end step.
    void sWebLabel1Click();
    void FormKeyDown(QKeyEvent* e);

    // The page, its subtitles and the timer, as a caller starts the introduction.
    void startPlaying();
    void togglePause();
    bool paused() const { return paused_; }
    // The video from its first frame, and the timer from its full interval.
    void replay();
    void setSubtitlesShown(bool on);
    // Where the video is, as the position timer learns it (-1: not known); the subtitles
    // follow it.
    void setPlayPosition(qint64 ms);
    qint64 playPosition() const { return positionMs_; }
    const WebVtt::Track& track() const { return track_; }

    static constexpr int kIntroMs = 54850;
    static constexpr int kPositionMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void buildStrip();
    QLabel* addLink(const QString& name, const QString& key, std::function<void()> action);
    bool linkEvent(QLabel* link, QEvent* e);
    bool previewKey(QKeyEvent* k);
    void loadSubtitles();
    void showPaused();
    void showCue();
    void askPosition();

    QHash<QLabel*, std::function<void()>> links_;
    WebVtt::Track track_;
    bool paused_ = false;
    int remainingMs_ = 0;  // of the timer, while paused
    qint64 positionMs_ = -1;
    int epoch_ = 0;  // counts restarts, so a late answer from before one is dropped
};

extern Instance<TMovie, Win::Movie> Movie;
