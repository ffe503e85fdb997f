#pragma once

#include <QString>
#include <QStringList>

// The small home network that tests/support/console-lan.sh builds out of network namespaces:
// a PC, two simulated consoles, one host that answers echoes but serves another status page,
// and silence at every other address. A test program runs some of its own test functions on
// that PC (run), where they find the network's addresses here; nothing they send can reach any
// other network.
namespace ConsoleLan {

// True in the test program that runs on the network's PC.
bool isInside();

// Runs this same program's test `functions` on a new network's PC, with the script's
// `options` (--prefix N, --user UID), and fails the calling test with their output when any
// fails. Skips the calling test where no such network can be made (it needs root).
void run(const QStringList& options, const QStringList& functions);

QString network();      // "198.18.7.0/24"
QString pc();
QStringList consoles(); // ascending
QString other();
QStringList extras();   // the --extra consoles, in the order given
QString namedConsole(); // the console that has a name in the PC's hosts file ...
QString name();         // ... and that name
// The request log of "console-1", "console-2", "other" or "extra-N".
QStringList requestLog(const QString& host);

// Echo requests this PC's network namespace has sent so far, as the kernel counts them.
qint64 echoesSent();

} // namespace ConsoleLan
