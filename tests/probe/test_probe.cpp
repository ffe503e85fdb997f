// The reachability probe against real ICMP: echoes on loopback, and, inside private network
// namespaces this test makes, hosts that do not answer or answer wrongly and users whom the
// system does not let send an echo. Nothing is ever sent outside 127.0.0.0/8 or those
// namespaces.
//
// The cases that need a namespace run in a second process: this same program, started by
// run-in-netns.sh with VR_PROBE_NAMESPACE set, runs the InNamespace class instead.

#include "platform/core/IcmpEcho.h"
#include "platform/core/MessageService.h"
#include "probe/core/Ping.h"
#include "EchoTestHost.h"
#include "support/RecordingMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <QTest>

#include <arpa/inet.h>
#include <cstring>

#ifndef VR_PROBE_NETNS_SCRIPT
#define VR_PROBE_NETNS_SCRIPT ""
#endif

namespace {

const QString kRequest = QStringLiteral("Xbox, Are You There?");

QByteArray codePage(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder(text);
}

QByteArray dataArea(const EchoReplyRecord& record)
{
    return QByteArray(record.data, EchoReplyRecord::kDataSize);
}

// The data area a reply carrying `bytes` must leave: those bytes, cut to the area, then zeros.
QByteArray expectedArea(QByteArray bytes)
{
    bytes.truncate(EchoReplyRecord::kDataSize);
    return bytes.leftJustified(EchoReplyRecord::kDataSize, '\0');
}

QByteArray recordBytes(const EchoReplyRecord& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// A record that is not all zeros, to see that a refused probe leaves it exactly as it was.
EchoReplyRecord patternedRecord()
{
    EchoReplyRecord record;
    std::memset(static_cast<void*>(&record), 0xA5, sizeof record);
    return record;
}

std::uint32_t address(const char* dotted)
{
    return ::inet_addr(dotted);
}

// Loopback echoes, shared by this machine's own namespace and the namespaces below.
void echoTable()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("request");
    QTest::addColumn<quint32>("answeredBy");

    const quint32 fifty = address("127.0.0.50");
    QTest::newRow("the probe's own request") << "127.0.0.50" << kRequest << fifty;
    QTest::newRow("two-part address") << "127.50" << kRequest << fifty;
    QTest::newRow("hexadecimal and octal parts") << "0x7f.0.0.063" << kRequest << address("127.0.0.51");
    QTest::newRow("one 32-bit number") << "2130706484" << kRequest << address("127.0.0.52");
    QTest::newRow("text after a space is ignored") << "127.0.0.53 junk" << kRequest << address("127.0.0.53");
    QTest::newRow("code-page characters") << "127.0.0.54" << QStringLiteral("Grüße – £5 € ÿ") << address("127.0.0.54");
    QTest::newRow("fills the data area") << "127.0.0.55" << QString(250, QLatin1Char('x')) << address("127.0.0.55");
    QTest::newRow("longer than the data area")
        << "127.0.0.56" << QString(200, QLatin1Char('a')) + QString(100, QLatin1Char('b')) << address("127.0.0.56");
    QTest::newRow("a zero inside the data") << "127.0.0.57" << QStringLiteral("Xbox") + QChar(0) + QStringLiteral("There")
                                            << address("127.0.0.57");
}

void checkEcho()
{
    QFETCH(QString, destination);
    QFETCH(QString, request);
    QFETCH(quint32, answeredBy);

    RecordingMessages messages;
    EchoReplyRecord record{};
    QVERIFY(NetStartup());
    EchoProbe(destination, request, record);
    NetCleanup();

    const QByteArray sent = codePage(request);
    QCOMPARE(dataArea(record), expectedArea(sent));
    QCOMPARE(record.address, answeredBy);
    QCOMPARE(record.status, 0u);
    QCOMPARE(int(record.dataSize), qMin(int(sent.size()), 250));
    QCOMPARE(record.dataPointer, 0u);
    QVERIFY(record.timeToLive > 0);
    // What the connection monitor reads back: the data up to its first zero.
    const qsizetype zero = sent.indexOf('\0');
    QCOMPARE(record.dataText(), request.left(qMin<qsizetype>(zero < 0 ? request.size() : zero, 250)));
    QVERIFY(messages.shown.isEmpty());
}

IcmpEcho::Kind expectedKind()
{
    const QByteArray kind = qgetenv("VR_EXPECT_KIND");
    if (kind == "datagram")
        return IcmpEcho::Kind::Datagram;
    if (kind == "raw")
        return IcmpEcho::Kind::Raw;
    if (kind == "helper")
        return IcmpEcho::Kind::Helper;
    return IcmpEcho::Kind::None;
}

} // namespace

