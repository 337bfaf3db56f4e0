// The textbook window: the chapter tree, the viewer, the start and test panels, the clock.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "textbook/WebViewer.h"
#include "widgets/DBControls.h"
#include "widgets/Form.h"

class QCheckBox;
class QGraphicsDropShadowEffect;
class QCloseEvent;
class TBookSearch;
class QKeyEvent;
class TReview;
class THistory;

class TBook : public TForm {
    Q_OBJECT
public:
    explicit TBook(QWidget* parent = nullptr);
    ~TBook() override;

    QLabel* Label2;
    QWidget* sbrowserpanel;
    QWidget* sstartpanel;
    QWidget* stestpanel;
    TWebViewer* browser;
    QTreeWidget* tree;
    QPushButton* sButton2;   // "test load", never visible
    QLineEdit* searchEdit;   // a query for the search window (Ctrl+F opens it too)
    QPushButton* sButton10;  // "Разбор": the review of the finished tests
    QCheckBox* darkBox;      // "Тёмная тема" for the pages and windows, kept per learner
    QPushButton* sButton11;  // "Повторение (N)": the spaced review, N items due today

    QLabel* Label1;
    QLabel* sLabel2;
    QWidget* sPanel1;
    QLabel* sLabelFX1;  // the clock
    QLabel* sLabel1;    // on the start panel
    QPushButton* sButton5;
    QPushButton* sButton6;
    QPushButton* sButton9;
    QPushButton* sButton7;
    QPushButton* sButton8;
    QPushButton* sButton3;
    QPushButton* sButton4;
    QTimer* Timer1;

    // Test panel controls (built by buildTestPanel).
    TDBGrid* DBGrid1 = nullptr;
    TDBMemo* sDBMemo1 = nullptr;
    TDBMemo* sDBMemo2 = nullptr;
    TDBMemo* sDBMemo3 = nullptr;
    TDBMemo* sDBMemo4 = nullptr;
    TDBMemo* sDBMemo5 = nullptr;
    TDBMemo* sDBMemo6 = nullptr;
    QPushButton* sButton1 = nullptr;
    QLabel* keysLabel = nullptr;                // the keys and "N из 10 отвечено"
    QPushButton* nextQuestionButton = nullptr;  // "Следующий вопрос", as Page Down

    // Shows one of the three panels, switching them in the fixed order.
    enum class Panel { Start, Browser, Test };
    static constexpr int kStartStrip = 92;  // the start panel's height, under the page
    void showPanel(Panel p);
    Panel shownPanel() const;

    // Navigation: the tree's selection, Next, Back, and the load they share.
    void treeChange(QTreeWidgetItem* node);
    void sButton8Click();
    void sButton7Click();
    void guardedLoad(int n);

    // After sign-in: the greeting, and the page the learner left last ("Продолжить: …"),
    // or the introduction for a new learner.
    void resume(const QString& greeting);
    void selectPage(int n);  // through the tree, as a click on its node
    // Each chapter's node: a lock while closed, a tick and the mark once passed, a dot for
    // the chapter in hand (its state also under kMarkRole: "locked", "passed", "current").
    void markTree();
    static constexpr int kMarkRole = Qt::UserRole + 1;
    // The tree shows the page that Next, Back or a grading opened, without loading it again.
    // With testNodes, a test node too (after a grading); one so marked was not chosen by the
    // learner, and choosing it runs its selection.
    void followInTree(int n, bool testNodes = false);
    // A link in the page to page n: chosen as in the tree, under its access rule and tests.
    void linkToPage(int n);
    static QString titleOf(int n);
    // The page's zoom one step in `direction` (+1, -1; 0 back to 100 %), kept per learner.
    void zoomPage(int direction);
    static int zoomStep(int current, int direction);
    // "Тёмная тема": the pages and every window, kept per learner.
    void setDark(bool on);

    // The search window: Ctrl+F, or Enter in the search field.
    void searchShortcut();
    void searchEditReturn();
    TBookSearch* searchWindow();  // made on first use
    // A page chosen among the results, shown as the tree shows it, the words marked ("#id"
    // marks the element with that id).
    void openFound(int page, const QStringList& words);

    void Timer1Timer();
    void sButton3Click();
    void sButton4Click();
    void sButton5Click();
    void sButton6Click();
    void sButton9Click();

    // The learning record's windows, made on first use: the review (Ctrl+R, "Разбор"; not
    // while a test is in progress) and the history (Ctrl+H, and the profile's "История").
    void sButton10Click();
    // The spaced review (Ctrl+P; not while a test is in progress), and its count of today.
    void sButton11Click();
    void refreshRepetition();
    // The same at the next turn of the event loop: grading does not wait for the count.
    void refreshRepetitionLater();
    void openHistory();
    TReview* review() const { return review_.get(); }
    THistory* history() const { return history_.get(); }
    // A page asked for by another window, under the tree's access rule.
    // With an anchor, the passage with that id is scrolled to and marked.
    void openPage(int n, const QString& anchor = {});

    // Every way out of a running test asks first whether to drop it; false keeps the test.
    bool leaveTest();

    // Closes the window through the exit question, also while the window is hidden;
    // returns whether the close went ahead. Other windows close the textbook this way.
    bool closeWindow();

    // The clock's text for a time: the long time format, without a time zone.
    static QString clockText(const QTime& t);

    // The question draw, answering and grading (textbook/TestPanel.cpp).
    void buildTestPanel();
    void sButton2Click();
    void sButton1Click();
    void answer(const QString& letter);
    void sDBMemo2Click();
    void sDBMemo3Click();
    void sDBMemo4Click();
    void sDBMemo5Click();
    void sDBMemo6Click();
    // Keys of the test panel: A–E (Ф И С В У), 1–5 answer; Page Up/Down, Ctrl+arrows move.
    bool testPanelKey(QKeyEvent* k);
    void markChosen();  // the current question's answer stands out
    void moveQuestion(int step);
    void focusQuestion();
    // Tree nodes the learner cannot open yet say so to a screen reader.
    void markClosed();
    int answeredCount() const;
    void showAnswered();  // the count under the question, after every answer and move

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void FormClose(QCloseEvent* e);

private:
    // The constructor's steps: the controls, their handlers, their names for assistive tools.
    void buildControls();
    void wireHandlers();
    void describeControls();

    std::unique_ptr<TReview> review_;
    QTimer* repetitionCount_ = nullptr;  // made on first use by refreshRepetitionLater
    std::unique_ptr<THistory> history_;
    QString testStartedAt_;     // when the test in progress was drawn (UTC)
    QVector<qint64> drawnIds_;  // its questions' bank ids, in order
    void buildTree();
    void markSelected();
    QTreeWidgetItem* underlined_ = nullptr;
    QTreeWidgetItem* followed_ = nullptr;  // a test node the tree moved to by itself
    void chooseFollowed(QTreeWidgetItem* item);
    TBookSearch* search_ = nullptr;
    QElapsedTimer testShown_;  // since the test panel last appeared
    int rememberedPage_ = -1;  // the learner's last page as stored
    void rememberPage(int n);
    void applyDark(bool on);                     // the look only, not kept
    QGraphicsDropShadowEffect* glow_ = nullptr;  // the clock's glow, light or dark
    void answerClick(const QString& letter);
};

extern Instance<TBook, Win::Book> Book;
