// Stage3DQuadRoot asks stage.stage3Ds[0] for a context and, once it comes,
// makes a 256 x 256 Texture from a BitmapData of the picture, a program
// sampling it "nearest" at the interpolated coordinates, and a quad over
// the stage's top-left 256 x 256 pixels; then it clears, draws and
// presents on that event and every frame, logging "context3DCreate",
// "error <errorID>" or what a call raised. GraphicsQuadRoot fills the clear
// colour and then the same BitmapData as a bitmap fill of that square.

#include "scriptblocks/cliptest/classes/GraphicsQuadRoot.h"
#include "scriptblocks/cliptest/classes/Stage3DQuadRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"
#include "tests/tools/qvxrun/Stage3DBodySupport.h"
#include "tests/tools/qvxrun/FlatTriangles.h"
#include "tests/tools/qvxrun/TexturedQuad.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

#include <vector>

namespace qorex::scriptblocks::cliptest {

using namespace support;
using coreplayer::test::kFlatStageHeight;
using coreplayer::test::kFlatStageWidth;
using coreplayer::test::kQuadSide;

namespace {

constinit script::Literal kRequestContext3D {"requestContext3D"};
constinit script::Literal kContext3D {"context3D"};
constinit script::Literal kProgram {"program"};
constinit script::Literal kVertices {"vertices"};
constinit script::Literal kIndices {"indices"};
constinit script::Literal kTexture {"texture"};
constinit script::Literal kCreated {"created"};
constinit script::Literal kFailed {"failed"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kEndFill {"endFill"};
constinit script::Literal kSetPixel32 {"setPixel32"};
constinit script::Literal kConfigureBackBuffer {"configureBackBuffer"};
constinit script::Literal kCreateProgram {"createProgram"};
constinit script::Literal kCreateTexture {"createTexture"};
constinit script::Literal kUploadFromBitmapData {"uploadFromBitmapData"};
constinit script::Literal kUpload {"upload"};
constinit script::Literal kEnableErrorChecking {"enableErrorChecking"};
constinit script::Literal kSetProgram {"setProgram"};
constinit script::Literal kSetVertexBufferAt {"setVertexBufferAt"};
constinit script::Literal kSetTextureAt {"setTextureAt"};
constinit script::Literal kClear {"clear"};
constinit script::Literal kDrawTriangles {"drawTriangles"};
constinit script::Literal kPresent {"present"};
constinit script::Literal kBeginBitmapFill {"beginBitmapFill"};


// The picture as an opaque BitmapData.
Atom pictureBitmap(script::Env env)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    const Atom bitmap = script::construct(env, top->playerClass(player::classes::BitmapData::id)->atom(),
                                          { num(env, kQuadSide), num(env, kQuadSide), kFalseAtom, num(env, 0) });
    for (int y = 0; y < kQuadSide; ++y)
        for (int x = 0; x < kQuadSide; ++x)
            script::callProperty(env, bitmap, kSetPixel32, { num(env, x), num(env, y), num(env, coreplayer::test::quadPixel(x, y)) });
    return bitmap;
}

void drawFrame(script::Env env, Atom self)
{
    const Atom context = script::getProperty(env, self, kContext3D);
    if (!isObjectAtom(context))
        return;
    const std::string raised = attempt(env, [&] {
        script::setProperty(env, context, kEnableErrorChecking, kTrueAtom);
        script::callProperty(env, context, kSetProgram, { script::getProperty(env, self, kProgram) });
        const Atom vertices = script::getProperty(env, self, kVertices);
        script::callProperty(env, context, kSetVertexBufferAt, { num(env, 0), vertices, num(env, 0), str(env, "float2") });
        script::callProperty(env, context, kSetVertexBufferAt, { num(env, 1), vertices, num(env, 2), str(env, "float2") });
        script::callProperty(env, context, kSetTextureAt, { num(env, 0), script::getProperty(env, self, kTexture) });
        const uint32_t clear = coreplayer::test::kFlatClearColour;
        script::callProperty(env, context, kClear,
                             { num(env, channel(clear, 16)), num(env, channel(clear, 8)), num(env, channel(clear, 0)), num(env, 1) });
        script::callProperty(env, context, kDrawTriangles, { script::getProperty(env, self, kIndices), num(env, 0), num(env, 2) });
        script::callProperty(env, context, kPresent);
    });
    if (!raised.empty())
        log(env, "draw raised " + raised);
}

} // namespace

void Stage3DQuadRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom stage3D = firstStage3D(env, me);
    listen(env, stage3D, "context3DCreate", script::getProperty(env, me, kCreated));
    listen(env, stage3D, "error", script::getProperty(env, me, kFailed));
    const std::string raised = attempt(env, [&] { script::callProperty(env, stage3D, kRequestContext3D); });
    log(env, raised.empty() ? "request made" : "request raised " + raised);
}

