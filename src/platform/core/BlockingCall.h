#pragma once

#include <functional>

class QObject;

// Marks the user-interface thread as held by a blocking call: an echo, an FTP step, the
// credential store. While one is held no window timer ticks (Timer skips the tick) and no
// keyboard or mouse input, nor a close box, reaches any window, just as if the thread were
// really stuck in the call. Only widgets let through (platform/BlockingInput.h: the Cancel
// button of a progress display) still take input. Guards nest. A guard taken on any other
// thread (an FTP connection's own) holds nothing: that thread may wait on the network as long
// as it likes while the user-interface thread goes on.
class BlockingCall {
public:
    BlockingCall();
    ~BlockingCall();
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;

    // Whether the user-interface thread is held.
    static bool active();

    // Lets input through to the widgets for which `lets` gives true while guards are held;
    // forgotten when the last guard ends, and nothing when no guard is held. Input to objects
    // that are not widgets (the window system's own, which forward it to widgets) always passes.
    using Exemption = std::function<bool(QObject* target)>;
    static void exempt(Exemption lets);

private:
    bool m_holds; // taken on the user-interface thread
};
