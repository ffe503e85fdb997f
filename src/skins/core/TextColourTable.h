#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

// The eight named colours the remote's title and status line can take, searched in a fixed
// order. Names match exactly: same letter case, no trimming, so a stored name that is not
// one of them leaves the labels as they are. "Black" is here for settings files that name it
// although the chooser does not offer it. The remote's labels take them through
// skins/TextColourLabels.h.
class TextColourTable {
public:
    struct Entry {
        const char* name;
        std::uint32_t value; // 0x00BBGGRR
    };

    static constexpr std::array<Entry, 8> kEntries = {{
        {"Black", 0x00000000},
        {"White", 0x00FFFFFF},
        {"Red", 0x000000FF},
        {"Green", 0x0000FF00},
        {"Blue", 0x00FCC99A}, // a light sky blue, as the skins were drawn for it
        {"Yellow", 0x0000FFFF},
        {"Purple", 0x00FF00FF},
        {"Pink", 0x00FFC0FF},
    }};

    // The colour of the entry named exactly `name`, or nothing.
    static std::optional<std::uint32_t> valueOf(const QString& name);

    // The names the chooser offers, in its order ("Black" is not among them).
    static QStringList chooserNames();
};
