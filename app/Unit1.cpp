// The start window: the picture, "Начать обучение", "Администратор", "Выйти".
#include "app/Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QSysInfo>
#include <QtEndian>

#include "accounts/Unit2.h"
#include "admin/Unit11.h"
#include "textbook/Unit7.h"
#include "ui/Guard.h"
#include "ui/Session.h"

Instance<TMain, Win::Main> Main;

namespace {
// The start picture, shown straight from its uncompressed 32-bit top-down bitmap in the
// resources: its rows are already the screen's pixel format, so nothing is decoded or
// copied (the general image reader took most of the start window's creation time).
QPixmap startPicture(const QString& resource) {
    QResource r(resource);
    const auto* d = reinterpret_cast<const uchar*>(r.data());
    auto u32 = [d](int at) { return qFromLittleEndian<quint32>(d + at); };
    auto u16 = [d](int at) { return qFromLittleEndian<quint16>(d + at); };
    if (d && r.compressionAlgorithm() == QResource::NoCompression && r.size() > 54 && d[0] == 'B' &&
        d[1] == 'M') {
        const quint32 offset = u32(10);
        const qint32 w = qint32(u32(18)), h = -qint32(u32(22));
        const qsizetype stride = qsizetype(w) * 4;
        if (u16(28) == 32 && u32(30) == 0 && w > 0 && h > 0 &&
            qint64(offset) + stride * h <= r.size()) {
            // Each pixel is blue, green, red and 0xFF: Format_RGB32 on a little-endian machine.
            if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
                return QPixmap::fromImage(QImage(d + offset, w, h, stride, QImage::Format_RGB32));
        }
    }
    return QPixmap(resource);
}
}  // namespace

TMain::TMain(QWidget* parent)
    : TForm("Main", "Интерактивное обучение", 596, 477, TForm::Frame::Dialog,
            TForm::Position::Desktop, parent) {
    bindInstance(this, Main, Win::Main);

    // The picture first, so that the buttons lie over it.
    Image1 = place(new QLabel(this), 0, 0, 601, 481);
    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Painted at build time (app/picture) and embedded: decoding is cheaper than painting.
    Image1->setPixmap(startPicture(":/app/start.bmp"));

    auto button = [this](const char* name, const QString& text, int left, int top, int w) {
        auto* b = place(new QPushButton(text, this), left, top, w, 25);
        b->setObjectName(name);
        return b;
    };
    sButton1 = button("sButton1", "Начать обучение", 488, 376, 105);
    sButton4 = button("sButton4", "Администратор", 488, 408, 105);
    sButton2 = button("sButton2", "Выйти", 488, 440, 105);
    sButton3 = button("sButton3", "sButton3", 8, 56, 75);
    sButton3->hide();

    // Reading order, top to bottom.
    setTabOrder(sButton1, sButton4);
    setTabOrder(sButton4, sButton2);
    setTabOrder(sButton2, sButton3);
    Image1->setAccessibleName("Тривеста: интерактивное обучение Linux");
    sButton1->setAccessibleDescription("Вход или регистрация ученика");
    sButton4->setAccessibleDescription("Вход администратора по паролю");
    sButton2->setAccessibleDescription("Закрыть программу");
    sButton1->setFocus();

    connect(sButton1, &QPushButton::clicked, this, guard(this, &TMain::sButton1Click));
    connect(sButton4, &QPushButton::clicked, this, guard(this, &TMain::sButton4Click));
    connect(sButton2, &QPushButton::clicked, this, guard(this, &TMain::sButton2Click));
    connect(sButton3, &QPushButton::clicked, this, guard(this, &TMain::sButton3Click));
}

void TMain::FormCreate() {
    path = QDir::currentPath();
}

void TMain::sButton1Click() {
    Authorization->Show();
}

void TMain::sButton4Click() {
    Password->Show();
}

// Ends at once: no window is asked to close, so no confirmation arises.
void TMain::sButton2Click() {
    QCoreApplication::exit(0);
}

void TMain::sButton3Click() {
    Book->Show();
}

// Closing the main window ends the program, without a question.
void TMain::closeEvent(QCloseEvent* e) {
    e->accept();
    QCoreApplication::exit(0);
}
