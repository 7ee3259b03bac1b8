/*
 * Lets the interval manager drive a script Timer through a weakly held owner and a shared
 * attachment. The constructor links the record to the attachment and the destructor unlinks it.
 * Firing and the cancel hook both go through liveOwner first, and do nothing when it answers null.
 */
#include "player/timers/script/TimerInterval.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/timers/script/TimerNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include <memory>

namespace coreplayer {

using namespace qorex;

TimerInterval::TimerInterval(IntervalMgr& manager, double delay, const void* movie, PlayerCodeContext* origin,
                             TimerObject* owner, std::shared_ptr<TimerAttachment> attachment)
    : IntervalTimer(manager, delay, true, movie, origin)
    , m_owner(owner->gc()->getWeakRef(owner))
    , m_attachment(std::move(attachment))
{
    m_attachment->record = this;
}

TimerInterval::~TimerInterval()
{
    // The Timer may still hold the attachment, so this null is what turns its get_running false.
    m_attachment->record = nullptr;
    m_owner = nullptr;
}

bool TimerInterval::gcTrace(KKgc::GC* gc, size_t cursor)
{
    IntervalTimer::gcTrace(gc, cursor);
    // Marks the weak reference object itself, which does not keep the Timer alive.
    gc->markPointer(m_owner);
    return false;
}

TimerObject* TimerInterval::liveOwner() const
{
    auto* owner = m_owner ? m_owner->get<TimerObject>() : nullptr;
    // A Timer stopped and started again holds a new attachment, so an older record finds no match
    // and cannot tick it.
    return owner && owner->isAttachedTo(m_attachment.get()) ? owner : nullptr;
}

void TimerInterval::fire(IntervalMgr&)
{
    if (TimerObject* owner = liveOwner())
        owner->fireTick();
}

void TimerInterval::cancelHook()
{
    TimerObject* owner = liveOwner();
    PlayerToplevel* top = owner ? owner->playerToplevel() : nullptr;
    if (!top)
        return;
    OxmCore* core = owner->core();
    ExceptionFrame frame(core);
    try {
        Multiname name = top->parseQualifiedName(CoreStrings::of(core).internStringLatin1("zolvo.utils::clearArrayEntry"));
        Atom hook = top->getProperty(owner->atom(), name, owner->vtable());
        if (isObjectAtom(hook)) {
            Atom argv[1] = {owner->atom()};
            atomPointer<OxmObject>(hook)->call(0, argv);
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
}

} // namespace coreplayer
