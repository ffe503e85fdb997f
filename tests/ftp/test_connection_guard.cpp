/*
 * Puts host texts and scripted connection sequences to ConnectionGuard and compares its answers
 * with tables. The host rows each ask two independent questions about one text. The connection
 * rows are small scripts: their steps drive one guard through beginLogin, check, endLogin and
 * forget in the order written, and each check adds one verdict to a list. The guard's answer
 * depends on the calls before it, so the order of the steps is what a row really tests.
 */
#include "ftp/core/ConnectionGuard.h"

#include <QTest>

// Which hosts the FTP session may go to at all, and which connections libcurl may open for it:
// the control connection at the login, data connections to the console's own address only, and
// never a second control connection behind the session's back. Addresses here are only text
// and numbers; nothing is connected to.
namespace {

Sockets::Endpoint at(const char* host, quint16 port)
{
    // The text must be a bare numeric address: QHostAddress resolves no names, and text it cannot
    // parse becomes a null address.
    return {QHostAddress(QString::fromLatin1(host)), port};
}

using Verdict = ConnectionGuard::Verdict;

} // namespace

// Verdicts travel through the data table as QVariants, which need the type known to Qt's meta-type
// system; the macro belongs at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ConnectionGuard::Verdict)

class TestConnectionGuard : public QObject {
    Q_OBJECT

private slots:
    void plausibleHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("plausible");
        // Filled for refused hosts too: urlHost does not judge, it gives the Latin-1 bytes as they
        // are and brackets only the IPv6 address, whose colons would otherwise run into the
        // port's.
        QTest::addColumn<QByteArray>("inUrl");
        QTest::newRow("console address") << "10.0.0.2" << true << QByteArray("10.0.0.2");
        QTest::newRow("loopback") << "127.0.0.1" << true << QByteArray("127.0.0.1");
        QTest::newRow("IPv6") << "fe80::1" << true << QByteArray("[fe80::1]");
        QTest::newRow("host name") << "xbox" << true << QByteArray("xbox");
        QTest::newRow("dotted host name") << "xbox.home.lan" << true << QByteArray("xbox.home.lan");
        QTest::newRow("name with digits and hyphen") << "xbox-2.lan" << true << QByteArray("xbox-2.lan");
        QTest::newRow("four empty octets") << "..." << false << QByteArray("...");
        QTest::newRow("empty") << "" << false << QByteArray();
        // By its characters this would pass as a host name, so four numeric parts have to be held
        // to the range of an IPv4 address.
        QTest::newRow("octet over 255") << "10.0.0.256" << false << QByteArray("10.0.0.256");
        QTest::newRow("three octets and a dot") << "10.0.0." << false << QByteArray("10.0.0.");
        QTest::newRow("space") << "xbox console" << false << QByteArray("xbox console");
        QTest::newRow("leading hyphen") << "-xbox" << false << QByteArray("-xbox");
        QTest::newRow("trailing hyphen") << "xbox-" << false << QByteArray("xbox-");
        QTest::newRow("not ASCII") << QString::fromUtf8("xböx") << false << QString::fromUtf8("xböx").toLatin1();
        QTest::newRow("slash") << "10.0.0.2/E" << false << QByteArray("10.0.0.2/E");
        QTest::newRow("at sign") << "user@10.0.0.2" << false << QByteArray("user@10.0.0.2");
        QTest::newRow("label of 64") << QString(64, QLatin1Char('a')) << false << QByteArray(64, 'a');
        // 63 letters and a dot make 64, four times that 256, cut to 254: labels of 63, 63, 63 and
        // 62 letters. Each label is within the limit, so only the total length can fail it.
        QTest::newRow("name of 254") << (QString(63, QLatin1Char('a')) + QLatin1Char('.')).repeated(4).left(254) << false
                                     << (QByteArray(63, 'a') + '.').repeated(4).left(254);
    }
    void plausibleHosts()
    {
        QFETCH(QString, host);
        QTEST(ConnectionGuard::plausibleHost(host), "plausible");
        QTEST(ConnectionGuard::urlHost(host), "inUrl");
    }

    void connections_data()
    {
        // Each row: the connections libcurl asks for, in order, and what each is. "login"
        // opens a login, "done" ends it; every other step is a connection to host:port.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<Verdict>>("verdicts");
        const QString control = QStringLiteral("10.0.0.2:21");
        QTest::newRow("login, then data connections")
            << QStringList{"login", control, "done", "10.0.0.2:50000", "10.0.0.2:50001"}
            << QList<Verdict>{Verdict::Control, Verdict::Data, Verdict::Data};
        QTest::newRow("a new control connection unasked")
            << QStringList{"login", control, "done", control} << QList<Verdict>{Verdict::Control, Verdict::Reconnect};
        QTest::newRow("the session's own new login")
            << QStringList{"login", control, "done", "login", control, "done", "10.0.0.2:50000"}
            << QList<Verdict>{Verdict::Control, Verdict::Control, Verdict::Data};
        QTest::newRow("a login to another port replaces the endpoint")
            << QStringList{"login", control, "done", "login", "10.0.0.2:2121", "done", control}
            << QList<Verdict>{Verdict::Control, Verdict::Control, Verdict::Data};
        QTest::newRow("data to another host (a 227 naming one)")
            << QStringList{"login", control, "done", "192.168.1.20:50000", "10.0.0.3:50000", "127.0.0.1:50000"}
            << QList<Verdict>{Verdict::Control, Verdict::ForeignHost, Verdict::ForeignHost, Verdict::ForeignHost};
        QTest::newRow("data to port 0")
            << QStringList{"login", control, "done", "10.0.0.2:0"} << QList<Verdict>{Verdict::Control, Verdict::ForeignHost};
        QTest::newRow("another address while logging in")
            << QStringList{"login", "[fe80::1]:21", control, "done", "10.0.0.2:50000"}
            << QList<Verdict>{Verdict::Control, Verdict::Data, Verdict::ForeignHost};
        QTest::newRow("IPv6 console")
            << QStringList{"login", "[fe80::1]:21", "done", "[fe80::1]:50000", "[fe80::1]:21", "[fe80::2]:50000"}
            << QList<Verdict>{Verdict::Control, Verdict::Data, Verdict::Reconnect, Verdict::ForeignHost};
        // With the endpoint forgotten there is no address to compare with, so a host that was
        // foreign in an earlier row gets Data.
        QTest::newRow("forgotten with the handles")
            << QStringList{"login", control, "done", "forget", "192.168.1.20:50000"}
            << QList<Verdict>{Verdict::Control, Verdict::Data};
    }
    void connections()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<Verdict>, verdicts);
        ConnectionGuard guard;
        QList<Verdict> seen;
        for (const QString& step : steps) {
            if (step == QLatin1String("login")) {
                guard.beginLogin();
            } else if (step == QLatin1String("done")) {
                guard.endLogin();
            } else if (step == QLatin1String("forget")) {
                guard.forget();
            } else {
                // The last colon, because an IPv6 address has its own: [fe80::1]:21 splits into
                // [fe80::1] and 21.
                const qsizetype colon = step.lastIndexOf(QLatin1Char(':'));
                QString host = step.left(colon);
                host.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
                seen.append(guard.check(at(host.toLatin1().constData(), quint16(step.mid(colon + 1).toUInt()))));
            }
        }
        QCOMPARE(seen, verdicts);
    }
};

QTEST_GUILESS_MAIN(TestConnectionGuard)
#include "test_connection_guard.moc"
