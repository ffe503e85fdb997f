// Logic that calls the operating system itself instead of through src/platform: the check
// must refuse both includes, and only these.
#include "platform/core/Sockets.h"

#include <QString>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
