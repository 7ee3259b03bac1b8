// CubeTexture through script calls on the GL back end's context on Mesa's
// software rasteriser: the order of the face upload checks with their
// errors, the strict-formats rule that BitmapData and ByteArray uploads
// apply differently, the texels GL then samples on the side named, and
// what rendering into each face leaves there for a cube sampler.

#include "player/bitmaps/script/BitmapDataFor3D.h"
#include "player/events/event/EventObject.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/gl/GLCubeTexture3D.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/Texture3DObjects.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/render/3d/gl/CubeTexels.h"
#include "tests/render/3d/gl/LiveGlTest.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"
#include "tests/render/bitmaps/codecs/QtfFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::kFalseAtom;
using qorex::kNullObjectAtom;
using qorex::kTrueAtom;
using Bytes = std::vector<uint8_t>;

// Runs cube textures through script calls on a real GL context and checks the errors raised and
// the texels that arrive. CubeRig attaches the GL core to a script context; the fixture's run()
// builds it in a new display world, hands it to the test body and takes the helpers down again.
// Results are read in two ways: CubeTexels reads a level of a side directly, and the last two
// tests draw six quads that each look along one axis and read the back buffer. The first way shows
// which side index got the data, the second which direction samples it.
struct CubeRig {
    // The profile is set on the initialised core before the core is attached to the script object.
    // The bitmap hook is set on the class, not on this context, so run() has to clear it again.
    CubeRig(DisplayWorld& world, render::test::TestStage3DHost& host, uint32_t flags) : w(world)
    {
        object = Context3DObject::create(*w.top);
        context = w.keep(object->atom());
        auto made = std::make_unique<render::GLRenderContext3D>(host, -1);
        // Kept before the core is moved into attach(). The script object owns the core from then
        // on, so this pointer is good only as long as that object holds it.
        core = made.get();
        // The result is stored because a fatal gtest assertion cannot be used in a constructor;
        // run() asserts it before the body starts.
        ready = made->initialize();
        made->setProfile(*render::contextProfileCode("standard"));
        made->setContentVersion(50);
        object->attach(nullptr, nullptr, std::move(made), flags);
        static_cast<Context3DClass*>(w.playerClass("zolvo.display3D.Context3D"))
            ->setBitmaps(&BitmapDataFor3D::instance());
    }
    // Makes a cube that is not a render target; the test that renders into faces creates its own
    // with the last argument true.
    Atom cube(int edge, const char* format)
    {
        return w.call(context, "createCubeTexture", { w.num(edge), w.str(format), kFalseAtom });
    }
    // The cast holds for cubes made on this rig, whose core is the GL one.
    static render::GLCubeTexture3D* gl(Atom cube)
    {
        return static_cast<render::GLCubeTexture3D*>(native(cube)->texture());
    }
    // Takes the receiver as an argument, since the tests call methods on cubes as well as on the
    // context.
    std::string raised(Atom target, const char* method, std::initializer_list<Atom> args)
    {
        return w.raised([&] { w.call(target, method, args); });
    }
    // With 'async' a "" means no more than that the call returned: faults in the container are
    // then reported later by an event.
    std::string uploadContainer(Atom cube, const Bytes& container, bool async = false)
    {
        return raised(cube, "uploadCompressedTextureFromByteArray",
                      { byteArray(w, container), w.num(0), async ? kTrueAtom : kFalseAtom });
    }
    static TextureCube3DObject* native(Atom cube)
    {
        return static_cast<TextureCube3DObject*>(qorex::atomPointer<qorex::OxmObject>(cube));
    }

    DisplayWorld& w;
    Context3DObject* object = nullptr;
    render::GLRenderContext3D* core = nullptr;
    Atom context = kNullObjectAtom;
    bool ready = false;
};

