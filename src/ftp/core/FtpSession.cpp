#include "ftp/core/FtpSession.h"

#include "ftp/core/AsciiLineEnds.h"
#include "ftp/core/ConnectionGuard.h"
#include "ftp/core/CurlLibrary.h"
#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpListing.h"
#include "ftp/core/FtpNames.h"
#include "ftp/core/FtpReplies.h"
#include "ftp/core/LocalDownload.h"
#include "ftp/core/RetryPolicy.h"
#include "ftp/core/ServerFolder.h"
#include "ftp/core/WriteGather.h"
#include "platform/core/BlockingCall.h"
#include "platform/core/DiskSync.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Sockets.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

// How the session drives libcurl, one easy handle per connection:
//
//  connect    a body-less request for the root URL logs in (USER, PASS, PWD) and asks FEAT
//             whether MLSD is offered; libcurl keeps the control connection for the next call.
//  directory  "CWD <dir>" as a quote command. Where the server went is told by its reply or
//             the argument (ServerFolder); only when neither tells does a "PWD" follow.
//  list       MLSD where offered, else LIST, in the current directory (no argument).
//  get, put   RETR and STOR with the bare name. CURLFTPMETHOD_NOCWD keeps libcurl from
//             sending any CWD of its own, so the server's current directory is the one the
//             window chose, exactly as with the platform's FTP calls. An upload goes to a
//             temporary name in the same folder first and is renamed over the target (RNFR,
//             RNTO) only once complete, so a copy cut short never leaves the console's old file
//             half overwritten; a server that refuses the temporary name or the rename gets
//             the plain STOR of the target instead.
//  in place  MKD, RMD, DELE, RNFR and RNTO as quote commands, like CWD.
//  resume    a download continued with SIZE, then REST before the RETR (a pre-quote command;
//             not CURLOPT_RESUME_FROM_LARGE, with which libcurl stops at the size it was told
//             and so cannot see a server that sent the file from its start), an upload with
//             SIZE and then APPE (CURLOPT_APPEND) of the rest.
//  keep-alive NOOP, when the window asks for it while idle, so neither the server's idle limit
//             nor libcurl's own (it gives up a connection idle for 118 s by default; raised
//             here) ends the session.
//
// Quote commands carry a leading "*" so that a refusal does not make libcurl drop the control
// connection; the session reads the reply itself. libcurl does drop it after a copy that was
// cut short (cancel, local write error, timeout). The next call then logs in again and returns
// to the directory the session was in, so a cancelled copy costs one login, not the
// session. The same happens when the server dropped an idle connection: the call logs in again,
// returns to the directory and carries on, and the caller notices nothing. What never happens is
// libcurl opening a new control connection behind the session's back (it would land in the
// login folder, not the caller's): the session refuses that socket (ConnectionGuard), logs in
// again itself and runs the request once more. Only when that new login fails does the call
// fail. Data connections go to the console's own address or nowhere.
//
// ASCII mode: on this platform libcurl itself turns CRLF into LF in ASCII downloads, and puts
// a CR before every LF it uploads. Uploads are therefore fed with LF line ends (AsciiLineEnds),
// so a local file with CRLF line ends does not go out as CR CR LF.

namespace {

// Why an upload failed when another program wrote its file meanwhile.
const QString kChangedWhileCopied = QStringLiteral("it changed while it was copied");

constexpr int kDefaultConnectTimeoutMs = 10000;
constexpr int kDefaultResponseTimeoutS = 30;
constexpr long kDownloadBuffer = 512 * 1024; // libcurl's largest receive buffer
constexpr long kUploadBuffer = 2 * 1024 * 1024; // libcurl's largest send buffer
constexpr qint64 kProgressIntervalMs = 40;
// libcurl reuses an idle connection only up to this age; its default of 118 s is shorter than
// many a pause of the user's.
constexpr long kConnectionAgeS = 30L * 24 * 3600;

} // namespace

struct FtpSession::Impl {
    CURL* curl = nullptr;
    // Drives `curl` in place of curl_easy_perform and owns the cached control connection (see
    // perform()); made with the first request, gone with the session.
    CURLM* multi = nullptr;
    QByteArray baseUrl; // "ftp://host:port/"
    QByteArray user;
    QByteArray password;
    bool connected = false;
    bool controlUp = false;
    bool offersMlsd = false;
    ServerFolder folder; // where a new login goes back to
    int connectTimeoutMs = kDefaultConnectTimeoutMs;
    int responseTimeoutS = kDefaultResponseTimeoutS;

    // Which connections libcurl may open, so that no second control connection is opened
    // unasked and data goes to the console only.
    ConnectionGuard connections;
    bool refusedReconnect = false;
    Sockets::Handle controlSocket = Sockets::Invalid; // ours from the open to the close callback

    // Server replies of the current request, and the last complete one overall.
    FtpReplyReader reader;
    FtpReply lastReply;

    quint32 lastError = FtpError::None;

    // The listing being handed out.
    std::vector<FtpFindData> entries;
    size_t nextEntry = 0;
    quint32 listingEndError = FtpError::NoMoreFiles;
    bool findOpen = false;
    // Parses a listing as it arrives; set only while a listing is under way.
    std::optional<FtpListing::Parser> listing;

