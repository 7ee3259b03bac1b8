// The compiled halves of RadazEdad and RadazEdadImpl: the RadazEdad
// constructor, and RadazEdadImpl's constructor, listeners and event
// forwarding. Listeners are the object's own methods as closures; every
// registration uses useCapture false and strong references.

#include "text/classic/script/RadazEdadNatives.h"
#include "text/classic/script/TextNatives.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/classes/RadazEdad.h"
#include "scriptblocks/player/classes/RadazEdadImpl.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "base/Saturating.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/events/bodies/OverlayFocusProxy.h"
#include "player/events/helpers/EventHelpers.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/FocusEventIds.h"
#include "scriptblocks/player/ids/KeyboardEventIds.h"
#include "scriptblocks/player/ids/RadazEdadInitOptionsIds.h"
#include "scriptblocks/player/ids/SoftKeyboardEventIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <mutex>
#include <unordered_map>

namespace coreplayer {

namespace {

std::mutex& halvesLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<const qorex::OxmCore*, RadazEdadNativeHalf*>& halves()
{
    static std::unordered_map<const qorex::OxmCore*, RadazEdadNativeHalf*> map;
    return map;
}

}

void setRadazEdadNativeHalf(const qorex::OxmCore* core, RadazEdadNativeHalf* half)
{
    std::lock_guard<std::mutex> hold(halvesLock());
    if (half)
        halves()[core] = half;
    else
        halves().erase(core);
}

RadazEdadNativeHalf* radazEdadNativeHalf(const qorex::OxmCore* core)
{
    std::lock_guard<std::mutex> hold(halvesLock());
    auto found = halves().find(core);
    return found == halves().end() ? nullptr : found->second;
}

// Without a native half installed, each does what the platform editor
// needs; each does nothing once the RadazEdad has let go of the impl.
void RadazEdadImplObject::onNativeFocusOut()
{
    if (RadazEdadNativeHalf* half = radazEdadNativeHalf(core()))
        return half->onNativeFocusOut(*this);
    RadazEdadObject* edad = owner();
    if (!edad || !edad->platformObject())
        return;
    edad->platformObject()->clearFocus();
    dispatchFocusEvent(edad, core()->strings().internConstantString("focusOut"), false, false, nullptr, false, 0);
}

void RadazEdadImplObject::onNativeSoftKeyboardActivate()
{
    if (RadazEdadNativeHalf* half = radazEdadNativeHalf(core()))
        return half->onNativeSoftKeyboardActivate(*this);
    RadazEdadObject* edad = owner();
    if (!edad)
        return;
    render::SRECT area;
    area.xmin = area.ymin = area.xmax = area.ymax = 0;
    if (StageObject* stage = edad->stageOf(); stage && stage->get_softKeyboardRect()) {
        OxmObject* r = stage->get_softKeyboardRect();
        using qorex::scriptblocks::player::RectangleSlots;
        const double x = RectangleSlots::get_x(r), y = RectangleSlots::get_y(r);
        area.xmin = base::saturatingToInt32(x);
        area.ymin = base::saturatingToInt32(y);
        area.xmax = base::saturatingToInt32(x + RectangleSlots::get_width(r));
        area.ymax = base::saturatingToInt32(y + RectangleSlots::get_height(r));
    }
    edad->onSoftKeyboardActivate(area);
}

bool RadazEdadImplObject::onNativeSoftKeyboardActivating()
{
    if (RadazEdadNativeHalf* half = radazEdadNativeHalf(core()))
        return half->onNativeSoftKeyboardActivating(*this);
    RadazEdadObject* edad = owner();
    return edad && edad->onSoftKeyboardActivating();
}

void RadazEdadImplObject::onNativeSoftKeyboardDeactivate(qorex::String* triggerType)
{
    if (RadazEdadNativeHalf* half = radazEdadNativeHalf(core()))
        return half->onNativeSoftKeyboardDeactivate(*this, triggerType);
    RadazEdadObject* edad = owner();
    if (!edad)
        return;
    qorex::StringUtf8Copy trigger(triggerType);
    edad->onSoftKeyboardDeactivate(triggerType ? trigger.data() : nullptr);
}

void RadazEdadImplObject::onNativeDisplayStateChangeForStage()
{
    if (RadazEdadNativeHalf* half = radazEdadNativeHalf(core()))
        return half->onNativeDisplayStateChangeForStage(*this);
    if (RadazEdadObject* edad = owner())
        edad->onDisplayStateChange();
}

void RadazEdadImplObject::stageGeometryChanged()
{
    if (RadazEdadObject* edad = owner())
        edad->applyViewPort();
}

} // namespace coreplayer

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

