#pragma once

// A window library of a port that reached past src/platform.
#include <Windows.h>
#include <QWidget>
