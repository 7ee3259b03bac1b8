// The compiled bodies of the timeline display classes: MovieClip's
// currentLabels, FrameLabel's and SimpleButton's constructors, and the
// node checks of MorphShape and StaticText. Reads and writes that script
// code may override go through the receiver's properties.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/FrameLabel.h"
#include "scriptblocks/player/classes/MorphShape.h"
#include "scriptblocks/player/classes/MovieClip.h"
#include "scriptblocks/player/classes/Scene.h"
#include "scriptblocks/player/classes/SimpleButton.h"
#include "scriptblocks/player/classes/StaticText.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

OxmObject* MovieClipBodies::get_currentLabels(script::Env env, MovieClipObject* self)
{
    Atom scene = script::getProperty(env, self->atom(), classes::MovieClip::names::currentScene);
    Atom labels = script::coerce(env, script::getProperty(env, scene, classes::Scene::names::labels), BuiltinClassId::Array);
    return isObjectAtom(labels) ? atomPointer<OxmObject>(labels) : nullptr;
}

void FrameLabelBodies::instanceInit(script::Env env, FrameLabelObject* self, String* name, int32_t frame)
{
    eb::constructBase(env, self, {});
    self->ctor(name, frame);
}

void SimpleButtonBodies::instanceInit(script::Env env, SimpleButtonObject* self, DisplayObject* upState, DisplayObject* overState,
                                      DisplayObject* downState, DisplayObject* hitTestState)
{
    using names = classes::SimpleButton::names;
    self->construct();
    eb::constructBase(env, self, {});
    const struct {
        DisplayObject* state;
        uint32_t name;
    } states[] = {{upState, names::upState}, {overState, names::overState}, {downState, names::downState},
                  {hitTestState, names::hitTestState}};
    for (const auto& s : states) {
        if (s.state)
            script::setProperty(env, self->atom(), s.name, s.state->atom());
    }
    script::callProperty(env, self->atom(), names::_updateButton);
}

} // namespace qorex::scriptblocks::player