class CubeTexture3DGl : public render::test::LiveGlTest {
protected:
    // Gives 'body' a rig in a world of its own. ASSERT_TRUE returns from the lambda, so the body
    // is not run on a context that failed to initialise.
    void run(uint32_t flags, const std::function<void(CubeRig&)>& body)
    {
        DisplayWorld::run([&](DisplayWorld& w) {
            CubeRig rig(w, host, flags);
            ASSERT_TRUE(rig.ready);
            // Made after the rig is known to be ready, so there is an initialised context by then.
            texels = std::make_unique<render::test::CubeTexels>();
            body(rig);
            // 'texels' is a member of the fixture and would outlive the rig, which ends with the
            // lambda; dropping it here makes it go while the context still exists.
            texels.reset();
            // Undoes the constructor's setBitmaps, which was made on the class and not on the rig.
            static_cast<Context3DClass*>(w.playerClass("zolvo.display3D.Context3D"))->setBitmaps(nullptr);
        }, 32, true);
    }
    // Belongs to the fixture and so outlives the rig whose core was given it. The drawing tests
    // set its frame size before they call run().
    render::test::TestStage3DHost host;
    std::unique_ptr<render::test::CubeTexels> texels;
};

// Steps of 5 run through all 256 byte values before one repeats, so in a 64-texel level no two
// bytes are equal and a shifted or swapped byte shows. Seed 1 gives 1, 6, 11 and so on, modulo
// 256.
Bytes bgraTexels(size_t count, uint8_t seed)
{
    Bytes bytes(count * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 5 + seed);
    return bytes;
}