    // The copy under way.
    WriteGather gather; // of a download, on its way to the disk
    QFile* source = nullptr;
    bool asciiUpload = false;
    AsciiLineEnds lineEnds;
    qint64 sourceDone = 0;
    qint64 sourceTotal = -1;
    bool upload = false;
    const ProgressFn* progress = nullptr;
    QElapsedTimer sinceProgress;
    qint64 reportedDone = -1;
    qint64 downloadNow = 0;
    qint64 downloadTotal = -1;
    // The size of this transfer where libcurl is not told it (a resumed download); else -1.
    qint64 expectedDownload = -1;
    bool cancelled = false;
    std::atomic<bool> aborted{false}; // abort(), from any thread
    bool resumeRefused = false;
    quint32 localError = FtpError::None;
    QString localProblem; // the PC's side of the last local failure, in words
    curl_slist* quotes = nullptr; // the commands of the request under way

    ~Impl()
    {
        release();
        Curl::slist_free_all(quotes);
    }

    bool fail(quint32 code)
    {
        lastError = code;
        return false;
    }
    bool succeed()
    {
        lastError = FtpError::None;
        return true;
    }

    bool failLocally(quint32 code, const QString& problem)
    {
        localProblem = problem;
        return fail(code);
    }

    void release()
    {
        if (curl) {
            BlockingCall guard;
            Curl::easy_cleanup(curl);
            curl = nullptr;
        }
        if (multi) {
            BlockingCall guard;
            Curl::multi_cleanup(multi); // closes the cached control connection: QUIT
            multi = nullptr;
        }
        connected = controlUp = false;
        connections.forget();
        entries.clear();
        findOpen = false;
    }

