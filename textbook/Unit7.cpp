// The textbook window: chapter tree, viewer, start panel, clock, navigation and the exit question.
#include "textbook/Unit7.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTime>
#include <QTreeWidgetItemIterator>
#include <functional>

#include "data/Errors.h"
#include "data/LearnerPrefs.h"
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
#include "widgets/Skin.h"

Instance<TBook, Win::Book> Book;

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
    sLabel2 = place(label("sLabel2", "Учебное пособие по операционной системе Linux",
                          "QLabel { font-size: 16px; font-weight: bold; }", this),
                    408, 24, 418, 20);

    sPanel1 = place(panel("sPanel1", this), 872, 16, 81, 25);
    sLabelFX1 = place(label("sLabelFX1", "sLabelFX1", "QLabel { font-size: 16px; }", sPanel1), 8, 1,
                      81, 24);
    glow_ = new QGraphicsDropShadowEffect(sLabelFX1);
    glow_->setOffset(1, 1);
    glow_->setBlurRadius(3);
    glow_->setColor(QColor(255, 255, 255, 200));
    sLabelFX1->setGraphicsEffect(glow_);

    sbrowserpanel = place(panel("sbrowserpanel", this), 256, 56, 697, 529);
    browser = place(TWebViewer::take("browser", sbrowserpanel), 0, 0, 697, 529);

    sstartpanel = place(panel("sstartpanel", this), 256, 56 + 529 - kStartStrip, 697, kStartStrip);
    sLabel1 = place(label("sLabel1", "   \"Тривеста\"\r\n\r\n" + QString(22, ' ') + "Тестирование",
                          "QLabel { font-size: 24px; }", sstartpanel),
                    40, 2, 353, 87);
    sLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sButton5 = place(button("sButton5", "Начать тестирование", sstartpanel), 420, 29, 249, 33);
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

    // In the free space beside the tree's title.
    darkBox = place(new QCheckBox("Тёмная тема", this), 162, 33, 92, 18);
    darkBox->setObjectName("darkBox");

    // The clock runs from creation, shown or not.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
}

