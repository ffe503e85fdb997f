// The least a Qt Widgets program does to put one window on the screen: the yardstick for the
// time from starting the remote to its configuration window being shown.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Qt window"));
    window.resize(240, 187);
    window.show();
    return app.exec();
}