    // ---- libcurl callbacks ----

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        static_cast<Impl*>(self)->reader.feed(QByteArrayView(data, qsizetype(size * count)));
        return size * count;
    }

    const std::vector<FtpReply>& replies() const { return reader.replies(); }

    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address)
    {
        auto* d = static_cast<Impl*>(self);
        bool control = false;
        if (purpose == CURLSOCKTYPE_IPCXN) {
            switch (d->connections.check(Sockets::endpointOf(&address->addr, address->addrlen))) {
            case ConnectionGuard::Verdict::Control:
                control = true;
                break;
            case ConnectionGuard::Verdict::Data:
                break;
            case ConnectionGuard::Verdict::Reconnect:
                d->refusedReconnect = true;
                return CURL_SOCKET_BAD;
            case ConnectionGuard::Verdict::ForeignHost:
                return CURL_SOCKET_BAD;
            }
        }
        const Sockets::Handle socket = Sockets::open(address->family, address->socktype, address->protocol);
        if (socket == Sockets::Invalid)
            return CURL_SOCKET_BAD;
        if (control)
            d->controlSocket = socket;
        return curl_socket_t(socket);
    }

    static int onCloseSocket(void* self, curl_socket_t socket)
    {
        auto* d = static_cast<Impl*>(self);
        if (Sockets::Handle(socket) == d->controlSocket)
            d->controlSocket = Sockets::Invalid;
        return Sockets::close(Sockets::Handle(socket)) ? 0 : 1;
    }

    static size_t onListingData(char* data, size_t size, size_t count, void* self)
    {
        // Any other request's body (there should be none) is not a listing and is dropped.
        auto* d = static_cast<Impl*>(self);
        if (d->listing)
            d->listing->feed(QByteArrayView(data, qsizetype(size * count)));
        return size * count;
    }

    static size_t onDownloadData(char* data, size_t size, size_t count, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (!d->gather.add(data, qsizetype(size * count))) {
            d->noteGatherFailure();
            return 0; // libcurl ends the transfer with a write error
        }
        return size * count;
    }

    void noteGatherFailure()
    {
        localError = gather.error();
        localProblem = gather.problem();
    }

    static size_t onUploadData(char* buffer, size_t size, size_t count, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const qint64 room = qint64(size * count);
        if (!d->asciiUpload) {
            const qint64 got = d->readSource(buffer, room);
            return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
        }
        return d->readAsciiLines(buffer, room);
    }

    // The next bytes of the file being uploaded; -1 (and the reason) when it cannot be read, or
    // when it is no longer the size it had when the copy began: another program writes it, and
    // what the console would get is neither the file as it was nor as it is.
    qint64 readSource(char* buffer, qint64 room)
    {
        const qint64 left = qMax<qint64>(0, sourceTotal - sourceDone);
        // One byte past the size: a file that grew shows at its old end.
        const qint64 got = source->read(buffer, qMin(room, left + 1));
        if (got < 0) {
            localError = FtpError::ReadFault;
            localProblem = source->errorString();
            return -1;
        }
        if (got > left || (got == 0 && left > 0)) {
            localError = FtpError::ReadFault;
            localProblem = kChangedWhileCopied;
            return -1;
        }
        sourceDone += got;
        return got;
    }

    // The next piece of an ASCII upload with every CRLF turned into LF (libcurl adds the CR).
    size_t readAsciiLines(char* buffer, qint64 room)
    {
        qsizetype out = 0;
        while (out == 0) {
            // Byte 0 is kept free for a CR held back from the previous piece.
            const qint64 got = readSource(buffer + 1, room - 1);
            if (got < 0)
                return CURL_READFUNC_ABORT;
            if (got == 0)
                return size_t(lineEnds.finish(buffer)); // the end of the file
            out = lineEnds.turn(buffer, got);
        }
        return size_t(out);
    }

    static int onTransferInfo(void* self, curl_off_t downloadTotal, curl_off_t downloadNow,
                              curl_off_t, curl_off_t)
    {
        auto* d = static_cast<Impl*>(self);
        d->downloadNow = qint64(downloadNow);
        d->downloadTotal = downloadTotal > 0 ? qint64(downloadTotal) : d->expectedDownload;
        // A cancel makes libcurl end the transfer: aborted by callback.
        return d->reportProgress() ? 0 : 1;
    }

    // Hands the copy's figures to the caller's progress function: at once when they reach the
    // total, else every few tens of milliseconds, whether bytes moved or not, so a stalled copy
    // still shows that it waits and still takes a Cancel. False once the caller cancelled.
    bool reportProgress()
    {
        if (cancelled)
            return false;
        if (!progress || !*progress)
            return true;
        const qint64 done = upload ? sourceDone : downloadNow;
        const qint64 total = upload ? sourceTotal : downloadTotal;
        const bool finishing = total >= 0 && done >= total && done != reportedDone;
        if (reportedDone >= 0 && !finishing && sinceProgress.elapsed() < kProgressIntervalMs)
            return true;
        reportedDone = done;
        sinceProgress.restart();
        if ((*progress)(done, total) == Progress::Cancel) {
            cancelled = true;
            return false;
        }
        return true;
    }

    // ---- requests ----

    void setUpHandle()
    {
        Curl::easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        Curl::easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        Curl::easy_setopt(curl, CURLOPT_PROXY, ""); // direct, whatever *_proxy variables say
        Curl::easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        Curl::easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        Curl::easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
        Curl::easy_setopt(curl, CURLOPT_MAXAGE_CONN, kConnectionAgeS);
        Curl::easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(responseTimeoutS));
        Curl::easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl::easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(responseTimeoutS));
        Curl::easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        Curl::easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
        Curl::easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L); // data only from the console itself
        Curl::easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadBuffer);
        Curl::easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer);
        Curl::easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        Curl::easy_setopt(curl, CURLOPT_HEADERDATA, this);
        Curl::easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Impl::onOpenSocket);
        Curl::easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
        Curl::easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Impl::onCloseSocket);
        Curl::easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
        Curl::easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::onTransferInfo);
        Curl::easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }

    // Back to a plain request for `path` (already percent-encoded) before each call.
    void prepare(const QByteArray& path)
    {
        const QByteArray url = baseUrl + path;
        Curl::easy_setopt(curl, CURLOPT_URL, url.constData());
        Curl::easy_setopt(curl, CURLOPT_NOBODY, 0L);
        Curl::easy_setopt(curl, CURLOPT_FRESH_CONNECT, 0L);
        Curl::easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        Curl::easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
        Curl::easy_setopt(curl, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        Curl::easy_setopt(curl, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
        Curl::easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
        Curl::easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        Curl::easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
        Curl::easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
        Curl::easy_setopt(curl, CURLOPT_APPEND, 0L);
        Curl::easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
        Curl::easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::onListingData);
        Curl::easy_setopt(curl, CURLOPT_WRITEDATA, this);
        Curl::easy_setopt(curl, CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr));
        Curl::slist_free_all(quotes);
        quotes = nullptr;
        source = nullptr;
        progress = nullptr;
        cancelled = false;
        localError = FtpError::None;
        refusedReconnect = false;
    }

    CURLcode perform()
    {
        reader.clear();
        // Not curl_easy_perform: libcurl 7.88's own loop can sleep a whole second before it opens
        // the data connection when the server's 229/227 reply comes at once (no timer is set
        // for that step, so it waits its default second). The same handle driven through a
        // multi handle whose waits are capped at 10 ms never stalls longer than that.
        if (!multi) {
            if (!(multi = Curl::multi_init()))
                return CURLE_OUT_OF_MEMORY;
            // One connection in the cache: when a new login replaces a dropped connection, the
            // dropped one goes, instead of waiting there to be picked for the next request.
            Curl::multi_setopt(multi, CURLMOPT_MAXCONNECTS, 1L);
        }
        CURLcode result = CURLE_OK;
        {
            BlockingCall guard;
            if (Curl::multi_add_handle(multi, curl) != CURLM_OK)
                return CURLE_FAILED_INIT;
            // The same steps leave libcurl waiting on no socket at all (the data connection
            // being opened, the reply that follows it), so a capped wait is what ends them:
            // 1 ms right after any traffic, doubling up to 10 ms while nothing comes. Each
            // listing and copy went through two such steps at a full 10 ms each.
            int capMs = 1;
            for (int running = 1;;) {
                if (aborted.load()) {
                    cancelled = true;
                    result = CURLE_ABORTED_BY_CALLBACK;
                    break;
                }
                if (Curl::multi_perform(multi, &running) != CURLM_OK || !running)
                    break;
                long waitMs = -1;
                Curl::multi_timeout(multi, &waitMs);
                int ready = 0;
                Curl::multi_poll(multi, nullptr, 0, int(waitMs < 0 || waitMs > capMs ? capMs : waitMs), &ready);
                capMs = ready > 0 ? 1 : std::min(capMs * 2, 10);
                // libcurl reports a copy's progress only in some of its steps (not while it
                // waits for the server's answer to RETR or STOR); the caller hears from the
                // copy every few tens of milliseconds all the same, and a Cancel ends it here.
                if (!reportProgress()) {
                    result = CURLE_ABORTED_BY_CALLBACK;
                    break;
                }
            }
            int queued = 0;
            while (CURLMsg* message = Curl::multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                    result = message->data.result;
            }
            // A transfer still under way (cancelled) ends here, and libcurl closes its connection.
            Curl::multi_remove_handle(multi, curl);
        }
        if (!replies().empty())
            lastReply = replies().back();
        // The close callback tells whether libcurl let the control connection go.
        controlUp = controlSocket != Sockets::Invalid;
        return result;
    }

    // A body-less request on the root URL that only sends `commands` (each prefixed with "*",
    // so a refusal leaves the connection up). The replies land in `replies`.
    void prepareCommands(const QList<QByteArray>& commands)
    {
        prepare({});
        Curl::easy_setopt(curl, CURLOPT_NOBODY, 1L);
        for (const QByteArray& command : commands)
            quotes = Curl::slist_append(quotes, ("*" + command).constData());
        Curl::easy_setopt(curl, CURLOPT_QUOTE, quotes);
    }
    CURLcode sendCommands(const QList<QByteArray>& commands)
    {
        prepareCommands(commands);
        return perform();
    }

    // Runs the request that `setUp` prepares. When the control connection turned out to be
    // gone before anything of the request was answered (libcurl wanted a new one, the server
    // had closed it or says 421 for its idle limit), logs in again where the session was and
    // runs the request once more. False, with the error set, when that new login fails.
    bool run(const std::function<void()>& setUp, CURLcode& result)
    {
        setUp();
        result = perform();
        if (cancelled || localError != FtpError::None || !goneBeforeAnswer(result))
            return true;
        controlUp = false;
        if (!ensureControl())
            return false;
        setUp();
        result = perform();
        return true;
    }

    bool goneBeforeAnswer(CURLcode result) const
    {
        if (refusedReconnect || (!replies().empty() && replies().front().code == 421))
            return true;
        const bool lost = result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING
            || result == CURLE_FTP_WEIRD_SERVER_REPLY;
        return lost && replies().empty();
    }

    quint32 errorFor(CURLcode result) const
    {
        if (cancelled)
            return FtpError::OperationCancelled;
        if (localError != FtpError::None)
            return localError;
        if (refusedReconnect)
            return FtpError::ConnectionAborted;
        return FtpError::fromCurl(result);
    }

    // Login: USER, PASS and PWD by libcurl, then FEAT, and back to `returnTo` when given.
    CURLcode login(const QByteArray& returnTo)
    {
        connections.beginLogin();
        QList<QByteArray> commands{QByteArrayLiteral("FEAT")};
        if (!returnTo.isEmpty())
            commands << "CWD " + returnTo;
        prepareCommands(commands);
        // Always a connection of its own: one that is still cached is the one that was lost.
        Curl::easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        const CURLcode result = perform();
        connections.endLogin();
        if (result != CURLE_OK)
            return result;
        for (const FtpReply& reply : replies()) {
            if (reply.code == 257 && returnTo.isEmpty()) {
                folder.reported(reply);
            } else if (reply.code == 211) {
                for (const QByteArray& feature : reply.text.split('\n'))
                    offersMlsd |= feature.trimmed().toUpper().startsWith("MLST");
            }
        }
        return result;
    }

    // True when the control connection still stands or could be set up again where the
    // session was; the error is set otherwise.
    bool ensureControl()
    {
        if (!connected)
            return fail(FtpError::InvalidHandle);
        if (controlUp && !controlStillOpen()) {
            // libcurl counts a connection with unread input as alive and would send the login's
            // commands on it; shut down, it is dead to libcurl too, which then opens a new one.
            Sockets::shutDown(controlSocket);
            controlUp = false;
        }
        if (controlUp)
            return true;
        if (!folder.known())
            return fail(FtpError::ConnectionAborted);
        prepare({});
        const QByteArray returnTo = folder.path();
        const CURLcode result = login(returnTo);
        if (result != CURLE_OK)
            return fail(errorFor(result));
        if (replies().empty() || replies().back().code / 100 != 2)
            return fail(FtpError::ExtendedError); // the folder went away in the meantime
        return true;
    }

    // The server closed (or wrote unasked to) an idle control connection: libcurl would then
    // open a new one, which must not happen unnoticed.
    bool controlStillOpen() const
    {
        return controlSocket != Sockets::Invalid && Sockets::quiet(controlSocket);
    }

    // The checks before a copy of `remoteName` in `transferType`; its name on the wire into
    // `wireName`. False, with the error set, when the copy may not start.
    bool checkCopy(const QString& remoteName, int transferType, QByteArray* wireName)
    {
        if (transferType != TransferAscii && transferType != TransferBinary)
            return fail(FtpError::InvalidParameter);
        localProblem.clear();
        *wireName = FtpNames::toWire(remoteName);
        // A name ending in "/" would make libcurl list a folder instead of copying a file.
        if (wireName->isEmpty() || wireName->endsWith('/') || FtpNames::isUnsafe(*wireName))
            return fail(FtpError::UnsafeName);
        return true;
    }

    // The name an upload is written under until it is complete: short (the console's file
    // system takes names of 42 characters at most), plain ASCII and unlikely to be taken.
    static QByteArray temporaryName()
    {
        return "~upload-" + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0')
            + ".tmp";
    }

    // STOR of `source` (from its start) under `wireName` in the current directory; or, from
    // byte `from` on, APPE of the rest.
    bool store(const QByteArray& wireName, QFile& source, bool ascii, const ProgressFn& callback, CURLcode& result,
               qint64 from = 0)
    {
        const bool ran = run([&] {
            prepare(wireName.toPercentEncoding());
            Curl::easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            Curl::easy_setopt(curl, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
            Curl::easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::onUploadData);
            Curl::easy_setopt(curl, CURLOPT_READDATA, this);
            if (from > 0)
                Curl::easy_setopt(curl, CURLOPT_APPEND, 1L);
            // In binary the size lets libcurl notice a file that changed while it was read; in
            // ASCII the line ends change the size on the way.
            if (!ascii)
                Curl::easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(source.size() - from));
            source.seek(from);
            this->source = &source;
            asciiUpload = ascii;
            lineEnds = AsciiLineEnds();
            sourceDone = from;
            sourceTotal = source.size();
            beginCopy(callback, true);
        }, result);
        // libcurl reads no further than the size it was given; a file that grew meanwhile
        // shows only here (one that shrank, or grew before its end was read, in readSource).
        if (ran && result == CURLE_OK && localError == FtpError::None && source.size() != sourceTotal) {
            localError = FtpError::ReadFault;
            localProblem = kChangedWhileCopied;
            result = CURLE_READ_ERROR;
        }
        return ran;
    }

    // Quote commands after which the server's last reply must carry `wanted`; false, with
    // 12003 and that reply, when it does not.
    bool commandsAnswered(const QList<QByteArray>& commands, int wanted)
    {
        CURLcode result = CURLE_OK;
        if (!run([&] { prepareCommands(commands); }, result))
            return false;
        if (result != CURLE_OK)
            return fail(errorFor(result));
        if (replies().empty() || replies().back().code != wanted)
            return fail(FtpError::ExtendedError);
        return succeed();
    }

    // A bare name for a command about an entry of the current directory.
    bool checkName(const QString& name, QByteArray* wire)
    {
        *wire = FtpNames::toWire(name);
        if (wire->isEmpty() || wire->contains('/') || FtpNames::isUnsafe(*wire))
            return fail(FtpError::UnsafeName);
        return true;
    }

    // The size the server gives for a file of the current directory (SIZE, in binary, where
    // sizes count bytes); -1 when there is no such file, and nothing when the server will not
    // tell sizes at all.
    std::optional<qint64> remoteSize(const QByteArray& wireName)
    {
        CURLcode result = CURLE_OK;
        if (!run([&] { prepareCommands({QByteArrayLiteral("TYPE I"), "SIZE " + wireName}); }, result) || result != CURLE_OK)
            return std::nullopt;
        if (replies().empty())
            return std::nullopt;
        const FtpReply& reply = replies().back();
        if (reply.code == 213) {
            bool ok = false;
            const qint64 size = reply.text.trimmed().toLongLong(&ok);
            return ok && size >= 0 ? std::optional<qint64>(size) : std::nullopt;
        }
        // 550: no such file (nothing there yet); 500, 502, 504: no SIZE at all.
        return reply.code == 550 ? std::optional<qint64>(-1) : std::nullopt;
    }

    // The server answered the request with a refusal (a 4xx or 5xx reply), not a lost link.
    bool refusedByServer(CURLcode result) const
    {
        return errorFor(result) == FtpError::ExtendedError && lastReply.code >= 400;
    }

    bool renameOver(const QByteArray& from, const QByteArray& to)
    {
        CURLcode result = CURLE_OK;
        if (!run([&] { prepareCommands({"RNFR " + from, "RNTO " + to}); }, result))
            return false;
        return result == CURLE_OK && replies().size() >= 2 && replies()[0].code == 350 && replies()[1].code / 100 == 2;
    }

    // DELE of an upload's temporary file, where the server still answers and lets it; what the
    // caller reports (the failure that came first, and its reply) is left as it was.
    void removeQuietly(const QByteArray& wireName, quint32 failure)
    {
        if (failure == FtpError::Timeout || failure == FtpError::CannotConnect || failure == FtpError::NameNotResolved)
            return; // the server cannot be reached: the attempt would only add a wait
        const FtpReply last = lastReply;
        const QString problem = localProblem;
        if (ensureControl())
            sendCommands({"DELE " + wireName});
        lastReply = last;
        localProblem = problem;
    }

    void beginCopy(const ProgressFn& callback, bool isUpload)
    {
        progress = &callback;
        upload = isUpload;
        reportedDone = -1;
        downloadNow = 0;
        downloadTotal = -1;
        expectedDownload = -1;
        sinceProgress.start();
        Curl::easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
};

