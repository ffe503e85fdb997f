#pragma once

class QWidget;

// Marks the user-interface thread as held by a blocking call: an echo, an FTP step, the
// credential store. While one is held no window timer ticks (Timer skips the tick) and no
// keyboard or mouse input, nor a close box, reaches any window, just as if the thread were
// really stuck in the call. Only widgets let through with allowInput (the Cancel button of a
// progress display) still take input. Guards nest.
class BlockingCall {
public:
    BlockingCall();
    ~BlockingCall();
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;

    static bool active();
    // Lets input reach `widget` and its children while guards are held; undone when the
    // widget is destroyed or the last guard ends.
    static void allowInput(QWidget* widget);
};
