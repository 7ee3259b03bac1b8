#pragma once
// The shell's window for the main stage as NativeWindow's platform window:
// active while the application is, never closed (the phone's one window
// lasts as long as the application), its title and move-event switch kept.
// The factory makes it for the window the shell creates before the root
// content runs, and keeps the last one made so that the lifecycle can
// reach it.

#include "player/host/window/PlatformWindow.h"

#include <string>

namespace shell {

class InitialPlatformWindow final : public coreplayer::PlatformWindow {
public:
    void activate() override { m_active = true; }
    bool isActive() override { return m_active; }
    void setTitle(const std::u16string& title) override { m_title = title; }
    bool isClosed() override { return false; }
    void setMoveEventsWanted(bool wanted) override { m_moveEventsWanted = wanted; }

    // The application resigned or became active again.
    void setActive(bool active) { m_active = active; }
    const std::u16string& title() const { return m_title; }
    bool moveEventsWanted() const { return m_moveEventsWanted; }

private:
    bool m_active = false;
    bool m_moveEventsWanted = false;
    std::u16string m_title;
};

class InitialWindowFactory final : public coreplayer::PlatformWindowFactory {
public:
    std::unique_ptr<coreplayer::PlatformWindow> createWindow(coreplayer::NativeWindowObject&, const coreplayer::WindowOptions&,
                                                             coreplayer::DisplayList&) override
    {
        auto made = std::make_unique<InitialPlatformWindow>();
        m_last = made.get();
        return made;
    }
    // Owned by its NativeWindow, which the VM core keeps while it lives.
    InitialPlatformWindow* last() const { return m_last; }
    void forget() { m_last = nullptr; }

private:
    InitialPlatformWindow* m_last = nullptr;
};

} // namespace shell
