// The reply reader of the FTP session against arbitrary control-connection bytes, without a
// server: no fault; every reply has a code of three digits and a bounded text; the bytes give
// the same replies whole and cut into pieces of any size (as libcurl hands them over); and the
// folder the session keeps for a new login, taken from those replies and from changes of folder
// whose arguments the input chooses, is always one a CWD can go back to: an absolute path of
// plain names when it was built from arguments.
//
// Input: the first byte chooses the size of the pieces (1 to 256), the rest is what the server
// sends. Each reply's text doubles as the argument of the next change of folder.

#include "FuzzCheck.h"

#include "ftp/core/FtpReplies.h"
#include "ftp/core/ServerFolder.h"

#include <QList>

#include <cstdint>

namespace {

std::vector<FtpReply> readCut(QByteArrayView bytes, qsizetype size)
{
    FtpReplyReader reader;
    while (!bytes.isEmpty()) {
        const qsizetype take = std::min(size, bytes.size());
        reader.feed(bytes.first(take));
        bytes = bytes.sliced(take);
    }
    return reader.replies();
}

bool same(const std::vector<FtpReply>& a, const std::vector<FtpReply>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].code != b[i].code || a[i].text != b[i].text)
            return false;
    }
    return true;
}

// A folder built from CWD arguments below "/": "/" or "/name/name", names neither "." nor "..".
bool plainAbsolute(const QByteArray& path)
{
    if (path == "/")
        return true;
    if (!path.startsWith('/') || path.endsWith('/') || path.contains("//") || path.contains('\\'))
        return false;
    for (const QByteArray& name : path.mid(1).split('/')) {
        if (name == "." || name == "..")
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype pieceSize = qsizetype(data[0]) + 1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    const std::vector<FtpReply> whole = readCut(bytes, qMax<qsizetype>(bytes.size(), 1));
    FUZZ_CHECK(same(whole, readCut(bytes, pieceSize)));
    FUZZ_CHECK(qsizetype(whole.size()) <= bytes.count('\n'));

    ServerFolder folder;
    folder.reported({257, "\"/\""});
    bool built = true; // the folder so far came from arguments below "/"
    QByteArray argument = "E";
    for (const FtpReply& reply : whole) {
        FUZZ_CHECK(reply.code >= 0 && reply.code <= 999);
        FUZZ_CHECK(reply.text.size() <= FtpReplyReader::kMaxText);

        const QByteArray pwd = ServerFolder::ofPwdReply(reply);
        FUZZ_CHECK(pwd.isEmpty() || reply.code == 257);
        const QByteArray named = ServerFolder::ofCwdReply(reply);
        FUZZ_CHECK(named.isEmpty() || (named.startsWith('/') && (named == "/" || !named.endsWith('/'))));

        const bool wasKnown = folder.known();
        const bool told = folder.changed(argument, reply);
        FUZZ_CHECK(told == folder.known());
        if (!told) {
            folder.reported(reply); // the session asks PWD and takes what it says
            built = false;
        } else if (!named.isEmpty()) {
            FUZZ_CHECK(folder.path() == named);
            built = false;
        } else {
            FUZZ_CHECK(wasKnown || argument.startsWith('/'));
            if (argument.startsWith('/'))
                built = true;
            if (built)
                FUZZ_CHECK(plainAbsolute(folder.path()));
        }
        argument = reply.text.left(200);
    }
    return 0;
}
