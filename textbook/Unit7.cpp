// The textbook window: chapter tree, viewer, start panel, clock, navigation and the exit question.
#include "textbook/Unit7.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLocale>
#include <QShortcut>
#include <QTime>
#include <QTreeWidgetItemIterator>

#include "data/Errors.h"
#include "data/Unit6.h"
#include "review/Repetition.h"
#include "testing/Grading.h"
#include "textbook/BookSearch.h"
#include "textbook/HistoryWindow.h"
#include "textbook/PageMap.h"
#include "textbook/ReviewWindow.h"
#include "ui/Guard.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "widgets/Accessible.h"

TBook* Book = nullptr;

namespace {

QFrame* panel(const QString& name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const QString& name, const QString& text, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

}  // namespace

TBook::TBook(QWidget* parent)
    : TForm("Book", "Тривеста [интерактивное обучение]", 968, 630, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent) {
    bindInstance(this, Book, Win::Book);
    buildControls();
    wireHandlers();
    describeControls();
}

void TBook::buildControls() {
    // The tree first: it is first in the tab order and takes the focus.
    tree = place(new QTreeWidget(this), 8, 56, 241, 529);
    tree->setObjectName("tree");
    buildTree();

    Label2 = label("Label2", "Здравствуйте, ", "QLabel { font-size: 13px; }", this);
    // Wide enough for any greeting up to the clock; the text itself sits at the left.
    place(Label2, 16, 8, 856 - 16, -1);
    Label1 = place(label("Label1", "НАВИГАЦИЯ", "", this), 88, 35);
    sLabel2 =
        place(label("sLabel2", "Учебное пособие по операционной системе Linux",
                    "QLabel { font-size: 16px; font-weight: bold; color: rgb(66, 69, 82); }", this),
              408, 24, 418, 20);

    sPanel1 = place(panel("sPanel1", this), 872, 16, 81, 25);
    sLabelFX1 = place(label("sLabelFX1", "sLabelFX1",
                            "QLabel { font-size: 16px; color: rgb(66, 69, 82); }", sPanel1),
                      8, 1, 81, 24);
    auto* glow = new QGraphicsDropShadowEffect(sLabelFX1);
    glow->setOffset(1, 1);
    glow->setBlurRadius(3);
    glow->setColor(QColor(255, 255, 255, 200));
    sLabelFX1->setGraphicsEffect(glow);

    sbrowserpanel = place(panel("sbrowserpanel", this), 256, 56, 697, 529);
    browser = place(new TWebViewer("browser", sbrowserpanel), 0, 0, 697, 529);

    sstartpanel = place(panel("sstartpanel", this), 256, 56, 697, 529);
    sLabel1 = place(label("sLabel1", "   \"Тривеста\"\r\n\r\n" + QString(22, ' ') + "Тестирование",
                          "QLabel { font-size: 24px; color: rgb(66, 69, 82); }", sstartpanel),
                    176, 162, 353, 87);
    sLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sButton5 = place(button("sButton5", "Начать тестирование", sstartpanel), 232, 264, 249, 33);
    sstartpanel->hide();

    stestpanel = place(panel("stestpanel", this), 255, 57, 698, 528);
    stestpanel->hide();
    buildTestPanel();

    sButton6 = place(button("sButton6", "# Командный тренажер", this), 64, 592, 145, 25);
    sButton9 = place(button("sButton9", "Информация о профиле", this), 256, 592, 137, 25);
    sButton7 = place(button("sButton7", "< Назад", this), 528, 592, 75, 25);
    sButton8 = place(button("sButton8", "Далее >", this), 616, 592, 75, 25);
    sButton3 = place(button("sButton3", "Свернуть", this), 784, 592, 81, 25);
    sButton4 = place(button("sButton4", "Выход", this), 872, 592, 81, 25);
    sButton2 = place(button("sButton2", "test load", this), -56, 592, 97, 25);
    sButton2->hide();
    // In the free space of the bottom row, between Next and Minimise.
    sButton10 = place(button("sButton10", "Разбор", this), 700, 592, 77, 25);
    // In the free space above the page, left of the title.
    sButton11 = place(button("sButton11", "Повторение", this), 256, 27, 145, 25);
    // In the free space between the profile and Back buttons.
    searchEdit = place(new QLineEdit(this), 400, 592, 121, 25);
    searchEdit->setObjectName("searchEdit");
    searchEdit->setPlaceholderText("Поиск (Ctrl+F)");
    searchEdit->setMaxLength(Search::kMaxQueryLength);

    // The clock runs from creation, shown or not.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
}

void TBook::wireHandlers() {
    Windows::Requests& r = Windows::requests();
    r.greet = [this](const QString& text) {
        Label2->setText(text);
        refreshRepetition();
    };
    r.closeTextbook = [this] { closeWindow(); };
    r.openPage = [this](int n) { openPage(n); };
    r.showHistory = [this] { openHistory(); };
    r.pageTitles = [] {
        QVector<QPair<int, QString>> out;
        for (const PageMap::Node& n : PageMap::nodes())
            if (PageMap::kindOf(n.page) == PageMap::Kind::Content) out.append({n.page, n.text});
        return out;
    };

    const struct {
        QPushButton* button;
        void (TBook::*handler)();
    } clicks[] = {
        {sButton5, &TBook::sButton5Click},   {sButton6, &TBook::sButton6Click},
        {sButton9, &TBook::sButton9Click},   {sButton7, &TBook::sButton7Click},
        {sButton8, &TBook::sButton8Click},   {sButton3, &TBook::sButton3Click},
        {sButton4, &TBook::sButton4Click},   {sButton2, &TBook::sButton2Click},
        {sButton10, &TBook::sButton10Click}, {sButton11, &TBook::sButton11Click},
    };
    for (const auto& c : clicks)
        connect(c.button, &QPushButton::clicked, this, guard(this, c.handler));

    auto* reviewKey = new QShortcut(QKeySequence("Ctrl+R"), this);
    connect(reviewKey, &QShortcut::activated, this, guard(this, &TBook::sButton10Click));
    auto* historyKey = new QShortcut(QKeySequence("Ctrl+H"), this);
    connect(historyKey, &QShortcut::activated, this, guard(this, &TBook::openHistory));
    auto* repetitionKey = new QShortcut(QKeySequence("Ctrl+P"), this);
    connect(repetitionKey, &QShortcut::activated, this, guard(this, &TBook::sButton11Click));
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setObjectName("searchShortcut");
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, guard(this, &TBook::searchShortcut));
    connect(searchEdit, &QLineEdit::returnPressed, this, guard(this, &TBook::searchEditReturn));

