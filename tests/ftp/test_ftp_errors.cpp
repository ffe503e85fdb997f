/*
 * Checks the mapping from libcurl's result codes to the numbers shown to the user, and from those
 * numbers to texts. Each row runs both steps in turn: fromCurl turns the code into a number, and
 * text looks that number up. Many codes share a number, so the mapping cannot be reversed, and
 * both steps have a fallback for values they do not know.
 */
#include "ftp/core/FtpErrors.h"

#include <QTest>

#include <curl/curl.h>

// The number the FTP window shows for each way libcurl can end a request, and the short text
// of the error table that goes with it.
class TestFtpErrors : public QObject {
    Q_OBJECT

private slots:
    void libcurlCodes_data()
    {
        QTest::addColumn<int>("curlCode");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QString>("text");
        // Takes a CURLcode so that a row names the constant, but stores an int, which the data
        // table can hold without a meta-type declaration.
        const auto row = [](const char* tag, CURLcode code, quint32 number, const char* text) {
            QTest::newRow(tag) << int(code) << number << QString::fromLatin1(text);
        };
        row("done", CURLE_OK, 0, "The operation completed successfully");
        row("name not found", CURLE_COULDNT_RESOLVE_HOST, 12007, "The server name could not be resolved");
        row("nothing listening", CURLE_COULDNT_CONNECT, 12029, "Cannot connect to the server");
        row("timed out", CURLE_OPERATION_TIMEDOUT, 12002, "The operation timed out");
        row("no data connection in time", CURLE_FTP_ACCEPT_TIMEOUT, 12002, "The operation timed out");
        row("login refused", CURLE_LOGIN_DENIED, 12015, "The login was refused");
        row("cancelled", CURLE_ABORTED_BY_CALLBACK, 12017, "The operation was cancelled");
        // From here to the "file exists" row the number is 12003, so it alone cannot tell a
        // missing file from a full server disk; a full local disk has a number of its own, 112.
        row("command refused", CURLE_QUOTE_ERROR, 12003, "The server refused the request");
        row("no such file", CURLE_REMOTE_FILE_NOT_FOUND, 12003, "The server refused the request");
        row("access denied", CURLE_REMOTE_ACCESS_DENIED, 12003, "The server refused the request");
        row("upload refused", CURLE_UPLOAD_FAILED, 12003, "The server refused the request");
        row("download refused", CURLE_FTP_COULDNT_RETR_FILE, 12003, "The server refused the request");
        row("type refused", CURLE_FTP_COULDNT_SET_TYPE, 12003, "The server refused the request");
        row("restart refused", CURLE_FTP_COULDNT_USE_REST, 12003, "The server refused the request");
        row("passive mode refused", CURLE_FTP_WEIRD_PASV_REPLY, 12003, "The server refused the request");
        row("active mode refused", CURLE_FTP_PORT_FAILED, 12003, "The server refused the request");
        row("server disk full", CURLE_REMOTE_DISK_FULL, 12003, "The server refused the request");
        row("file exists", CURLE_REMOTE_FILE_EXISTS, 12003, "The server refused the request");
        // libcurl reports this when the size that came is not the size announced, so a short file
        // counts as a lost connection and not as a finished copy.
        row("file cut short", CURLE_PARTIAL_FILE, 12030, "The connection was lost");
        row("nothing came", CURLE_GOT_NOTHING, 12030, "The connection was lost");
        row("receive failed", CURLE_RECV_ERROR, 12030, "The connection was lost");
        row("send failed", CURLE_SEND_ERROR, 12030, "The connection was lost");
        row("garbage reply", CURLE_FTP_WEIRD_SERVER_REPLY, 12030, "The connection was lost");
        row("garbled 227", CURLE_FTP_WEIRD_227_FORMAT, 12030, "The connection was lost");
        row("no host for the data", CURLE_FTP_CANT_GET_HOST, 12030, "The connection was lost");
        row("control bytes in the URL", CURLE_URL_MALFORMAT, 123, "Unsafe name refused");
        // 29 and 30 concern the PC's own file, apart from the 12000 numbers; 29 is also what
        // WriteGather gives for a file that takes no write.
        row("local write", CURLE_WRITE_ERROR, 29, "The local file cannot be written");
        row("local read", CURLE_READ_ERROR, 30, "The local file cannot be read");
        row("out of memory", CURLE_OUT_OF_MEMORY, 12004, "An internal error occurred");
        row("unsupported protocol", CURLE_UNSUPPORTED_PROTOCOL, 12004, "An internal error occurred");
        row("a code of a later libcurl", CURLcode(999), 12004, "An internal error occurred");
    }
    void libcurlCodes()
    {
        QFETCH(int, curlCode);
        QFETCH(quint32, number);
        QCOMPARE(FtpError::fromCurl(curlCode), number);
        // Looks up the expected number, which the line before has shown to be fromCurl's result; a
        // mismatch there ends the row.
        QTEST(FtpError::text(number), "text");
    }

    void numberOutsideTheTable()
    {
        QCOMPARE(FtpError::text(12345), QStringLiteral("Unknown error"));
    }
};

QTEST_GUILESS_MAIN(TestFtpErrors)
#include "test_ftp_errors.moc"
