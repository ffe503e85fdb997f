#pragma once

#include <QString>

class RemoteControls;

// Puts a skin's pictures on the main window: the background from "main.jpg", the six image
// holders from the button files, then every visible button face takes its off picture from
// its holder, sharing that very picture so the highlighting can tell faces apart by handle.
//
// The main window's picture boxes are those other windows reach on it (RemoteControls,
// platform/WindowAccess.h). The two callers differ only in what a failing step does: at startup
// the step is skipped and the rest still run; in the skin chooser the first failing step
// ends the application, leaving the earlier pictures on and the faces as they were.
namespace SkinApplier {

enum class OnFailure {
    SkipStep,      // the main window's own loading at startup
    StopAtFailure, // the skin chooser's loading
};

struct Result {
    int stepsDone = 0;    // steps that succeeded, out of kStepCount
    bool complete = false; // every step ran and succeeded
};

inline constexpr int kStepCount = 15;

// Applies the skin in `folder` (a missing or empty folder fails every load) to `mainWindow`.
Result apply(RemoteControls* mainWindow, const QString& folder, OnFailure onFailure);

} // namespace SkinApplier
