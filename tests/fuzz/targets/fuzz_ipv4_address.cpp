// The two readers of an IPv4 address, the system's and the portable one, against arbitrary
// text (the settings' four octet boxes joined with dots can hold anything): no fault, and
// both give the same address or both give none.

#include "FuzzCheck.h"

#include "platform/core/Ipv4Address.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    FUZZ_CHECK(Ipv4Address::parse(text) == Ipv4Address::parsePortable(text));
    return 0;
}
