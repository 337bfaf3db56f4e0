// Writes the start picture as a 24-bit uncompressed bitmap; the build embeds the file in the
// program so start-up only decodes it.
#include <QGuiApplication>
#include <QImage>

#include "app/picture/StartPicture.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qCritical("usage: mkstartpicture OUTPUT.bmp");
        return 2;
    }
    const QImage img = StartPicture::make().toImage().convertToFormat(QImage::Format_RGB888);
    if (!img.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        qCritical("cannot write %s", argv[1]);
        return 1;
    }
    return 0;
}
