#pragma once

#include <QString>
#include <QtGlobal>

// The error numbers an FTP step of the FTP window can end with, and the texts its error report
// shows for them. The numbers are the platform's well-known last-error codes (WinInet's where one
// exists), so a number in a message means what the same number always meant to users; the
// table with a short text for each is in FtpErrors.cpp.
namespace FtpError {
inline constexpr quint32 None = 0;
inline constexpr quint32 FileNotFound = 2;
inline constexpr quint32 AccessDenied = 5;
inline constexpr quint32 InvalidHandle = 6;
inline constexpr quint32 NoMoreFiles = 18;
inline constexpr quint32 WriteFault = 29;
inline constexpr quint32 ReadFault = 30;
inline constexpr quint32 InvalidParameter = 87;
inline constexpr quint32 DiskFull = 112;
inline constexpr quint32 UnsafeName = 123;
inline constexpr quint32 Timeout = 12002;
inline constexpr quint32 ExtendedError = 12003;
inline constexpr quint32 InternalError = 12004;
inline constexpr quint32 NameNotResolved = 12007;
inline constexpr quint32 LoginFailure = 12015;
inline constexpr quint32 OperationCancelled = 12017;
inline constexpr quint32 CannotConnect = 12029;
inline constexpr quint32 ConnectionAborted = 12030;

// The short text of a number from the table; "Unknown error" for any other number.
QString text(quint32 code);

// The number for the way libcurl ended a request (its CURLcode), when nothing on the session's
// own side (a cancel, a local file, a refused connection) says more. A refusal by the server is
// 12003, a link that broke 12030; a code without an entry is 12004.
quint32 fromCurl(int curlCode);

// What the FTP window's ErrorOut shows: for 12003 first the server's own answer,
//   label + " Extd Err: " + response code + " " + response text   (OK button),
// then for every number the question
//   label + " Err: " + code + "\r\n" + "No Connection! Keep trying?"   (Yes and No).
QString extendedErrorMessage(const QString& label, int responseCode, const QString& responseText);
QString keepTryingQuestion(const QString& label, quint32 code);

// A copy that failed on the PC's side is no lost connection: the window says what happened on
// the PC in a plain message (OK button) and asks nothing. For a download of `name` into
// `folder` (codes 5, 29, 112) and an upload of the local file `path` (codes 2, 30), with the
// system's own reason `problem`; empty for every other code.
QString downloadFailure(quint32 code, const QString& name, const QString& folder, const QString& problem);
QString uploadFailure(quint32 code, const QString& path, const QString& problem);
} // namespace FtpError
