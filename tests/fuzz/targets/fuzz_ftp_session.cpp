// The whole FTP session against arbitrary servers: a scripted server on a loopback address
// answers each command the session sends with the next piece of the input (and sends the next
// piece as listing or file data on a data connection), while the session logs in, changes
// folder, lists, fetches and sends a file and changes folder once more. No fault, every
// failure is a number of the error table, the password shows up in no reply text the session
// hands out unless the server itself sent it, and a fetch that fails leaves the local file as
// it was. (The reply reader alone, fed bytes without a server: fuzz_ftp_replies.)
//
// Input: the server's pieces separated by the byte 0x1E; the first is the greeting. The answer
// to EPSV or PASV is the input's own when the next piece starts with the byte 0x05: the rest of
// that piece, in which %P stands for the port the server listens on for the data connection,
// %H and %L for its high and low byte, and %C for the control connection's port (so that a
// reply can name hostile hosts and ports, garbage, or the control connection itself). Any other
// next piece is kept for the next command and the server answers honestly.

#include "FuzzCheck.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

const char* const kAddress = "127.0.0.120";
const QByteArray kPassword = "Fuzz-Secret-77";

std::unique_ptr<QTemporaryDir> g_dir;
int g_listener = -1;
quint16 g_port = 0;

int listenOn(quint16 port, quint16* chosen)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(fd >= 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, kAddress, &address.sin_addr);
    FUZZ_CHECK(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    FUZZ_CHECK(::listen(fd, 8) == 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *chosen = ntohs(address.sin_port);
    return fd;
}

bool readable(int fd, int ms)
{
    pollfd poller{fd, POLLIN, 0};
    return ::poll(&poller, 1, ms) > 0;
}

int acceptWithin(int listener, int ms)
{
    if (!readable(listener, ms))
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += sent;
    }
}

