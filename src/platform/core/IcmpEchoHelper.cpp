// The echo through the helper program beside the executable (echo/EchoHelper.cpp), for a
// process that may open no echo socket of its own.
#include "platform/core/IcmpEcho.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>

namespace {

// Starting the helper takes a few milliseconds beyond the echo's own time.
constexpr int kStartMarginMs = 1000;
// The helper's exit code after "refused WHY".
constexpr int kRefused = 3;

} // namespace

QString IcmpEcho::helperPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vimbra-remote-echo"));
}

IcmpEcho IcmpEcho::open()
{
    IcmpEcho echo = openSocket();
    if (echo.isOpen())
        return echo;
    const QFileInfo helper(helperPath());
    if (QCoreApplication::instance() && helper.isFile() && helper.isExecutable())
        return IcmpEcho(-1, Kind::Helper);
    return echo; // closed, with the reason the socket was refused
}

IcmpEcho::Reply IcmpEcho::sendThroughHelper(std::uint32_t address, const QByteArray& data, int timeoutMs) const
{
    char dotted[INET_ADDRSTRLEN] = {};
    const in_addr destination{address};
    if (!::inet_ntop(AF_INET, &destination, dotted, sizeof dotted))
        return {};
    const int waitMs = qMax(0, timeoutMs);
    QProcess helper;
    helper.setProgram(helperPath());
    helper.setArguments({QString::fromLatin1(dotted), QString::number(waitMs)});
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(QIODevice::ReadWrite);
    if (!helper.waitForStarted(kStartMarginMs))
        return {};
    helper.write(data);
    helper.closeWriteChannel();
    if (!helper.waitForFinished(waitMs + kStartMarginMs)) {
        helper.kill();
        helper.waitForFinished(kStartMarginMs);
        return {};
    }
    if (helper.exitStatus() != QProcess::NormalExit)
        return {};
    const QByteArray output = helper.readAllStandardOutput();
    if (helper.exitCode() == kRefused) {
        // "refused WHY\n": the helper may open no socket either (it lacks its capability), or
        // the system refused the echo.
        Reply refused;
        const QList<QByteArray> fields = output.trimmed().split(' ');
        const int why = fields.size() == 2 && fields[0] == "refused" ? fields[1].toInt() : -1;
        refused.failure = why > int(EchoFailure::None) && why <= int(EchoFailure::Other) ? EchoFailure(why)
                                                                                        : EchoFailure::Other;
        return refused;
    }
    if (helper.exitCode() != 0)
        return {};

    // "reply ADDRESS ROUND_TRIP_MS TTL TOS LENGTH\n" and the reply's data.
    const qsizetype lineEnd = output.indexOf('\n');
    const QList<QByteArray> fields = output.left(lineEnd).split(' ');
    if (lineEnd < 0 || fields.size() != 6 || fields[0] != "reply")
        return {};
    Reply reply;
    in_addr from{};
    bool ok[4] = {};
    const uint roundTrip = fields[2].toUInt(&ok[0]);
    const uint ttl = fields[3].toUInt(&ok[1]);
    const uint tos = fields[4].toUInt(&ok[2]);
    const qsizetype length = fields[5].toLongLong(&ok[3]);
    if (::inet_pton(AF_INET, fields[1].constData(), &from) != 1 || !ok[0] || !ok[1] || !ok[2] || !ok[3]
        || ttl > 255 || tos > 255 || length != output.size() - lineEnd - 1)
        return {};
    reply.received = true;
    reply.address = from.s_addr;
    reply.roundTripMs = roundTrip;
    reply.timeToLive = std::uint8_t(ttl);
    reply.typeOfService = std::uint8_t(tos);
    reply.data = output.mid(lineEnd + 1);
    return reply;
}