FtpSession::FtpSession()
    : d(std::make_unique<Impl>())
{
}

FtpSession::~FtpSession() = default;

bool FtpSession::InternetConnect(const QString& host, quint16 port, const QString& user,
                                 const QString& password)
{
    close();
    d->lastReply = {};
    d->offersMlsd = false;
    d->folder.forget();
    if (!ConnectionGuard::plausibleHost(host))
        return d->fail(FtpError::NameNotResolved);
    d->user = FtpNames::toWire(user);
    d->password = FtpNames::toWire(password);
    if (FtpNames::isUnsafe(d->user) || FtpNames::isUnsafe(d->password))
        return d->fail(FtpError::UnsafeName);

    d->baseUrl = "ftp://" + ConnectionGuard::urlHost(host) + ':' + QByteArray::number(port == 0 ? 21 : port) + '/';

    d->curl = Curl::easy_init();
    if (!d->curl)
        return d->fail(FtpError::InternalError);
    d->setUpHandle();
    // libcurl keeps its own copy for logging in again; ours goes at once.
    d->password.fill('\0');
    d->password.clear();
    d->prepare({});
    const CURLcode result = d->login({});
    if (result != CURLE_OK) {
        const quint32 error = d->errorFor(result);
        d->release();
        return d->fail(error);
    }
    d->connected = true;
    return d->succeed();
}

