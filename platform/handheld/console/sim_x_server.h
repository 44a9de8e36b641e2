// A connection of the simulator's own to the X server, held while SDL opens the
// window (internal to the simulator).
#pragma once

namespace corvane::console::detail {

// SDL 1.2 first probes the X server with a connection that it closes at once, then
// connects again for the window. An X server whose last client leaves resets itself
// (Xvfb and a bare X server do; a desktop always has its window manager connected),
// and it hangs up a connection that arrives during the reset: where the probe was the
// only client, SDL's second connection was dropped now and then. While this
// connection is held, the probe is never the last client.
class XServerHold {
public:
    // Connects to the server DISPLAY names. The hold's own connection can meet the
    // same reset, when the last client of an earlier program has just left: a refused
    // connection is tried again for up to kResetWaitMs before the server counts as
    // not answering.
    XServerHold();
    ~XServerHold();
    XServerHold(const XServerHold&) = delete;
    XServerHold& operator=(const XServerHold&) = delete;

    bool Connected() const { return connection_ != nullptr; }

private:
    void* connection_ = nullptr;
};

}  // namespace corvane::console::detail
