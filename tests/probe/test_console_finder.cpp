// The search for consoles against a network of its own (tests/support/console-lan.sh): a PC,
// two simulated consoles, a host that answers echoes but serves another status page, silence
// everywhere else. The cases run on that network's PC, in a second process: this program,
// started by the script, runs the OnThePc class instead.
#include "probe/core/ConsoleFinder.h"
#include "support/ConsoleLan.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kSearchMs = 30000;

QStringList addressesOf(const QList<ConsoleFinder::Console>& consoles)
{
    QStringList addresses;
    for (const ConsoleFinder::Console& console : consoles)
        addresses.append(console.address);
    std::sort(addresses.begin(), addresses.end(), [](const QString& a, const QString& b) {
        return QHostAddress(a).toIPv4Address() < QHostAddress(b).toIPv4Address();
    });
    return addresses;
}

QString nameOf(const ConsoleFinder& finder, const QString& address)
{
    for (const ConsoleFinder::Console& console : finder.consoles()) {
        if (console.address == address)
            return console.name;
    }
    return QStringLiteral("(not found)");
}

QStringList pageRequests(const QString& host)
{
    return ConsoleLan::requestLog(host).filter(QStringLiteral("/status.html"));
}

} // namespace

class OnThePc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsExactlyTheTwoConsoles()
    {
        const qint64 echoesBefore = ConsoleLan::echoesSent();
        ConsoleFinder finder;
        QSignalSpy found(&finder, &ConsoleFinder::consoleFound);
        QSignalSpy finished(&finder, &ConsoleFinder::finished);
        finder.start();
        QCOMPARE(finder.state(), ConsoleFinder::State::Searching);
        QVERIFY(finder.usesEchoes());
        QCOMPARE(finder.blocks(), QStringList{ConsoleLan::network()});
        QVERIFY(finished.wait(kSearchMs));

        QCOMPARE(finder.state(), ConsoleFinder::State::Finished);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(found.size(), 2);
        QCOMPARE(addressesOf(finder.consoles()), ConsoleLan::consoles());
        QCOMPARE(nameOf(finder, ConsoleLan::namedConsole()), ConsoleLan::name());
        const QString unnamed = ConsoleLan::consoles().value(ConsoleLan::consoles()[0] == ConsoleLan::namedConsole() ? 1 : 0);
        QCOMPARE(nameOf(finder, unnamed), QString());

        // One echo to each of the network's 253 other addresses, and a page request to each
        // host that answered: the two consoles and the other host, once each.
        QCOMPARE(ConsoleLan::echoesSent() - echoesBefore, qint64(253));
        for (const char* host : {"console-1", "console-2", "other"})
            QCOMPARE(pageRequests(QLatin1String(host)).size(), 1);
    }

    void cancelStopsEverythingAtOnce()
    {
        ConsoleFinder finder;
        QSignalSpy found(&finder, &ConsoleFinder::consoleFound);
        QSignalSpy finished(&finder, &ConsoleFinder::finished);
        const qint64 echoesBefore = ConsoleLan::echoesSent();
        const qsizetype pagesBefore = pageRequests(QStringLiteral("console-2")).size();
        finder.start();
        // Cancelled in the middle of the echoes, before the second console's turn.
        QTRY_VERIFY_WITH_TIMEOUT(ConsoleLan::echoesSent() - echoesBefore >= 20, 5000);
        finder.cancel();
        const qint64 echoesAtCancel = ConsoleLan::echoesSent();
        QCOMPARE(finder.state(), ConsoleFinder::State::Cancelled);
        QVERIFY(echoesAtCancel - echoesBefore < 253);

        // Nothing more goes out and nothing more is reported, however long one waits.
        QTest::qWait(1500);
        QCOMPARE(ConsoleLan::echoesSent(), echoesAtCancel);
        QCOMPARE(pageRequests(QStringLiteral("console-2")).size(), pagesBefore);
        QCOMPARE(finished.size(), 0);
        QVERIFY(found.size() <= 1);

        // A new search after a cancelled one finds both again.
        finder.start();
        QVERIFY(finished.wait(kSearchMs));
        QCOMPARE(addressesOf(finder.consoles()), ConsoleLan::consoles());
    }

    void hostsThatMisbehaveAreNoConsoles()
    {
        // The extra consoles, in the order the table below gives them: only the one whose
        // status page comes after a redirect on the same host is a console.
        ConsoleFinder finder;
        QSignalSpy finished(&finder, &ConsoleFinder::finished);
        finder.start();
        QVERIFY(finished.wait(kSearchMs));
        const QStringList extras = ConsoleLan::extras();
        QCOMPARE(extras.size(), 7);
        QStringList expected = ConsoleLan::consoles();
        expected.insert(1, extras[0]);
        QCOMPARE(addressesOf(finder.consoles()), expected);
        for (int i = 1; i <= extras.size(); ++i)
            QVERIFY2(!pageRequests(QStringLiteral("extra-%1").arg(i)).isEmpty(), qPrintable(extras[i - 1]));
    }

    void withoutEchoesEveryAddressIsAskedForItsPage()
    {
        const qint64 echoesBefore = ConsoleLan::echoesSent();
        ConsoleFinder finder;
        QSignalSpy finished(&finder, &ConsoleFinder::finished);
        finder.start();
        QVERIFY(!finder.usesEchoes());
        QVERIFY(finished.wait(kSearchMs));
        QCOMPARE(addressesOf(finder.consoles()), ConsoleLan::consoles());
        QCOMPARE(ConsoleLan::echoesSent(), echoesBefore);
        QCOMPARE(pageRequests(QStringLiteral("other")).size(), 1);
    }
};

class TestConsoleFinder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onTheTestNetwork_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("functions");
        QTest::newRow("a /24, as root") << QStringList{}
                                        << QStringList{"findsExactlyTheTwoConsoles", "cancelStopsEverythingAtOnce"};
        QTest::newRow("consoles that misbehave")
            << QStringList{"--extra", "--redirect", "--extra", "--huge-page 9", "--extra", "--no-answer",
                           "--extra", "--slow 2500", "--extra", "--reset", "--extra", "--redirect-loop",
                           "--extra", "--server-error"}
            << QStringList{"hostsThatMisbehaveAreNoConsoles"};
        // A small network: without echoes each silent address holds a request for two seconds.
        QTest::newRow("a /28, as a user who may send no echo")
            << QStringList{"--prefix", "28", "--user", "65534"} << QStringList{"withoutEchoesEveryAddressIsAskedForItsPage"};
    }

    void onTheTestNetwork()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, functions);
        ConsoleLan::run(options, functions);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (ConsoleLan::isInside()) {
        OnThePc cases;
        return QTest::qExec(&cases, argc, argv);
    }
    TestConsoleFinder test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_console_finder.moc"
