// The FTP listing parser against arbitrary server output, in both listing forms: no fault,
// every entry has a name and one of the five attribute values, a name keeps the exact bytes
// the server sent (so the name the tree shows fetches that very file; a name cut by a line
// break is kept whole, with the break as LF), and a name holding control bytes is always marked
// unsafe. Fed in pieces, as it arrives from the server, the
// listing gives the very entries it gives whole.

#include "FuzzCheck.h"

#include "ftp/core/FtpListing.h"
#include "ftp/core/FtpNames.h"

#include <QList>

#include <cstdint>

namespace {

void checkEntries(const std::vector<FtpFindData>& entries, const QByteArray& listing)
{
    FUZZ_CHECK(qsizetype(entries.size()) <= listing.count('\n') + 1);
    for (const FtpFindData& entry : entries) {
        FUZZ_CHECK(!entry.rawName.isEmpty());
        // Each piece between line breaks is the server's own bytes.
        for (const QByteArray& piece : entry.rawName.split('\n'))
            FUZZ_CHECK(listing.contains(piece));
        const quint32 a = entry.attributes;
        FUZZ_CHECK(a == FileAttribute::Normal || a == FileAttribute::ReadOnly || a == FileAttribute::Directory
                   || a == (FileAttribute::Directory | FileAttribute::ReadOnly) || a == FileAttribute::Link);
        FUZZ_CHECK(FtpNames::toWire(entry.name) == entry.rawName);
        FUZZ_CHECK(FtpNames::fromWire(entry.rawName) == entry.name);
        bool control = false;
        for (char c : entry.rawName)
            control |= uchar(c) < 0x20;
        FUZZ_CHECK(entry.unsafe == control);
        FUZZ_CHECK(FtpNames::isUnsafe(FtpNames::toWire(entry.name)) == control);
    }
}

bool sameEntries(const std::vector<FtpFindData>& a, const std::vector<FtpFindData>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].rawName != b[i].rawName || a[i].attributes != b[i].attributes || a[i].unsafe != b[i].unsafe)
            return false;
    }
    return true;
}

void checkPieces(const QByteArray& listing, FtpListing::Format format, const std::vector<FtpFindData>& whole)
{
    // Piece sizes from the data itself, 1 to 16 bytes, so that the fuzzer steers the cuts.
    FtpListing::Parser parser(format);
    for (qsizetype at = 0, step = 0; at < listing.size(); at += step) {
        step = qMin<qsizetype>(listing.size() - at, 1 + (uchar(listing[at]) & 0x0F));
        parser.feed(QByteArrayView(listing).sliced(at, step));
    }
    FUZZ_CHECK(sameEntries(parser.finish(), whole));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray listing(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto format : {FtpListing::Format::List, FtpListing::Format::Mlsd}) {
        const auto whole = FtpListing::parse(listing, format);
        checkEntries(whole, listing);
        checkPieces(listing, format, whole);
    }
    // Any bytes, not only whole names, survive the way to the window's text and back.
    FUZZ_CHECK(FtpNames::toWire(FtpNames::fromWire(listing)) == listing);
    return 0;
}
