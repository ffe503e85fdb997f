#pragma once

#include "platform/core/IcmpEcho.h"

#include <QString>

// The words that tell the user why the probe could not send its echo (EchoFailure, from the
// echo socket's layer). The connection monitor shows them under "Couldn't Connect To Xbox!";
// whatever else sends echoes to the console's network tells its user the same way.
//
// The words for `failure` toward `address` (as the user entered it), fit for the detail of a
// message box; empty for None and Other, whose cause the user can do nothing about here.
QString echoFailureText(EchoFailure failure, const QString& address);