    connect(Timer1, &QTimer::timeout, this, guard(this, &TBook::Timer1Timer));
    Timer1->start();
}

void TBook::describeControls() {
    tree->setAccessibleName("Содержание учебника");
    tree->setAccessibleDescription(
        "Главы, страницы и тесты; закрытые главы открываются по мере прохождения тестов");
    sButton7->setAccessibleName("Назад");
    sButton8->setAccessibleName("Далее");
    sButton6->setAccessibleName("Командный тренажёр");
    sButton3->setAccessibleDescription("Свернуть окно");
    sButton4->setAccessibleDescription("Закрыть учебник и программу");
    sButton10->setToolTip("Разбор завершённых тестов (Ctrl+R)");
    sButton11->setToolTip("Повторение ошибок, назначенных на сегодня (Ctrl+P)");
    searchEdit->setToolTip("Поиск по учебнику");
    searchEdit->setAccessibleName("Поиск по учебнику");
    searchEdit->setAccessibleDescription("Enter или Ctrl+F открывает окно поиска с этим запросом");
    sLabelFX1->setAccessibleName("Часы");

    // The added controls are visited where they stand on the row of buttons: the search
    // field between the profile and Back, the review between Next and Minimise.
    setTabOrder(sButton9, searchEdit);
    setTabOrder(searchEdit, sButton7);
    setTabOrder(sButton8, sButton10);
    setTabOrder(sButton10, sButton3);
    setTabOrder(tree, sButton11);  // beside the tree, above the page

    // A page that loads while the learner is outside it is said by its title; inside the
    // page the reader follows the load itself.
    connect(browser, &TWebViewer::loaded, this, guard([this](bool ok) {
                QWidget* f = QApplication::focusWidget();
                if (!ok || !isVisible() || (f && browser->isAncestorOf(f))) return;
                Accessible::announce(this, "Страница: " + browser->accessibleName());
            }));
}

TBook::~TBook() {
    Windows::Requests& r = Windows::requests();
    r.openPage = nullptr;
    r.showHistory = nullptr;
    r.pageTitles = nullptr;
}

// The reader hears which chapters and tests the learner cannot open yet.
void TBook::markClosed() {
    const int progress = Session::current().user.progress;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int n = (*it)->data(0, Qt::UserRole).toInt();
        const bool closed = !PageMap::isOpen(n, progress);
        (*it)->setData(0, Qt::AccessibleTextRole,
                       closed ? (*it)->text(0) + ", закрыта" : QVariant());
    }
}

void TBook::showEvent(QShowEvent* e) {
    markClosed();
    TForm::showEvent(e);
}

