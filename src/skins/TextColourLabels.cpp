#include "skins/TextColourLabels.h"

#include "platform/Label.h"
#include "skins/core/TextColourTable.h"

#include <QWidget>

namespace TextColourLabels {

void setLabelColour(QWidget* mainWindow, std::uint32_t value)
{
    if (!mainWindow)
        return;
    for (const char* name : {"v", "LblConnectionStatus"}) {
        if (auto* label = mainWindow->findChild<Label*>(QLatin1String(name)))
            label->setForeColour(value);
    }
}

std::optional<std::uint32_t> labelColour(QWidget* mainWindow)
{
    const auto* title = mainWindow ? mainWindow->findChild<Label*>(QStringLiteral("v")) : nullptr;
    if (!title)
        return std::nullopt;
    return title->foreColour();
}

void applyAtStartup(QWidget* mainWindow, const QString& name)
{
    if (const auto value = TextColourTable::valueOf(name))
        setLabelColour(mainWindow, *value);
}

} // namespace TextColourLabels
