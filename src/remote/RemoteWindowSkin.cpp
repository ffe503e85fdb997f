// Placeholder until skin application lands: startup runs these steps, which do nothing yet.
#include "remote/RemoteWindow.h"

void RemoteWindow::LoadSkin() {}
void RemoteWindow::ApplyTextColour(const QString&) {}