void TBook::sButton10Click() {
    // The test in progress is not reviewed: its answers would show before it is graded.
    if (shownPanel() == Panel::Test) {
        Msg::info("Разбор недоступен, пока идёт тестирование. Сначала завершите тест.");
        return;
    }
    if (!review_) review_ = std::make_unique<TReview>();
    review_->open();
}

void TBook::sButton11Click() {
    if (shownPanel() == Panel::Test) {
        Msg::info("Повторение недоступно, пока идёт тестирование. Сначала завершите тест.");
        return;
    }
    Windows::ask(Windows::requests().showRepetition);
    refreshRepetition();
}

void TBook::refreshRepetition() {
    const CurrentUser& u = Session::current().user;
    const int due = u.user_id > 0
                        ? Repetition::dueCount(DM->ADOConnection_base, u.user_id, u.progress,
                                               QDateTime::currentDateTimeUtc())
                        : 0;
    sButton11->setText(due > 0 ? QString("Повторение (%1)").arg(due) : QString("Повторение"));
    sButton11->setAccessibleName(QString("Повторение, на сегодня заданий: %1").arg(due));
}

void TBook::openHistory() {
    if (!history_) history_ = std::make_unique<THistory>();
    history_->open();
}

void TBook::openPage(int n) {
    if (shownPanel() == Panel::Test) return;  // a test in progress keeps its panel
    // Through the tree when the page is in it, so the tree shows where the learner is.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == n &&
            PageMap::kindOf(n) == PageMap::Kind::Content) {
            openFound(n, {});
            return;
        }
    page = n;
    exam_mode = false;
    showPanel(Panel::Browser);
    guardedLoad(n);
    Show();
}

void TBook::buildTree() {
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setIndentation(19);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setStyleSheet(
        "QTreeWidget#tree { background-color: rgb(242, 242, 245); color: black; "
        "font-size: 11px; }");
    QTreeWidgetItem* heading = nullptr;
    for (const PageMap::Node& n : PageMap::nodes()) {
        QTreeWidgetItem* item;
        if (n.level == 0) {
            item = new QTreeWidgetItem(tree, {n.text});
            heading = item;
        } else {
            item = new QTreeWidgetItem(heading, {n.text});
        }
        item->setData(0, Qt::UserRole, n.page);
    }
    tree->collapseAll();
    // The selection, not the current item, drives navigation: the tree makes its first
    // item current on taking the focus, and that must not load a page.
    connect(tree, &QTreeWidget::itemSelectionChanged, this, guard([this] {
                markSelected();
                const QList<QTreeWidgetItem*> sel = tree->selectedItems();
                if (!sel.isEmpty()) treeChange(sel.first());
            }));
}

// Underlines the selected node only, and keeps one chapter's branch open at a time.
void TBook::markSelected() {
    if (underlined_) underlined_->setData(0, Qt::FontRole, QVariant());
    underlined_ = nullptr;
    const QList<QTreeWidgetItem*> sel = tree->selectedItems();
    if (sel.isEmpty()) return;
    QTreeWidgetItem* item = sel.first();
    QFont f = tree->font();
    f.setUnderline(true);
    item->setFont(0, f);
    underlined_ = item;

    QTreeWidgetItem* top = item->parent() ? item->parent() : item;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* t = tree->topLevelItem(i);
        if (t != top && t->isExpanded()) t->setExpanded(false);
    }
    // The selected node is in view: its own branch open, or its chapter's.
    if (item->childCount() > 0 || item->parent()) top->setExpanded(true);
}

void TBook::showPanel(Panel p) {
    if (p == Panel::Test && stestpanel->isHidden()) testShown_.start();
    // The new panel first, then the others go: a focus in the panel going then moves into
    // the new one, not through the rest of the window (a screen reader would say each).
    QWidget* const panels[] = {sstartpanel, sbrowserpanel, stestpanel};
    QWidget* const shown = panels[int(p)];
    shown->setVisible(true);
    for (QWidget* w : panels)
        if (w != shown) w->setVisible(false);
}

TBook::Panel TBook::shownPanel() const {
    if (!sstartpanel->isHidden()) return Panel::Start;
    if (!stestpanel->isHidden()) return Panel::Test;
    return Panel::Browser;
}

void TBook::guardedLoad(int n) {
    browser->Navigate(PageMap::guardedFile(path, n, Session::current().user.progress));
}

TBookSearch* TBook::searchWindow() {
    if (!search_)
        search_ =
            new TBookSearch([this](int n, const QStringList& words) { openFound(n, words); }, this);
    return search_;
}

