// The reference for the start-up benchmark: the plainest Qt Widgets window of the same size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle("Пустое окно");
    w.setFixedSize(596, 477);
    w.show();
    return app.exec();
}
