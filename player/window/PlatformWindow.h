#pragma once
// The platform's side of a NativeWindow: the window the shell shows the
// window's stage in. The shell installs a factory in the VM core
// (PlayerOxmCore::setPlatformWindowFactory); a NativeWindow bound to a
// display list asks it for its platform window.

#include "player/window/WindowOptions.h"

#include <memory>
#include <string>

namespace coreplayer {

class DisplayList;
class NativeWindowObject;

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    virtual void activate() = 0;
    virtual bool isActive() = 0;
    virtual void setTitle(const std::u16string& title) = 0;
    virtual bool isClosed() = 0;
    // Whether anyone listens for the window's "move" or "moving".
    virtual void setMoveEventsWanted(bool wanted) = 0;
    // NativeWindow.close(): the platform closes the window when it can
    // (the shell's main window on a later turn of its run loop); a window
    // that cannot close ignores it.
    virtual void requestClose() {}
};

class PlatformWindowFactory {
public:
    virtual ~PlatformWindowFactory() = default;
    virtual std::unique_ptr<PlatformWindow> createWindow(NativeWindowObject& window, const WindowOptions& options, DisplayList& list) = 0;
};

} // namespace coreplayer
