// The hand-written compiled bodies of the input events: the stage
// coordinates, and the touch and native-drag constructors and the touch
// clone.

#include "scriptblocks/player/classes/GestureEvent.h"
#include "scriptblocks/player/classes/MouseEvent.h"
#include "scriptblocks/player/classes/NativeDragEvent.h"
#include "scriptblocks/player/classes/PressAndTapGestureEvent.h"
#include "scriptblocks/player/classes/TouchEvent.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>
#include <vector>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constinit script::Literal kLocalX {"localX"};
constinit script::Literal kLocalY {"localY"};
constinit script::Literal kTapLocalX {"tapLocalX"};
constinit script::Literal kTapLocalY {"tapLocalY"};
// The convert names are methods called on the event, while the four position names above are
// properties read from it.
constinit script::Literal kGetStageX {"getStageX"};
constinit script::Literal kGetStageY {"getStageY"};
constinit script::Literal kGetTapStageX {"getTapStageX"};
constinit script::Literal kGetTapStageY {"getTapStageY"};
constinit script::Literal kButtonDown {"buttonDown"};
constinit script::Literal kControlKey {"controlKey"};
constinit script::Literal kAltKey {"altKey"};
constinit script::Literal kShiftKey {"shiftKey"};
constinit script::Literal kCommandKey {"commandKey"};
// These two name constants on the NativeDragEvent class; they are not event type strings
// themselves. Their values are read from the class when an event is constructed.
constinit script::Literal kNativeDragDrop {"NATIVE_DRAG_DROP"};
constinit script::Literal kNativeDragComplete {"NATIVE_DRAG_COMPLETE"};

// NaN when the position (read through its getters) is missing, else the
// native conversion's answer (0 without a target).
double stageCoordinate(script::Env env, OxmObject* self, const script::Literal& x, const script::Literal& y,
                       const script::Literal& convert)
{
    // Both coordinates are read even though one is returned, because a position counts as missing
    // when either half is NaN. With localX 10 and localY NaN, stageX and stageY are both NaN and
    // the conversion isn't called.
    double localX = script::toNumber(env, script::getProperty(env, self->atom(), x));
    double localY = script::toNumber(env, script::getProperty(env, self->atom(), y));
    if (std::isnan(localX) || std::isnan(localY))
        return std::nan("");
    // Called without arguments, so the conversion has to take the position from the event itself;
    // the two values read above serve only for the NaN test.
    return script::toNumber(env, script::callProperty(env, self->atom(), convert));
}


} // namespace

// The six stage getters differ only in the conversion they name. Each passes the full position
// pair, so the X getter also depends on localY and the Y getter on localX.
double MouseEventBodies::get_stageX(script::Env env, MouseEventObject* self) { return stageCoordinate(env, self, kLocalX, kLocalY, kGetStageX); }
double MouseEventBodies::get_stageY(script::Env env, MouseEventObject* self) { return stageCoordinate(env, self, kLocalX, kLocalY, kGetStageY); }
double TouchEventBodies::get_stageX(script::Env env, TouchEventObject* self) { return stageCoordinate(env, self, kLocalX, kLocalY, kGetStageX); }
double TouchEventBodies::get_stageY(script::Env env, TouchEventObject* self) { return stageCoordinate(env, self, kLocalX, kLocalY, kGetStageY); }
double GestureEventBodies::get_stageX(script::Env env, GestureEventObject* self) { return stageCoordinate(env, self, kLocalX, kLocalY, kGetStageX); }
double GestureEventBodies::get_stageY(script::Env env, GestureEventObject* self) { return stageCoordinate(env, self, kLocalX, kLocalY, kGetStageY); }

// The tap has its own position, so this getter tests the tap pair and not localX and localY. An
// event can thus have a valid stageX while tapStageX is NaN.
double PressAndTapGestureEventBodies::get_tapStageX(script::Env env, GestureEventObject* self)
{
    return stageCoordinate(env, self, kTapLocalX, kTapLocalY, kGetTapStageX);
}

double PressAndTapGestureEventBodies::get_tapStageY(script::Env env, GestureEventObject* self)
{
    return stageCoordinate(env, self, kTapLocalX, kTapLocalY, kGetTapStageY);
}

// ---- TouchEvent ----

// The fields in order, the position through the native setters, then the
// samples when given.
void TouchEventBodies::instanceInit(script::Env env, TouchEventObject* self, String* type, bool bubbles, bool cancelable,
                                    int32_t touchPointID, bool isPrimaryTouchPoint, double localX, double localY, double sizeX,
                                    double sizeY, double pressure, Atom relatedObject, bool ctrlKey, bool altKey, bool shiftKey,
                                    bool commandKey, bool controlKey, double timestamp, String* touchIntent, OxmObject* samples,
                                    bool isTouchPointCanceled)
{
    // The base constructor takes just the three Event arguments and runs before the touch fields
    // are filled in.
    eb::constructBase(env, self, {script::toAtom(env, type), script::toAtom(env, bubbles), script::toAtom(env, cancelable)});
    // The slots are written directly, so no script setter runs for these fields.
    TouchEventSlots::set_m_touchPointID(self, touchPointID);
    TouchEventSlots::set_m_isPrimaryTouchPoint(self, isPrimaryTouchPoint);
    // Position is kept on the native side rather than in slots; clone reads it back through
    // localX() and localY().
    self->setLocal(localX, localY);
    TouchEventSlots::set_m_sizeX(self, sizeX);
    TouchEventSlots::set_m_sizeY(self, sizeY);
    TouchEventSlots::set_m_pressure(self, pressure);
    TouchEventSlots::set_m_relatedObject(self, relatedObject);
    TouchEventSlots::set_m_ctrlKey(self, ctrlKey);
    TouchEventSlots::set_m_altKey(self, altKey);
    TouchEventSlots::set_m_shiftKey(self, shiftKey);
    TouchEventSlots::set_m_commandKey(self, commandKey);
    TouchEventSlots::set_m_controlKey(self, controlKey);
    TouchEventSlots::set_m_timestamp(self, timestamp);
    TouchEventSlots::set_m_touchIntent(self, touchIntent);
    TouchEventSlots::set_m_isTouchPointCanceled(self, isTouchPointCanceled);
    // Null means no samples were given, and the native object is then left without a setSamples
    // call.
    if (samples)
        self->setSamples(samples);
}

