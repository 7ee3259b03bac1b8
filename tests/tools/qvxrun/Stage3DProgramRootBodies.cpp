// Stage3DProgramRoot: requests a context of the host variables' "profile"
// on stage.stage3Ds[0]. When it comes, makes a program and logs
// "upload <what>: ok" or "upload <what>: <error>" for a small pair and
// then for a pair whose fragment stage is sixty sines (2,401 native
// slots, over the 2,048 of "baseline"). Every frame then uploads the small pair again and logs "frame upload: ..."
// whenever the result differs from the last frame's.

#include "scriptblocks/cliptest/classes/Stage3DProgramRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/render/3d/support/NativeLimitPrograms.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "tools/tshl/TshlAssembler.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kStage {"stage"};
constinit script::Literal kStage3Ds {"stage3Ds"};
constinit script::Literal kContext3D {"context3D"};
constinit script::Literal kRequestContext3D {"requestContext3D"};
constinit script::Literal kCreateProgram {"createProgram"};
constinit script::Literal kUpload {"upload"};
constinit script::Literal kEndian {"endian"};
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kProfile {"profile"};
constinit script::Literal kProgram {"program"};
constinit script::Literal kLast {"last"};
constinit script::Literal kCreated {"created"};
constinit script::Literal kFailed {"failed"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kErrorID {"errorID"};

using render::test::kSmallFragmentProgram;
using render::test::kSmallVertexProgram;
using render::test::sixtySinesFragmentProgram;

// The assembled program in a little-endian ByteArray.
Atom programBytes(script::Env env, const std::string& source)
{
    const tshltool::AssembleResult assembled = tshltool::assembleTshl(source);
    auto* array = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    for (size_t i = 0; i < assembled.bytes.size(); ++i)
        array->array()->setIndex(uint32_t(i), assembled.bytes[i]);
    script::setProperty(env, array->atom(), kEndian, str(env, "littleEndian"));
    return array->atom();
}

Atom firstStage3D(script::Env env, OxmObject* self)
{
    const Atom stage = script::getProperty(env, self->atom(), kStage);
    if (!isObjectAtom(stage))
        return kNullObjectAtom;
    const Atom list = script::getProperty(env, stage, kStage3Ds);
    return atomPointer<OxmObject>(list)->getUintProperty(0);
}

std::string upload(script::Env env, Atom program, const std::string& fragment)
{
    const std::string raised = attempt(env, [&] {
        script::callProperty(env, program, kUpload, {programBytes(env, kSmallVertexProgram), programBytes(env, fragment)});
    });
    return raised.empty() ? "ok" : raised;
}

} // namespace

void Stage3DProgramRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom stage3D = firstStage3D(env, self);
    if (isNullOrUndefinedAtom(stage3D)) {
        log(env, "no stage");
        return;
    }
    const Atom parameters = script::getProperty(env, script::getProperty(env, me, kLoaderInfo), kParameters);
    Atom profile = script::getProperty(env, parameters, kProfile);
    if (isNullOrUndefinedAtom(profile))
        profile = str(env, "baseline");
    listen(env, stage3D, "context3DCreate", script::getProperty(env, me, kCreated));
    listen(env, stage3D, "error", script::getProperty(env, me, kFailed));
    listen(env, me, "enterFrame", script::getProperty(env, me, kFrame));
    const std::string raised = attempt(env, [&] {
        script::callProperty(env, stage3D, kRequestContext3D, {str(env, "auto"), profile});
    });
    log(env, raised.empty() ? "request " + text(env, profile) : "request raised " + raised);
}

void Stage3DProgramRootBodies::created(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom context = script::getProperty(env, firstStage3D(env, self), kContext3D);
    const Atom program = script::callProperty(env, context, kCreateProgram);
    log(env, "upload small pair: " + upload(env, program, kSmallFragmentProgram));
    log(env, "upload sixty sines: " + upload(env, program, sixtySinesFragmentProgram()));
    script::setProperty(env, self->atom(), kProgram, program);
}

void Stage3DProgramRootBodies::failed(script::Env env, OxmObject*, OxmObject* event)
{
    log(env, "error " + text(env, script::getProperty(env, event->atom(), kErrorID)));
}

void Stage3DProgramRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    const Atom program = script::getProperty(env, me, kProgram);
    if (isNullOrUndefinedAtom(program))
        return;
    const std::string result = upload(env, program, kSmallFragmentProgram);
    const Atom last = script::getProperty(env, me, kLast);
    if (!isNullOrUndefinedAtom(last) && text(env, last) == result)
        return;
    log(env, "frame upload: " + result);
    script::setProperty(env, me, kLast, str(env, result.c_str()));
}

} // namespace qorex::scriptblocks::cliptest
