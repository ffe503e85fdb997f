#pragma once

#include <QColor>
#include <cstdint>

// Colours as the windows are designed with them: 32-bit values laid out 0x00BBGGRR (red in the
// low byte), or one of the system colours (high bit set) that follow the desktop's palette.
inline constexpr std::uint32_t kSystemMenu = 0x80000004;
inline constexpr std::uint32_t kSystemWindowBackground = 0x80000005;
inline constexpr std::uint32_t kSystemWindowText = 0x80000008;
inline constexpr std::uint32_t kSystemButtonText = 0x80000012;

QColor colourFromBgr(std::uint32_t value);

// The 0x00BBGGRR value of an ordinary colour.
constexpr std::uint32_t bgrFromRgb(int red, int green, int blue)
{
    return std::uint32_t(red & 0xFF) | std::uint32_t(green & 0xFF) << 8 | std::uint32_t(blue & 0xFF) << 16;
}