// Rows with two faults fix the order: side 6 wins over a level that is too large. A 16 cube has
// the levels 0 to 4, so 5 and 6 are both refused here. The end of the test disposes first a cube
// and then the context, so nothing that needs a live context can follow it.
TEST_F(CubeTexture3DGl, FaceUploadChecksInTheirOrder)
{
    run(Context3DRig::kAllFlags, [&](CubeRig& rig) {
        DisplayWorld& w = rig.w;
        const Atom cube = rig.cube(16, "bgra");
        // Level 1 of a 16 cube is 8 x 8: 256 bytes.
        const Bytes level1 = bgraTexels(64, 1);
        struct Case {
            const char* name;
            Atom data;
            double offset, side, level;
            std::string error;
        };
        // The cases share one cube. The last row is the one that uploads, and its texels are read
        // back below.
        const Case cases[] = {
            { "null data", kNullObjectAtom, 0, 0, 0, "TypeError #2007" },
            { "side 6", byteArray(w, level1), 0, 6, 1, "ArgumentError #3673" },
            { "side 6 before a level too large", byteArray(w, level1), 0, 6, 9, "ArgumentError #3673" },
            { "level 6 of 5", byteArray(w, level1), 0, 0, 6, "ArgumentError #3674" },
            { "level 5 with strict mip levels", byteArray(w, level1), 0, 0, 5, "ArgumentError #3674" },
            { "255 bytes", byteArray(w, Bytes(level1.begin(), level1.end() - 1)), 0, 0, 1, "RangeError #3669" },
            { "offset at the end", byteArray(w, level1), 256, 0, 1, "RangeError #3669" },
            { "256 bytes on side 5", byteArray(w, level1), 0, 5, 1, "" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(rig.raised(cube, "uploadFromByteArray", { c.data, w.num(c.offset), w.num(c.side), w.num(c.level) }),
                      c.error)
                << c.name;
        // The upload is in BGRA order and GL gives RGBA back, so bytes 0 and 2 of each texel
        // change places before the comparison.
        Bytes rgba = level1;
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
        // Reads side 5 at level 1, 8 texels wide, the place the last row wrote to.
        EXPECT_EQ(texels->read(CubeRig::gl(cube)->gl().current, 5, 1, 8), rgba) << "side 5 holds the bytes";

        // An opaque 0xFF112233 has a different value in each channel, so a wrong channel order
        // would show in the sampled texel.
        const Atom bitmap = w.make("zolvo.display.BitmapData", { w.num(16), w.num(16), kTrueAtom, w.num(double(0xFF112233u)) });
        EXPECT_EQ(rig.raised(cube, "uploadFromBitmapData", { bitmap, w.num(6), w.num(0) }), "ArgumentError #3673");
        EXPECT_EQ(rig.raised(cube, "uploadFromBitmapData", { bitmap, w.num(2), w.num(0) }), "");
        const Bytes sampled = texels->read(CubeRig::gl(cube)->gl().current, 2, 0, 16);
        // One texel stands for the side, since the bitmap is filled with one colour.
        EXPECT_EQ(Bytes(sampled.begin(), sampled.begin() + 4), (Bytes { 0x11, 0x22, 0x33, 0xFF }));
        EXPECT_EQ(rig.raised(cube, "uploadFromBitmapData", { kNullObjectAtom, w.num(0), w.num(0) }), "TypeError #2007");
        // A disposed bitmap gives another error than a null one, #2015 instead of #2007.
        w.call(bitmap, "dispose");
        EXPECT_EQ(rig.raised(cube, "uploadFromBitmapData", { bitmap, w.num(0), w.num(0) }), "ArgumentError #2015");

        // The side is checked after the disposed cube and the disposed context.
        const Atom other = rig.cube(16, "bgra");
        w.call(other, "dispose");
        // Side 6 is ignored on a disposed cube, which makes the call return without raising.
        EXPECT_EQ(rig.raised(other, "uploadFromByteArray", { byteArray(w, level1), w.num(0), w.num(6), w.num(1) }), "");
        w.call(rig.context, "dispose", { kFalseAtom });
        // This cube is still live, so it is the disposed context that raises, before side 6 is
        // looked at.
        EXPECT_EQ(rig.raised(cube, "uploadFromByteArray", { byteArray(w, level1), w.num(0), w.num(6), w.num(1) }),
                  "Error #3694");
    });
}

// With strict formats off, a "compressedSRGB" cube takes a BitmapData but no ByteArray, a
// "compressed" one takes neither and a "bgra" one takes both.
TEST_F(CubeTexture3DGl, CompressedFormatsWithoutStrictFormats)
{
    const uint32_t flags = Context3DRig::kAllFlags & ~(1u << 5);   // bit 5: strict texture formats
    run(flags, [&](CubeRig& rig) {
        DisplayWorld& w = rig.w;
        const Atom bitmap = w.make("zolvo.display.BitmapData", { w.num(8), w.num(8), kTrueAtom, w.num(0.0) });
        struct Case {
            const char* format;
            std::string fromBitmap, fromBytes;
        };
        const Case cases[] = {
            { "compressedSRGB", "", "ArgumentError #3675" },
            { "compressed", "ArgumentError #3675", "ArgumentError #3675" },
            { "bgra", "", "" },
        };
        for (const Case& c : cases) {
            // A new cube per format, with the bitmap going to side 0 and the bytes to side 1, so
            // that neither upload touches the other's side.
            const Atom cube = rig.cube(8, c.format);
            EXPECT_EQ(rig.raised(cube, "uploadFromBitmapData", { bitmap, w.num(0), w.num(0) }), c.fromBitmap) << c.format;
            // 256 bytes are exactly the 8 * 8 * 4 of level 0, so a refusal cannot come from the
            // size.
            EXPECT_EQ(rig.raised(cube, "uploadFromByteArray", { byteArray(w, Bytes(256)), w.num(0), w.num(1), w.num(0) }),
                      c.fromBytes)
                << c.format;
        }
    });
}

// The 565 colours of container faces 0 ... 5.
constexpr uint16_t kFaceColours[6] = { 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F };

// A container of raw DXT1 blocks (format 3, 0x83 with the cube flag) with
// one level 2^log2Width x 2^log2Height per face, face f of one colour.
Bytes dxtContainer(int log2Width, int log2Height, bool cube)
{
    QtfWriter writer(cube ? 0x83 : 0x03, uint8_t(log2Width), uint8_t(log2Height), 1);
    // A block covers 4 x 4 texels, and a shorter edge still takes a whole one: 8 x 8 gives 2 * 2 =
    // 4 blocks, 2 x 2 gives 1.
    const int blocks = std::max((1 << log2Width) / 4, 1) * std::max((1 << log2Height) / 4, 1);
    for (int face = 0; face < (cube ? 6 : 1); ++face) {
        Bytes dxt;
        const uint16_t c = kFaceColours[face];
        // A block is two 565 colours, low byte first, and four bytes of texel indices. Both
        // colours are the same and the indices are 0, so all 16 texels get it: 0xF800 is written
        // as 00 F8 00 F8 and four zeros.
        for (int i = 0; i < blocks; ++i)
            dxt.insert(dxt.end(), { uint8_t(c), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 8), 0, 0, 0, 0 });
        // Three sub-blocks are written per face; the DXT data goes into the first and the other
        // two stay empty.
        writer.subBlock(dxt).subBlock({}).subBlock({});
    }
    return writer.finish();
}

// The RGBA bytes a 565 colour samples as.
Bytes rgbaOf565(uint16_t c)
{
    // Fills the low bits with a copy of the high ones, so that full intensity becomes 255: 31 in 5
    // bits gives 248 | 7, and 63 in 6 bits gives 252 | 3.
    auto expand = [](uint32_t v, int bits) { return uint8_t((v << (8 - bits)) | (v >> (2 * bits - 8))); };
    return { expand(c >> 11, 5), expand((c >> 5) & 63, 6), expand(c & 31, 5), 255 };
}

// Container face f does not land on side f, so tests that read a side after a container upload
// have to go through the swap below.
TEST_F(CubeTexture3DGl, CubeContainersFillTheSwappedSides)
{
    run(Context3DRig::kAllFlags, [&](CubeRig& rig) {
        const Atom cube = rig.cube(8, "compressed");
        ASSERT_EQ(rig.uploadContainer(cube, dxtContainer(3, 3, true)), "");
        render::GLCubeTexture3D* core = CubeRig::gl(cube);
        // The data stays compressed in the texture; the fallback at the end of this test has kind
        // 0 instead.
        EXPECT_EQ(core->compressedKind(), 0x01);
        // Each pair of opposite faces swapped.
        static constexpr int kSides[6] = { 1, 0, 3, 2, 5, 4 };
        for (int face = 0; face < 6; ++face) {
            const int side = kSides[face];
            // The face has one colour, so its first texel is enough to name the face that arrived.
            const Bytes sampled = texels->read(core->gl().current, side, 0, 8);
            EXPECT_EQ(Bytes(sampled.begin(), sampled.begin() + 4), rgbaOf565(kFaceColours[face]))
                << "container face " << face << " on side " << side;
        }

        struct Case {
            const char* name;
            int edge;
            Bytes container;
            std::string error;
        };
        // The 64 x 32 container also lacks the cube flag but raises #3678, so the shape is checked
        // before the flag. Five bytes are too short to be examined as a container and give a
        // RangeError instead of #3677.
        const Case cases[] = {
            { "no cube bit", 8, dxtContainer(3, 3, false), "ArgumentError #3675" },
            { "64 x 32", 64, dxtContainer(6, 5, false), "ArgumentError #3678" },
            { "32 x 32 into a 64 cube", 64, dxtContainer(5, 5, true), "ArgumentError #3679" },
            { "not a container", 8, Bytes(64, 'Q'), "ArgumentError #3677" },
            { "five bytes", 8, Bytes { 'Q', 'T', 'F', 0, 0 }, "RangeError #3669" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(rig.uploadContainer(rig.cube(c.edge, "compressed"), c.container), c.error) << c.name;

        // No encoding taken: the cube falls back to 'bgra', an sRGB one too.
        const Atom srgb = rig.cube(8, "compressedSRGB");
        // A mask of 0 leaves no compressed encoding to use. It has to be set before the upload,
        // which is where the fallback is chosen.
        CubeRig::native(srgb)->setCompressedFormatMask(0);
        ASSERT_EQ(rig.uploadContainer(srgb, dxtContainer(3, 3, true)), "");
        EXPECT_EQ(CubeRig::gl(srgb)->format(), 1);
        EXPECT_EQ(CubeRig::gl(srgb)->compressedKind(), 0);
        // Side 1 is where container face 0 goes, so the swap applies to decoded pixels too.
        const Bytes side1 = texels->read(CubeRig::gl(srgb)->gl().current, 1, 0, 8);
        EXPECT_EQ(Bytes(side1.begin(), side1.begin() + 4), rgbaOf565(kFaceColours[0])) << "decoded to pixels";
    });
}

// The call itself returns without raising in all three cases, and a bad container shows up as an
// error event with the number that the synchronous call would raise.
TEST_F(CubeTexture3DGl, AsynchronousCubeContainersReportAFrameLater)
{
    run(Context3DRig::kAllFlags, [&](CubeRig& rig) {
        DisplayWorld& w = rig.w;
        struct Case {
            const char* name;
            int edge;
            bool cube;
            std::string event;
        };
        const Case cases[] = {
            { "a cube of its edge", 8, true, "textureReady" },
            { "another edge", 16, true, "error #3679" },
            { "no cube bit", 8, false, "error #3675" },
        };
        for (const Case& c : cases) {
            // Declared inside the loop, so each case starts with an empty list.
            std::vector<std::string> heard;
            const Atom cube = rig.cube(c.edge, "compressed");
            // Turns an event into one line, with its number added for errors, so that type, number
            // and count can be compared at once.
            const Atom recorder = w.listener([&](EventObject* event) {
                std::string line = w.text(event->typeString()->toAtom());
                if (line == "error")
                    line += " #" + w.text(w.get(event->atom(), "errorID"));
                heard.push_back(line);
            });
            // Both types are listened for in each case, so an event of the other kind would show
            // up as an extra line.
            w.call(cube, "addEventListener", { w.str("textureReady"), recorder });
            w.call(cube, "addEventListener", { w.str("error"), recorder });
            EXPECT_EQ(rig.uploadContainer(cube, dxtContainer(3, 3, c.cube), true), "") << c.name;
            // Waits until the decoding ends, for at most 2000 * 5 ms = 10 seconds. If it takes
            // longer, the loop gives up and the expectations below fail instead of the test
            // hanging.
            for (int i = 0; i < 2000 && CubeRig::native(cube)->uploadState() == TextureCube3DObject::kDecoding; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Decoding has ended by now, but the result is held back until a frame step.
            EXPECT_TRUE(heard.empty()) << c.name << ": nothing before the frame";
            // Two steps, so that an event sent again by the second one would make the list too
            // long.
            rig.object->frameStep();
            rig.object->frameStep();
            EXPECT_EQ(heard, std::vector<std::string> { c.event }) << c.name << ", once";
        }
    });
}

// Six 32 x 32 quads side by side (a back buffer is 32 high at least),
// quad i looking along face i's axis.
constexpr int kQuad = 32, kSixQuadsWidth = 6 * kQuad;
// ARGB values, all different, so a wrong colour in the result tells which side was sampled in its
// place.
constexpr uint32_t kSideColours[6] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF };

// The back buffer's colour at the middle of each quad once 'cube' is
// sampled along each face's axis; what raised, when something did.
std::vector<uint32_t> sampledAlongEachAxis(CubeRig& rig, render::test::TestStage3DHost& host, Atom cube, std::string& raised)
{
    // The order of the axes is that of the side indices: +x, -x, +y, -y, +z, -z.
    static constexpr double kAxes[6][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    DisplayWorld& w = rig.w;
    raised = w.raised([&] {
        const Atom program = w.call(rig.context, "createProgram", {});
        // The vertex program passes the direction on unchanged, and the fragment program uses it
        // to look up the cube at its base level.
        w.call(program, "upload",
               { byteArray(w, render::test::assembled("vertex 1\nmov vo, va0\nmov v0, va1\n")),
                 byteArray(w, render::test::assembled(
                                  "fragment 1\ntex ft0, v0, fs0 <cube,nearest,mipnone,clamp>\nmov oc, ft0\n")) });
        std::vector<double> data;
        std::vector<uint32_t> order;
        for (int i = 0; i < 6; ++i) {
            // Cuts the clip space width of 2 into six parts: quad 0 runs from -1 to -2/3 and quad
            // 5 from 2/3 to 1, each 32 pixels wide.
            const double x0 = -1 + i * 2.0 / 6, x1 = -1 + (i + 1) * 2.0 / 6;
            // The four corners carry the same direction, so interpolation does not change it and
            // the whole quad samples the centre of one face.
            for (const auto& [x, y] : { std::pair { x0, 1.0 }, std::pair { x1, 1.0 }, std::pair { x0, -1.0 },
                                        std::pair { x1, -1.0 } })
                data.insert(data.end(), { x, y, kAxes[i][0], kAxes[i][1], kAxes[i][2] });
            // Two triangles that share the edge between corners 1 and 2; quad 1 gives 4, 5, 6, 6,
            // 5, 7.
            for (int k : { 0, 1, 2, 2, 1, 3 })
                order.push_back(uint32_t(4 * i + k));
        }
        const Atom vertices = w.call(rig.context, "createVertexBuffer", { w.num(24), w.num(5) });
        w.call(vertices, "uploadFromVector", { numberVector(w, data), w.num(0), w.num(24) });
        const Atom indices = w.call(rig.context, "createIndexBuffer", { w.num(36) });
        w.call(indices, "uploadFromVector", { uintVector(w, order), w.num(0), w.num(36) });
        // With the checks off a refused draw would return quietly, and the test would then fail on
        // colours without a reason given.
        w.set(rig.context, "enableErrorChecking", kTrueAtom);
        w.call(rig.context, "setProgram", { program });
        // A vertex is 5 dwords: the position at offset 0 and the direction at offset 2.
        w.call(rig.context, "setVertexBufferAt", { w.num(0), vertices, w.num(0), w.str("float2") });
        w.call(rig.context, "setVertexBufferAt", { w.num(1), vertices, w.num(2), w.str("float3") });
        w.call(rig.context, "setTextureAt", { w.num(0), cube });
        w.call(rig.context, "clear", { w.num(0), w.num(0), w.num(0), w.num(1) });
        w.call(rig.context, "drawTriangles", { indices, w.num(0), w.num(12) });
    });
    std::vector<uint32_t> colours;
    // An empty list cannot equal the six expected colours, so a failed draw or read-back is not
    // taken for a result.
    if (!raised.empty())
        return colours;
    base::SpinLock lock;
    render::CpuPixelStore store(lock, kSixQuadsWidth, kQuad, render::kStoreArgb);
    // The call has to succeed before host.frame is read; the colours below are taken from there
    // and not from 'store'.
    if (!rig.core->readBack(&store))
        return colours;
    for (int i = 0; i < 6; ++i) {
        // The middle of quad i: row 16, column 32 * i + 16, four bytes per pixel. For quad 0 that
        // is (16 * 192 + 16) * 4 = 12352.
        const uint8_t* p = host.frame.data() + (size_t(kQuad / 2) * kSixQuadsWidth + size_t(i * kQuad + kQuad / 2)) * 4;
        // The frame's bytes are in the order blue, green, red, alpha; they are put together as
        // ARGB to match kSideColours.
        colours.push_back(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    return colours;
}

// The cube 'fill' makes and fills (on a configured back buffer of the six
// quads) gives kSideColours[i] along face i's axis.
void expectEachAxisReadsItsSide(CubeRig& rig, render::test::TestStage3DHost& host, const std::function<Atom()>& fill)
{
    DisplayWorld& w = rig.w;
    Atom cube = kNullObjectAtom;
    const std::string raised = w.raised([&] {
        // The back buffer has to be configured before 'fill' runs, since one of the callers
        // renders in it.
        w.call(rig.context, "configureBackBuffer", { w.num(kSixQuadsWidth), w.num(kQuad), w.num(0), kTrueAtom });
        cube = fill();
    });
    // Stops here when the setup raised, so that the draw does not run with a null cube.
    ASSERT_EQ(raised, "");
    std::string drawRaised;
    const std::vector<uint32_t> got = sampledAlongEachAxis(rig, host, cube, drawRaised);
    ASSERT_EQ(drawRaised, "");
    EXPECT_EQ(got, std::vector<uint32_t>(std::begin(kSideColours), std::end(kSideColours)));
}

TEST_F(CubeTexture3DGl, ADrawSamplesTheFaceOfEachDirection)
{
    // Set before run(), which creates the context on this host; the size matches the back buffer
    // configured later.
    host.frameWidth = kSixQuadsWidth;
    host.frameHeight = kQuad;
    run(Context3DRig::kAllFlags, [&](CubeRig& rig) {
        DisplayWorld& w = rig.w;
        expectEachAxisReadsItsSide(rig, host, [&] {
            const Atom cube = rig.cube(4, "bgra");
            // A cube sampler wants every level, mipmapping or not.
            for (int side = 0; side < 6; ++side)
                for (int level = 0; level < 3; ++level) {
                    Bytes face;
                    // Texels per level of a 4 cube: 16, 4 and 1 for the levels 0, 1 and 2. Taking
                    // the shifts from 0 up writes each colour as B, G, R, A.
                    for (int i = 0; i < (16 >> (2 * level)); ++i)
                        for (int shift : { 0, 8, 16, 24 })
                            face.push_back(uint8_t(kSideColours[side] >> shift));
                    w.call(cube, "uploadFromByteArray", { byteArray(w, face), w.num(0), w.num(side), w.num(level) });
                }
            return cube;
        });
    });
}

TEST_F(CubeTexture3DGl, RenderingIntoEachFaceIsWhatSamplingAlongItsAxisGives)
{
    host.frameWidth = kSixQuadsWidth;
    host.frameHeight = kQuad;
    run(Context3DRig::kAllFlags, [&](CubeRig& rig) {
        DisplayWorld& w = rig.w;
        expectEachAxisReadsItsSide(rig, host, [&] {
            // One level: a 1-texel cube render target of its own needs no chain.
            const Atom cube = w.call(rig.context, "createCubeTexture", { w.num(1), w.str("bgra"), kTrueAtom });
            for (int side = 0; side < 6; ++side) {
                // The last argument chooses the face, so each pass of the loop clears a different
                // side of the same cube.
                w.call(rig.context, "setRenderToTexture", { cube, kFalseAtom, w.num(0), w.num(side) });
                const uint32_t c = kSideColours[side];
                // clear takes channels from 0 to 1, so the bytes are divided by 255; 0xFFFFFF00
                // becomes 1, 1, 0.
                w.call(rig.context, "clear", { w.num(((c >> 16) & 0xFF) / 255.0), w.num(((c >> 8) & 0xFF) / 255.0),
                                               w.num((c & 0xFF) / 255.0), w.num(1) });
            }
            // The caller draws its quads next. Without this they would go into side 5 of the cube
            // instead of the back buffer.
            w.call(rig.context, "setRenderToBackBuffer", {});
            return cube;
        });
    });
}

} // namespace
} // namespace coreplayer::test