void Stage3DQuadRootBodies::created(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "context3DCreate");
    const Atom me = self->atom();
    const std::string raised = attempt(env, [&] {
        const Atom stage3D = firstStage3D(env, me);
        const Atom context = script::getProperty(env, stage3D, kContext3D);
        script::callProperty(env, context, kConfigureBackBuffer,
                             { num(env, kFlatStageWidth), num(env, kFlatStageHeight), num(env, 0), kTrueAtom });
        const Atom texture = script::callProperty(env, context, kCreateTexture,
                                                  { num(env, kQuadSide), num(env, kQuadSide), str(env, "bgra"), kFalseAtom });
        script::callProperty(env, texture, kUploadFromBitmapData, { pictureBitmap(env), num(env, 0) });
        const Atom program = script::callProperty(env, context, kCreateProgram);
        script::callProperty(env, program, kUpload,
                             { programBytes(env, "vertex 1\nmov vo, va0\nmov v0, va1\n"),
                               programBytes(env, "fragment 1\ntex ft0, v0, fs0 <2d,nearest,mipnone,clamp>\nmov oc, ft0\n") });
        // The square's corners in clip space with their texture coordinates (v 0 at the top).
        const double right = -1 + 2.0 * kQuadSide / kFlatStageWidth, bottom = 1 - 2.0 * kQuadSide / kFlatStageHeight;
        const std::vector<double> corners { -1, 1, 0, 0, right, 1, 1, 0, -1, bottom, 0, 1, right, bottom, 1, 1 };
        const Atom vertices = vertexBufferOf(env, context, corners, 4);
        const Atom indices = indexBufferOf(env, context, { 0, 1, 2, 2, 1, 3 });
        script::setProperty(env, me, kContext3D, context);
        script::setProperty(env, me, kProgram, program);
        script::setProperty(env, me, kVertices, vertices);
        script::setProperty(env, me, kIndices, indices);
        script::setProperty(env, me, kTexture, texture);
    });
    if (!raised.empty()) {
        log(env, "set-up raised " + raised);
        return;
    }
    drawFrame(env, me);
    listen(env, me, "enterFrame", script::getProperty(env, me, kFrame));
}

void Stage3DQuadRootBodies::failed(script::Env env, OxmObject*, OxmObject* event)
{
    log(env, "error " + text(env, script::getProperty(env, event->atom(), kErrorID)));
}

void Stage3DQuadRootBodies::frame(script::Env env, OxmObject* self, OxmObject*) { drawFrame(env, self->atom()); }

void GraphicsQuadRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom g = script::getProperty(env, self->atom(), kGraphics);
    script::callProperty(env, g, kBeginFill, { num(env, coreplayer::test::kFlatClearColour), num(env, 1) });
    script::callProperty(env, g, kDrawRect, { num(env, 0), num(env, 0), num(env, kFlatStageWidth), num(env, kFlatStageHeight) });
    script::callProperty(env, g, kEndFill);
    script::callProperty(env, g, kBeginBitmapFill, { pictureBitmap(env), kNullObjectAtom, kFalseAtom, kFalseAtom });
    script::callProperty(env, g, kDrawRect, { num(env, 0), num(env, 0), num(env, kQuadSide), num(env, kQuadSide) });
    script::callProperty(env, g, kEndFill);
}

} // namespace qorex::scriptblocks::cliptest