bool FtpSession::isConnected() const { return d->connected; }

bool FtpSession::FtpSetCurrentDirectory(const QString& directory)
{
    const QByteArray wire = FtpNames::toWire(directory);
    if (FtpNames::isUnsafe(wire))
        return d->fail(FtpError::UnsafeName);
    if (!d->ensureControl())
        return false;
    CURLcode result = CURLE_OK;
    if (!d->run([&] { d->prepareCommands({"CWD " + wire}); }, result))
        return false;
    if (result != CURLE_OK)
        return d->fail(d->errorFor(result));
    if (d->replies().empty() || d->replies().back().code / 100 != 2)
        return d->fail(FtpError::ExtendedError);
    // Where the server went, for getting back there after a new login: asked only when neither
    // its reply nor the argument tells.
    if (!d->folder.changed(wire, d->replies().back())) {
        const FtpReply changed = d->lastReply;
        result = d->sendCommands({"PWD"});
        d->folder.reported(result == CURLE_OK && !d->replies().empty() ? d->replies().back() : FtpReply{});
        d->lastReply = changed;
    }
    return d->succeed();
}

QString FtpSession::currentDirectory() const
{
    return d->folder.known() ? FtpNames::fromWire(d->folder.path()) : QString();
}

bool FtpSession::FtpFindFirstFile(const QString& pattern, FtpFindData* first)
{
    closeFind();
    if (pattern != QLatin1String("*.*") && pattern != QLatin1String("*") && !pattern.isEmpty())
        return d->fail(FtpError::InvalidParameter);
    if (!d->ensureControl())
        return false;
    CURLcode result = CURLE_OK;
    const bool ran = d->run([&] {
        d->prepare({});
        if (d->offersMlsd)
            Curl::easy_setopt(d->curl, CURLOPT_CUSTOMREQUEST, "MLSD");
        d->listing.emplace(d->offersMlsd ? FtpListing::Format::Mlsd : FtpListing::Format::List);
    }, result);
    if (!ran) {
        d->listing.reset();
        return false;
    }
    d->entries = d->listing->finish();
    d->listing.reset();
    d->nextEntry = 0;
    // Entries that came before a failure are handed out; the failure ends the listing.
    d->listingEndError = result == CURLE_OK ? FtpError::NoMoreFiles : d->errorFor(result);
    if (d->entries.empty())
        return d->fail(d->listingEndError);
    d->findOpen = true;
    return InternetFindNextFile(first);
}