void TBook::searchShortcut() {
    searchWindow()->showFor(searchEdit->text());
}

void TBook::searchEditReturn() {
    searchWindow()->showFor(searchEdit->text());
}

void TBook::openFound(int n, const QStringList& words) {
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == n) node = *it;
    Show();
    if (!node) return;
    // The marks go with the page only where the page itself is shown.
    if (PageMap::isOpen(n, Session::current().user.progress)) browser->highlightNext(words);
    if (tree->selectedItems().value(0) == node)
        treeChange(node);  // selecting it again would change nothing
    else
        tree->setCurrentItem(node);
    browser->highlightNext({});
    tree->scrollToItem(node);
}

void TBook::treeChange(QTreeWidgetItem* node) {
    const int n = node->data(0, Qt::UserRole).toInt();
    page = n;
    const PageMap::Kind kind = PageMap::kindOf(n);
    if (kind == PageMap::Kind::Content) {
        exam_mode = false;
        if (sbrowserpanel->isHidden()) showPanel(Panel::Browser);
        guardedLoad(n);
        return;
    }

    // A refused test leaves glava and exam_mode naming the test that a start or test panel
    // still showing will start or grade.
    const int glava = PageMap::chapterOf(n);
    CurrentUser& user = Session::current().user;
    Query* q = DM->ADOQuery1;
    q->SetSQL("SELECT * FROM accounts where id=" + QString::number(user.user_id));
    q->Open();
    const int stored = int(q->FieldByName("progress").AsInteger());
    switch (PageMap::dueCheck(glava, stored)) {
        case PageMap::Due::AlreadyPassed:
            Msg::info("Вы уже прошли тестирование по данной главе");
            break;
        case PageMap::Due::Due:
            exam_mode = kind == PageMap::Kind::Exam;
            user.glava = glava;
            showPanel(Panel::Start);
            break;
        case PageMap::Due::NotYetOpen:
            Msg::info("Тестирование по данной главе вам недоступно");
            break;
    }
}

void TBook::sButton8Click() {
    page = PageMap::nextPage(page);
    guardedLoad(page);
}

void TBook::sButton7Click() {
    page = PageMap::backPage(page);
    guardedLoad(page);
}

QString TBook::clockText(const QTime& t) {
    // Hours, minutes and seconds as the locale writes them; the zone name would not fit.
    QString fmt = QLocale::system().timeFormat(QLocale::LongFormat);
    fmt.remove('t');
    return QLocale::system().toString(t, fmt.trimmed());
}

void TBook::Timer1Timer() {
    sLabelFX1->setText(clockText(QTime::currentTime()));
}

void TBook::sButton3Click() {
    // The whole application, not this window alone.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip) w->showMinimized();
    }
}

void TBook::sButton4Click() {
    closeWindow();
}

void TBook::sButton5Click() {
    if (review_) review_->hide();  // no review while the test runs
    // The focus waits off the panels until the question is in place: a screen reader then
    // hears the question itself, not the controls it passes on the way.
    if (QWidget* f = focusWidget()) f->clearFocus();
    showPanel(Panel::Test);
    // The question draw.
    sButton2Click();
    if (shownPanel() == Panel::Test) focusQuestion();
}

// The reader starts at the question, and hears the next one when the learner moves on:
// its name says which, and the question's text is announced.
void TBook::focusQuestion() {
    if (!sDBMemo1->hasFocus()) {
        Accessible::focusSoon(sDBMemo1);
        return;
    }
    Accessible::announce(this, sDBMemo1->accessibleName() + ". " + sDBMemo1->toPlainText());
}

void TBook::sButton6Click() {
    Windows::Show(Win::Trenazher);
}

void TBook::sButton9Click() {
    // The profile shows the account signed in; one deleted meanwhile has nothing to show.
    Query* q = DM->ADOQuery1;
    q->SetSQL(Testing::accountStatement(Session::current().user.user_id));
    q->Open();
    if (q->RecordCount() == 0) throw AppError(Session::accountGoneText());
    Windows::Show(Win::Infoprof);
}

bool TBook::closeWindow() {
    // QWidget::close() may skip the close event of a hidden window; send it ourselves so the
    // question is asked however the window stands.
    QCloseEvent e;
    QCoreApplication::sendEvent(this, &e);
    if (!e.isAccepted()) return false;
    hide();
    return true;
}

void TBook::closeEvent(QCloseEvent* e) {
    FormClose(e);
}

void TBook::FormClose(QCloseEvent* e) {
    if (Msg::confirm("Вы действительно хотите выйти?")) {
        e->accept();
        QCoreApplication::exit(0);
    } else {
        e->ignore();
    }
}
