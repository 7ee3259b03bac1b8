/*
 * Registers itself in a shared link while alive, then on firing lets go of its object and runs
 * that object's teardown.
 */
#include "services/webview/WebViewTeardownTimer.h"

#include "gc/collector/GC.h"
#include "services/webview/StageWebViewNatives.h"

namespace coreplayer {

WebViewTeardownTimer::WebViewTeardownTimer(IntervalMgr& manager, const void* movie, PlayerCodeContext* origin,
                                           StageWebViewObject* owner, std::shared_ptr<WebViewTeardownLink> link)
    : IntervalTimer(manager, 0, false, movie, origin)
    , m_owner(owner)
    , m_link(std::move(link))
{
    m_link->timer = this;
}

WebViewTeardownTimer::~WebViewTeardownTimer()
{
    // Other holders of the link now read null instead of a dangling timer pointer.
    m_link->timer = nullptr;
    m_owner = nullptr;
}

bool WebViewTeardownTimer::gcTrace(KKgc::GC* gc, size_t cursor)
{
    IntervalTimer::gcTrace(gc, cursor);
    gc->markPointer(m_owner);
    return false;
}

void WebViewTeardownTimer::fire(IntervalMgr&)
{
    // Copied first, since detach() clears m_owner; null after an earlier detach(), so nothing is
    // torn down.
    StageWebViewObject* owner = m_owner;
    detach();
    if (owner)
        owner->tearDown();
}

void WebViewTeardownTimer::detach()
{
    m_owner = nullptr;
    cancel();
}

} // namespace coreplayer
