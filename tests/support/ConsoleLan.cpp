/*
 * Runs part of a test program a second time inside a network built by a shell script, and gives
 * that second run its facts. run() works on the outside: it starts the script with this
 * executable's own path and judges the outcome from the exit code and the printed text. The other
 * functions serve the inside, reading environment variables, log files and the kernel's counters
 * afresh on each call, so they share no state.
 */
#include "ConsoleLan.h"

#include "support/ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace ConsoleLan {

bool isInside()
{
    return qEnvironmentVariableIsSet("VR_LAN_NETWORK");
}

void run(const QStringList& options, const QStringList& functions)
{
    if (::geteuid() != 0)
        QSKIP("The test network is made of network namespaces, which need root");
    const QString script = ProgramFolder::sourceDir() + QStringLiteral("/tests/support/console-lan.sh");
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(script, options + QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath()} + functions);
    QVERIFY(child.waitForStarted());
    // On a timeout the macro returns, and QProcess's destructor then kills the script.
    QVERIFY2(child.waitForFinished(240000), "the test network's run did not end in 4 minutes");
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    // A skipped test function leaves the exit code at 0, so only the text shows that it did not
    // run.
    QVERIFY2(!output.contains(QLatin1String("SKIP  ")), qPrintable(output));
    // The leading space matters: "3 passed, 0 failed" matches, "10 failed" does not.
    QVERIFY2(output.contains(QLatin1String(" 0 failed")), qPrintable(output));
}

QString network() { return qEnvironmentVariable("VR_LAN_NETWORK"); }
QString pc() { return qEnvironmentVariable("VR_LAN_PC"); }
QStringList consoles() { return qEnvironmentVariable("VR_LAN_CONSOLES").split(QLatin1Char(' '), Qt::SkipEmptyParts); }
QString other() { return qEnvironmentVariable("VR_LAN_OTHER"); }
QStringList extras() { return qEnvironmentVariable("VR_LAN_EXTRA").split(QLatin1Char(' '), Qt::SkipEmptyParts); }
QString namedConsole() { return qEnvironmentVariable("VR_LAN_NAMED"); }
QString name() { return qEnvironmentVariable("VR_LAN_NAME"); }

QStringList requestLog(const QString& host)
{
    QFile log(qEnvironmentVariable("VR_LAN_LOGS") + QLatin1Char('/') + host + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qint64 echoesSent()
{
    // "Icmp: InMsgs ... OutEchos ..." then a line of the same fields' values.
    QFile snmp(QStringLiteral("/proc/net/snmp"));
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    QStringList names;
    for (const QByteArray& line : snmp.readAll().split('\n')) {
        // The space after the colon keeps "IcmpMsg:" lines out.
        if (!line.startsWith("Icmp: "))
            continue;
        const QStringList fields = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        // Position 0 is the "Icmp:" label itself. With "Icmp: InMsgs OutEchos" over "Icmp: 7 4",
        // the position is 2 and the result 4.
        const qsizetype at = names.indexOf(QStringLiteral("OutEchos"));
        return at > 0 && at < fields.size() ? fields[at].toLongLong() : -1;
    }
    return -1;
}

} // namespace ConsoleLan
