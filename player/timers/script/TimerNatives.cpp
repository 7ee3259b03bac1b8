/*
 * Starts and stops a Timer's interval record and carries each firing back into script. _start
 * builds a record around a fresh attachment and hands it to the interval manager; from then on the
 * record calls fireTick, which runs the stored closure. stop and the destructor cancel the record
 * and let go of the attachment.
 */
#include "player/timers/script/TimerNatives.h"

#include "player/core/intervals/IntervalMgr.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/timers/script/TimerInterval.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

namespace coreplayer {

using namespace qorex;

TimerObject::~TimerObject()
{
    if (m_attachment && m_attachment->record)
        m_attachment->record->cancel();
    m_attachment.reset();
    m_tickClosure.clear();
}

bool TimerObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_tickClosure.get());
    return false;
}

void TimerObject::stop()
{
    if (!get_running())
        return;
    // The record is reached through the attachment, so it is cancelled before the attachment is
    // dropped.
    m_attachment->record->cancel();
    m_attachment.reset();
}

void TimerObject::_start(double delay, OxmObject* closure)
{
    if (get_running())
        return;
    PlayerToplevel* top = playerToplevel();
    ScriptMovie* movie = top->currentScriptPlayer();
    CorePlayer* player = corePlayerOf(playerCore());
    IntervalMgr* manager = player ? intervalsOf(*player) : nullptr;
    if (!manager)
        return;
    m_tickClosure.set(gc(), this, closure);
    auto attachment = std::make_shared<TimerAttachment>();
    auto* record = new (gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
        TimerInterval(*manager, delay, movie, origin(), this, attachment);
    // On 0 the record was not taken. Deleting it empties the local attachment, and m_attachment is
    // set only after success, so the Timer stays stopped.
    if (manager->addTimer(record) == 0) {
        delete record;
        return;
    }
    m_attachment = std::move(attachment);
}

void TimerObject::_timerDispatch()
{
    dispatchTimerEvent(this, playerCore()->constantString(eventtype::kTimer), false, false);
}

void TimerObject::fireTick()
{
    OxmObject* closure = m_tickClosure.get();
    if (!closure)
        return;
    PlayerOxmCore* core = playerCore();
    ExceptionFrame frame(core);
    try {
        Atom argv[1] = {kNullObjectAtom};
        // The argument count is 0: argv[0] is only the receiver.
        closure->call(0, argv);
    } catch (const ScriptException&) {
        // Caught here, so a script error does not unwind into the interval manager.
        frame.beginCatch();
        reportUncaught(core->errors().pendingException());
    }
}

} // namespace coreplayer