Q_DECLARE_METATYPE(EchoTestHost::Answer)

// Run inside a namespace made by run-in-netns.sh; VR_EXPECT_KIND names the socket the
// namespace's settings must give.
class InNamespace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void socketKind()
    {
        RecordingMessages messages;
        IcmpEcho echo = IcmpEcho::open();
        QCOMPARE(int(echo.kind()), int(expectedKind()));
        echo.close();
        const bool started = NetStartup();
        QCOMPARE(started, expectedKind() != IcmpEcho::Kind::None);
        if (started)
            NetCleanup();
        QVERIFY(messages.shown.isEmpty());
    }

    void loopbackEcho_data() { echoTable(); }
    void loopbackEcho() { checkEcho(); }

    void silentHost()
    {
        EchoReplyRecord record{};
        QVERIFY(NetStartup());
        QElapsedTimer waited;
        waited.start();
        EchoProbe(QStringLiteral("127.0.0.50"), kRequest, record);
        const qint64 elapsed = waited.elapsed();
        NetCleanup();
        QCOMPARE(recordBytes(record), QByteArray(sizeof record, '\0'));
        // The probe waited out its limit instead of giving up before a reply could come.
        QVERIFY2(elapsed >= kEchoTimeoutMs - 10, qPrintable(QString::number(elapsed)));
    }

    void testHostAnswers_data()
    {
        QTest::addColumn<EchoTestHost::Answer>("answer");
        QTest::addColumn<QByteArray>("data");
        const QByteArray request = codePage(kRequest);
        const QByteArray none;
        QTest::newRow("echoes the request") << EchoTestHost::Answer::Echo << request;
        QTest::newRow("echoes other data") << EchoTestHost::Answer::OtherData << QByteArray("Xbox, I Am Not Here!");
        QTest::newRow("echoes more than the data area holds") << EchoTestHost::Answer::LongData << QByteArray(300, 'L');
        QTest::newRow("answers another sequence number") << EchoTestHost::Answer::WrongSequence << none;
        QTest::newRow("answers another identifier") << EchoTestHost::Answer::WrongIdentifier << none;
        QTest::newRow("answer comes from another address") << EchoTestHost::Answer::OtherAddress << none;
        QTest::newRow("answer is corrupted") << EchoTestHost::Answer::BadChecksum << none;
        QTest::newRow("answers after the time limit") << EchoTestHost::Answer::TooLate << none;
        QTest::newRow("strays first, then the echo") << EchoTestHost::Answer::StraysThenEcho << request;
    }

    void testHostAnswers()
    {
        QFETCH(EchoTestHost::Answer, answer);
        QFETCH(QByteArray, data);

        EchoTestHost host(answer);
        QVERIFY(host.listening());
        EchoReplyRecord record{};
        QVERIFY(NetStartup());
        EchoProbe(QString::fromLatin1(EchoTestHost::kAddress), kRequest, record);
        NetCleanup();
        QVERIFY(host.sawRequest());
        if (data.isEmpty()) {
            QCOMPARE(recordBytes(record), QByteArray(sizeof record, '\0'));
        } else {
            QCOMPARE(dataArea(record), expectedArea(data));
            QCOMPARE(record.address, address(EchoTestHost::kAddress));
        }
    }

    // Each kind of echo socket chosen on its own: the unprivileged datagram socket and the raw
    // one each send the echo and take its reply, the same data back from the same address.
    void eachSocketKindAlone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("datagram") << int(IcmpEcho::Kind::Datagram);
        QTest::newRow("raw") << int(IcmpEcho::Kind::Raw);
    }
    void eachSocketKindAlone()
    {
        QFETCH(int, kind);
        IcmpEcho echo = IcmpEcho::openSocket(IcmpEcho::Kind(kind));
        QCOMPARE(int(echo.kind()), kind);
        const QByteArray data = codePage(kRequest);
        const IcmpEcho::Reply reply = echo.send(address("127.0.0.58"), data, kEchoTimeoutMs);
        QVERIFY(reply.received);
        QCOMPARE(reply.failure, EchoFailure::None);
        QCOMPARE(reply.address, address("127.0.0.58"));
        QCOMPARE(reply.data, data);
        QVERIFY(reply.timeToLive > 0);
        QVERIFY(echo.close());
    }

    // A user the system gives no ICMP socket: nothing can be started, and a probe sends nothing
    // even to a host that would answer. Both say it is a matter of permission.
    void noSocket()
    {
        // Neither kind opens when asked for on its own.
        for (IcmpEcho::Kind kind : {IcmpEcho::Kind::Datagram, IcmpEcho::Kind::Raw}) {
            const IcmpEcho alone = IcmpEcho::openSocket(kind);
            QVERIFY(!alone.isOpen());
            QCOMPARE(alone.openFailure(), EchoFailure::NotPermitted);
        }
        RecordingMessages messages;
        EchoFailure why = EchoFailure::None;
        QVERIFY(!NetStartup(&why));
        QCOMPARE(why, EchoFailure::NotPermitted);
        EchoReplyRecord record = patternedRecord();
        const QByteArray before = recordBytes(record);
        QCOMPARE(EchoProbe(QStringLiteral("127.0.0.50"), kRequest, record), EchoFailure::NotPermitted);
        QCOMPARE(recordBytes(record), before);
        QVERIFY(messages.shown.isEmpty());
    }

    // A user the system gives no ICMP socket, beside an echo helper that lacks its capability:
    // the probe starts (the helper is there) but each echo is refused as a matter of permission.
    void noSocketThroughHelper()
    {
        RecordingMessages messages;
        QVERIFY(NetStartup());
        EchoReplyRecord record = patternedRecord();
        const QByteArray before = recordBytes(record);
        QCOMPARE(EchoProbe(QStringLiteral("127.0.0.50"), kRequest, record), EchoFailure::NotPermitted);
        QCOMPARE(recordBytes(record), before);
        NetCleanup();
        QVERIFY(messages.shown.isEmpty());
    }

    // The namespace has loopback alone: an address beyond it has no route, which the probe
    // says at once instead of waiting out its time. (192.0.2.1 is an address for
    // documentation; nothing could leave the namespace anyway.)
    void noRoute()
    {
        RecordingMessages messages;
        QVERIFY(NetStartup());
        EchoReplyRecord record{};
        QCOMPARE(EchoProbe(QStringLiteral("192.0.2.1"), kRequest, record), EchoFailure::NoRoute);
        NetCleanup();
        QCOMPARE(recordBytes(record), QByteArray(sizeof record, '\0'));
        QVERIFY(messages.shown.isEmpty());
    }
};

