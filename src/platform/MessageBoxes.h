#pragma once

#include "platform/core/MessageService.h"

// The program's messages as modal message boxes titled with the application's title (a port
// swaps the look here without touching the windows).
// Makes them the program's message service (platform/core/MessageService.h); the program does
// this once its application object exists, before anything can fail.
void useMessageBoxes();
