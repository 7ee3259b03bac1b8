// The incoming stream's clip: its timeline stops at frame 1 (idle) and at
// frame 9 (the stream running); the liquid moves it between the two.

#include "scriptblocks/lab/classes/PourIn.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {
} // namespace

void PourInBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    script::callProperty(env, self->atom(), called::addFrameScript,
        {script::toAtom(env, int32_t(0)), script::getProperty(env, self->atom(), classes::PourIn::names::frame1),
            script::toAtom(env, int32_t(8)), script::getProperty(env, self->atom(), classes::PourIn::names::frame9)});
}

void PourInBodies::frame1(script::Env env, OxmObject* self) { script::callProperty(env, self->atom(), called::stop); }

void PourInBodies::frame9(script::Env env, OxmObject* self) { script::callProperty(env, self->atom(), called::stop); }

} // namespace qorex::scriptblocks::lab
