// The textured Stage3D movies and their Graphics twins (TexturedQuadRoot.decl).
// Each Stage3D class asks stage.stage3Ds[0] for a context and, once it
// comes, uploads its pictures, programs and one vertex buffer of meshes;
// then it draws and presents on that event and every frame, logging
// "context3DCreate", "error <errorID>" or what a call raised. Vertices
// are (x, y, z) in clip space and (u, v) texture fractions.

#include "scriptblocks/cliptest/classes/GraphicsLinearRoot.h"
#include "scriptblocks/cliptest/classes/GraphicsQuadRoot.h"
#include "scriptblocks/cliptest/classes/GraphicsRenderTextureRoot.h"
#include "scriptblocks/cliptest/classes/Stage3DLinearRoot.h"
#include "scriptblocks/cliptest/classes/Stage3DQuadRoot.h"
#include "scriptblocks/cliptest/classes/Stage3DRenderTextureRoot.h"
#include "scriptblocks/cliptest/classes/StreamTextureRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"
#include "tests/tools/qvxrun/Stage3DBodySupport.h"
#include "tests/tools/qvxrun/StreamPlayAppend.h"
#include "tests/tools/qvxrun/FlatTriangles.h"
#include "tests/tools/qvxrun/TexturedQuad.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/MatrixIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

#include <functional>
#include <string>
#include <vector>

