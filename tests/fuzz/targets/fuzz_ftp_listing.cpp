// The FTP listing parser against arbitrary server output, in both listing forms: no fault,
// every entry has a name and one of the four attribute values, a name keeps the exact bytes
// the server sent (so the name the tree shows fetches that very file), and a name holding
// control bytes is always marked unsafe.

#include "FuzzCheck.h"

#include "ftp/FtpListing.h"
#include "ftp/FtpNames.h"

#include <cstdint>

namespace {

void checkEntries(const std::vector<FtpFindData>& entries, const QByteArray& listing)
{
    FUZZ_CHECK(qsizetype(entries.size()) <= listing.count('\n') + 1);
    for (const FtpFindData& entry : entries) {
        FUZZ_CHECK(!entry.rawName.isEmpty());
        FUZZ_CHECK(!entry.rawName.contains('\n'));
        FUZZ_CHECK(listing.contains(entry.rawName));
        const quint32 a = entry.attributes;
        FUZZ_CHECK(a == FileAttribute::Normal || a == FileAttribute::ReadOnly || a == FileAttribute::Directory
                   || a == (FileAttribute::Directory | FileAttribute::ReadOnly));
        FUZZ_CHECK(FtpNames::toWire(entry.name) == entry.rawName);
        FUZZ_CHECK(FtpNames::fromWire(entry.rawName) == entry.name);
        bool control = false;
        for (char c : entry.rawName)
            control |= uchar(c) < 0x20;
        FUZZ_CHECK(entry.unsafe == control);
        FUZZ_CHECK(FtpNames::isUnsafe(FtpNames::toWire(entry.name)) == control);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray listing(reinterpret_cast<const char*>(data), qsizetype(size));
    checkEntries(FtpListing::parse(listing, FtpListing::Format::List), listing);
    checkEntries(FtpListing::parse(listing, FtpListing::Format::Mlsd), listing);
    // Any bytes, not only whole names, survive the way to the window's text and back.
    FUZZ_CHECK(FtpNames::toWire(FtpNames::fromWire(listing)) == listing);
    return 0;
}
