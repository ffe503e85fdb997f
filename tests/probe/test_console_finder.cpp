// The search for consoles against a network of its own (tests/support/console-lan.sh): a PC,
// two simulated consoles, a host that answers echoes but serves another status page, silence
// everywhere else, and in some runs hosts that misbehave. The cases run on that network's PC,
// in a second process: this program, started by the script, runs the OnThePc class instead.
#include "faults/ProcessFigures.h"
#include "probe/core/ConsoleFinder.h"
#include "remote/core/PageRequest.h"
#include "support/ConsoleLan.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

constexpr int kSearchMs = 30000;

// Hosts that answer echoes and misbehave when asked for their status page, each with the
// console simulator's options (tests/support/console-lan.sh puts them at 198.18.7.30, .31, ...
// in this order): a host on the user's network that no one vouches for. Only the pages that
// come whole, uncompressed, within the search's two seconds for each and from the host itself
// make consoles.
struct Misbehaving {
    const char* options;
    bool isConsole;
};
const Misbehaving kMisbehaving[] = {
    {"--redirect", true}, // its status page after a redirect on the same host
    {"--huge-page 9", false}, // a 9 MiB page, its length stated
    {"--no-answer", false},
    {"--slow 2500", false}, // the whole page after 2.5 s
    {"--reset", false},
    {"--redirect-loop", false},
    {"--server-error", false},
    {"--redirect-to {console-1}", false}, // to another host, a console itself
    {"--redirect-to {self}:8080 | --http-port 8080", false}, // to a console on another port
    {"--gzip-bomb 4", false}, // a few KiB that unpack to a 4 MiB status page
    {"--trickle 300", false}, // ten pieces 300 ms apart: 2.7 s in all, never 2 s silent
    {"--stall", false}, // half the page, then silence
    {"--framing chunked --trickle 50", true},
    {"--framing none", true}, // the page ends when the connection closes
    {"--encoding utf-16 --charset none", true}, // the title read after decoding
};

QStringList ascending(QStringList addresses)
{
    std::sort(addresses.begin(), addresses.end(), [](const QString& a, const QString& b) {
        return QHostAddress(a).toIPv4Address() < QHostAddress(b).toIPv4Address();
    });
    return addresses;
}

