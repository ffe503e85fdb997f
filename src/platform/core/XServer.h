#pragma once

// The X server the environment names (DISPLAY, with XAUTHORITY for its credentials).
namespace XServer {

// True when an X server accepts a connection from this program: the whole connection setup,
// credentials included, as Qt's xcb platform will do it. On a Wayland desktop that starts
// XWayland on demand, asking starts it.
bool reachable();

} // namespace XServer