namespace qorex::scriptblocks::cliptest {

using namespace support;
using coreplayer::test::kFlatStageHeight;
using coreplayer::test::kFlatStageWidth;
using coreplayer::test::kQuadSide;
using coreplayer::test::MeshVertex;

namespace {

constinit script::Literal kRequestContext3D {"requestContext3D"};
constinit script::Literal kContext3D {"context3D"};
constinit script::Literal kProgram {"program"};
constinit script::Literal kMipProgram {"mipProgram"};
constinit script::Literal kFlatProgram {"flatProgram"};
constinit script::Literal kVertices {"vertices"};
constinit script::Literal kIndices {"indices"};
constinit script::Literal kTexture {"texture"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kCreated {"created"};
constinit script::Literal kFailed {"failed"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kErrorID {"errorID"};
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
constinit script::Literal kSetDepthTest {"setDepthTest"};
constinit script::Literal kSetConstants {"setProgramConstantsFromVector"};
constinit script::Literal kSetRenderToTexture {"setRenderToTexture"};
constinit script::Literal kSetRenderToBackBuffer {"setRenderToBackBuffer"};
constinit script::Literal kClear {"clear"};
constinit script::Literal kDrawTriangles {"drawTriangles"};
constinit script::Literal kPresent {"present"};
constinit script::Literal kBeginBitmapFill {"beginBitmapFill"};
// The same property name as kDrawTriangles under a second literal. This one is called on a
// Graphics object with vectors of points, indices and uvt data, the other on the context with an
// index buffer and a range.
constinit script::Literal kGraphicsDrawTriangles {"drawTriangles"};
constinit script::Literal kCreateVideoTexture {"createVideoTexture"};
constinit script::Literal kAttachNetStream {"attachNetStream"};
constinit script::Literal kConnect {"connect"};
constinit script::Literal kStream {"stream"};
constinit script::Literal kOnStatus {"onStatus"};
constinit script::Literal kBufferTime {"bufferTime"};
constinit script::Literal kFrames {"frames"};
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kSameAt {"sameAt"};
constinit script::Literal kDetachAt {"detachAt"};
constinit script::Literal kAttachAt {"attachAt"};
constinit script::Literal kDisposeAt {"disposeAt"};
constinit script::Literal kDispose {"dispose"};
constinit script::Literal kClient {"client"};
constinit script::Literal kUrl {"url"};
constinit script::Literal kDuration {"duration"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kOnTexture {"onTexture"};
constinit script::Literal kInfo {"info"};
constinit script::Literal kCode {"code"};
constinit script::Literal kType {"type"};
constinit script::Literal kStatus {"status"};
constinit script::Literal kColorSpace {"colorSpace"};

using PixelOf = uint32_t (*)(int, int);

// A side x side opaque BitmapData of 'pixel'.
Atom pictureBitmap(script::Env env, int side, PixelOf pixel)
{
    // Builds the picture pixel by pixel through script calls, so a 256-pixel side costs 65536
    // setPixel32 calls. The third constructor argument makes the bitmap opaque, which suits pixel
    // functions that return 0xFF in the alpha byte.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    const Atom bitmap = script::construct(env, top->playerClass(player::classes::BitmapData::id)->atom(),
                                          { num(env, side), num(env, side), kFalseAtom, num(env, 0) });
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            script::callProperty(env, bitmap, kSetPixel32, { num(env, x), num(env, y), num(env, pixel(x, y)) });
    return bitmap;
}

// A side x side 'bgra' Texture of 'context' holding 'pixel', or a target
// for render to texture left empty.
Atom textureOf(script::Env env, Atom context, int side, PixelOf pixel, bool renderTarget = false)
{
    const Atom texture = script::callProperty(env, context, kCreateTexture,
                                              { num(env, side), num(env, side), str(env, "bgra"), renderTarget ? kTrueAtom : kFalseAtom });
    // The upload fills mip level 0 and no other, so a texture made here with a picture has to be
    // sampled with 'mipnone'. A null 'pixel' skips the upload, and the contents must then come
    // from rendering into the texture.
    if (pixel)
        script::callProperty(env, texture, kUploadFromBitmapData, { pictureBitmap(env, side, pixel), num(env, 0) });
    return texture;
}

// A program passing (x, y, z) and (u, v) on and reading sampler 0 with 'sampling'.
Atom texturedProgram(script::Env env, Atom context, const std::string& sampling)
{
    // The vertex program copies va0 straight to the output position, so the buffer has to hold
    // clip-space coordinates already; no matrix constant is read. Sampling flags are part of the
    // fragment program's tex instruction, which is why two samplings of one texture need two
    // programs.
    const Atom program = script::callProperty(env, context, kCreateProgram);
    script::callProperty(env, program, kUpload,
                         { programBytes(env, "vertex 1\nmov vo, va0\nmov v0, va1\n"),
                           programBytes(env, "fragment 1\ntex ft0, v0, fs0 <" + sampling + ">\nmov oc, ft0\n") });
    return program;
}

// Appends 'mesh' (pixels of a width x height target) at depth 'z' and its
// triangles 'order' (offset by the vertices already there).
void appendMesh(std::vector<double>& vertices, std::vector<uint32_t>& indices, const std::vector<MeshVertex>& mesh,
                const std::vector<uint32_t>& order, double z, double width, double height)
{
    // A vertex is five numbers, x, y, z, u, v, so the vertex count is the size divided by 5. It
    // must be taken before the insertions below: with two rectangles (40 numbers) already there,
    // the next mesh's index 0 becomes 8. The loop maps pixels to clip space and flips y, since
    // clip space points up: in a 256 x 256 target the pixel (192, 192) becomes (0.5, -0.5).
    const uint32_t first = uint32_t(vertices.size() / 5);
    for (const MeshVertex& v : mesh)
        vertices.insert(vertices.end(), { v.x / (width / 2) - 1, 1 - v.y / (height / 2), z, v.u, v.v });
    for (uint32_t i : order)
        indices.push_back(first + i);
}

// An axis-aligned rectangle showing the whole texture.
std::vector<MeshVertex> rectangle(double left, double top, double right, double bottom)
{
    // The corners go top left, top right, bottom left, bottom right, not round the outline.
    // kRectangleOrder depends on this order.
    return { { left, top, 0, 0 }, { right, top, 1, 0 }, { left, bottom, 0, 1 }, { right, bottom, 1, 1 } };
}

// Two triangles sharing the diagonal from top right to bottom left, both wound clockwise on the
// stage. The six indices per rectangle are also what drawRenderTexture counts on when it works out
// where a mesh starts.
const std::vector<uint32_t> kRectangleOrder { 0, 1, 2, 2, 1, 3 };

// The common constructor body of the Stage3D movies. The context arrives later, by event, so this
// does no more than construct the base, listen and ask. The handlers are read from the object as
// its properties 'created' and 'failed', so a class using this needs both.
void requestContext(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom stage3D = firstStage3D(env, me);
    // Both listeners are in place before the request is made, so neither outcome can be missed.
    listen(env, stage3D, "context3DCreate", script::getProperty(env, me, kCreated));
    listen(env, stage3D, "error", script::getProperty(env, me, kFailed));
    const std::string raised = attempt(env, [&] { script::callProperty(env, stage3D, kRequestContext3D); });
    log(env, raised.empty() ? "request made" : "request raised " + raised);
}

void logFailure(script::Env env, OxmObject* event)
{
    log(env, "error " + text(env, script::getProperty(env, event->atom(), kErrorID)));
}

// The context of the event, its back buffer configured as the stage.
Atom configuredContext(script::Env env, Atom me)
{
    // The event is used just as the signal: the context itself is read from the Stage3D object.
    // The back buffer must be configured before anything is cleared or drawn; here it gets the
    // stage's size, no antialiasing, which would blend edge pixels, and a depth and stencil
    // buffer.
    log(env, "context3DCreate");
    const Atom context = script::getProperty(env, firstStage3D(env, me), kContext3D);
    script::callProperty(env, context, kConfigureBackBuffer,
                         { num(env, kFlatStageWidth), num(env, kFlatStageHeight), num(env, 0), kTrueAtom });
    return context;
}

// Runs 'setUp', then draws a first frame with 'draw' and every frame after.
void startDrawing(script::Env env, Atom me, const std::function<void()>& setUp, void (*draw)(script::Env, Atom))
{
    // If the set-up raises, the movie logs it and stops here: no first draw and no enterFrame
    // listener, so a half-built scene isn't retried every frame. 'setUp' is run before this
    // function returns, which lets the callers' lambdas capture their locals by reference.
    const std::string raised = attempt(env, setUp);
    if (!raised.empty()) {
        log(env, "set-up raised " + raised);
        return;
    }
    // The first picture is drawn within the context3DCreate event itself, without waiting for the
    // next enterFrame. 'draw' should be the function that the class's 'frame' method calls, so
    // that first and later frames match.
    draw(env, me);
    listen(env, me, "enterFrame", script::getProperty(env, me, kFrame));
}

// Binds the buffer laid out by appendMesh: the position at offset 0 as va0 and the texture
// fractions at offset 3 as va1, offsets counted in 32-bit values. The flat program reads va0
// alone, so for it stream 1 is unbound; otherwise the binding of an earlier textured draw would
// stay in force.
void setStreams(script::Env env, Atom context, Atom vertices, bool textured)
{
    script::callProperty(env, context, kSetVertexBufferAt, { num(env, 0), vertices, num(env, 0), str(env, "float3") });
    if (textured)
        script::callProperty(env, context, kSetVertexBufferAt, { num(env, 1), vertices, num(env, 3), str(env, "float2") });
    else
        script::callProperty(env, context, kSetVertexBufferAt, { num(env, 1), kNullObjectAtom, num(env, 0) });
}

// Clears to an opaque colour. The depth argument is left at its default of 1, the farthest value,
// so any nearer mesh passes a 'less' test afterwards.
void clearTo(script::Env env, Atom context, uint32_t rgb)
{
    script::callProperty(env, context, kClear, { num(env, channel(rgb, 16)), num(env, channel(rgb, 8)), num(env, channel(rgb, 0)), num(env, 1) });
}

// The movies with one picture over one mesh: its texture, program and
// buffers set up, and every frame drawn.
void setUpPictureMesh(script::Env env, Atom me, int side, PixelOf pixel, const char* sampling,
                      const std::vector<MeshVertex>& mesh, const std::vector<uint32_t>& order)
{
    // Leaves everything drawPictureMesh needs in properties of the movie object, since the later
    // frames arrive as separate events and share nothing else with the set-up.
    const Atom context = configuredContext(env, me);
    std::vector<double> corners;
    std::vector<uint32_t> indices;
    appendMesh(corners, indices, mesh, order, 0, kFlatStageWidth, kFlatStageHeight);
    script::setProperty(env, me, kTexture, textureOf(env, context, side, pixel));
    script::setProperty(env, me, kProgram, texturedProgram(env, context, sampling));
    script::setProperty(env, me, kVertices, vertexBufferOf(env, context, corners, 5));
    script::setProperty(env, me, kIndices, indexBufferOf(env, context, indices));
    // Stored last on purpose: drawFrameWith takes this property as the sign that the scene is
    // complete. If an earlier step of a first set-up raises, it stays unset and drawing does
    // nothing.
    script::setProperty(env, me, kContext3D, context);
}

// Draws one frame with 'frame' once the context is there, logging what it raised.
void drawFrameWith(script::Env env, Atom me, const std::function<void(Atom context)>& frame)
{
    // Without a context the frame is skipped silently. An error raised while drawing is logged and
    // goes no further, so the movie carries on and tries again on the next frame, logging once for
    // each frame that fails.
    const Atom context = script::getProperty(env, me, kContext3D);
    if (!isObjectAtom(context))
        return;
    const std::string raised = attempt(env, [&] { frame(context); });
    if (!raised.empty())
        log(env, "draw raised " + raised);
}

// The frame of the quad, linear and stream movies alike; they differ in what their set-up stored
// under the same property names.
void drawPictureMesh(script::Env env, Atom me)
{
    drawFrameWith(env, me, [&](Atom context) {
        const Atom indices = script::getProperty(env, me, kIndices);
        // With error checking on, clear and drawTriangles run synchronously and can raise their
        // errors, which is what lets the surrounding attempt see and log them.
        script::setProperty(env, context, kEnableErrorChecking, kTrueAtom);
        script::callProperty(env, context, kSetProgram, { script::getProperty(env, me, kProgram) });
        setStreams(env, context, script::getProperty(env, me, kVertices), true);
        script::callProperty(env, context, kSetTextureAt, { num(env, 0), script::getProperty(env, me, kTexture) });
        clearTo(env, context, coreplayer::test::kFlatClearColour);
        // A count of -1 draws all triangles in the index buffer: two for a rectangle, four for the
        // linear mesh. That way this function needn't know which mesh was set up.
        script::callProperty(env, context, kDrawTriangles, { indices, num(env, 0), num(env, -1) });
        script::callProperty(env, context, kPresent);
    });
}

// The rendered-texture movie's meshes, six indices each: in the target's
// pixels the picture (depth 0.5), the half behind it and the square in
// front; in the stage's the texture 1:1 and its mip level 1.
enum RenderTextureMesh { kPicture, kHiddenHalf, kFrontSquare, kShownTexture, kShownMip };

// Draws in two passes: three meshes into the target texture with depth testing, then the target
// twice onto the back buffer, once at full size and once at half size. State set on the context
// outlasts a call and a frame, so each pass sets the program, streams, sampler and depth test it
// relies on.
void drawRenderTexture(script::Env env, Atom me)
{
    drawFrameWith(env, me, [&](Atom context) {
        const Atom indices = script::getProperty(env, me, kIndices);
        const Atom vertices = script::getProperty(env, me, kVertices);
        // The enum value is the mesh's place in the index buffer: kFrontSquare is 2, so its draw
        // starts at index 12 and takes two triangles. The enum must therefore keep the order of
        // the appendMesh calls in setUpRenderTexture.
        auto draw = [&](RenderTextureMesh mesh) {
            script::callProperty(env, context, kDrawTriangles, { indices, num(env, 6 * int(mesh)), num(env, 2) });
        };
        // Sets fragment constant register 0, the fc0 that the flat program copies out as its
        // colour. It has to be called before each flat draw that needs another colour.
        auto flat = [&](uint32_t rgb) {
            script::callProperty(env, context, kSetConstants,
                                 { str(env, "fragment"), num(env, 0),
                                   vectorOf<DoubleVectorClass>(env, BuiltinClassId::VectorDouble,
                                                               std::vector<double> { channel(rgb, 16), channel(rgb, 8), channel(rgb, 0), 1 }) });
        };
        script::setProperty(env, context, kEnableErrorChecking, kTrueAtom);

        // The second argument gives the target a depth buffer for this pass. Without it the draw
        // order alone would decide what shows, and the half drawn after the picture would cover
        // it.
        script::callProperty(env, context, kSetRenderToTexture, { script::getProperty(env, me, kTarget), kTrueAtom });
        clearTo(env, context, 0);
        // Nearer wins, and depths are written. The picture at 0.5 passes against the cleared 1;
        // the half at 0.8 then fails against 0.5 and stays hidden; the square at 0.2 passes and
        // covers the picture's corner.
        script::callProperty(env, context, kSetDepthTest, { kTrueAtom, str(env, "less") });
        script::callProperty(env, context, kSetProgram, { script::getProperty(env, me, kProgram) });
        setStreams(env, context, vertices, true);
        script::callProperty(env, context, kSetTextureAt, { num(env, 0), script::getProperty(env, me, kTexture) });
        draw(kPicture);
        // The flat program samples nothing, so the picture is taken off sampler 0 before the
        // switch, just as setStreams drops the unused vertex stream.
        script::callProperty(env, context, kSetTextureAt, { num(env, 0), kNullObjectAtom });
        script::callProperty(env, context, kSetProgram, { script::getProperty(env, me, kFlatProgram) });
        setStreams(env, context, vertices, false);
        flat(coreplayer::test::kHiddenHalfColour);
        draw(kHiddenHalf);
        flat(coreplayer::test::kFrontSquareColour);
        draw(kFrontSquare);

        // Ends the pass into the texture. From here on the target may be sampled, which it can't
        // be while it is being rendered into.
        script::callProperty(env, context, kSetRenderToBackBuffer);
        clearTo(env, context, coreplayer::test::kFlatClearColour);
        // Both meshes of this pass lie at depth 0 and don't overlap, so depth plays no part:
        // everything passes and nothing is written.
        script::callProperty(env, context, kSetDepthTest, { kFalseAtom, str(env, "always") });
        script::callProperty(env, context, kSetProgram, { script::getProperty(env, me, kProgram) });
        setStreams(env, context, vertices, true);
        script::callProperty(env, context, kSetTextureAt, { num(env, 0), script::getProperty(env, me, kTarget) });
        draw(kShownTexture);
        // The streams and the target texture stay bound; just the sampling changes. The mesh shows
        // 256 texels across 128 pixels, two texels per pixel, and log2(2) = 1 makes 'mipnearest'
        // pick level 1. No code here uploads that level, so what shows is the level produced from
        // the rendering.
        script::callProperty(env, context, kSetProgram, { script::getProperty(env, me, kMipProgram) });
        draw(kShownMip);
        // Takes the target off sampler 0, so that it isn't still bound as a source when the next
        // frame makes it the render target again.
        script::callProperty(env, context, kSetTextureAt, { num(env, 0), kNullObjectAtom });
        script::callProperty(env, context, kPresent);
    });
}

void setUpRenderTexture(script::Env env, Atom me)
{
    using namespace coreplayer::test;
    const Atom context = configuredContext(env, me);
    std::vector<double> corners;
    std::vector<uint32_t> indices;
    const double side = kQuadSide, half = kQuadSide / 2.0, from = kFrontSquareFrom;
    // These five calls follow the order of RenderTextureMesh. The first three are measured in the
    // target's pixels and the last two in the stage's, hence the different sizes passed. The
    // middle two get texture fractions as well, which the flat program never reads, so that one
    // buffer layout serves every mesh.
    appendMesh(corners, indices, rectangle(0, 0, side, side), kRectangleOrder, 0.5, side, side);
    appendMesh(corners, indices, rectangle(0, 0, half, side), kRectangleOrder, 0.8, side, side);
    appendMesh(corners, indices, rectangle(from, from, side, side), kRectangleOrder, 0.2, side, side);
    appendMesh(corners, indices, rectangle(0, 0, side, side), kRectangleOrder, 0, kFlatStageWidth, kFlatStageHeight);
    appendMesh(corners, indices, rectangle(kMipLeft, 0, kMipLeft + kMipSide, kMipSide), kRectangleOrder, 0,
               kFlatStageWidth, kFlatStageHeight);
    script::setProperty(env, me, kTexture, textureOf(env, context, kQuadSide, quadPixel));
    // No pixel function, so nothing is uploaded: the contents come from the first pass of
    // drawRenderTexture, every frame anew.
    script::setProperty(env, me, kTarget, textureOf(env, context, kQuadSide, nullptr, true));
    script::setProperty(env, me, kProgram, texturedProgram(env, context, "2d,nearest,mipnone,clamp"));
    script::setProperty(env, me, kMipProgram, texturedProgram(env, context, "2d,nearest,mipnearest,clamp"));
    const Atom flat = script::callProperty(env, context, kCreateProgram);
    script::callProperty(env, flat, kUpload, { programBytes(env, "vertex 1\nmov vo, va0\n"), programBytes(env, "fragment 1\nmov oc, fc0\n") });
    script::setProperty(env, me, kFlatProgram, flat);
    script::setProperty(env, me, kVertices, vertexBufferOf(env, context, corners, 5));
    script::setProperty(env, me, kIndices, indexBufferOf(env, context, indices));
    script::setProperty(env, me, kContext3D, context);
}

// The stream texture movie: a VideoTexture drawn 1:1 at the top left,
// then a NetStream playing the movie's bytes attached to it.
void setUpStreamTexture(script::Env env, Atom me)
{
    using coreplayer::test::kStreamPictureHeight;
    using coreplayer::test::kStreamPictureWidth;
    const Atom context = configuredContext(env, me);
    std::vector<double> corners;
    std::vector<uint32_t> indices;
    appendMesh(corners, indices, rectangle(0, 0, kStreamPictureWidth, kStreamPictureHeight), kRectangleOrder, 0, kFlatStageWidth,
               kFlatStageHeight);
    const Atom texture = script::callProperty(env, context, kCreateVideoTexture);
    listen(env, texture, "renderState", script::getProperty(env, me, kOnTexture));
    listen(env, texture, "textureReady", script::getProperty(env, me, kOnTexture));
    script::setProperty(env, me, kTexture, texture);
    script::setProperty(env, me, kProgram, texturedProgram(env, context, "2d,nearest,mipnone,clamp"));
    script::setProperty(env, me, kVertices, vertexBufferOf(env, context, corners, 5));
    script::setProperty(env, me, kIndices, indexBufferOf(env, context, indices));
    script::setProperty(env, me, kContext3D, context);

    // Connecting to null is the form for streams that need no media server, and must come before
    // the NetStream is constructed on the connection.
    const Atom connection = newNamed(env, "zolvo.net.NetConnection");
    script::callProperty(env, connection, kConnect, { kNullObjectAtom });
    const Atom stream = newNamed(env, "zolvo.net.NetStream", { connection });
    script::setProperty(env, me, kStream, stream);
    listen(env, stream, "netStatus", script::getProperty(env, me, kOnStatus));
    script::setProperty(env, stream, kBufferTime, num(env, 0.1));
    // The stream calls its data handlers on its client, so metadata reaches this movie's own
    // onMetaData method, by name and without a listener.
    script::setProperty(env, stream, kClient, me);
    // The stream is shown through the texture before a URL plays, so that
    // the platform player's URLs go to the texture.
    const Atom parameters = script::getProperty(env, script::getProperty(env, me, kLoaderInfo), kParameters);
    const Atom url = script::getProperty(env, parameters, kUrl);
    // A missing parameter reads as undefined, and that alone selects the appended bytes below; an
    // empty 'url' would still be played as a URL.
    if (url != kUndefinedAtom) {
        script::callProperty(env, texture, kAttachNetStream, { stream });
        script::callProperty(env, stream, kPlayName, { url });
        return;
    }
    // Here the order is the reverse of the URL case: the bytes are appended first and the texture
    // is attached to a stream that already has data.
    appendStreamPlayBytes(env, stream, -1);
    script::callProperty(env, texture, kAttachNetStream, { stream });
}

// ---- The Graphics twins ----

Atom clearedGraphics(script::Env env, OxmObject* self)
{
    // Also constructs the base, so the twins' constructors must call this first and must not
    // construct it again. The filled rectangle stands in for the Stage3D movies' clear and has to
    // be drawn before any picture.
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom g = script::getProperty(env, self->atom(), kGraphics);
    script::callProperty(env, g, kBeginFill, { num(env, coreplayer::test::kFlatClearColour), num(env, 1) });
    script::callProperty(env, g, kDrawRect, { num(env, 0), num(env, 0), num(env, kFlatStageWidth), num(env, kFlatStageHeight) });
    script::callProperty(env, g, kEndFill);
    return g;
}

// A bitmap fill of a side x side picture of 'pixel' over the square at (left, 0).
void bitmapSquare(script::Env env, Atom g, int side, PixelOf pixel, double left)
{
    // The matrix moves the bitmap's origin to the square's left edge. Without it a 128-pixel
    // picture shown at 300 would be sampled past its end and, with repeat off, show its last
    // column stretched. The final false turns smoothing off, keeping the pixels 1:1.
    const Atom matrix = newOf(env, scriptblocks::player::classes::Matrix::id,
                              { num(env, 1), num(env, 0), num(env, 0), num(env, 1), num(env, left), num(env, 0) });
    script::callProperty(env, g, kBeginBitmapFill, { pictureBitmap(env, side, pixel), matrix, kFalseAtom, kFalseAtom });
    script::callProperty(env, g, kDrawRect, { num(env, left), num(env, 0), num(env, side), num(env, side) });
    script::callProperty(env, g, kEndFill);
}

} // namespace

void Stage3DQuadRootBodies::instanceInit(script::Env env, OxmObject* self) { requestContext(env, self); }

void Stage3DQuadRootBodies::created(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    startDrawing(env, me, [&] {
        setUpPictureMesh(env, me, kQuadSide, coreplayer::test::quadPixel, "2d,nearest,mipnone,clamp",
                         rectangle(0, 0, kQuadSide, kQuadSide), kRectangleOrder);
    }, drawPictureMesh);
}

void Stage3DQuadRootBodies::failed(script::Env env, OxmObject*, OxmObject* event) { logFailure(env, event); }

void Stage3DQuadRootBodies::frame(script::Env env, OxmObject* self, OxmObject*) { drawPictureMesh(env, self->atom()); }

void GraphicsQuadRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The argument is evaluated first, so the base is constructed and the background painted
    // before the square goes on top.
    bitmapSquare(env, clearedGraphics(env, self), kQuadSide, coreplayer::test::quadPixel, 0);
}

void Stage3DLinearRootBodies::instanceInit(script::Env env, OxmObject* self) { requestContext(env, self); }

void Stage3DLinearRootBodies::created(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    startDrawing(env, me, [&] {
        // The vertices are converted because the two interfaces place u and v differently: for the
        // 16-pixel side, 0 becomes 0.5 / 16 = 0.03125 and 1 becomes 15.5 / 16 = 0.96875.
        // GraphicsLinearRoot passes the same mesh unconverted, so both read the same spots of the
        // picture.
        setUpPictureMesh(env, me, coreplayer::test::kLinearSide, coreplayer::test::linearPixel, "2d,linear,mipnone,clamp",
                         coreplayer::test::onTexelCentres(coreplayer::test::linearMeshVertices(), coreplayer::test::kLinearSide),
                         coreplayer::test::linearMeshIndices());
    }, drawPictureMesh);
}

void Stage3DLinearRootBodies::failed(script::Env env, OxmObject*, OxmObject* event) { logFailure(env, event); }

void Stage3DLinearRootBodies::frame(script::Env env, OxmObject* self, OxmObject*) { drawPictureMesh(env, self->atom()); }

void GraphicsLinearRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    const Atom g = clearedGraphics(env, self);
    // Two parallel lists, one pair per vertex in each: five vertices give ten numbers in both. The
    // indices are copied into signed integers because Graphics takes a Vector of int.
    std::vector<double> xy, uv;
    for (const MeshVertex& v : coreplayer::test::linearMeshVertices()) {
        xy.insert(xy.end(), { v.x, v.y });
        uv.insert(uv.end(), { v.u, v.v });
    }
    std::vector<int32_t> order;
    for (uint32_t i : coreplayer::test::linearMeshIndices())
        order.push_back(int32_t(i));
    const Atom bitmap = pictureBitmap(env, coreplayer::test::kLinearSide, coreplayer::test::linearPixel);
    // No matrix is needed, as the uvt data places the picture. The last argument turns smoothing
    // on, to match the 'linear' sampling of the Stage3D twin.
    script::callProperty(env, g, kBeginBitmapFill, { bitmap, kNullObjectAtom, kFalseAtom, kTrueAtom });
    script::callProperty(env, g, kGraphicsDrawTriangles,
                         { vectorOf<DoubleVectorClass>(env, BuiltinClassId::VectorDouble, xy),
                           vectorOf<IntVectorClass>(env, BuiltinClassId::VectorInt, order),
                           vectorOf<DoubleVectorClass>(env, BuiltinClassId::VectorDouble, uv) });
    script::callProperty(env, g, kEndFill);
}

void Stage3DRenderTextureRootBodies::instanceInit(script::Env env, OxmObject* self) { requestContext(env, self); }

void Stage3DRenderTextureRootBodies::created(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    startDrawing(env, me, [&] { setUpRenderTexture(env, me); }, drawRenderTexture);
}

void Stage3DRenderTextureRootBodies::failed(script::Env env, OxmObject*, OxmObject* event) { logFailure(env, event); }

void Stage3DRenderTextureRootBodies::frame(script::Env env, OxmObject* self, OxmObject*) { drawRenderTexture(env, self->atom()); }

void GraphicsRenderTextureRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    using namespace coreplayer::test;
    const Atom g = clearedGraphics(env, self);
    // Paints the expected outcome directly instead of rendering in passes: renderedPixel already
    // has the front square over the picture and leaves out the hidden half, and renderedMipPixel
    // averages those same pixels.
    bitmapSquare(env, g, kQuadSide, renderedPixel, 0);
    bitmapSquare(env, g, kMipSide, renderedMipPixel, kMipLeft);
}

