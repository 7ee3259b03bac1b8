#pragma once
// The native halves of zolvo.utils::Timer (and of SetIntervalTimer, which
// uses Timer's): the tick closure and the attachment to the interval record
// of a running Timer. A record and its Timer live independently: the record
// reaches the Timer through a weak reference (a Timer nobody holds stops
// when it is collected), the Timer the record through the attachment they
// share, which the record empties when the manager deletes it.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"

#include <memory>

namespace coreplayer {

class TimerInterval;

// What a Timer and its current record share.
struct TimerAttachment {
    TimerInterval* record = nullptr;   // null once the record is gone
};

class TimerObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // Cancels the record.
    ~TimerObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    bool get_running() { return m_attachment && m_attachment->record; }
    // Cancels the record (the manager drops it) and detaches it; the count stays.
    void stop();
    // Attaches a new record of 'delay' ms calling 'closure' at each firing,
    // unless running. SecurityError 2000 without movie code running. A core
    // without a player has no interval manager: the Timer stays stopped.
    void _start(double delay, qorex::OxmObject* closure);
    // "timer" to the listeners (nothing is made when none listens); their
    // errors are reported.
    void _timerDispatch();

    // ---- The record's side ----
    bool isAttachedTo(const TimerAttachment* attachment) const { return m_attachment.get() == attachment; }
    // Calls the tick closure on its own global; its errors are reported.
    void fireTick();

private:
    std::shared_ptr<TimerAttachment> m_attachment;
    KKgc::RCPtr<qorex::OxmObject> m_tickClosure;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::TimerObject;
} // namespace qorex