// The copy is built with a copy of the samples in a new ByteArray.
EventObject* TouchEventBodies::clone(script::Env env, TouchEventObject* self)
{
    // The new array has to be filled before cloneAs runs, because the constructor of the copy
    // reads the samples from it. Handing over a separate array keeps the original's samples out of
    // the copy's constructor call. The array is never null, so that constructor calls setSamples
    // even when the original had no samples.
    ByteArrayObject* bytes = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    self->privateGetSamples(bytes);
    // These 17 values must stay in the order of the instanceInit parameters after cancelable;
    // cloneAs puts type, bubbles and cancelable in front, making 20. Several neighbours share a
    // type, so a swap would go unnoticed: note that commandKey comes before controlKey. The
    // related object is already an atom and needs no conversion.
    return dynamic_cast<EventObject*>(eb::cloneAs(env, self, classes::TouchEvent::names::self, {
        script::toAtom(env, TouchEventSlots::get_m_touchPointID(self)),
        script::toAtom(env, TouchEventSlots::get_m_isPrimaryTouchPoint(self)),
        script::toAtom(env, self->localX()),
        script::toAtom(env, self->localY()),
        script::toAtom(env, TouchEventSlots::get_m_sizeX(self)),
        script::toAtom(env, TouchEventSlots::get_m_sizeY(self)),
        script::toAtom(env, TouchEventSlots::get_m_pressure(self)),
        TouchEventSlots::get_m_relatedObject(self),
        script::toAtom(env, TouchEventSlots::get_m_ctrlKey(self)),
        script::toAtom(env, TouchEventSlots::get_m_altKey(self)),
        script::toAtom(env, TouchEventSlots::get_m_shiftKey(self)),
        script::toAtom(env, TouchEventSlots::get_m_commandKey(self)),
        script::toAtom(env, TouchEventSlots::get_m_controlKey(self)),
        script::toAtom(env, TouchEventSlots::get_m_timestamp(self)),
        script::toAtom(env, TouchEventSlots::get_m_touchIntent(self)),
        bytes->atom(),
        script::toAtom(env, TouchEventSlots::get_m_isTouchPointCanceled(self)),
    }));
}

// ---- NativeDragEvent ----

// The MouseEvent part without modifiers, delta or clicks; the button is
// down but while dropping or completing; the keys through their setters
// (ctrlKey stays false).
void NativeDragEventBodies::instanceInit(script::Env env, OxmObject* self, String* type, bool bubbles, bool cancelable,
                                         double localX, double localY, Atom relatedObject, Atom clipboard, Atom allowedActions,
                                         String* dropAction, bool controlKey, bool altKey, bool shiftKey, bool commandKey)
{
    Atom zero = script::toAtom(env, 0);
    // Fourteen arguments in the order of the MouseEvent constructor. After relatedObject come
    // false and zero fillers; those for the button and for the alt, shift, command and control
    // keys are replaced further down.
    eb::constructBase(env, self, {script::toAtom(env, type), script::toAtom(env, bubbles), script::toAtom(env, cancelable),
                                  script::toAtom(env, localX), script::toAtom(env, localY), relatedObject, kFalseAtom, kFalseAtom,
                                  kFalseAtom, kFalseAtom, zero, kFalseAtom, kFalseAtom, zero});
    Atom cls = script::global(env, classes::NativeDragEvent::names::self);
    Atom typeAtom = script::toAtom(env, type);
    // The type is compared with the values of the class constants, by strict equality and so
    // without conversion. Either match makes ends true and buttonDown false; any other type, a
    // custom one included, leaves the button down.
    bool ends = script::strictEquals(env, typeAtom, script::getProperty(env, cls, kNativeDragDrop))
             || script::strictEquals(env, typeAtom, script::getProperty(env, cls, kNativeDragComplete));
    // Set after constructBase, which was handed false for the button; this line gives it its real
    // state.
    script::setProperty(env, self->atom(), kButtonDown, script::toAtom(env, !ends));
    // Clipboard, allowed actions and drop action belong to this class and not to the mouse event,
    // so they go straight into its own slots.
    NativeDragEventSlots::set_clipboard(self, clipboard);
    NativeDragEventSlots::set_allowedActions(self, allowedActions);
    NativeDragEventSlots::set_dropAction(self, dropAction);
    // These go through the properties because the keys belong to the base class. They must follow
    // constructBase, which was given false for each of them.
    script::setProperty(env, self->atom(), kControlKey, script::toAtom(env, controlKey));
    script::setProperty(env, self->atom(), kAltKey, script::toAtom(env, altKey));
    script::setProperty(env, self->atom(), kShiftKey, script::toAtom(env, shiftKey));
    script::setProperty(env, self->atom(), kCommandKey, script::toAtom(env, commandKey));
}

} // namespace qorex::scriptblocks::player
