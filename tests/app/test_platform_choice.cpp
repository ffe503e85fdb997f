// The window system the program asks for, from the environment and the command line it was
// started with: XWayland on a Wayland session, what the user chose whenever they chose, and
// the message about XWayland where a Wayland session has no X server (its text is pinned by
// the end-to-end test that sees it on a Wayland desktop).
#include "app/PlatformChoice.h"

#include <QTest>

using PlatformChoice::Choice;

// Lets QVariant hold a Choice, which addColumn and QFETCH need for the expected column.
Q_DECLARE_METATYPE(PlatformChoice::Choice)

class TestPlatformChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
};

// Each row gives the two environment variables, the arguments and the X server's answer, then what
// must come out. QByteArray() is null and means the variable is unset; QByteArray("") means it is
// set but empty.
void TestPlatformChoice::choice_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("xServerAnswers");
    QTest::addColumn<Choice>("expected");
    // Pins that the X server is asked only where its answer decides the choice.
    QTest::addColumn<bool>("xServerAsked");

    const QStringList plain{QStringLiteral("vimbra-remote")};
    // Puts the program's name first, as in a real argument list, so the extra options start at
    // index 1.
    auto with = [](std::initializer_list<const char*> extra) {
        QStringList list{QStringLiteral("vimbra-remote")};
        for (const char* argument : extra)
            list.append(QString::fromLatin1(argument));
        return list;
    };

    QTest::newRow("X11 session") << QByteArray() << QByteArray() << plain << true << Choice::AsIs << false;
    QTest::newRow("X11 session, no X server either") << QByteArray() << QByteArray() << plain << false << Choice::AsIs << false;
    QTest::newRow("Wayland with XWayland") << QByteArray("wayland-0") << QByteArray() << plain << true << Choice::XWayland << true;
    QTest::newRow("Wayland without XWayland") << QByteArray("wayland-0") << QByteArray() << plain << false << Choice::NeedsXWayland << true;
    QTest::newRow("Wayland, QT_QPA_PLATFORM=wayland") << QByteArray("wayland-0") << QByteArray("wayland") << plain << true << Choice::AsIs << false;
    // An explicit platform wins even when no X server answers, and the server is not asked.
    QTest::newRow("Wayland, QT_QPA_PLATFORM=xcb, no X server") << QByteArray("wayland-0") << QByteArray("xcb") << plain << false << Choice::AsIs << false;
    // A variable that is set but empty counts as no choice, so the result is the same as when it
    // is unset.
    QTest::newRow("Wayland, QT_QPA_PLATFORM empty") << QByteArray("wayland-0") << QByteArray("") << plain << true << Choice::XWayland << true;
    QTest::newRow("Wayland, -platform wayland") << QByteArray("wayland-0") << QByteArray() << with({"-platform", "wayland"}) << true << Choice::AsIs << false;
    QTest::newRow("Wayland, --platform offscreen") << QByteArray("wayland-0") << QByteArray() << with({"--platform", "offscreen"}) << false << Choice::AsIs << false;
    QTest::newRow("Wayland, -platform after other options") << QByteArray("wayland-0") << QByteArray() << with({"-style", "fusion", "-platform", "wayland"}) << true << Choice::AsIs << false;
    // Without a name after it the option chooses nothing, and the Wayland session decides as
    // usual.
    QTest::newRow("Wayland, -platform without a name") << QByteArray("wayland-0") << QByteArray() << with({"-platform"}) << true << Choice::XWayland << true;
    QTest::newRow("Wayland, -platform with an empty name") << QByteArray("wayland-0") << QByteArray() << with({"-platform", ""}) << false << Choice::NeedsXWayland << true;
    // Argument 0 is the program's name and must not be read as an option, or "x" would pass for
    // the chosen platform.
    QTest::newRow("Wayland, the program's own name is -platform") << QByteArray("wayland-0") << QByteArray() << QStringList{QStringLiteral("-platform"), QStringLiteral("x")} << true << Choice::XWayland << true;
    // The option must match as a whole: a test for the prefix "-platform" would wrongly take this
    // one.
    QTest::newRow("Wayland, -platformtheme is another option") << QByteArray("wayland-0") << QByteArray() << with({"-platformtheme", "gtk3"}) << true << Choice::XWayland << true;
}

void TestPlatformChoice::choice()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QStringList, arguments);
    QFETCH(bool, xServerAnswers);
    QFETCH(Choice, expected);
    QFETCH(bool, xServerAsked);

    auto setOrUnset = [](const char* name, const QByteArray& value) {
        // isNull and not isEmpty, because an empty value has to reach the environment as a set
        // variable.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    // The environment belongs to the whole process, so each row sets or removes both variables;
    // otherwise values from the row before would leak in. This has to come before the choice is
    // made.
    setOrUnset("WAYLAND_DISPLAY", waylandDisplay);
    setOrUnset("QT_QPA_PLATFORM", qpaPlatform);

    bool asked = false;
    // Stands in for the X server check: it returns the row's answer and records that it was
    // called.
    const Choice choice = PlatformChoice::choose(PlatformChoice::sessionOf(arguments), [&] {
        asked = true;
        return xServerAnswers;
    });
    QCOMPARE(choice, expected);
    QCOMPARE(asked, xServerAsked);
}

// Runs without a GUI application, so the platform variables changed here load no window system
// plugin and the test needs no display.
QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "test_platform_choice.moc"
