#pragma once
// The interval record of a running Timer: a repeating timer of the Timer's
// delay, made in the movie of the code that started it, under the Timer's
// origin context. Each firing calls the Timer's tick closure, while the
// Timer lives and this is still its record.

#include "player/core/intervals/IntervalTimer.h"

#include <memory>

namespace KKgc {
class GCWeakRef;
}

namespace coreplayer {

class PlayerCodeContext;
class TimerObject;
struct TimerAttachment;

class TimerInterval final : public IntervalTimer {
public:
    TimerInterval(IntervalMgr& manager, double delay, const void* movie, PlayerCodeContext* origin, TimerObject* owner,
                  std::shared_ptr<TimerAttachment> attachment);
    // Empties the attachment: the Timer no longer runs.
    ~TimerInterval() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    void fire(IntervalMgr& manager) override;
    // The movie goes: the Timer's own clearArrayEntry (zolvo.utils), when it
    // has one, is called; its errors are dropped.
    void cancelHook() override;

private:
    TimerObject* liveOwner() const;

    KKgc::GCWeakRef* m_owner;
    std::shared_ptr<TimerAttachment> m_attachment;
};

} // namespace coreplayer
