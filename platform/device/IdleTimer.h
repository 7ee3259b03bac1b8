#pragma once
// The device's automatic sleep. With the SDL2 video subsystem running (a
// window, or the display a test opened) keep-awake disables the screen
// saver and normal enables it again; headless there is no display to keep
// awake, and only the flag is recorded. Main thread only.

namespace platform {

class IdleTimer {
public:
    // Re-enables the device's sleep, then disables it when 'keepAwake' is set.
    void apply(bool keepAwake);
    // What the last apply asked for.
    bool sleepDisabled() const { return m_sleepDisabled; }
    // Whether the last apply reached a display.
    bool reachedDisplay() const { return m_reachedDisplay; }

private:
    bool m_sleepDisabled = false;
    bool m_reachedDisplay = false;
};

} // namespace platform
