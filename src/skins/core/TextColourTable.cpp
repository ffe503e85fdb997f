/*
 * Looks names up by walking kEntries from the front, so the chooser's order is the table's own,
 * with Black left out.
 */
#include "skins/core/TextColourTable.h"

std::optional<std::uint32_t> TextColourTable::valueOf(const QString& name)
{
    for (const Entry& entry : kEntries) {
        if (name == QLatin1String(entry.name))
            return entry.value;
    }
    return std::nullopt;
}

QStringList TextColourTable::chooserNames()
{
    QStringList names;
    for (const Entry& entry : kEntries) {
        if (qstrcmp(entry.name, "Black") != 0)
            names.append(QLatin1String(entry.name));
    }
    return names;
}