QStringList addressesOf(const QList<ConsoleFinder::Console>& consoles)
{
    QStringList addresses;
    for (const ConsoleFinder::Console& console : consoles)
        addresses.append(console.address);
    return ascending(addresses);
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

    static constexpr qint64 kPageLimitKiB = 8 * 1024;

    // The most the kernel lets a TCP connection's receive buffer grow to (net.ipv4.tcp_rmem).
    static qint64 largestReceiveBufferKiB()
    {
        QFile limits(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
        if (!limits.open(QIODevice::ReadOnly))
            return 0;
        return QString::fromLatin1(limits.readAll()).split(QLatin1Char('\t')).value(2).trimmed().toLongLong() / 1024;
    }

    // One search of the network, whose host extra-1 offers a status page of 1 GiB, 300 ms after
    // it is asked, while the finder's thread is held for a second as a blocking call holds it:
    // the network layer's own thread reads on meanwhile, and holds only what it was let hold.
    // At its peak the program held less than `boundKiB` beyond what it held before.
    // AddressSanitizer holds freed memory back, so there resident sizes say nothing of what is
    // kept and only the plain build checks.
    void searchBesideAHugePage(qint64 boundKiB)
    {
        {
            // What any request sets up once (the network layer's thread and connections) is
            // not the page's: set up before the count begins.
            PageRequest first;
            QSignalSpy loaded(&first, &PageRequest::finished);
            first.navigate(QStringLiteral("http://%1/status.html").arg(ConsoleLan::consoles().value(0)));
            QVERIFY(loaded.wait(kSearchMs));
        }
        ConsoleFinder finder;
        QSignalSpy finished(&finder, &ConsoleFinder::finished);
        QVERIFY(ProcessFigures::resetPeak());
        const ProcessFigures before = ProcessFigures::now();
        finder.start();
        QTRY_VERIFY_WITH_TIMEOUT(!pageRequests(QStringLiteral("extra-1")).isEmpty(), kSearchMs);
        QThread::msleep(1000);
        QVERIFY(finished.wait(kSearchMs));
        const ProcessFigures after = ProcessFigures::now();
        QCOMPARE(addressesOf(finder.consoles()), ConsoleLan::consoles());
        const qint64 grownKiB = after.peakResidentKiB - before.residentKiB;
        qInfo("before %s, after %s: peak growth %.1f MiB, bound %.1f MiB", qPrintable(before.text()),
              qPrintable(after.text()), double(grownKiB) / 1024.0, double(boundKiB) / 1024.0);
        if (!ProcessFigures::underAddressSanitizer())
            QVERIFY2(grownKiB < boundKiB, qPrintable(after.text()));
    }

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
        ConsoleFinder finder;
        QSignalSpy finished(&finder, &ConsoleFinder::finished);
        finder.start();
        QVERIFY(finished.wait(kSearchMs));
        const QStringList extras = ConsoleLan::extras();
        QCOMPARE(extras.size(), qsizetype(std::size(kMisbehaving)));
        QStringList expected = ConsoleLan::consoles();
        for (qsizetype i = 0; i < extras.size(); ++i) {
            if (kMisbehaving[i].isConsole)
                expected.append(extras[i]);
            QVERIFY2(!pageRequests(QStringLiteral("extra-%1").arg(i + 1)).isEmpty(), kMisbehaving[i].options);
        }
        QCOMPARE(addressesOf(finder.consoles()), ascending(expected));
        // Neither redirect away from its host was followed: the console it named was asked
        // once, by the search itself, and so was the simulator on the other port.
        QCOMPARE(pageRequests(QStringLiteral("console-1")).size(), 1);
        QCOMPARE(pageRequests(QStringLiteral("extra-9")).size(), 1);
    }

    // A host offers a status page of 1 GiB in chunks of 64 KiB: the page limit is all it
    // costs, and a small buffer.
    void aHugeChunkedPageIsNeverHeldWhole() { searchBesideAHugePage(kPageLimitKiB + 4 * 1024); }

    // A host offers a status page of 1 GiB without a length: the network layer reads what the
    // kernel has received for the connection at each turn, so one receive buffer of the
    // kernel's may come on top of the page limit, but never more.
    void aHugePageWithoutLengthIsNeverHeldWhole()
    {
        searchBesideAHugePage(kPageLimitKiB + largestReceiveBufferKiB() + 4 * 1024);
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

    // Without echoes most page requests go to silent addresses and wait there: cancel drops
    // every one of them at once instead of leaving them to end on their own.
    void cancelDropsThePageRequestsUnderWay()
    {
        ConsoleFinder finder;
        finder.start();
        QVERIFY(!finder.usesEchoes());
        QTRY_VERIFY(PageRequest::requestsUnderWay() >= 8);
        finder.cancel();
        QCOMPARE(PageRequest::requestsUnderWay(), 0);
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
        QStringList misbehaving;
        for (const Misbehaving& host : kMisbehaving)
            misbehaving << QStringLiteral("--extra") << QLatin1String(host.options);
        QTest::newRow("hosts that misbehave") << misbehaving << QStringList{"hostsThatMisbehaveAreNoConsoles"};
        QTest::newRow("a host that offers 1 GiB, chunked")
            << QStringList{"--extra", "--huge-page 1024 --framing chunked --slow 300"}
            << QStringList{"aHugeChunkedPageIsNeverHeldWhole"};
        QTest::newRow("a host that offers 1 GiB without a length")
            << QStringList{"--extra", "--huge-page 1024 --framing none --slow 300"}
            << QStringList{"aHugePageWithoutLengthIsNeverHeldWhole"};
        // A small network: without echoes each silent address holds a request for two seconds.
        QTest::newRow("a /28, as a user who may send no echo")
            << QStringList{"--prefix", "28", "--user", "65534"}
            << QStringList{"withoutEchoesEveryAddressIsAskedForItsPage", "cancelDropsThePageRequestsUnderWay"};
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
