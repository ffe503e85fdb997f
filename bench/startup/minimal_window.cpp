// The least a Qt Widgets program does to put one window on the screen: the yardstick for the
// time from starting the remote to its configuration window being shown. With --form the
// window also carries what the configuration window carries (labels, six text boxes, two
// option buttons and a button in Arial), which tells the cost of any window with text apart
// from the cost of the remote's own start.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Qt window"));
    window.resize(240, 187);
    if (argc > 1 && std::strcmp(argv[1], "--form") == 0) {
        const QFont arial(QStringLiteral("Arial"), 9);
        auto place = [&](QWidget* widget, int x, int y, int w, int h) {
            widget->setFont(arial);
            widget->setGeometry(x, y, w, h);
        };
        place(new QLabel(QStringLiteral("Xbox IP Address"), &window), 16, 31, 81, 17);
        for (int i = 0; i < 4; ++i)
            place(new QLineEdit(QStringLiteral("127"), &window), 24 + 48 * i, 47, 33, 21);
        place(new QLabel(QStringLiteral("Vimbra Username"), &window), 16, 71, 97, 17);
        place(new QLineEdit(QStringLiteral("xbox"), &window), 24, 87, 97, 21);
        auto* password = new QLineEdit(QStringLiteral("xbox"), &window);
        password->setEchoMode(QLineEdit::Password);
        place(password, 128, 87, 97, 21);
        place(new QRadioButton(QStringLiteral("Windows 9x/Me/2k"), &window), 24, 129, 121, 17);
        place(new QRadioButton(QStringLiteral("Windows XP"), &window), 24, 145, 97, 18);
        place(new QPushButton(QStringLiteral("OK"), &window), 144, 151, 81, 17);
    }
    window.show();
    return app.exec();
}
