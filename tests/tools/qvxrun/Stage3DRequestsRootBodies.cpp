// Stage3DRequestsRoot calls requestContext3DMatchingProfiles on
// stage.stage3Ds[0] with the host variables' "profiles" (names between
// commas) and logs "request made" or what the call raised. When the
// context comes it logs "context3DCreate <profile>", then, with error
// checking on, draws one triangle until a draw raises (at most 40,000
// times) and logs "draws <count> then <error>", presents, logs "after
// present: <ok or error>" for one more draw, disposes the context without
// recreating it and logs "disposed: <driverInfo>". Every frame after that
// logs "frame: no context" while stage3D.context3D stays null; a failed
// request logs "error <errorID>".

#include "scriptblocks/cliptest/classes/Stage3DRequestsRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/Stage3DBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

#include <sstream>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kContext3D {"context3D"};
constinit script::Literal kRequestMatching {"requestContext3DMatchingProfiles"};
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kProfiles {"profiles"};
constinit script::Literal kProfile {"profile"};
constinit script::Literal kPush {"push"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kDriverInfo {"driverInfo"};
constinit script::Literal kEnableErrorChecking {"enableErrorChecking"};
constinit script::Literal kConfigureBackBuffer {"configureBackBuffer"};
constinit script::Literal kCreateProgram {"createProgram"};
constinit script::Literal kUpload {"upload"};
constinit script::Literal kSetProgram {"setProgram"};
constinit script::Literal kSetVertexBufferAt {"setVertexBufferAt"};
constinit script::Literal kClear {"clear"};
constinit script::Literal kDrawTriangles {"drawTriangles"};
constinit script::Literal kPresent {"present"};
constinit script::Literal kDispose {"dispose"};

// Bounds the draw loop, so a context that never raises still lets the run end. It has to stay
// above the 32,768 draws the test expects, or the loop would stop before the error shows.
constexpr int kMostDraws = 40000;

// An empty string stands for a call that raised nothing.
std::string outcome(const std::string& raised) { return raised.empty() ? "ok" : raised; }

} // namespace

void Stage3DRequestsRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom stage3D = firstStage3D(env, me);
    const Atom parameters = script::getProperty(env, script::getProperty(env, me, kLoaderInfo), kParameters);
    const Atom written = script::getProperty(env, parameters, kProfiles);
    // Both listeners are in place before the request goes out, so neither answer can come unheard.
    listen(env, stage3D, "context3DCreate", script::getProperty(env, me, kCreatedName));
    listen(env, stage3D, "error", script::getProperty(env, me, kFailedName));
    // The vector is built inside the attempt too, so an error from making or filling it is logged
    // as "request raised" like one from the request itself.
    const std::string raised = attempt(env, [&] {
        const Atom profiles = newNamed(env, "Vector.<String>");
        // Without the variable the stream is empty, the loop never runs and the request goes out
        // with an empty vector. "standard,baseline" pushes two names in that order; spaces are
        // kept, and "a,,b" pushes an empty name in the middle.
        std::istringstream names(isNullOrUndefinedAtom(written) ? std::string() : text(env, written));
        for (std::string name; std::getline(names, name, ',');)
            script::callProperty(env, profiles, kPush, { str(env, name.c_str()) });
        script::callProperty(env, stage3D, kRequestMatching, { profiles });
    });
    log(env, raised.empty() ? "request made" : "request raised " + raised);
}

void Stage3DRequestsRootBodies::created(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    const Atom stage3D = firstStage3D(env, me);
    const Atom context = script::getProperty(env, stage3D, kContext3D);
    log(env, "context3DCreate " + text(env, script::getProperty(env, context, kProfile)));
    // Declared outside the set-up lambda because the draws further down need the buffer that the
    // lambda makes.
    Atom indices = kNullObjectAtom;
    const std::string setUp = attempt(env, [&] {
        // The loop below ends on a raised error, and a failing draw raises only with error
        // checking on.
        script::setProperty(env, context, kEnableErrorChecking, kTrueAtom);
        script::callProperty(env, context, kConfigureBackBuffer, { num(env, 32), num(env, 32), num(env, 0), kFalseAtom });
        const Atom program = script::callProperty(env, context, kCreateProgram);
        // The smallest pair that draws: the position is va0 unchanged, so the vertices below are
        // already in clip space, and the colour is the constant fc0.
        script::callProperty(env, program, kUpload,
                             { programBytes(env, "vertex 1\nmov vo, va0\n"), programBytes(env, "fragment 1\nmov oc, fc0\n") });
        script::callProperty(env, context, kSetProgram, { program });
        // Three vertices of four floats, (-1, -1, 0, 1), (1, -1, 0, 1) and (0, 1, 0, 1); the 4 is
        // the floats per vertex and has to agree with "float4" below.
        const Atom vertices = vertexBufferOf(env, context, { -1, -1, 0, 1, 1, -1, 0, 1, 0, 1, 0, 1 }, 4);
        script::callProperty(env, context, kSetVertexBufferAt, { num(env, 0), vertices, num(env, 0), str(env, "float4") });
        indices = indexBufferOf(env, context, { 0, 1, 2 });
        script::callProperty(env, context, kClear);
    });
    // Returning here also skips the enterFrame listener, so a failed set-up logs no "frame:"
    // lines.
    if (!setUp.empty()) {
        log(env, "set-up raised " + setUp);
        return;
    }
    int draws = 0;
    std::string raised;
    while (draws < kMostDraws && raised.empty()) {
        raised = attempt(env, [&] { script::callProperty(env, context, kDrawTriangles, { indices }); });
        // Adds one only when the draw raised nothing, so the failing draw isn't counted: if draw
        // 32,769 raises, the log says 32768. If none raises, it reads "draws 40000 then ok".
        draws += raised.empty();
    }
    log(env, "draws " + std::to_string(draws) + " then " + outcome(raised));
    // Present ends the frame whose draws ran out, and the new frame is cleared before it is drawn
    // to. One attempt covers all four calls, so "ok" means that each of them went through.
    const std::string after = attempt(env, [&] {
        script::callProperty(env, context, kPresent);
        script::callProperty(env, context, kClear);
        script::callProperty(env, context, kDrawTriangles, { indices });
        script::callProperty(env, context, kPresent);
    });
    log(env, "after present: " + outcome(after));
    // The false argument asks for no replacement context, which is why later frames find context3D
    // null.
    const std::string disposed = attempt(env, [&] { script::callProperty(env, context, kDispose, { kFalseAtom }); });
    // The local atom still reaches the disposed context, so driverInfo can be read from it; if
    // dispose raised, its error takes that place in the line.
    log(env, "disposed: " + (disposed.empty() ? text(env, script::getProperty(env, context, kDriverInfo)) : disposed));
    // Added last, so "frame: no context" can only follow the "disposed:" line. In the test's
    // four-frame run it appears three times, for frames 1 to 3.
    listen(env, me, "enterFrame", script::getProperty(env, me, kFrame));
}

void Stage3DRequestsRootBodies::failed(script::Env env, OxmObject*, OxmObject* event) { logRequestError(env, event); }

// Looks context3D up afresh on each frame instead of keeping the disposed context, so a context
// that came back would silence the line.
void Stage3DRequestsRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    if (isNullOrUndefinedAtom(script::getProperty(env, firstStage3D(env, self->atom()), kContext3D)))
        log(env, "frame: no context");
}

} // namespace qorex::scriptblocks::cliptest
