/*
 * Turns an EchoFailure into advice for the user, with the address or the program's path filled in
 * where the text needs it. A failure without advice of its own gives a null string, which the
 * caller has to handle.
 */
#include "probe/EchoFailure.h"

#include <QCoreApplication>

namespace {

// The two ways of allowing echoes that the README gives, with this very program's path.
QString notPermittedText()
{
    // The setcap command needs the path of the executable file, so the bare name stands in only
    // when Qt gives no path.
    QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        program = QStringLiteral("vimbra-remote");
    return QStringLiteral("This computer does not let the program send an ICMP echo (a ping). "
                          "Allow it in one of two ways:\n"
                          "- allow echo sockets for your group, for example for everyone "
                          "(add it to /etc/sysctl.d/ to keep it):\n"
                          "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
                          "- or give the program the raw-socket capability:\n"
                          "  sudo setcap cap_net_raw+ep %1")
        .arg(program);
}

} // namespace

QString echoFailureText(EchoFailure failure, const QString& address)
{
    switch (failure) {
    case EchoFailure::NotPermitted:
        return notPermittedText();
    case EchoFailure::NoRoute:
        return QStringLiteral("This computer has no network route to %1. Check that it is connected "
                              "to the network the console is on.")
            .arg(address);
    case EchoFailure::BadAddress:
        return QStringLiteral("\"%1\" is not the address of one computer. Enter the console's address, "
                              "four numbers from 0 to 255 such as 192.168.0.10, in the configuration "
                              "window when the program starts.")
            .arg(address);
    // These values are named instead of using a default label, so a compiler that checks enum
    // switches can point here when a new EchoFailure is added.
    case EchoFailure::None:
    case EchoFailure::Other:
        break;
    }
    return {};
}
