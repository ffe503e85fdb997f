#pragma once

#include <cstdint>
#include <optional>

class QString;
class RemoteControls;

// The remote's two labels that take the chosen text colour (skins/core/TextColourTable.h).
namespace TextColourLabels {

// Sets the title label `v` and then the status line `LblConnectionStatus` of `mainWindow` to
// `value` (0x00BBGGRR), the two always together.
void setLabelColour(RemoteControls* mainWindow, std::uint32_t value);
// The title label's colour, or nothing when there is no main window.
std::optional<std::uint32_t> labelColour(RemoteControls* mainWindow);

// The main window's startup step: both labels take the colour named `name`; a name that
// matches no entry changes nothing.
void applyAtStartup(RemoteControls* mainWindow, const QString& name);

} // namespace TextColourLabels