bool FtpSession::InternetFindNextFile(FtpFindData* next)
{
    if (!d->findOpen)
        return d->fail(FtpError::InvalidHandle);
    if (d->nextEntry >= d->entries.size())
        return d->fail(d->listingEndError);
    *next = d->entries[d->nextEntry++];
    return d->succeed();
}

void FtpSession::closeFind()
{
    d->findOpen = false;
    d->entries.clear();
    d->nextEntry = 0;
}

bool FtpSession::FtpGetFile(const QString& remoteName, const QString& localPath, int transferType,
                            const ProgressFn& progress)
{
    QByteArray name;
    if (!d->checkCopy(remoteName, transferType, &name) || !d->ensureControl())
        return false;

    LocalDownload target(localPath);
    if (!target.open())
        return d->failLocally(FtpError::AccessDenied, target.errorString());

    CURLcode result = CURLE_OK;
    const bool ran = d->run([&] {
        d->prepare(name.toPercentEncoding());
        Curl::easy_setopt(d->curl, CURLOPT_TRANSFERTEXT, transferType == TransferAscii ? 1L : 0L);
        Curl::easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &Impl::onDownloadData);
        Curl::easy_setopt(d->curl, CURLOPT_WRITEDATA, d.get());
        d->gather.begin(&target.device());
        d->beginCopy(progress, false);
    }, result);
    if (!ran) {
        target.cancel();
        return false;
    }
    if (result == CURLE_OK && !d->gather.flush()) {
        d->noteGatherFailure();
        result = CURLE_WRITE_ERROR;
    }
    if (result != CURLE_OK) {
        const quint32 error = d->errorFor(result);
        target.cancel();
        return d->fail(error);
    }
    if (!target.commit()) {
        const quint32 error = target.diskFull() ? FtpError::DiskFull : FtpError::WriteFault;
        return d->failLocally(error, target.errorString());
    }
    return d->succeed();
}

bool FtpSession::FtpPutFile(const QString& localPath, const QString& remoteName, int transferType,
                            const ProgressFn& progress)
{
    QByteArray name;
    if (!d->checkCopy(remoteName, transferType, &name))
        return false;
    // Opened without blocking and only as a regular file: a named pipe or a device where the
    // file should be is refused at once instead of holding the program.
    if (!QFileInfo::exists(localPath))
        return d->failLocally(FtpError::FileNotFound, QStringLiteral("it is not there"));
    QFile source;
    QString why;
    if (!RegularFile::open(source, localPath, &why))
        return d->failLocally(FtpError::ReadFault, why);
    if (!d->ensureControl())
        return false;

    const bool ascii = transferType == TransferAscii;
    const QByteArray temporary = Impl::temporaryName();
    CURLcode result = CURLE_OK;
    if (!d->store(temporary, source, ascii, progress, result))
        return false;
    if (result != CURLE_OK) {
        if (d->refusedByServer(result)) {
            // The server will not take the temporary name (a folder that refuses new files
            // refuses the target's name too, and says so in the same words).
            if (!d->store(name, source, ascii, progress, result))
                return false;
            return result == CURLE_OK ? d->succeed() : d->fail(d->errorFor(result));
        }
        const quint32 error = d->errorFor(result);
        d->removeQuietly(temporary, error);
        return d->fail(error);
    }
    if (d->renameOver(temporary, name))
        return d->succeed();
    // A server that cannot rename: the plain upload of the target, then the temporary goes.
    if (!d->store(name, source, ascii, progress, result))
        return false;
    const quint32 error = result == CURLE_OK ? FtpError::None : d->errorFor(result);
    d->removeQuietly(temporary, error);
    return error == FtpError::None ? d->succeed() : d->fail(error);
}

bool FtpSession::FtpCreateDirectory(const QString& name)
{
    QByteArray wire;
    if (!d->checkName(name, &wire) || !d->ensureControl())
        return false;
    return d->commandsAnswered({"MKD " + wire}, 257);
}

