/*
 * Turns colour names into values and puts them on the remote's labels, which are found by object
 * name below the main window. The startup step runs valueOf and then setLabelColour, so an unknown
 * name touches no label.
 */
#include "skins/TextColourTable.h"

#include "platform/Label.h"

#include <QWidget>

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

void TextColourTable::setLabelColour(QWidget* mainWindow, std::uint32_t value)
{
    if (!mainWindow)
        return;
    // findChild compares object names at run time: a label that goes by another name is skipped
    // without an error.
    for (const char* name : {"v", "LblConnectionStatus"}) {
        if (auto* label = mainWindow->findChild<Label*>(QLatin1String(name)))
            label->setForeColour(value);
    }
}

std::optional<std::uint32_t> TextColourTable::labelColour(QWidget* mainWindow)
{
    const auto* title = mainWindow ? mainWindow->findChild<Label*>(QStringLiteral("v")) : nullptr;
    if (!title)
        return std::nullopt;
    return title->foreColour();
}

void TextColourTable::applyAtStartup(QWidget* mainWindow, const QString& name)
{
    if (const auto value = valueOf(name))
        setLabelColour(mainWindow, *value);
}
