// One copy through the FTP engine, for timing against the curl command line tool:
//   bench_ftp_copy get|put HOST PORT USER PASSWORD FOLDER NAME LOCALPATH [ascii]
// The password is read from the argument only to log in; nothing is printed but failures.
#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpSession.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 9) {
        QTextStream(stderr) << "usage: bench_ftp_copy get|put HOST PORT USER PASSWORD FOLDER NAME LOCALPATH [ascii]\n";
        return 2;
    }
    const bool get = args[1] == QLatin1String("get");
    const int type = args.size() > 9 && args[9] == QLatin1String("ascii") ? FtpSession::TransferAscii
                                                                          : FtpSession::TransferBinary;
    qint64 reports = 0;
    const auto progress = [&](qint64, qint64) {
        ++reports;
        return FtpSession::Progress::Continue;
    };
    FtpSession session;
    const bool ok = session.InternetConnect(args[2], args[3].toUShort(), args[4], args[5])
        && session.FtpSetCurrentDirectory(args[6])
        && (get ? session.FtpGetFile(args[7], args[8], type, progress)
                : session.FtpPutFile(args[8], args[7], type, progress));
    if (!ok) {
        QTextStream(stderr) << "failed: " << session.lastError() << ' ' << FtpError::text(session.lastError())
                            << " (" << session.lastResponseCode() << ' ' << session.lastResponseText() << ")\n";
        return 1;
    }
    return 0;
}
