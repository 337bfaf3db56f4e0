// Writes the start picture as an uncompressed 32-bit top-down bitmap: its rows are the
// program's own pixel layout, so start-up shows them from the embedded file without a copy.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include "app/picture/StartPicture.h"

namespace {
void put32(QByteArray& b, int at, quint32 v) {
    qToLittleEndian<quint32>(v, b.data() + at);
}
void put16(QByteArray& b, int at, quint16 v) {
    qToLittleEndian<quint16>(v, b.data() + at);
}
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qCritical("usage: mkstartpicture OUTPUT.bmp");
        return 2;
    }
    // Opaque: the unused fourth byte of each pixel is 0xFF, as the program's format wants.
    const QImage img = StartPicture::make().toImage().convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    constexpr int kHeader = 14 + 40;
    QByteArray out(kHeader, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, quint32(kHeader + w * 4 * h));
    put32(out, 10, kHeader);
    put32(out, 14, 40);
    put32(out, 18, quint32(w));
    put32(out, 22, quint32(-h));  // negative: the first row is the top one
    put16(out, 26, 1);
    put16(out, 28, 32);
    put32(out, 30, 0);  // no compression
    put32(out, 34, quint32(w * 4 * h));
    put32(out, 38, 2835);  // 72 dpi
    put32(out, 42, 2835);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            char px[4];
            qToLittleEndian<quint32>(row[x] | 0xFF000000u, px);
            out.append(px, 4);
        }
    }
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size()) {
        qCritical("cannot write %s", argv[1]);
        return 1;
    }
    return 0;
}
