#include "ftp/core/FtpErrors.h"

#include <iterator>

namespace FtpError {
namespace {

struct Entry {
    quint32 code;
    const char* text;
};

// Every number an FTP step reports. A refusal by the server is always 12003: the window then
// shows the server's own reply (code and text), which says more than any number could.
constexpr Entry kTable[] = {
    {None, "The operation completed successfully"},
    {FileNotFound, "The local file was not found"},                // upload source missing
    {AccessDenied, "The local file cannot be created"},            // folder, rights, bad path
    {InvalidHandle, "Not connected"},                             // step after a teardown
    {NoMoreFiles, "No more files"},                               // end of listing, empty folder
    {WriteFault, "The local file cannot be written"},             // disk full during a download
    {ReadFault, "The local file cannot be read"},                 // a pipe or device, or during an upload
    {InvalidParameter, "Invalid parameter"},                      // transfer type, find pattern
    {DiskFull, "The disk is full"},                               // during a download
    {UnsafeName, "Unsafe name refused"},                          // CR, LF, NUL, other control bytes
    {Timeout, "The operation timed out"},                         // connect limit, silent server
    {ExtendedError, "The server refused the request"},            // see the last response
    {InternalError, "An internal error occurred"},
    {NameNotResolved, "The server name could not be resolved"},
    {LoginFailure, "The login was refused"},                      // user name or password
    {OperationCancelled, "The operation was cancelled"},          // from the progress display
    {CannotConnect, "Cannot connect to the server"},              // nothing listening, refused
    {ConnectionAborted, "The connection was lost"},               // dropped control or data link
};

} // namespace

QString text(quint32 code)
{
    for (const Entry& entry : kTable) {
        if (entry.code == code)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("Unknown error");
}

QString extendedErrorMessage(const QString& label, int responseCode, const QString& responseText)
{
    return label + QStringLiteral(" Extd Err: ") + QString::number(responseCode) + QLatin1Char(' ')
        + responseText;
}

QString keepTryingQuestion(const QString& label, quint32 code)
{
    return label + QStringLiteral(" Err: ") + QString::number(code) + QStringLiteral("\r\n")
        + QStringLiteral("No Connection! Keep trying?");
}

QString downloadFailure(quint32 code, const QString& name, const QString& folder, const QString& problem)
{
    switch (code) {
    case DiskFull:
        return QStringLiteral("The disk is full: %1 could not be copied into %2. What was there before is as it was.")
            .arg(name, folder);
    case AccessDenied:
        return QStringLiteral("The folder %1 cannot be written (%2): %3 could not be copied into it.")
            .arg(folder, problem, name);
    case WriteFault:
        return QStringLiteral("%1 could not be written into %2 (%3). What was there before is as it was.")
            .arg(name, folder, problem);
    default:
        return QString();
    }
}

QString uploadFailure(quint32 code, const QString& path, const QString& problem)
{
    switch (code) {
    case FileNotFound:
    case ReadFault:
        return QStringLiteral("%1 cannot be read: %2. Nothing was copied to the Xbox.").arg(path, problem);
    default:
        return QString();
    }
}

} // namespace FtpError
