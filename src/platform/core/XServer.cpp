#include "platform/core/XServer.h"

#include <xcb/xcb.h>

namespace XServer {

bool reachable()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect never returns null: a failed connection is an object that reports an error.
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

} // namespace XServer
