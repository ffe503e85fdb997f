#include "probe/core/EchoFailure.h"

#include "platform/core/IcmpEcho.h"

#include <QCoreApplication>

namespace {

// The two ways of allowing echoes that the README gives, with the path of this very program's
// echo helper: the capability goes to the helper, as the program itself started with one would
// be refused the desktop's D-Bus session and with it the credential store.
QString notPermittedText()
{
    QString helper = IcmpEcho::helperPath();
    if (QCoreApplication::applicationFilePath().isEmpty())
        helper = QStringLiteral("vimbra-remote-echo");
    return QStringLiteral("This computer does not let the program send an ICMP echo (a ping). "
                          "Allow it in one of two ways:\n"
                          "- allow echo sockets for your group, for example for everyone "
                          "(add it to /etc/sysctl.d/ to keep it):\n"
                          "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
                          "- or give the program's echo helper the raw-socket capability:\n"
                          "  sudo setcap cap_net_raw+ep %1")
        .arg(helper);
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
    case EchoFailure::None:
    case EchoFailure::Other:
        break;
    }
    return {};
}
