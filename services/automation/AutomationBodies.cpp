// The action records and the action generator on the typed layer.

#include "services/automation/AutomationObjects.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/ActionGenerator.h"
#include "scriptblocks/player/classes/AutomationAction.h"
#include "scriptblocks/player/classes/KeyboardAutomationAction.h"
#include "scriptblocks/player/classes/MouseAutomationAction.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// The base record's initializer, then its type through the property, so a
// subclass's setter runs.
void constructAction(script::Env env, OxmObject* self, String* type)
{
    // The base is constructed before the setter runs, so an overridden set_type works on an object
    // whose base initializer has already finished.
    eb::constructBase(env, self, {});
    script::callMethod(env, self, classes::AutomationAction::set_type, {script::toAtom(env, type)});
}

// A null pointer has no atom() to call, so null becomes the script null; generateAction(null)
// therefore passes on the array [null].
Atom atomOf(OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }

} // namespace

void MouseAutomationActionBodies::instanceInit(script::Env env, OxmObject* self, String* type, double stageX, double stageY,
    int32_t delta)
{
    // The type goes first, so a subclass's type setter runs while stageX, stageY and delta still
    // have their initial values and must not rely on them.
    constructAction(env, self, type);
    MouseAutomationActionSlots::set_m_stageX(self, stageX);
    MouseAutomationActionSlots::set_m_stageY(self, stageY);
    MouseAutomationActionSlots::set_m_delta(self, delta);
}

void KeyboardAutomationActionBodies::instanceInit(script::Env env, OxmObject* self, String* type, uint32_t keyCode)
{
    constructAction(env, self, type);
    KeyboardAutomationActionSlots::set_m_keyCode(self, keyCode);
}

void ActionGeneratorBodies::generateAction(script::Env env, ActionGeneratorObject* self, OxmObject* action)
{
    // The single action travels as a one-element array through a script call, so a subclass that
    // overrides generateActions receives single actions as well.
    script::callMethod(env, self, classes::ActionGenerator::generateActions, {script::newArray(env, {atomOf(action)})});
}

} // namespace qorex::scriptblocks::player
