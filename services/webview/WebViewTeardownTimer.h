#pragma once
// The zero-delay one-shot player timer of StageWebView.dispose: when it
// fires, the object's teardown runs, outside any callback of the web view
// being torn down. It holds the object until then.

#include "player/core/intervals/IntervalTimer.h"

#include <memory>

namespace coreplayer {

class PlayerCodeContext;
class StageWebViewObject;
struct WebViewTeardownLink;

class WebViewTeardownTimer final : public IntervalTimer {
public:
    WebViewTeardownTimer(IntervalMgr& manager, const void* movie, PlayerCodeContext* origin, StageWebViewObject* owner,
                         std::shared_ptr<WebViewTeardownLink> link);
    ~WebViewTeardownTimer() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    void fire(IntervalMgr& manager) override;
    // Drops the object and cancels the timer.
    void detach();

private:
    StageWebViewObject* m_owner;
    std::shared_ptr<WebViewTeardownLink> m_link;
};

} // namespace coreplayer