void TBook::wireHandlers() {
    Windows::Requests& r = Windows::requests();
    r.greet = [this](const QString& text) {
        resume(text);
        refreshRepetition();
    };
    r.closeTextbook = [this] { closeWindow(); };
    r.openPage = [this](int n) { openPage(n); };
    r.openPassage = [this](int n, const QString& anchor) { openPage(n, anchor); };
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

    // The page's zoom: Ctrl+plus (Ctrl+= on keyboards without a plus key), Ctrl+minus, Ctrl+0.
    const struct {
        QKeySequence key;
        int direction;
    } zooms[] = {{QKeySequence::ZoomIn, +1},
                 {QKeySequence("Ctrl+="), +1},
                 {QKeySequence::ZoomOut, -1},
                 {QKeySequence("Ctrl+0"), 0}};
    for (const auto& z : zooms) {
        auto* k = new QShortcut(z.key, this);
        k->setContext(Qt::WindowShortcut);
        const int d = z.direction;
        connect(k, &QShortcut::activated, this, guard([this, d] { zoomPage(d); }));
    }
    connect(darkBox, &QCheckBox::toggled, this, guard([this](bool on) { setDark(on); }));

    connect(browser, &TWebViewer::pageLinked, this, guard([this](int n) { linkToPage(n); }));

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
    darkBox->setToolTip(
        "Светлый текст на тёмном фоне; масштаб страницы: Ctrl+плюс, Ctrl+минус, "
        "Ctrl+0");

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
    r.openPassage = nullptr;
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

bool TBook::leaveTest() {
    if (shownPanel() != Panel::Test) return true;
    if (!Msg::confirm("Прервать тест? Ответы этого теста не сохранятся.")) return false;
    // The dropped test is never graded; the next draw empties its answers.
    showPanel(Panel::Browser);
    return true;
}

void TBook::sButton10Click() {
    // Its answers would show before it is graded: the test in progress is dropped first.
    if (!leaveTest()) return;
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

void TBook::refreshRepetitionLater() {
    if (!repetitionCount_) {
        repetitionCount_ = new QTimer(this);
        repetitionCount_->setSingleShot(true);
        repetitionCount_->setInterval(0);
        connect(repetitionCount_, &QTimer::timeout, this, guard(this, &TBook::refreshRepetition));
    }
    repetitionCount_->start();
}

void TBook::refreshRepetition() {
    if (repetitionCount_) repetitionCount_->stop();  // counted now, not once more later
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

void TBook::openPage(int n, const QString& anchor) {
    if (!leaveTest()) return;
    // Through the tree when the page is in it, so the tree shows where the learner is.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == n &&
            PageMap::kindOf(n) == PageMap::Kind::Content) {
            openFound(n, anchor.isEmpty() ? QStringList() : QStringList{"#" + anchor});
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
    // Its colours are the skin's edit colours, light or dark.
    tree->setStyleSheet("QTreeWidget#tree { font-size: 11px; }");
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
    // A second, narrow column for a passed chapter's mark.
    tree->setColumnCount(2);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree->collapseAll();
    // The selection, not the current item, drives navigation: the tree makes its first
    // item current on taking the focus, and that must not load a page.
    connect(tree, &QTreeWidget::itemSelectionChanged, this, guard([this] {
                followed_ = nullptr;
                if (!leaveTest()) {
                    // Kept: the running test's node stays the selected one.
                    const QSignalBlocker quiet(tree);
                    tree->clearSelection();
                    if (underlined_) tree->setCurrentItem(underlined_);
                    return;
                }
                markSelected();
                const QList<QTreeWidgetItem*> sel = tree->selectedItems();
                if (!sel.isEmpty()) treeChange(sel.first());
            }));
    // A click or Enter on a test node that the tree moved to by itself is the learner's choice.
    connect(tree, &QTreeWidget::itemClicked, this,
            guard([this](QTreeWidgetItem* item, int) { chooseFollowed(item); }));
    connect(tree, &QTreeWidget::itemActivated, this,
            guard([this](QTreeWidgetItem* item, int) { chooseFollowed(item); }));
}

void TBook::chooseFollowed(QTreeWidgetItem* item) {
    if (!item || item != followed_) return;
    followed_ = nullptr;
    treeChange(item);
}

namespace {

// The tree's marks, drawn rather than taken from a font that may lack the symbols.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw) {
    QPixmap pm(32, 32);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

// Each mark in two shades: on the tree's light ground, and on its dark one.
const QIcon& lockIcon(bool dark) {
    static const auto make = [](const QColor& c) {
        return drawnIcon([c](QPainter& p) {
            p.setPen(QPen(c, 1.6));
            p.drawArc(QRectF(4.5, 2, 7, 8), 0, 180 * 16);
            p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
            p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
            p.setBrush(c);
            p.drawRoundedRect(QRectF(3, 7.5, 10, 7), 1.5, 1.5);
        });
    };
    static const QIcon light = make(QColor(110, 116, 130)), darkOne = make(QColor(168, 176, 194));
    return dark ? darkOne : light;
}

const QIcon& tickIcon(bool dark) {
    static const auto make = [](const QColor& c) {
        return drawnIcon([c](QPainter& p) {
            p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        });
    };
    static const QIcon light = make(QColor(30, 130, 60)), darkOne = make(QColor(110, 214, 130));
    return dark ? darkOne : light;
}

const QIcon& dotIcon(bool dark) {
    static const auto make = [](const QColor& c) {
        return drawnIcon([c](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
        });
    };
    static const QIcon light = make(QColor(40, 100, 190)), darkOne = make(QColor(120, 172, 250));
    return dark ? darkOne : light;
}

}  // namespace

void TBook::markTree() {
    const CurrentUser& u = Session::current().user;
    const bool dark = Skin::dark();
    const QVector<QVariant> marks =
        u.user_id > 0 ? Testing::marks(DM->ADOConnection_base, u.user_id) : QVector<QVariant>(9);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* t = tree->topLevelItem(i);
        const int ch = PageMap::chapterOf(t->data(0, Qt::UserRole).toInt());
        if (ch < 1 || ch > 9) continue;
        QString state, tip, mark;
        if (ch > u.progress) {
            state = "locked";
            tip = ch == 9 ? "Экзамен откроется после всех глав"
                          : "Глава откроется после теста по предыдущей";
            t->setIcon(0, lockIcon(dark));
        } else if (ch < u.progress) {
            state = "passed";
            mark = marks.value(ch - 1).toString();
            tip = mark.isEmpty() ? QStringLiteral("Тест сдан")
                                 : QStringLiteral("Тест сдан, оценка: ") + mark;
            t->setIcon(0, tickIcon(dark));
        } else {
            state = "current";
            tip = "Глава, которую вы изучаете сейчас";
            t->setIcon(0, dotIcon(dark));
        }
        t->setData(0, kMarkRole, state);
        t->setText(1, mark);
        t->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        t->setToolTip(0, tip);
        t->setToolTip(1, tip);
    }
    markClosed();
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
    // The start panel is a strip under the test's own page, whose chapter summary is read
    // before the test starts.
    const bool start = p == Panel::Start;
    const int strip = start ? kStartStrip : 0;
    sbrowserpanel->setGeometry(256, 56, 697, 529 - strip);
    browser->setGeometry(0, 0, 697, 529 - strip);
    // The panels to show first, then the others go: a focus in a panel going then moves
    // into a shown one, not through the rest of the window (a screen reader would say each).
    QWidget* const panels[] = {sstartpanel, sbrowserpanel, stestpanel};
    const bool shown[] = {start, p == Panel::Browser || start, p == Panel::Test};
    for (int i = 0; i < 3; ++i)
        if (shown[i]) panels[i]->setVisible(true);
    for (int i = 0; i < 3; ++i)
        if (!shown[i]) panels[i]->setVisible(false);
}

TBook::Panel TBook::shownPanel() const {
    if (!sstartpanel->isHidden()) return Panel::Start;
    if (!stestpanel->isHidden()) return Panel::Test;
    return Panel::Browser;
}

void TBook::guardedLoad(int n) {
    browser->Navigate(PageMap::guardedFile(path, n, Session::current().user.progress));
    rememberPage(n);
}

void TBook::rememberPage(int n) {
    const CurrentUser& user = Session::current().user;
    if (user.user_id <= 0 || n == rememberedPage_ || PageMap::kindOf(n) != PageMap::Kind::Content ||
        !PageMap::isOpen(n, user.progress))
        return;
    try {
        LearnerPrefs::saveLastPage(DM->ADOConnection_base, user.user_id, n);
        rememberedPage_ = n;
    } catch (const DbError&) {
        // A file this user cannot write still lets them read; only the place is not kept.
    }
}

QString TBook::titleOf(int n) {
    for (const PageMap::Node& node : PageMap::nodes())
        if (node.page == n) return node.text;
    return {};
}

void TBook::resume(const QString& greeting) {
    const CurrentUser& user = Session::current().user;
    LearnerPrefs::Prefs p;
    if (user.user_id > 0) p = LearnerPrefs::load(DM->ADOConnection_base, user.user_id);
    // The page left last, while it is still open to them; a new learner starts at the
    // introduction.
    int n = 0;
    if (p.lastPage > 0 && PageMap::kindOf(p.lastPage) == PageMap::Kind::Content &&
        PageMap::isOpen(p.lastPage, user.progress))
        n = p.lastPage;
    Label2->setText(n > 0 ? greeting + QStringLiteral("  Продолжить: ") + titleOf(n) : greeting);
    markTree();
    rememberedPage_ = n;
    // The learner's own way of reading, as they left it.
    browser->setZoom(p.zoom);
    applyDark(p.dark);
    if (shownPanel() == Panel::Test) return;  // a test in progress keeps its panel
    selectPage(n);
}

int TBook::zoomStep(int current, int direction) {
    static const int steps[] = {50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
    if (direction == 0) return LearnerPrefs::kDefaultZoom;
    if (direction > 0) {
        for (int s : steps)
            if (s > current) return s;
        return steps[std::size(steps) - 1];
    }
    for (auto it = std::rbegin(steps); it != std::rend(steps); ++it)
        if (*it < current) return *it;
    return steps[0];
}

void TBook::zoomPage(int direction) {
    const int z = zoomStep(browser->zoom(), direction);
    if (z == browser->zoom()) return;
    browser->setZoom(z);
    const int id = Session::current().user.user_id;
    if (id <= 0) return;
    try {
        LearnerPrefs::saveZoom(DM->ADOConnection_base, id, z);
    } catch (const DbError&) {
        // Kept for this session only where the file cannot be written.
    }
}

void TBook::applyDark(bool on) {
    {
        const QSignalBlocker quiet(darkBox);
        darkBox->setChecked(on);
    }
    browser->setDark(on);
    // Every window, not the pages alone; the tree's marks in the shades that read on it.
    const bool changed = Skin::dark() != on;
    Skin::setDark(*qApp, on);
    glow_->setColor(on ? QColor(0, 0, 0, 160) : QColor(255, 255, 255, 200));
    if (!changed) return;
    markTree();
    // An open review shows its verdicts in the new look's red and green, the history its
    // charts in the new look.
    if (review_ && review_->isVisible()) review_->attemptListChange();
    if (history_) history_->followLook();
}

void TBook::setDark(bool on) {
    const bool changed = browser->dark() != on || Skin::dark() != on;
    applyDark(on);
    if (!changed) return;
    const int id = Session::current().user.user_id;
    if (id <= 0) return;
    try {
        LearnerPrefs::saveDark(DM->ADOConnection_base, id, on);
    } catch (const DbError&) {
        // Kept for this session only where the file cannot be written.
    }
}

void TBook::selectPage(int n) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() != n) continue;
        if (tree->selectedItems().value(0) == *it)
            treeChange(*it);  // selecting it again would change nothing
        else
            tree->setCurrentItem(*it);
        tree->scrollToItem(*it);
        return;
    }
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
    if (!leaveTest()) return;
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
        if (shownPanel() != Panel::Browser) showPanel(Panel::Browser);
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
            guardedLoad(n);  // the test's page: what the chapter taught, what the test asks
            break;
        case PageMap::Due::NotYetOpen:
            Msg::info("Тестирование по данной главе вам недоступно");
            break;
    }
}

