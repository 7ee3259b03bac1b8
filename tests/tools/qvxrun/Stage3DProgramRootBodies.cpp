// Stage3DProgramRoot: requests a context of the host variables' "profile"
// on stage.stage3Ds[0]. When it comes, makes a program and logs
// "upload <what>: ok" or "upload <what>: <error>" for a small pair and
// then for a pair whose fragment stage is sixty sines (2,401 native
// slots, over the 2,048 of "baseline"); logs "draw: ok" or "draw:
// <error>" for a triangle drawn with that program, which a failed upload
// leaves unusable; then uploads a pair reading fc27. Every frame then uploads the small pair again and logs
// "frame upload: ..." whenever the result differs from the last frame's.

#include "scriptblocks/cliptest/classes/Stage3DProgramRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/render/3d/support/NativeLimitPrograms.h"
#include "tests/tools/qvxrun/Stage3DBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kContext3D {"context3D"};
constinit script::Literal kRequestContext3D {"requestContext3D"};
constinit script::Literal kCreateProgram {"createProgram"};
constinit script::Literal kUpload {"upload"};
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kProfile {"profile"};
constinit script::Literal kProgram {"program"};
constinit script::Literal kLast {"last"};
constinit script::Literal kCreated {"created"};
constinit script::Literal kFailed {"failed"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kEnableErrorChecking {"enableErrorChecking"};
constinit script::Literal kConfigureBackBuffer {"configureBackBuffer"};
constinit script::Literal kSetProgram {"setProgram"};
constinit script::Literal kSetVertexBufferAt {"setVertexBufferAt"};
constinit script::Literal kClear {"clear"};
constinit script::Literal kDrawTriangles {"drawTriangles"};
constinit script::Literal kPresent {"present"};

using render::test::kSmallFragmentProgram;
using render::test::kSmallVertexProgram;
using render::test::sixtySinesFragmentProgram;

std::string upload(script::Env env, Atom program, const std::string& fragment)
{
    const std::string raised = attempt(env, [&] {
        script::callProperty(env, program, kUpload, {programBytes(env, kSmallVertexProgram), programBytes(env, fragment)});
    });
    return raised.empty() ? "ok" : raised;
}

// The only shader of a run whose GL source names "fc27", so a test can
// break its compile alone.
constexpr const char* kFc27FragmentProgram = "fragment 1\nmov oc, fc27\n";

// One triangle drawn with 'program' on a small back buffer and presented,
// with error checking on (off, a draw that fails raises nothing).
std::string draw(script::Env env, Atom context, Atom program)
{
    const std::string raised = attempt(env, [&] {
        script::setProperty(env, context, kEnableErrorChecking, kTrueAtom);
        script::callProperty(env, context, kConfigureBackBuffer, {num(env, 32), num(env, 32), num(env, 0), kFalseAtom});
        const Atom vertices = vertexBufferOf(env, context, {-1, -1, 0, 1, 1, -1, 0, 1, 0, 1, 0, 1}, 4);
        const Atom indices = indexBufferOf(env, context, {0, 1, 2});
        script::callProperty(env, context, kClear);
        script::callProperty(env, context, kSetProgram, {program});
        script::callProperty(env, context, kSetVertexBufferAt, {num(env, 0), vertices, num(env, 0), str(env, "float4")});
        script::callProperty(env, context, kDrawTriangles, {indices});
        script::callProperty(env, context, kPresent);
    });
    return raised.empty() ? "ok" : raised;
}

} // namespace

void Stage3DProgramRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom stage3D = firstStage3D(env, self->atom());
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
    const Atom context = script::getProperty(env, firstStage3D(env, self->atom()), kContext3D);
    const Atom program = script::callProperty(env, context, kCreateProgram);
    log(env, "upload small pair: " + upload(env, program, kSmallFragmentProgram));
    log(env, "upload sixty sines: " + upload(env, program, sixtySinesFragmentProgram()));
    log(env, "draw: " + draw(env, context, program));
    log(env, "upload fc27: " + upload(env, program, kFc27FragmentProgram));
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
