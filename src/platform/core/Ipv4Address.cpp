#include "platform/core/Ipv4Address.h"

#include <arpa/inet.h>

namespace Ipv4Address {

std::optional<std::uint32_t> parse(const QByteArray& text)
{
    // The reader stops at the first zero byte; a text holding one would be read shorter.
    if (text.contains('\0'))
        return std::nullopt;
    in_addr address{};
    if (::inet_aton(text.constData(), &address) == 0)
        return std::nullopt;
    return address.s_addr;
}

} // namespace Ipv4Address
