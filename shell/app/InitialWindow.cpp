/*
 * Takes the initial window from a close request to its closed state, at once during the exit
 * sequence and otherwise through the "later" hook. The request flag blocks repeated requests and
 * reactivation meanwhile.
 */
#include "shell/app/InitialWindow.h"

#include "player/window/script/NativeWindowObject.h"

namespace shell {

InitialPlatformWindow::InitialPlatformWindow(coreplayer::NativeWindowObject& window, const WindowCloseHooks& hooks)
    : m_window(window), m_hooks(hooks), m_self(std::make_shared<InitialPlatformWindow*>(this))
{
}

InitialPlatformWindow::~InitialPlatformWindow() { *m_self = nullptr; }

void InitialPlatformWindow::activate()
{
    if (!m_closed && !m_closeRequested)
        m_active = true;
}

void InitialPlatformWindow::requestClose()
{
    if (m_closed || m_closeRequested)
        return;
    m_closeRequested = true;
    m_active = false;
    if (m_hooks.inExitSequence && m_hooks.inExitSequence()) {
        idleClose();
        return;
    }
    if (!m_hooks.later)
        return;
    // The queued call holds only a weak reference, so it does nothing if the window is destroyed
    // first.
    std::weak_ptr<InitialPlatformWindow*> self = m_self;
    m_hooks.later([self] {
        if (std::shared_ptr<InitialPlatformWindow*> window = self.lock(); window && *window)
            (*window)->idleClose();
    });
}

void InitialPlatformWindow::idleClose()
{
    (void)m_window.dispatchClosing(false);
    // Set between the two events, so handlers of the close event already find the window closed.
    m_closed = true;
    m_window.dispatchClose();
    if (m_hooks.closed)
        m_hooks.closed(m_window);
}

} // namespace shell
