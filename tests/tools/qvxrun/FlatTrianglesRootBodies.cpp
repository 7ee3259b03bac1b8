// Stage3DTrianglesRoot asks stage.stage3Ds[0] for a context and, once it
// comes, makes a program (the constant colour fc0), one vertex buffer and
// one index buffer holding the triangles, then on that event and every
// frame clears, draws each triangle with its colour and presents; it logs
// "context3DCreate", "error <errorID>" or what a call raised.
// GraphicsTrianglesRoot fills the clear colour and the same triangles in
// its own Graphics, in the order that gives the same picture.

#include "scriptblocks/cliptest/classes/GraphicsTrianglesRoot.h"
#include "scriptblocks/cliptest/classes/Stage3DTrianglesRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/Stage3DBodySupport.h"
#include "tests/tools/qvxrun/FlatTriangles.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

#include <vector>

namespace qorex::scriptblocks::cliptest {

using namespace support;
using coreplayer::test::FlatTriangle;

namespace {

// Names two different properties: the Stage3D's own context, read in created, and the slot on the
// root where created keeps it for drawFrame.
constinit script::Literal kContext3D {"context3D"};
constinit script::Literal kProgram {"program"};
constinit script::Literal kVertices {"vertices"};
constinit script::Literal kIndices {"indices"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kConfigureBackBuffer {"configureBackBuffer"};
constinit script::Literal kCreateProgram {"createProgram"};
constinit script::Literal kUpload {"upload"};
constinit script::Literal kEnableErrorChecking {"enableErrorChecking"};
constinit script::Literal kSetProgram {"setProgram"};
constinit script::Literal kSetVertexBufferAt {"setVertexBufferAt"};
constinit script::Literal kSetDepthTest {"setDepthTest"};
constinit script::Literal kSetBlendFactors {"setBlendFactors"};
constinit script::Literal kSetConstants {"setProgramConstantsFromVector"};
constinit script::Literal kClear {"clear"};
constinit script::Literal kDrawTriangles {"drawTriangles"};
constinit script::Literal kPresent {"present"};

// Builds the four numbers of one fragment constant, red, green, blue and alpha, each from 0 to 1.
// An rgb of 0xFF8000 on an opaque triangle gives 1, 128/255 (about 0.502), 0, 1.
Atom colourOf(script::Env env, const FlatTriangle& t)
{
    return vectorOf<DoubleVectorClass>(env, BuiltinClassId::VectorDouble,
                                       std::vector<double> { double((t.rgb >> 16) & 0xFF) / 255,
                                                             double((t.rgb >> 8) & 0xFF) / 255, double(t.rgb & 0xFF) / 255,
                                                             t.alpha });
}


// Relies on the four properties created stores on the root, and sets all the state it needs again
// on each call, so no frame depends on the one before.
void drawFrame(script::Env env, Atom self)
{
    const Atom context = script::getProperty(env, self, kContext3D);
    if (!isObjectAtom(context))
        return;
    // A raise anywhere inside skips the rest of the frame, present included, and is logged below;
    // the next frame tries again.
    const std::string raised = attempt(env, [&] {
        // With checking on, a bad draw raises at the call itself, where attempt can turn it into a
        // log line.
        script::setProperty(env, context, kEnableErrorChecking, kTrueAtom);
        script::callProperty(env, context, kSetProgram, { script::getProperty(env, self, kProgram) });
        script::callProperty(env, context, kSetVertexBufferAt,
                             { num(env, 0), script::getProperty(env, self, kVertices), num(env, 0), str(env, "float4") });
        // Opaque depths run from 0.2 to 0.796 in drawing order, so a later triangle loses wherever
        // an earlier one lies. Blended depths fall from 0.15 to 0.052, so each of those passes
        // over all that was drawn before it.
        script::callProperty(env, context, kSetDepthTest, { kTrueAtom, str(env, "less") });
        // An alpha of 1 replaces the pixel, so one pair of factors serves the opaque and the
        // blended triangles alike.
        script::callProperty(env, context, kSetBlendFactors, { str(env, "sourceAlpha"), str(env, "oneMinusSourceAlpha") });
        const uint32_t clear = coreplayer::test::kFlatClearColour;
        script::callProperty(env, context, kClear,
                             { num(env, channel(clear, 16)), num(env, channel(clear, 8)), num(env, channel(clear, 0)), num(env, 1) });
        const Atom indices = script::getProperty(env, self, kIndices);
        int first = 0;
        // The fixed seed makes this list identical to the one created filled the buffers from,
        // which is what pairs each colour with its own corners.
        for (const FlatTriangle& t : coreplayer::test::flatTriangles()) {
            script::callProperty(env, context, kSetConstants, { str(env, "fragment"), num(env, 0), colourOf(env, t) });
            // The offset counts indices while the last argument counts triangles: triangle 2
            // starts at index 6. Each triangle needs its own call because its colour is a constant
            // set just before.
            script::callProperty(env, context, kDrawTriangles, { indices, num(env, first), num(env, 1) });
            first += 3;
        }
        script::callProperty(env, context, kPresent);
    });
    if (!raised.empty())
        log(env, "draw raised " + raised);
}

} // namespace

// Nothing can be drawn yet: the context arrives later through created, or the request ends in
// failed.
void Stage3DTrianglesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom stage3D = firstStage3D(env, me);
    requestContext(env, me, stage3D);
}

void Stage3DTrianglesRootBodies::created(script::Env env, OxmObject* self, OxmObject* event)
{
    log(env, "context3DCreate");
    const Atom me = self->atom();
    const std::string raised = attempt(env, [&] {
        const Atom context = script::getProperty(env, firstStage3D(env, me), kContext3D);
        // The size matches the stage so that one back buffer pixel is one stage pixel. The 0 asks
        // for no antialiasing, and the true for the depth buffer that the depth test needs.
        script::callProperty(env, context, kConfigureBackBuffer,
                             { num(env, coreplayer::test::kFlatStageWidth), num(env, coreplayer::test::kFlatStageHeight),
                               num(env, 0), kTrueAtom });
        const Atom program = script::callProperty(env, context, kCreateProgram);
        // The vertex program passes positions through unchanged, so the corners must already be in
        // clip space.
        script::callProperty(env, program, kUpload,
                             { programBytes(env, "vertex 1\nmov vo, va0\n"), programBytes(env, "fragment 1\nmov oc, fc0\n") });
        std::vector<double> corners;
        std::vector<uint32_t> order;
        for (const FlatTriangle& t : coreplayer::test::flatTriangles()) {
            for (int k = 0; k < 3; ++k) {
                // Maps stage pixels to clip space, with y flipped because it grows downwards on
                // the stage: (0, 0) becomes (-1, 1), (550, 400) becomes (1, -1) and (137.5, 100)
                // becomes (-0.5, 0.5). A w of 1 leaves x, y and z as they are.
                corners.insert(corners.end(), { t.x[k] / (coreplayer::test::kFlatStageWidth / 2.0) - 1,
                                                1 - t.y[k] / (coreplayer::test::kFlatStageHeight / 2.0), t.z, 1 });
                // Corners are not shared, so the indices simply count 0, 1, 2 and on to 599.
                order.push_back(uint32_t(order.size()));
            }
        }
        // Four numbers a vertex, matching the "float4" that drawFrame binds.
        const Atom vertices = vertexBufferOf(env, context, corners, 4);
        const Atom indices = indexBufferOf(env, context, order);
        // Stored only once everything above has succeeded, so a raise before this point leaves
        // drawFrame no context and it returns at once.
        script::setProperty(env, me, kContext3D, context);
        script::setProperty(env, me, kProgram, program);
        script::setProperty(env, me, kVertices, vertices);
        script::setProperty(env, me, kIndices, indices);
    });
    if (!raised.empty()) {
        log(env, "set-up raised " + raised);
        return;
    }
    drawFrame(env, me);
    // Registered last, so a failed set-up never starts the frame redraws.
    listen(env, me, "enterFrame", script::getProperty(env, me, kFrame));
}

void Stage3DTrianglesRootBodies::failed(script::Env env, OxmObject*, OxmObject* event) { logRequestError(env, event); }

void Stage3DTrianglesRootBodies::frame(script::Env env, OxmObject* self, OxmObject*) { drawFrame(env, self->atom()); }

// Draws once, with no frame listener, since Graphics keeps its shapes between frames.
void GraphicsTrianglesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom g = script::getProperty(env, self->atom(), kGraphics);
    // The ground stands in for the 3D clear and must come first, as later fills paint over it.
    script::callProperty(env, g, kBeginFill, { num(env, coreplayer::test::kFlatClearColour), num(env, 1) });
    script::callProperty(env, g, kDrawRect,
                         { num(env, 0), num(env, 0), num(env, coreplayer::test::kFlatStageWidth),
                           num(env, coreplayer::test::kFlatStageHeight) });
    script::callProperty(env, g, kEndFill);
    for (const FlatTriangle& t : coreplayer::test::flatTrianglesPainterOrder()) {
        // A fill of its own for each triangle makes overlaps blend layer by layer; inside one
        // shared fill, overlapping outlines would combine into a single shape.
        script::callProperty(env, g, kBeginFill, { num(env, t.rgb), num(env, t.alpha) });
        script::callProperty(env, g, kMoveTo, { num(env, t.x[0]), num(env, t.y[0]) });
        script::callProperty(env, g, kLineTo, { num(env, t.x[1]), num(env, t.y[1]) });
        script::callProperty(env, g, kLineTo, { num(env, t.x[2]), num(env, t.y[2]) });
        script::callProperty(env, g, kLineTo, { num(env, t.x[0]), num(env, t.y[0]) });
        script::callProperty(env, g, kEndFill);
    }
}

} // namespace qorex::scriptblocks::cliptest