// One scripted control connection after the other until the script is used up or the
// session is done.
class ScriptedServer {
public:
    explicit ScriptedServer(QList<QByteArray> pieces)
        : m_pieces(std::move(pieces))
    {
        // Connections an earlier run left queued would take this run's greeting.
        for (int stale; (stale = acceptWithin(g_listener, 0)) >= 0;)
            ::close(stale);
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedServer()
    {
        m_done = true;
        m_thread.join();
    }

private:
    bool havePiece() const { return m_next < m_pieces.size(); }
    QByteArray takePiece() { return havePiece() ? m_pieces[m_next++] : QByteArray(); }

    void run()
    {
        while (!m_done) {
            const int control = acceptWithin(g_listener, 20);
            if (control < 0)
                continue;
            serve(control);
            ::close(control);
        }
    }

    void serve(int control)
    {
        if (!havePiece())
            return;
        sendAll(control, takePiece());
        QByteArray buffer;
        int dataListener = -1;
        while (!m_done) {
            const qsizetype end = buffer.indexOf('\n');
            if (end < 0) {
                // Nothing asked for a while: the session waits for more of a reply than the
                // piece held. The server goes away, as a real one would in the end.
                if (!readable(control, 40))
                    break;
                char chunk[512];
                const ssize_t got = ::recv(control, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                buffer.append(chunk, qsizetype(got));
                continue;
            }
            const QByteArray command = buffer.left(end).trimmed().toUpper();
            buffer.remove(0, end + 1);
            if (qEnvironmentVariableIsSet("FUZZ_FTP_TRACE")) // to write new seeds by hand
                std::fprintf(stderr, "> %s\n", command.constData());
            if (command.startsWith("EPSV") || command.startsWith("PASV")) {
                if (dataListener >= 0)
                    ::close(dataListener);
                quint16 port = 0;
                dataListener = listenOn(0, &port);
                if (havePiece() && m_pieces[m_next].startsWith('\x05')) {
                    QByteArray reply = takePiece().mid(1);
                    reply.replace("%P", QByteArray::number(port))
                        .replace("%H", QByteArray::number(port >> 8))
                        .replace("%L", QByteArray::number(port & 0xFF))
                        .replace("%C", QByteArray::number(g_port));
                    sendAll(control, reply);
                } else if (command.startsWith("EPSV")) {
                    sendAll(control, "229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)\r\n");
                } else {
                    sendAll(control, "227 Entering Passive Mode (127,0,0,120," + QByteArray::number(port >> 8) + ","
                                         + QByteArray::number(port & 0xFF) + ")\r\n");
                }
                continue;
            }
            if (!havePiece())
                break;
            sendAll(control, takePiece());
            const bool sends = command.startsWith("LIST") || command.startsWith("MLSD")
                || command.startsWith("NLST") || command.startsWith("RETR");
            const bool receives = command.startsWith("STOR");
            if ((sends || receives) && dataListener >= 0) {
                const int data = acceptWithin(dataListener, 50);
                if (data >= 0) {
                    if (sends) {
                        sendAll(data, takePiece());
                    } else {
                        char sink[4096];
                        while (readable(data, 200) && ::recv(data, sink, sizeof sink, 0) > 0) {
                        }
                    }
                    ::close(data);
                }
                ::close(dataListener);
                dataListener = -1;
                if (havePiece())
                    sendAll(control, takePiece());
            }
        }
        if (dataListener >= 0)
            ::close(dataListener);
    }

    QList<QByteArray> m_pieces;
    qsizetype m_next = 0;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void checkError(const FtpSession& session)
{
    if (qEnvironmentVariableIsSet("FUZZ_FTP_TRACE"))
        std::fprintf(stderr, "= error %u, reply %d %s\n", session.lastError(), session.lastResponseCode(),
                     qPrintable(session.lastResponseText()));
    FUZZ_CHECK(session.lastError() == 0 || FtpError::text(session.lastError()) != QLatin1String("Unknown error"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = std::make_unique<QTemporaryDir>();
    g_listener = listenOn(0, &g_port);
    writeFile(g_dir->filePath(QStringLiteral("upload.txt")), "one\r\ntwo\nthree\r");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString local = g_dir->filePath(QStringLiteral("fetched.bin"));
    writeFile(local, "old contents");

    QString texts;
    {
        ScriptedServer server(input.split('\x1e'));
        FtpSession session;
        session.setConnectTimeout(1000);
        session.setResponseTimeout(1);
        const bool connected = session.InternetConnect(QString::fromLatin1(kAddress), g_port, QStringLiteral("xbox"),
                                                       QString::fromLatin1(kPassword));
        checkError(session);
        texts += session.lastResponseText();
        if (connected) {
            session.FtpSetCurrentDirectory(QStringLiteral("/E"));
            checkError(session);
            texts += session.lastResponseText() + session.currentDirectory();
            FtpFindData entry;
            if (session.FtpFindFirstFile(QStringLiteral("*.*"), &entry)) {
                int count = 0;
                while (session.InternetFindNextFile(&entry))
                    FUZZ_CHECK(++count < 100000);
            }
            checkError(session);
            session.closeFind();
            texts += session.lastResponseText();
            if (!session.FtpGetFile(QStringLiteral("a.bin"), local, FtpSession::TransferBinary))
                FUZZ_CHECK(fileContents(local) == "old contents");
            checkError(session);
            texts += session.lastResponseText();
            session.FtpPutFile(g_dir->filePath(QStringLiteral("upload.txt")), QStringLiteral("b.txt"),
                               FtpSession::TransferAscii);
            checkError(session);
            texts += session.lastResponseText() + session.currentDirectory();
            // A change the argument cannot tell the folder of: PWD, unless the reply names it.
            session.FtpSetCurrentDirectory(QStringLiteral(".."));
            checkError(session);
            texts += session.lastResponseText() + session.currentDirectory();
        }
    }
    if (!input.contains(kPassword))
        FUZZ_CHECK(!texts.contains(QString::fromLatin1(kPassword)));
    return 0;
}