using impl = classes::RadazEdadImpl;

// The Keyboard codes kept by the source while Ctrl is held.
constexpr uint32_t kKeyA = 65, kKeyX = 88, kKeyC = 67, kKeyV = 86;

constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kRemoveEventListener {"removeEventListener"};
constinit script::Literal kDispatchEvent {"dispatchEvent"};
constinit script::Literal kStopImmediatePropagation {"stopImmediatePropagation"};
constinit script::Literal kPreventDefault {"preventDefault"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kType {"type"};
constinit script::Literal kCancelable {"cancelable"};
constinit script::Literal kRelatedObject {"relatedObject"};
constinit script::Literal kShiftKey {"shiftKey"};
constinit script::Literal kCtrlKey {"ctrlKey"};
constinit script::Literal kAltKey {"altKey"};
constinit script::Literal kKeyCode {"keyCode"};
constinit script::Literal kCharCode {"charCode"};
constinit script::Literal kKeyLocation {"keyLocation"};
constinit script::Literal kTriggerType {"triggerType"};
constinit script::Literal kNone {"none"};
constinit script::Literal kFullScreen {"fullScreen"};
constinit script::Literal kFocusOut {"focusOut"};

Atom text(script::Env env, const script::Literal& literal) { return script::toAtom(env, script::literal(env, literal)); }

// The object's own method 'name' as a closure.
Atom method(script::Env env, OxmObject* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

void listen(script::Env env, Atom target, Atom type, Atom listener, int32_t priority = 0)
{
    script::callProperty(env, target, kAddEventListener,
        {type, listener, kFalseAtom, script::toAtom(env, priority), kFalseAtom});
}

void listen(script::Env env, Atom target, const char* type, Atom listener, int32_t priority = 0)
{
    listen(env, target, script::toAtom(env, env.core()->strings().internStringLatin1(type)), listener, priority);
}

void stopImmediately(script::Env env, Atom event) { script::callProperty(env, event, kStopImmediatePropagation); }

void preventDefault(script::Env env, Atom event) { script::callProperty(env, event, kPreventDefault); }

Atom eventClass(script::Env env, uint32_t id)
{
    return static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(id)->atom();
}

// The RadazEdad addListenersForASImpl forwards to; TypeError 1009 when none.
Atom forwardTarget(script::Env env, RadazEdadImplObject* self)
{
    OxmObject* st = RadazEdadImplSlots::get__forwardTarget(self);
    if (!st)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    return st->atom();
}

// Dispatches 'copy' on the forwarding target; false when its default was prevented.
bool forward(script::Env env, RadazEdadImplObject* self, Atom copy)
{
    return script::toBoolean(env, script::callProperty(env, forwardTarget(env, self), kDispatchEvent, {copy}));
}

Atom keyboardCopy(script::Env env, Atom event)
{
    return script::construct(env, eventClass(env, classes::KeyboardEvent::id),
        {script::getProperty(env, event, kType), kFalseAtom, script::getProperty(env, event, kCancelable),
         script::getProperty(env, event, kCharCode), script::getProperty(env, event, kKeyCode),
         script::getProperty(env, event, kKeyLocation), script::getProperty(env, event, kCtrlKey),
         script::getProperty(env, event, kAltKey), script::getProperty(env, event, kShiftKey), kFalseAtom, kFalseAtom});
}

Atom softKeyboardCopy(script::Env env, Atom event)
{
    return script::construct(env, eventClass(env, classes::SoftKeyboardEvent::id),
        {script::getProperty(env, event, kType), kFalseAtom, script::getProperty(env, event, kCancelable),
         script::getProperty(env, event, kRelatedObject), script::getProperty(env, event, kTriggerType)});
}

Atom checked(script::Env env, OxmObject* event)
{
    if (!event)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    return event->atom();
}

} // namespace

void RadazEdadBodies::instanceInit(script::Env env, RadazEdadObject* self, RadazEdadInitOptionsObject* initOptions)
{
    RadazEdadObject::checkRootPlayer(self);
    Atom options = initOptions ? initOptions->atom() : kNullObjectAtom;
    if (!initOptions)
        options = script::construct(env, eventClass(env, classes::RadazEdadInitOptions::id), {kFalseAtom});
    eb::constructBase(env, self, {});
    script::callMethod(env, self, classes::RadazEdad::init, {options});
}

// The impl leaves the old stage (its full-screen listeners first) and joins
// the new one (its listeners last); an error of either script method is
// dropped.
void RadazEdadBodies::set_stage(script::Env env, RadazEdadObject* self, coreplayer::StageObject* value)
{
    coreplayer::StageObject* old = self->stageOf();
    if (value == old || !self->impl())
        return;
    auto quietly = [&](uint32_t method) {
        ExceptionFrame frame(env.core());
        try {
            script::callMethod(env, self->impl(), method);
        } catch (const ScriptException&) {
            frame.beginCatch();
        }
    };
    if (old) {
        quietly(impl::removeFullScreenListeners);
        self->leaveStage(old);
        if (!value) {
            self->impl()->setOwner(nullptr);
            return;
        }
    }
    if (!value)
        return;
    self->enterStage(value, old != nullptr);
    quietly(impl::addFullScreenListeners);
}

void RadazEdadImplBodies::instanceInit(script::Env env, RadazEdadImplObject* self)
{
    eb::constructBase(env, self, {});
    eb::setUpFocusProxy(env, self, impl::names::onKeyFocusChange, impl::names::onKeyDown, impl::names::onKeyUp);
    script::callMethod(env, self, impl::addMyListeners);
}

void RadazEdadImplBodies::addMyListeners(script::Env env, RadazEdadImplObject* self)
{
    const Atom me = self->atom();
    listen(env, me, text(env, kFocusOut), method(env, self, impl::names::focusOutHandler));
    listen(env, me, "softKeyboardActivate", method(env, self, impl::names::softKeyboardActivateHandler));
    listen(env, me, "softKeyboardActivating", method(env, self, impl::names::softKeyboardActivatingHandler));
    listen(env, me, "softKeyboardDeactivate", method(env, self, impl::names::softKeyboardDeactivateHandler));
}

void RadazEdadImplBodies::focusOutHandler(script::Env env, RadazEdadImplObject* self, EventObject* event)
{
    stopImmediately(env, checked(env, event));
    script::callMethod(env, self, impl::onNativeFocusOut);
}

void RadazEdadImplBodies::softKeyboardActivateHandler(script::Env env, RadazEdadImplObject* self, OxmObject* event)
{
    stopImmediately(env, checked(env, event));
    script::callMethod(env, self, impl::onNativeSoftKeyboardActivate);
}

void RadazEdadImplBodies::softKeyboardActivatingHandler(script::Env env, RadazEdadImplObject* self, OxmObject* event)
{
    const Atom e = checked(env, event);
    stopImmediately(env, e);
    if (script::toBoolean(env, script::callMethod(env, self, impl::onNativeSoftKeyboardActivating)))
        preventDefault(env, e);
}

void RadazEdadImplBodies::softKeyboardDeactivateHandler(script::Env env, RadazEdadImplObject* self, OxmObject* event)
{
    const Atom e = checked(env, event);
    stopImmediately(env, e);
    script::callMethod(env, self, impl::onNativeSoftKeyboardDeactivate, {script::getProperty(env, e, kTriggerType)});
}

void RadazEdadImplBodies::onFullScreenEvent(script::Env env, RadazEdadImplObject* self, EventObject*)
{
    script::callMethod(env, self, impl::onNativeDisplayStateChangeForStage);
}

void RadazEdadImplBodies::addFullScreenListeners(script::Env env, RadazEdadImplObject* self)
{
    listen(env, script::getProperty(env, self->atom(), kStage), text(env, kFullScreen), method(env, self, impl::names::onFullScreenEvent));
}

void RadazEdadImplBodies::removeFullScreenListeners(script::Env env, RadazEdadImplObject* self)
{
    script::callProperty(env, script::getProperty(env, self->atom(), kStage), kRemoveEventListener,
        {text(env, kFullScreen), method(env, self, impl::names::onFullScreenEvent), kFalseAtom});
}

void RadazEdadImplBodies::onKeyDown(script::Env env, RadazEdadImplObject* self, KeyboardEventObject* event)
{
    eb::handStageKeyDown(env, self, event);
}

void RadazEdadImplBodies::onKeyUp(script::Env env, RadazEdadImplObject* self, KeyboardEventObject* event)
{
    eb::handStageKeyUp(env, self, event);
}

void RadazEdadImplBodies::onKeyFocusChange(script::Env env, RadazEdadImplObject*, OxmObject* event)
{
    eb::keepKeyFocus(env, event);
}

void RadazEdadImplBodies::addListenersForASImpl(script::Env env, RadazEdadImplObject* self, RadazEdadObject* st, EventDispatcherObject* source)
{
    script::callProperty(env, self->atom(), kRemoveEventListener,
        {text(env, kFocusOut), method(env, self, impl::names::focusOutHandler), kFalseAtom});
    if (!source)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    RadazEdadImplSlots::set__forwardTarget(self, st);
    const Atom from = source->atom();
    const Atom focus = method(env, self, impl::names::forwardFocusEvent);
    const Atom softKeyboard = method(env, self, impl::names::forwardSoftKeyboardEvent);
    listen(env, from, text(env, kFocusOut), focus);
    listen(env, from, "focusIn", focus);
    listen(env, from, "keyFocusChange", focus);
    listen(env, from, "mouseFocusChange", focus);
    listen(env, from, "change", method(env, self, impl::names::forwardChange));
    listen(env, from, "keyDown", method(env, self, impl::names::forwardKeyDown));
    listen(env, from, "keyUp", method(env, self, impl::names::forwardKeyUp));
    listen(env, from, "softKeyboardActivate", softKeyboard);
    listen(env, from, "softKeyboardActivating", method(env, self, impl::names::forwardSoftKeyboardActivating));
    listen(env, from, "softKeyboardDeactivate", softKeyboard);
}

void RadazEdadImplBodies::forwardFocusEvent(script::Env env, RadazEdadImplObject* self, OxmObject* event)
{
    const Atom e = checked(env, event);
    const Atom copy = script::construct(env, eventClass(env, classes::FocusEvent::id),
        {script::getProperty(env, e, kType), kFalseAtom, script::getProperty(env, e, kCancelable),
         script::getProperty(env, e, kRelatedObject), script::getProperty(env, e, kShiftKey),
         script::getProperty(env, e, kKeyCode), text(env, kNone)});
    forward(env, self, copy);
    stopImmediately(env, e);
}

void RadazEdadImplBodies::forwardChange(script::Env env, RadazEdadImplObject* self, EventObject* event)
{
    const Atom e = checked(env, event);
    const Atom copy = script::construct(env, eventClass(env, classes::Event::id),
        {script::getProperty(env, e, kType), kFalseAtom, script::getProperty(env, e, kCancelable)});
    forward(env, self, copy);
    stopImmediately(env, e);
}

void RadazEdadImplBodies::forwardKeyDown(script::Env env, RadazEdadImplObject* self, KeyboardEventObject* event)
{
    const Atom e = checked(env, event);
    // Ctrl with A, X, C or V stays with the source for its edit commands.
    const uint32_t code = script::toUint32(env, script::getProperty(env, e, kKeyCode));
    if (script::toBoolean(env, script::getProperty(env, e, kCtrlKey))
        && (code == kKeyA || code == kKeyX || code == kKeyC || code == kKeyV))
        return;
    if (!forward(env, self, keyboardCopy(env, e)))
        preventDefault(env, e);
    stopImmediately(env, e);
}

void RadazEdadImplBodies::forwardKeyUp(script::Env env, RadazEdadImplObject* self, KeyboardEventObject* event)
{
    const Atom e = checked(env, event);
    forward(env, self, keyboardCopy(env, e));
    stopImmediately(env, e);
}

void RadazEdadImplBodies::forwardSoftKeyboardEvent(script::Env env, RadazEdadImplObject* self, OxmObject* event)
{
    const Atom e = checked(env, event);
    forward(env, self, softKeyboardCopy(env, e));
    stopImmediately(env, e);
}

void RadazEdadImplBodies::forwardSoftKeyboardActivating(script::Env env, RadazEdadImplObject* self, OxmObject* event)
{
    const Atom e = checked(env, event);
    if (!forward(env, self, softKeyboardCopy(env, e)))
        preventDefault(env, e);
    stopImmediately(env, e);
}

} // namespace qorex::scriptblocks::player