// The probe in this machine's own namespace (loopback only), and the namespace cases driven
// from here.
class ProbeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_script = qEnvironmentVariable("VR_SOURCE_DIR");
        m_script = m_script.isEmpty() ? QStringLiteral(VR_PROBE_NETNS_SCRIPT)
                                      : m_script + QStringLiteral("/tests/probe/run-in-netns.sh");
    }

    void loopbackEcho_data() { echoTable(); }
    void loopbackEcho()
    {
        if (IcmpEcho::open().kind() == IcmpEcho::Kind::None)
            QSKIP("This machine does not let this user send an echo (see the README); the namespace cases cover it");
        checkEcho();
    }

    void unparsableAddress_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("the empty settings' three dots") << "...";
        QTest::newRow("empty") << "";
        QTest::newRow("a letter") << "127.0.0.5O";
        QTest::newRow("a part above 255") << "127.0.0.256";
        QTest::newRow("five parts") << "127.0.0.50.1";
        QTest::newRow("a trailing dot") << "127.0.0.50.";
        QTest::newRow("a leading space") << " 127.0.0.50";
        QTest::newRow("the broadcast address") << "255.255.255.255";
        QTest::newRow("a zero character") << QStringLiteral("127.0.0.50") + QChar(0);
        QTest::newRow("a character outside the code page") << QStringLiteral("127.0.0.5\u01000");
        QTest::newRow("a euro sign") << QStringLiteral("127.0.0.50\u20ac");
    }

    // Nothing is sent: the record keeps every byte it had, although 127.0.0.50 (which a careless
    // parser might make of some of these) would answer.
    void unparsableAddress()
    {
        QFETCH(QString, destination);
        RecordingMessages messages;
        EchoReplyRecord record = patternedRecord();
        const QByteArray before = recordBytes(record);
        const bool started = NetStartup();
        QCOMPARE(EchoProbe(destination, kRequest, record), EchoFailure::BadAddress);
        if (started)
            NetCleanup();
        QCOMPARE(recordBytes(record), before);
        QVERIFY(messages.shown.isEmpty());
    }

    void releasingTheSocketsLayer()
    {
        RecordingMessages messages;
        NetCleanup();
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].text, QStringLiteral("Connection Error"));
        QCOMPARE(messages.shown[0].icon, MessageIcon::Exclamation);

        if (!NetStartup())
            QSKIP("This machine does not let this user send an echo; the namespace cases cover it");
        QVERIFY(NetStartup());
        NetCleanup();
        NetCleanup();
        QCOMPARE(messages.shown.size(), 1);
        NetCleanup();
        QCOMPARE(messages.shown.size(), 2);
    }

    void inNamespace_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("cases");
        // Whether the test program runs beside a copy of the echo helper: "" none, "capable"
        // with CAP_NET_RAW as the package gives it, "incapable" without.
        QTest::addColumn<QString>("helper");

        const QStringList allowAll{QStringLiteral("--ping-group"), QStringLiteral("0 0")};
        const QStringList silent{QStringLiteral("--silent")};
        const QStringList nobody{QStringLiteral("--user"), QStringLiteral("65534")};
        const QStringList echo{QStringLiteral("socketKind"), QStringLiteral("loopbackEcho")};
        const QStringList quiet{QStringLiteral("socketKind"), QStringLiteral("silentHost"),
                                QStringLiteral("testHostAnswers"), QStringLiteral("noRoute")};

        QTest::newRow("raw socket, host answers") << QStringList{} << "raw" << echo << QString();
        QTest::newRow("datagram socket, host answers") << allowAll << "datagram" << echo << QString();
        QTest::newRow("each socket kind alone") << allowAll << "datagram"
                                                << QStringList{QStringLiteral("eachSocketKindAlone")} << QString();
        QTest::newRow("raw socket, host silent") << silent << "raw" << quiet << QString();
        QTest::newRow("datagram socket, host silent") << silent + allowAll << "datagram" << quiet << QString();
        QTest::newRow("user without ICMP permission")
            << nobody << "none" << QStringList{QStringLiteral("socketKind"), QStringLiteral("noSocket")} << QString();
        QTest::newRow("user whose group may ping")
            << nobody + QStringList{QStringLiteral("--ping-group"), QStringLiteral("65534 65534")} << "datagram" << echo << QString();
        QTest::newRow("user without ICMP permission, echo helper with its capability")
            << nobody << "helper" << echo << "capable";
        QTest::newRow("user without ICMP permission, echo helper without its capability")
            << nobody << "helper" << QStringList{QStringLiteral("socketKind"), QStringLiteral("noSocketThroughHelper")}
            << "incapable";
    }

    void inNamespace()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, kind);
        QFETCH(QStringList, cases);
        QFETCH(QString, helper);

        QString self = QCoreApplication::applicationFilePath();
        QTemporaryDir beside(QDir::tempPath() + QStringLiteral("/vimbra-probe-helper-XXXXXX"));
        if (!helper.isEmpty()) {
            // The program and its echo helper side by side, as the package installs them.
            const QString built = qEnvironmentVariable("VR_BUILD_DIR") + QStringLiteral("/src/app/vimbra-remote-echo");
            QVERIFY(beside.isValid());
            QFile::setPermissions(beside.path(), QFile::permissions(beside.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther);
            const QString copy = beside.filePath(QFileInfo(self).fileName());
            QVERIFY(QFile::copy(self, copy));
            QVERIFY(QFile::copy(built, beside.filePath(QStringLiteral("vimbra-remote-echo"))));
            self = copy;
            if (helper == QLatin1String("capable")
                && QProcess::execute(QStringLiteral("setcap"), {QStringLiteral("cap_net_raw+ep"), beside.filePath(QStringLiteral("vimbra-remote-echo"))}) != 0)
                QSKIP("Cannot give the echo helper its capability here (setcap needs root)");
        }
        const bool asNobody = options.contains(QStringLiteral("--user"));
        QStringList check{QStringLiteral("--check")};
        if (asNobody)
            check << QStringLiteral("--user") << QStringLiteral("65534");
        if (run(check) != 0)
            QSKIP(asNobody ? "Cannot run as another user in a private network namespace here (needs root)"
                           : "Cannot create a private network namespace here (needs root or user namespaces)");
        if (asNobody && run({"--user", "65534", "--", "/usr/bin/test", "-x", self}) != 0)
            QSKIP("uid 65534 cannot reach the test program (build folder permissions)");

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VR_PROBE_NAMESPACE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("VR_EXPECT_KIND"), kind);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(m_script, options + QStringList{QStringLiteral("--"), self} + cases);
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("SKIP")), qPrintable(output));
    }

private:
    int run(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(m_script, arguments);
        if (!process.waitForFinished(30000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString m_script;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("VR_PROBE_NAMESPACE")) {
        InNamespace cases;
        return QTest::qExec(&cases, argc, argv);
    }
    ProbeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_probe.moc"
