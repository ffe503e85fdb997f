#pragma once

// A logic header that reaches for a window library's header: the layer check must refuse it.
#include "platform/core/RegularFile.h"
#include "ftp/FtpWindow.h"
