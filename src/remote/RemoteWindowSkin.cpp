// The remote's own look at startup: the skin named in the settings and the text colour.
#include "remote/RemoteWindow.h"

#include "skins/SkinApplier.h"
#include "skins/core/SkinFolder.h"
#include "skins/TextColourLabels.h"

void RemoteWindow::LoadSkin()
{
    // Read afresh: the skin chooser may have stored another name since the window's own
    // settings were read.
    LoadIP();
    // Whatever cannot be read is skipped, so the remote starts grey rather than not at all.
    SkinApplier::apply(this, SkinFolder::folderOf(SkinName), SkinApplier::OnFailure::SkipStep);
}

void RemoteWindow::ApplyTextColour(const QString& colourName)
{
    TextColourLabels::applyAtStartup(this, colourName);
}
