// MouseCursorData's hot spot (two numbers, copied in and out as Points) and
// its frame rate (negative rates stored as 0, NaN kept).

#include "player/events/EventNatives.h"
#include "scriptblocks/player/classes/MouseCursorData.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {
constinit script::Literal kX {"x"};
constinit script::Literal kY {"y"};
}

OxmObject* MouseCursorDataBodies::get_hotSpot(script::Env env, OxmObject* self)
{
    // A new Point is built on each read, so changing the returned object leaves the stored hot
    // spot as it was.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // Slot 0 carries the class as receiver and is not counted, which is why construct is told 2
    // for an array of three.
    Atom argv[3] = {top->playerClass(classes::Point::id)->atom(), script::toAtom(env, MouseCursorDataSlots::get_m_hotSpotX(self)),
                    script::toAtom(env, MouseCursorDataSlots::get_m_hotSpotY(self))};
    return atomPointer<OxmObject>(top->playerClass(classes::Point::id)->construct(2, argv));
}

void MouseCursorDataBodies::set_hotSpot(script::Env env, OxmObject* self, OxmObject* value)
{
    // The check must come first, since the next lines read through the pointer.
    static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->checkNullArgument(atomOrNull(value), "hotSpot");
    MouseCursorDataSlots::set_m_hotSpotX(self, script::toNumber(env, script::getProperty(env, value->atom(), kX)));
    MouseCursorDataSlots::set_m_hotSpotY(self, script::toNumber(env, script::getProperty(env, value->atom(), kY)));
}

void MouseCursorDataBodies::set_frameRate(script::Env, OxmObject* self, double value)
{
    // A comparison with NaN is false, so NaN passes through and readMouseCursorData later turns it
    // into 0; -5 is stored as 0 and 24 as 24.
    MouseCursorDataSlots::set_m_frameRate(self, value < 0 ? 0 : value);
}

} // namespace qorex::scriptblocks::player
