/*
 * Recolours the remote's two labels through the main window's own members: a colour name is looked
 * up in TextColourTable, and a value that is found goes to both labels.
 */
#include "skins/TextColourLabels.h"

#include "platform/Label.h"
#include "platform/WindowAccess.h"
#include "skins/core/TextColourTable.h"

namespace TextColourLabels {

void setLabelColour(RemoteControls* mainWindow, std::uint32_t value)
{
    if (!mainWindow)
        return;
    for (Label* label : {mainWindow->v, mainWindow->LblConnectionStatus}) {
        if (label)
            label->setForeColour(value);
    }
}

std::optional<std::uint32_t> labelColour(RemoteControls* mainWindow)
{
    if (!mainWindow || !mainWindow->v)
        return std::nullopt;
    return mainWindow->v->foreColour();
}

void applyAtStartup(RemoteControls* mainWindow, const QString& name)
{
    // Tests the optional and not the number, so Black, whose value is 0, is still applied.
    if (const auto value = TextColourTable::valueOf(name))
        setLabelColour(mainWindow, *value);
}

} // namespace TextColourLabels