void TBook::sButton8Click() {
    if (!leaveTest()) return;
    page = PageMap::nextPage(page);
    guardedLoad(page);
    followInTree(page);
}

void TBook::sButton7Click() {
    if (!leaveTest()) return;
    page = PageMap::backPage(page);
    guardedLoad(page);
    followInTree(page);
}

void TBook::followInTree(int n, bool testNodes) {
    const bool content = PageMap::kindOf(n) == PageMap::Kind::Content;
    // Next and Back on a test node's page leave the tree where it is.
    if (!content && !testNodes) return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() != n) continue;
        if (tree->selectedItems().value(0) != *it) {
            // The page is loaded already: the tree only shows where the learner is.
            const QSignalBlocker quiet(tree);
            tree->setCurrentItem(*it);
            tree->viewport()->update();
            markSelected();
        }
        followed_ = content ? nullptr : *it;
        tree->scrollToItem(*it);
        return;
    }
}

void TBook::linkToPage(int n) {
    if (!leaveTest()) return;
    if (!titleOf(n).isEmpty()) {
        // As a choice in the tree: the access rule, a test's due check, the tree following.
        followed_ = nullptr;
        selectPage(n);
        return;
    }
    page = n;
    exam_mode = false;
    guardedLoad(n);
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
    if (shownPanel() == Panel::Test) {
        // The keyboard leaves the tree at once, for the first question's answers (the arrows
        // would move the tree); the reader's focus follows on the question itself.
        DM->ADOTtemp_test->First();
        sDBMemo2->setFocus(Qt::OtherFocusReason);
        focusQuestion();
    }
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
    if (!Testing::openAccount(*DM->ADOQuery1, Session::current().user.user_id))
        throw AppError(Session::accountGoneText());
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

void TBook::showEvent(QShowEvent* e) {
    // The marks as the progress stands once the handler showing the window is done: the
    // introduction's end opens chapter 1 after it shows the textbook.
    Guard::run([this] { markTree(); });
    QTimer::singleShot(0, this, guard(this, &TBook::markTree));
    TForm::showEvent(e);
}

void TBook::closeEvent(QCloseEvent* e) {
    FormClose(e);
}

void TBook::FormClose(QCloseEvent* e) {
    if (leaveTest() && Msg::confirm("Вы действительно хотите выйти?")) {
        e->accept();
        QCoreApplication::exit(0);
    } else {
        e->ignore();
    }
}
