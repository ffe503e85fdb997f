#include "ftp/core/FtpErrors.h"

#include <curl/curl.h>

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

quint32 fromCurl(int curlCode)
{
    switch (CURLcode(curlCode)) {
    case CURLE_OK:
        return None;
    case CURLE_COULDNT_RESOLVE_HOST:
        return NameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return Timeout;
    case CURLE_LOGIN_DENIED:
        return LoginFailure;
    case CURLE_ABORTED_BY_CALLBACK:
        return OperationCancelled;
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
        return ExtendedError;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return ConnectionAborted;
    case CURLE_URL_MALFORMAT:
        return UnsafeName; // libcurl refuses control bytes in names itself
    case CURLE_WRITE_ERROR:
        return WriteFault;
    case CURLE_READ_ERROR:
        return ReadFault;
    default:
        return InternalError;
    }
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
