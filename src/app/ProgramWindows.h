#pragma once

// Tells the window registry how to create each of the program's windows.
void registerProgramWindows();
