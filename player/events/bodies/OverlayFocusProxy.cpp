#include "player/events/bodies/OverlayFocusProxy.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace coreplayer::eventbodies {

using namespace qorex;

namespace {

constexpr int32_t kHighestPriority = 2147483647;
constexpr uint32_t kBack = 16777238, kMenu = 16777234, kSearch = 16777247;

constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kDispatchEvent {"dispatchEvent"};
constinit script::Literal kStopImmediatePropagation {"stopImmediatePropagation"};
constinit script::Literal kPreventDefault {"preventDefault"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kKeyCode {"keyCode"};
constinit script::Literal kFocusRect {"focusRect"};
constinit script::Literal kTabIndex {"tabIndex"};
constinit script::Literal kTabEnabled {"tabEnabled"};

Atom checked(script::Env env, OxmObject* event)
{
    if (!event)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    return event->atom();
}

// Whether the key event 'e' is of a key the stage is handed.
bool stageKey(script::Env env, Atom e) { return isStageKey(script::toUint32(env, script::getProperty(env, e, kKeyCode))); }

} // namespace

bool isStageKey(uint32_t code) { return code == kBack || code == kMenu || code == kSearch; }

Atom methodClosure(script::Env env, OxmObject* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

void listenOn(script::Env env, Atom target, const char* type, Atom listener, int32_t priority)
{
    const Atom name = script::toAtom(env, env.core()->strings().internStringLatin1(type));
    script::callProperty(env, target, kAddEventListener, {name, listener, kFalseAtom, script::toAtom(env, priority), kFalseAtom});
}

void setUpFocusProxy(script::Env env, OxmObject* self, uint32_t onKeyFocusChange, uint32_t onKeyDown, uint32_t onKeyUp)
{
    const Atom me = self->atom();
    script::setProperty(env, me, kFocusRect, kFalseAtom);
    script::setProperty(env, me, kTabIndex, script::toAtom(env, -1));
    script::setProperty(env, me, kTabEnabled, kTrueAtom);
    listenOn(env, me, "keyFocusChange", methodClosure(env, self, onKeyFocusChange));
    listenOn(env, me, "keyDown", methodClosure(env, self, onKeyDown), kHighestPriority);
    listenOn(env, me, "keyUp", methodClosure(env, self, onKeyUp), kHighestPriority);
}

void keepKeyFocus(script::Env env, OxmObject* event) { script::callProperty(env, checked(env, event), kPreventDefault); }

void handStageKeyDown(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom e = checked(env, event);
    if (!stageKey(env, e))
        return;
    const Atom stage = script::getProperty(env, self->atom(), kStage);
    if (isNullOrUndefinedAtom(stage)) {
        script::callProperty(env, e, kStopImmediatePropagation);
        script::callProperty(env, e, kPreventDefault);
        return;
    }
    const bool notPrevented = script::toBoolean(env, script::callProperty(env, stage, kDispatchEvent, {e}));
    script::callProperty(env, e, kStopImmediatePropagation);
    if (!notPrevented)
        script::callProperty(env, e, kPreventDefault);
}

void handStageKeyUp(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom e = checked(env, event);
    if (!stageKey(env, e))
        return;
    const Atom stage = script::getProperty(env, self->atom(), kStage);
    if (!isNullOrUndefinedAtom(stage))
        script::callProperty(env, stage, kDispatchEvent, {e});
    script::callProperty(env, e, kStopImmediatePropagation);
}

} // namespace coreplayer::eventbodies
