// Which addresses a search for consoles asks, how fast its echoes go, which hosts it asks for
// their status page and when it is over: the search's rules without any network.
#include "probe/core/ConsoleScan.h"
#include "probe/core/ScanPlan.h"

#include <QHostAddress>
#include <QTest>

namespace {

// Gives the address in host byte order, so adding 1 to the result is the next address; range()
// counts on that.
quint32 ip(const char* dotted)
{
    return QHostAddress(QLatin1String(dotted)).toIPv4Address();
}

QString text(quint32 address)
{
    return QHostAddress(address).toString();
}

// "198.18.7.2/24" -> one of this computer's addresses.
OwnIpv4Address own(const QString& withPrefix)
{
    const QStringList parts = withPrefix.split(QLatin1Char('/'));
    return {QStringLiteral("eth0"), ip(parts[0].toLatin1().constData()), parts[1].toInt()};
}

QList<quint32> range(const char* first, int count)
{
    QList<quint32> addresses;
    for (int i = 0; i < count; ++i)
        addresses.append(ip(first) + quint32(i));
    return addresses;
}

} // namespace

// Every time here is a number of milliseconds handed to the scan by the test, so no case waits for
// a clock and the limits can be checked to the exact millisecond.
class TestConsoleScan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plansTheAddressesOfEachNetwork_data()
    {
        QTest::addColumn<QStringList>("ownAddresses");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("never"); // addresses that must not be asked

        // 256 addresses less the network, the broadcast and the computer's own leave 253.
        QTest::newRow("a /24: all but its network, broadcast and own addresses")
            << QStringList{"198.18.7.2/24"} << QStringList{"198.18.7.0/24"} << 253 << "198.18.7.1"
            << "198.18.7.254" << QStringList{"198.18.7.0", "198.18.7.2", "198.18.7.255"};
        QTest::newRow("a /22 is searched whole: 1,024 addresses")
            << QStringList{"10.1.6.9/22"} << QStringList{"10.1.4.0/22"} << 1021 << "10.1.4.1"
            << "10.1.7.254" << QStringList{"10.1.4.0", "10.1.6.9", "10.1.7.255", "10.1.8.0"};
        QTest::newRow("a /21: only the /24 around the computer, whose .0 and .255 are hosts")
            << QStringList{"10.1.12.9/21"} << QStringList{"10.1.12.0/24"} << 255 << "10.1.12.0"
            << "10.1.12.255" << QStringList{"10.1.12.9", "10.1.11.255", "10.1.13.0"};
        QTest::newRow("a /16 whose network address lies in the /24 around the computer")
            << QStringList{"172.16.0.7/16"} << QStringList{"172.16.0.0/24"} << 254 << "172.16.0.1"
            << "172.16.0.255" << QStringList{"172.16.0.0", "172.16.0.7"};
        QTest::newRow("a /8 whose broadcast address lies in the /24 around the computer")
            << QStringList{"10.255.255.1/8"} << QStringList{"10.255.255.0/24"} << 254 << "10.255.255.0"
            << "10.255.255.254" << QStringList{"10.255.255.255", "10.255.255.1"};
        QTest::newRow("a /30 has one neighbour")
            << QStringList{"192.0.2.5/30"} << QStringList{"192.0.2.4/30"} << 1 << "192.0.2.6" << "192.0.2.6"
            << QStringList{"192.0.2.4", "192.0.2.7"};
        QTest::newRow("a /31 link: the other end, which is a host")
            << QStringList{"192.0.2.4/31"} << QStringList{"192.0.2.4/31"} << 1 << "192.0.2.5" << "192.0.2.5"
            << QStringList{"192.0.2.4"};
        QTest::newRow("a /32 has no neighbours") << QStringList{"192.0.2.4/32"} << QStringList{} << 0 << ""
                                                 << "" << QStringList{};
        QTest::newRow("two addresses on one /24: searched once, neither asked")
            << QStringList{"198.18.7.2/24", "198.18.7.3/24"} << QStringList{"198.18.7.0/24"} << 252
            << "198.18.7.1" << "198.18.7.254" << QStringList{"198.18.7.2", "198.18.7.3"};
        QTest::newRow("two networks, in the interfaces' order")
            << QStringList{"198.19.1.1/28", "198.18.7.2/24"} << QStringList{"198.19.1.0/28", "198.18.7.0/24"}
            << 13 + 253 << "198.19.1.2" << "198.18.7.254" << QStringList{"198.19.1.15", "198.19.1.0"};
        QTest::newRow("a /24 inside a /22: each address once")
            << QStringList{"10.0.0.5/22", "10.0.1.7/24"} << QStringList{"10.0.0.0/22", "10.0.1.0/24"} << 1020
            << "10.0.0.1" << "10.0.3.254" << QStringList{"10.0.0.5", "10.0.1.7"};
        QTest::newRow("addresses of no network: loopback, zero, multicast")
            << QStringList{"127.0.0.1/8", "0.0.0.0/0", "224.0.0.1/24"} << QStringList{} << 0 << "" << ""
            << QStringList{};
        QTest::newRow("no address at all") << QStringList{} << QStringList{} << 0 << "" << "" << QStringList{};
    }

    void plansTheAddressesOfEachNetwork()
    {
        QFETCH(QStringList, ownAddresses);
        QFETCH(QStringList, blocks);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, never);

        QList<OwnIpv4Address> addresses;
        for (const QString& a : ownAddresses)
            addresses.append(own(a));
        const ScanPlan::Plan plan = ScanPlan::plan(addresses);

        QStringList planned;
        for (const ScanPlan::Block& block : plan.blocks)
            planned.append(ScanPlan::blockText(block));
        QCOMPARE(planned, blocks);
        QCOMPARE(plan.targets.size(), count);
        // A set drops duplicates, so its size equals the count only if no address is planned
        // twice.
        QCOMPARE(QSet<quint32>(plan.targets.cbegin(), plan.targets.cend()).size(), count);
        // first() and last() must not be called on an empty list; the rows without targets leave
        // both columns empty.
        if (count > 0) {
            QCOMPARE(text(plan.targets.first()), first);
            QCOMPARE(text(plan.targets.last()), last);
        }
        for (const QString& address : never)
            QVERIFY2(!plan.targets.contains(ip(address.toLatin1().constData())), qPrintable(address));
    }

    // The pace is a burst of four plus one for each full 2.5 ms: at 2 ms none is added, at 3 ms
    // one, at 100 ms forty. A time before the start allows none, not even the burst.
    void echoesKeepToAFewHundredASecond_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("allowed");
        QTest::newRow("at the start, a burst of four") << qint64(0) << 4;
        QTest::newRow("2 ms in") << qint64(2) << 4;
        QTest::newRow("3 ms in, one more") << qint64(3) << 5;
        QTest::newRow("100 ms in") << qint64(100) << 44;
        QTest::newRow("a second in") << qint64(1000) << 404;
        QTest::newRow("before the start") << qint64(-5) << 0;
    }

    void echoesKeepToAFewHundredASecond()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(int, allowed);
        QCOMPARE(ConsoleScan::pacedCount(elapsedMs), allowed);
    }

    void aSlash24IsEchoedInWellUnderASecond()
    {
        // 253 addresses at 400 a second: the last echo goes 623 ms in, and the wait for the
        // last replies ends 500 ms after it.
        ConsoleScan scan(range("198.18.7.1", 253), ConsoleScan::Mode::Echoes);
        qint64 at = 0;
        int sent = 0;
        // Steps from one due time to the next as a caller's timer would. The check inside holds
        // the running total to the pace at every step.
        while (sent < 253) {
            const QList<quint32> due = scan.takeDueEchoes(at);
            sent += int(due.size());
            QVERIFY(sent <= ConsoleScan::pacedCount(at));
            // Once the last echo has gone, nextDueMs() gives the end of the wait for replies, so
            // the time must stay at that of the last echo for the checks below.
            if (sent < 253)
                at = scan.nextDueMs(at);
        }
        // The burst covers 4 of the 253, and the other 249 need 249 x 2.5 = 622.5 ms, which is
        // first reached at 623.
        QCOMPARE(at, qint64(623));
        QCOMPARE(scan.echoesSent(), 253);
        QCOMPARE(scan.nextDueMs(at), qint64(1123));
        QVERIFY(!scan.isFinished(1122));
        QVERIFY(scan.isFinished(1123));
        QCOMPARE(scan.nextDueMs(1123), qint64(-1));
    }

    void onlyHostsThatAnsweredTheirOwnEchoAreAsked()
    {
        ConsoleScan scan(range("198.18.7.1", 8), ConsoleScan::Mode::Echoes);
        QCOMPARE(scan.takeDueEchoes(0), range("198.18.7.1", 4));
        QVERIFY2(!scan.echoAnswered(ip("198.18.7.6"), 1), "an address whose echo has not gone yet");
        QVERIFY2(!scan.echoAnswered(ip("198.18.9.1"), 1), "an address that was not asked");
        QVERIFY(scan.echoAnswered(ip("198.18.7.2"), 1));
        QVERIFY2(!scan.echoAnswered(ip("198.18.7.2"), 2), "a second reply");
        // A host that answered is handed out once; the second call at the same time gets nothing.
        QCOMPARE(scan.takeDuePages(2), QList<quint32>{ip("198.18.7.2")});
        QCOMPARE(scan.takeDuePages(2), QList<quint32>{});

        // At 10 ms the pace allows 4 + 4 = 8, so the remaining four, .5 to .8, go now and their
        // wait runs from here.
        scan.takeDueEchoes(10);
        QVERIFY(scan.echoAnswered(ip("198.18.7.8"), 11));
        // The limit itself is already too late: a reply exactly kEchoWaitMs after its echo is
        // refused.
        QVERIFY2(!scan.echoAnswered(ip("198.18.7.7"), 10 + ConsoleScan::kEchoWaitMs), "after the wait");
        QCOMPARE(scan.takeDuePages(600), QList<quint32>{ip("198.18.7.8")});

        // The wait for replies is over by now, but the search lasts until both pages have been
        // answered.
        QVERIFY2(!scan.isFinished(600), "two pages under way");
        scan.pageAnswered(ip("198.18.7.2"), true);
        scan.pageAnswered(ip("198.18.7.9"), true); // never asked: passed over
        // A page that is not a console's still ends its request, which lets the search finish, but
        // adds nothing to consoles().
        scan.pageAnswered(ip("198.18.7.8"), false);
        QVERIFY(scan.isFinished(600));
        QCOMPARE(scan.consoles(), QList<quint32>{ip("198.18.7.2")});
        QCOMPARE(scan.pagesAsked(), 2);
    }

    void aHandfulOfPagesAtOnce_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("atOnce");
        QTest::newRow("after echoes") << int(ConsoleScan::Mode::Echoes) << 6;
        QTest::newRow("without echoes") << int(ConsoleScan::Mode::PagesOnly) << 32;
    }

    void aHandfulOfPagesAtOnce()
    {
        QFETCH(int, mode);
        QFETCH(int, atOnce);
        const QList<quint32> targets = range("198.18.7.1", 100);
        ConsoleScan scan(targets, ConsoleScan::Mode(mode));
        // At 1,000 ms the pace allows 404, so all 100 echoes go in one call and each is answered.
        // Without echoes the list is empty and the loop does nothing.
        for (quint32 address : scan.takeDueEchoes(1000))
            QVERIFY(scan.echoAnswered(address, 1000));

        // Long after the start, so that the pace allows every request.
        const QList<quint32> first = scan.takeDuePages(1000);
        QCOMPARE(first.size(), atOnce);
        QCOMPARE(first, targets.mid(0, atOnce));
        // Once the echoes' wait is over, only a request that ends makes room for the next.
        QCOMPARE(scan.nextDueMs(2000), qint64(-1));
        scan.pageAnswered(first[0], false);
        scan.pageAnswered(first[1], false);
        // Two requests ended, so exactly the next two targets follow, in order.
        QCOMPARE(scan.takeDuePages(1000), targets.mid(atOnce, 2));
    }

    // Fourteen addresses stay below the 32 pages allowed at once, so the pace alone decides here:
    // four at the start, the fifth at 3 ms, and by 100 ms, when 44 are allowed, the remaining
    // nine.
    void withoutEchoesEveryAddressIsAskedAtTheEchoesPace()
    {
        ConsoleScan scan(range("198.18.7.1", 14), ConsoleScan::Mode::PagesOnly);
        QCOMPARE(scan.takeDueEchoes(0), QList<quint32>{});
        // No echo was sent in this mode, so a reply is refused even from an address on the list.
        QVERIFY(!scan.echoAnswered(ip("198.18.7.1"), 0));
        QCOMPARE(scan.takeDuePages(0), range("198.18.7.1", 4));
        QCOMPARE(scan.nextDueMs(0), qint64(3));
        QCOMPARE(scan.takeDuePages(3), QList<quint32>{ip("198.18.7.5")});
        QCOMPARE(scan.takeDuePages(100), range("198.18.7.6", 9));
        QVERIFY(!scan.isFinished(100));
        for (quint32 address : range("198.18.7.1", 14))
            scan.pageAnswered(address, address == ip("198.18.7.13"));
        QVERIFY(scan.isFinished(100));
        QCOMPARE(scan.consoles(), QList<quint32>{ip("198.18.7.13")});
    }

    // With no targets there is no reply to wait for: the search is finished at time 0 in both
    // modes, and -1 says that nothing more falls due.
    void nothingToSearchIsOverAtOnce()
    {
        for (auto mode : {ConsoleScan::Mode::Echoes, ConsoleScan::Mode::PagesOnly}) {
            ConsoleScan scan({}, mode);
            QVERIFY(scan.takeDueEchoes(0).isEmpty());
            QVERIFY(scan.takeDuePages(0).isEmpty());
            QVERIFY(scan.isFinished(0));
            QCOMPARE(scan.nextDueMs(0), qint64(-1));
        }
    }
};

QTEST_GUILESS_MAIN(TestConsoleScan)
#include "test_console_scan.moc"