bool FtpSession::FtpRemoveDirectory(const QString& name)
{
    QByteArray wire;
    if (!d->checkName(name, &wire) || !d->ensureControl())
        return false;
    return d->commandsAnswered({"RMD " + wire}, 250);
}

bool FtpSession::FtpDeleteFile(const QString& name)
{
    QByteArray wire;
    if (!d->checkName(name, &wire) || !d->ensureControl())
        return false;
    return d->commandsAnswered({"DELE " + wire}, 250);
}

bool FtpSession::FtpRenameFile(const QString& from, const QString& to)
{
    QByteArray wireFrom, wireTo;
    if (!d->checkName(from, &wireFrom) || !d->checkName(to, &wireTo) || !d->ensureControl())
        return false;
    // Apart, so that a refused RNFR is what the caller hears, not the RNTO refused after it.
    return d->commandsAnswered({"RNFR " + wireFrom}, 350) && d->commandsAnswered({"RNTO " + wireTo}, 250);
}

bool FtpSession::FtpGetFileResumable(const QString& remoteName, const QString& localPath, const QString& partialPath,
                                     bool resume, int transferType, const ProgressFn& progress, qint64 listedSize)
{
    d->resumeRefused = false;
    const bool inPlace = partialPath == localPath;
    const QFileInfo there(partialPath);
    const bool ascii = transferType == TransferAscii;
    // Offsets count bytes only in binary; an ASCII copy starts over.
    const qint64 offset = resume && !ascii && there.isFile() ? there.size() : 0;
    if (inPlace && offset == 0)
        return FtpGetFile(remoteName, localPath, transferType, progress); // nothing to continue
    QByteArray name;
    if (!d->checkCopy(remoteName, transferType, &name) || !d->ensureControl())
        return false;
    // The partial file's name is the copy's own: a link there is not followed (whatever it leads
    // to would be written), nor is anything opened that is no file.
    if ((there.exists() && !there.isFile()) || (!inPlace && there.isSymLink()))
        return d->failLocally(FtpError::AccessDenied, QStringLiteral("something that is no file is in the way"));
    // A resume asks the size first: a server that will not say it, or holds less than the part
    // that is there, cannot be continued. The transfer then goes on until the server ends it,
    // so that what it sent can be held against that size: libcurl would stop at the size
    // itself, and a server that took the REST but sent the file from its start all the same
    // would leave a file of the right size with the wrong bytes in it.
    qint64 serverSize = -1;
    if (offset > 0) {
        const std::optional<qint64> held = d->remoteSize(name);
        if (!held || *held < offset) {
            d->resumeRefused = true;
            return d->fail(FtpError::ExtendedError);
        }
        serverSize = *held;
    }
    // A fresh binary copy of a file whose size the listing gave asks no SIZE: it reads to the
    // server's end and is held against the listed size instead. (An ASCII copy's size differs
    // from the server's by its line ends, and libcurl asks no SIZE for one anyway.)
    const bool fromListing = offset == 0 && listedSize >= 0 && !ascii;
    QFile partial(partialPath);
    if (!partial.open(offset > 0 ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        return d->failLocally(FtpError::AccessDenied, partial.errorString());
    // A partial file goes; a file continued in place is cut back to what it held before.
    const auto dropThisCopy = [&] {
        if (inPlace)
            partial.resize(offset);
        partial.close();
        if (!inPlace)
            partial.remove();
    };

    // libcurl counts the bytes of this transfer; the caller, those of the whole file.
    const ProgressFn whole = [&](qint64 done, qint64 total) {
        const qint64 size = serverSize >= 0 ? serverSize : total >= 0 ? total + offset : -1;
        return progress ? progress(done + offset, size) : Progress::Continue;
    };
    CURLcode result = CURLE_OK;
    bool ran = true;
    const bool allThere = offset > 0 && serverSize == offset; // only the move into place is left
    if (!allThere) {
        ran = d->run([&] {
            d->prepare(name.toPercentEncoding());
            Curl::easy_setopt(d->curl, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
            if (offset > 0) {
                d->quotes = Curl::slist_append(d->quotes, "REST " + QByteArray::number(offset));
                Curl::easy_setopt(d->curl, CURLOPT_PREQUOTE, d->quotes);
                Curl::easy_setopt(d->curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
            } else if (fromListing) {
                Curl::easy_setopt(d->curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
            }
            Curl::easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, &Impl::onDownloadData);
            Curl::easy_setopt(d->curl, CURLOPT_WRITEDATA, d.get());
            d->gather.begin(&partial);
            d->beginCopy(whole, false);
            if (offset > 0)
                d->expectedDownload = serverSize - offset;
            else if (fromListing)
                d->expectedDownload = listedSize;
        }, result);
    }
    const quint32 error = !ran ? d->lastError : result == CURLE_OK ? FtpError::None : d->errorFor(result);
    const bool lost = RetryPolicy::connectionLost(error, d->lastReply.code);
    // What arrived before a lost connection is kept whole for the next try.
    if ((error == FtpError::None || lost) && !allThere && !d->gather.flush()) {
        d->noteGatherFailure();
        partial.close();
        if (!inPlace)
            partial.remove();
        return d->fail(d->localError);
    }
    // More than the server holds cannot be the file: what came with this try is not kept.
    if (lost && serverSize >= 0 && partial.size() > serverSize)
        partial.resize(offset);
    if (error != FtpError::None) {
        d->resumeRefused = offset > 0 && result == CURLE_QUOTE_ERROR; // REST refused
        if (!lost)
            dropThisCopy();
        return d->fail(d->resumeRefused ? FtpError::ExtendedError : error);
    }
    if (offset > 0 && partial.size() != serverSize) {
        // The server did not go on from where it was asked to.
        dropThisCopy();
        d->resumeRefused = true;
        return d->fail(FtpError::ExtendedError);
    }
    if (fromListing && partial.size() != listedSize) {
        const qint64 sent = partial.size();
        dropThisCopy();
        return d->failLocally(FtpError::ExtendedError, QStringLiteral("the Xbox sent %1 bytes of the %2 it listed: the file changed or was cut short")
                                                           .arg(sent)
                                                           .arg(listedSize));
    }
    // Whole: it replaces a file that is there only once it is on the disk.
    const bool replacing = !inPlace && QFileInfo::exists(localPath);
    if (replacing && !DiskSync::flush(partial)) {
        const QString why = partial.errorString();
        partial.close();
        partial.remove();
        return d->failLocally(FtpError::WriteFault, why);
    }
    partial.close();
    if (!inPlace && std::rename(QFile::encodeName(partialPath).constData(), QFile::encodeName(localPath).constData()) != 0) {
        partial.remove();
        return d->failLocally(FtpError::AccessDenied, QStringLiteral("the copy cannot be put in place"));
    }
    return d->succeed();
}

bool FtpSession::FtpPutFileResumable(const QString& localPath, const QString& remoteName, const QString& temporaryName,
                                     bool resume, int transferType, const ProgressFn& progress)
{
    d->resumeRefused = false;
    QByteArray name, temporary;
    if (!d->checkCopy(remoteName, transferType, &name))
        return false;
    if (!temporaryName.isEmpty() && !d->checkName(temporaryName, &temporary))
        return false;
    if (!QFileInfo::exists(localPath))
        return d->failLocally(FtpError::FileNotFound, QStringLiteral("it is not there"));
    QFile source;
    QString why;
    if (!RegularFile::open(source, localPath, &why))
        return d->failLocally(FtpError::ReadFault, why);
    if (!d->ensureControl())
        return false;

    const bool ascii = transferType == TransferAscii;
    const QByteArray target = temporary.isEmpty() ? name : temporary;
    qint64 offset = 0;
    if (resume && !ascii) {
        // Nothing there yet is a copy from the start; a server that will not tell, or that
        // holds more than the file, cannot be continued.
        const std::optional<qint64> held = d->remoteSize(target);
        if (!held || *held > source.size()) {
            d->resumeRefused = true;
            return d->fail(FtpError::ExtendedError);
        }
        offset = qMax<qint64>(0, *held);
        if (offset > 0 && offset == source.size()) {
            // All there already: only the rename is left.
            if (temporary.isEmpty() || d->renameOver(temporary, name))
                return d->succeed();
            offset = 0;
        }
    }
    CURLcode result = CURLE_OK;
    if (!d->store(target, source, ascii, progress, result, offset))
        return false;
    if (result != CURLE_OK) {
        const quint32 error = d->errorFor(result);
        if (offset > 0 && d->refusedByServer(result)) {
            d->resumeRefused = true; // APPE refused
            return d->fail(error);
        }
        if (temporary.isEmpty())
            return d->fail(error);
        if (d->refusedByServer(result) && offset == 0) {
            // The server will not take the temporary name: the plain upload of the target.
            if (!d->store(name, source, ascii, progress, result))
                return false;
            return result == CURLE_OK ? d->succeed() : d->fail(d->errorFor(result));
        }
        // Lost: the temporary file stays for the next try; otherwise it goes.
        if (!RetryPolicy::connectionLost(error, d->lastReply.code))
            d->removeQuietly(temporary, error);
        return d->fail(error);
    }
    // What was appended lands where the server said its part ended; a server whose SIZE said
    // less than it held now holds more than the file, which must not take the target's place.
    if (offset > 0 && d->remoteSize(target) != std::optional<qint64>(source.size())) {
        if (!temporary.isEmpty())
            d->removeQuietly(temporary, FtpError::ExtendedError);
        d->resumeRefused = true;
        return d->fail(FtpError::ExtendedError);
    }
    if (temporary.isEmpty() || d->renameOver(temporary, name))
        return d->succeed();
    if (!d->store(name, source, ascii, progress, result))
        return false;
    const quint32 error = result == CURLE_OK ? FtpError::None : d->errorFor(result);
    d->removeQuietly(temporary, error);
    return error == FtpError::None ? d->succeed() : d->fail(error);
}

bool FtpSession::resumeRefused() const { return d->resumeRefused; }

void FtpSession::abort() { d->aborted = true; }

void FtpSession::clearAbort() { d->aborted = false; }

bool FtpSession::keepAlive()
{
    if (!d->connected || !d->controlUp || !d->controlStillOpen())
        return false; // a dropped connection is logged in again by the next step
    const FtpReply last = d->lastReply;
    const quint32 error = d->lastError;
    const CURLcode result = d->sendCommands({QByteArrayLiteral("NOOP")});
    d->lastReply = last;
    d->lastError = error;
    return result == CURLE_OK;
}

QString FtpSession::lastLocalProblem() const { return d->localProblem; }

void FtpSession::close() { d->release(); }

quint32 FtpSession::lastError() const { return d->lastError; }

int FtpSession::lastResponseCode() const { return d->lastReply.code; }

QString FtpSession::lastResponseText() const { return FtpNames::fromWire(d->lastReply.text); }

void FtpSession::setConnectTimeout(int milliseconds) { d->connectTimeoutMs = milliseconds; }

void FtpSession::setResponseTimeout(int seconds) { d->responseTimeoutS = seconds; }
