// The compiled bodies of the shader classes: constructors that hand their
// arguments to the properties, and Shader's byteCode setter, which wraps
// the bytes in a new ShaderData.

#include "player/events/EventNatives.h"
#include "player/shaders/script/ShaderNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/Shader.h"
#include "scriptblocks/player/classes/ShaderData.h"
#include "scriptblocks/player/classes/ShaderInput.h"
#include "scriptblocks/player/classes/ShaderJob.h"
#include "scriptblocks/player/classes/ShaderParameter.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

void ShaderBodies::instanceInit(script::Env env, ShaderObject* self, OxmObject* code)
{
    eb::constructBase(env, self, {});
    // Without code the setter is skipped, so a Shader made with no argument simply has no data and
    // hasByteCode answers false. Calling the setter with null would end in the TypeError of
    // _setByteCode instead.
    if (code)
        script::callMethod(env, self, classes::Shader::set_byteCode, {code->atom()});
}

void ShaderBodies::set_byteCode(script::Env env, ShaderObject* self, OxmObject* code)
{
    // Null is passed on rather than tested here: the ShaderData constructor hands it to
    // _setByteCode, which raises the error before set_data runs, so the Shader's earlier data
    // stays in place.
    OxmObject* data = eb::constructClass(env, classes::ShaderData::names::self, {code ? code->atom() : kNullObjectAtom});
    script::callMethod(env, self, classes::Shader::set_data, {data->atom()});
}

void ShaderDataBodies::instanceInit(script::Env env, ShaderDataObject* self, OxmObject* byteCode)
{
    eb::constructBase(env, self, {});
    self->_setByteCode(byteCode);
}

void ShaderInputBodies::instanceInit(script::Env env, ShaderInputObject* self) { eb::constructBase(env, self, {}); }

void ShaderParameterBodies::instanceInit(script::Env env, ShaderParameterObject* self)
{
    eb::constructBase(env, self, {});
}

void ShaderJobBodies::instanceInit(script::Env env, ShaderJobObject* self, ShaderObject* shader, Atom target,
                                   int32_t width, int32_t height)
{
    eb::constructBase(env, self, {});
    OxmCore* core = env.core();
    if (shader)
        script::callMethod(env, self, classes::ShaderJob::set_shader, {shader->atom()});
    // The target is tested by script truth, so null, undefined, 0 and false leave the property at
    // its default without an error, while any other value reaches set_target whatever its type.
    if (script::toBoolean(env, target))
        script::callMethod(env, self, classes::ShaderJob::set_target, {target});
    // Unlike shader and target, the sizes are handed over untested, so 0 and negative values go
    // through the setters too.
    script::callMethod(env, self, classes::ShaderJob::set_width, {core->intToAtom(width)});
    script::callMethod(env, self, classes::ShaderJob::set_height, {core->intToAtom(height)});
}

} // namespace qorex::scriptblocks::player