void StreamTextureRootBodies::instanceInit(script::Env env, OxmObject* self) { requestContext(env, self); }

void StreamTextureRootBodies::created(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    startDrawing(env, me, [&] { setUpStreamTexture(env, me); }, drawPictureMesh);
}

void StreamTextureRootBodies::failed(script::Env env, OxmObject*, OxmObject* event) { logFailure(env, event); }

void StreamTextureRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    // Counts enterFrame events from 1. The draw made on context3DCreate isn't counted, so a
    // parameter of 1 acts before the second draw.
    const int frame = int(script::toNumber(env, script::getProperty(env, me, kFrames))) + 1;
    script::setProperty(env, me, kFrames, num(env, frame));
    const Atom parameters = script::getProperty(env, script::getProperty(env, me, kLoaderInfo), kParameters);
    const Atom texture = script::getProperty(env, me, kTexture);
    const Atom stream = script::getProperty(env, me, kStream);
    // An absent parameter gives -1, which the count never equals, so its step is skipped.
    const auto at = [&](const script::Literal& name) { return frame == int(numberParameter(env, parameters, name, -1)); };
    const auto act = [&](const char* line, const std::function<void()>& f) {
        const std::string raised = attempt(env, f);
        log(env, std::string(line) + (raised.empty() ? "" : " raised " + raised));
    };
    // The steps are tested in this fixed order, so several may share a frame: with detachAt and
    // attachAt both 5, frame 5 detaches and then attaches again. An error in one step is logged on
    // its line and doesn't keep the next from running.
    if (at(kSameAt))
        act("attached again", [&] { script::callProperty(env, texture, kAttachNetStream, { stream }); });
    if (at(kDetachAt))
        act("detached", [&] { script::callProperty(env, texture, kAttachNetStream, { kNullObjectAtom }); });
    if (at(kAttachAt))
        act("attached", [&] { script::callProperty(env, texture, kAttachNetStream, { stream }); });
    // The movie keeps the disposed texture in its property, so later frames still try to bind it,
    // and whatever that raises is logged by drawFrameWith.
    if (at(kDisposeAt))
        act("disposed", [&] { script::callProperty(env, texture, kDispose); });
    // Drawn after the steps, so that a change made in this frame already applies to this frame's
    // draw.
    drawPictureMesh(env, me);
}

void StreamTextureRootBodies::onStatus(script::Env env, OxmObject*, Atom event)
{
    log(env, "status " + text(env, script::getProperty(env, script::getProperty(env, event, kInfo), kCode)));
}

void StreamTextureRootBodies::onMetaData(script::Env env, OxmObject*, Atom info)
{
    auto member = [&](const script::Literal& name) { return text(env, script::getProperty(env, info, name)); };
    log(env, "metadata duration=" + member(kDuration) + " width=" + member(kWidth) + " height=" + member(kHeight));
}

void StreamTextureRootBodies::onTexture(script::Env env, OxmObject*, Atom event)
{
    std::string line = text(env, script::getProperty(env, event, kType));
    // The handler serves both texture events; the status and colour space are read for renderState
    // alone, and textureReady logs just its type.
    if (line == "renderState")
        line += " " + text(env, script::getProperty(env, event, kStatus)) + " " + text(env, script::getProperty(env, event, kColorSpace));
    log(env, line);
}

} // namespace qorex::scriptblocks::cliptest
