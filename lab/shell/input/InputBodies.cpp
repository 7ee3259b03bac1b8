// Input on the typed layer: the stage's three mouse listeners and the
// per-frame clearing of the one-frame flags.

#include "scriptblocks/lab/classes/Input.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::playerInstance;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

ClassClosure* inputClass(Env env) { return blockClass(env, classes::Input::names::self); }

double numberOf(Env env, Atom object, const Literal& name) { return script::toNumber(env, script::getProperty(env, object, name)); }

} // namespace

void InputBodies::classInit(Env env, ClassClosure* self)
{
    // The marker of the previous pointer position; never on a display list.
    InputStaticSlots::set_mouse(self, atomPointer<OxmObject>(playerInstance(env, player::classes::Sprite::id)));
}

void InputBodies::instanceInit(Env env, OxmObject* self, OxmObject* stageMc)
{
    ClassClosure* input = inputClass(env);
    InputStaticSlots::set_m_stageMc(input, stageMc);
    // Weak listeners on the clip's stage; the document keeps the instance.
    Atom stage = script::getProperty(env, atomOrNull(stageMc), called::stage);
    const std::pair<const char*, uint32_t> listeners[] = {
        {"mouseDown", classes::Input::names::mousePress},
        {"mouseUp", classes::Input::names::mouseRelease},
        {"mouseMove", classes::Input::names::mouseMove},
    };
    for (auto [type, name] : listeners)
        script::callProperty(env, stage, called::addEventListener,
            {textAtom(env, type), script::getProperty(env, self->atom(), name), kFalseAtom,
                script::toAtom(env, int32_t(0)), kTrueAtom});
}

void InputBodies::static_update(Env, ClassClosure* self)
{
    InputStaticSlots::set_mouseReleased(self, false);
    InputStaticSlots::set_mousePressed(self, false);
    InputStaticSlots::set_mouseOver(self, false);
}

void InputBodies::mousePress(Env env, OxmObject*, OxmObject*)
{
    ClassClosure* input = inputClass(env);
    InputStaticSlots::set_mouseDown(input, true);
    InputStaticSlots::set_mouseReleased(input, false);
    InputStaticSlots::set_mousePressed(input, true);
    InputStaticSlots::set_mouseDragX(input, 0);
    InputStaticSlots::set_mouseDragY(input, 0);
}

void InputBodies::mouseRelease(Env env, OxmObject*, OxmObject*)
{
    ClassClosure* input = inputClass(env);
    InputStaticSlots::set_mouseDown(input, false);
    InputStaticSlots::set_mouseReleased(input, true);
    InputStaticSlots::set_mousePressed(input, false);
}

void InputBodies::mouseMove(Env env, OxmObject*, OxmObject* event)
{
    ClassClosure* input = inputClass(env);
    Atom clip = atomOrNull(InputStaticSlots::get_m_stageMc(input));
    Atom mouse = atomOrNull(InputStaticSlots::get_mouse(input));
    // 1. The position relative to the reference clip.
    const double x = numberOf(env, atomOrNull(event), called::stageX) - numberOf(env, clip, kX);
    const double y = numberOf(env, atomOrNull(event), called::stageY) - numberOf(env, clip, kY);
    InputStaticSlots::set_mouseX(input, x);
    InputStaticSlots::set_mouseY(input, y);
    // 2. The movement since the previous move, from the marker.
    const double dx = x - numberOf(env, mouse, kX);
    const double dy = y - numberOf(env, mouse, kY);
    InputStaticSlots::set_mouseOffsetX(input, dx);
    InputStaticSlots::set_mouseOffsetY(input, dy);
    // 3. Dragging adds up while the pointer is down.
    if (InputStaticSlots::get_mouseDown(input)) {
        InputStaticSlots::set_mouseDragX(input, InputStaticSlots::get_mouseDragX(input) + dx);
        InputStaticSlots::set_mouseDragY(input, InputStaticSlots::get_mouseDragY(input) + dy);
    }
    // 4. The marker takes the new position (its x and y setters round as a display object's do).
    script::setProperty(env, mouse, kX, script::toAtom(env, x));
    script::setProperty(env, mouse, kY, script::toAtom(env, y));
}

} // namespace qorex::scriptblocks::lab
