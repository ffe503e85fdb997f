#include "platform/core/Ipv4Address.h"

#include <QtEndian>

#include <array>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool endsTheAddress(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One part from `at` on, as C reads an unsigned number with base 0: 0x and a hex digit for
// hexadecimal, a leading 0 for octal (digits stop at the first that is not octal), else
// decimal. Nothing when it is larger than 32 bits.
std::optional<std::uint32_t> readPart(const QByteArray& text, qsizetype& at)
{
    int base = 10;
    if (text[at] == '0') {
        base = 8;
        const auto byteAt = [&](qsizetype i) { return i < text.size() ? text[i] : '\0'; };
        if ((byteAt(at + 1) == 'x' || byteAt(at + 1) == 'X') && isHexDigit(byteAt(at + 2))) {
            base = 16;
            at += 2;
        }
    }
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit;
        if (base == 16 && isHexDigit(c))
            digit = hexValue(c);
        else if (isDigit(c) && c - '0' < base)
            digit = c - '0';
        else
            break;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return std::uint32_t(value);
}

} // namespace

namespace Ipv4Address {

std::optional<std::uint32_t> parsePortable(const QByteArray& text)
{
    if (text.contains('\0'))
        return std::nullopt;
    // The most the last part may hold when 0, 1, 2 or 3 parts came before it.
    constexpr std::array<std::uint32_t, 4> kLargestLast{0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
    std::array<std::uint8_t, 4> bytes{};
    int parts = 0;
    qsizetype at = 0;
    for (;;) {
        if (at >= text.size() || !isDigit(text[at]))
            return std::nullopt;
        const std::optional<std::uint32_t> part = readPart(text, at);
        if (!part)
            return std::nullopt;
        if (at < text.size() && text[at] == '.') {
            if (parts == 3 || *part > 0xFF)
                return std::nullopt;
            bytes[size_t(parts++)] = std::uint8_t(*part);
            ++at;
            continue;
        }
        if (at < text.size() && !endsTheAddress(text[at]))
            return std::nullopt;
        if (*part > kLargestLast[size_t(parts)])
            return std::nullopt;
        std::uint32_t host = 0;
        for (int i = 0; i < parts; ++i)
            host |= std::uint32_t(bytes[size_t(i)]) << (24 - 8 * i);
        host |= *part;
        return qToBigEndian(host);
    }
}

} // namespace Ipv4Address
