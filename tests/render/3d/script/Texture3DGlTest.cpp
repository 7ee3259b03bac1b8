// Texture and RectangleTexture through script calls on the GL back end's
// context on Mesa's software rasteriser: the order of the upload checks
// with their errors, the texels GL then samples, and QTF containers
// uploaded at once or on the decoding thread with the events the next
// frame sends.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapDataFor3D.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/events/event/EventObject.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLTextures3D.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/Texture3DObjects.h"
#include "render/bitmaps/codecs/TextureBlocks.h"
#include "tests/render/3d/gl/LiveGlTest.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/gl/TextureTexels.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/render/bitmaps/codecs/QtfFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

// Sets up a script context over a live GL core for one test body. A constructor cannot use gtest's
// ASSERT macros, so the result of initialize goes into ready and the fixture asserts it before any
// body runs.
struct TextureRig {
    TextureRig(DisplayWorld& world, render::test::TestStage3DHost& host) : w(world)
    {
        object = Context3DObject::create(*w.top);
        context = w.keep(object->atom());
        // The plain pointer is read before std::move gives the context to the script object, so
        // core is borrowed and must not be used once the object has dropped it.
        auto made = std::make_unique<render::GLRenderContext3D>(host, -1);
        core = made.get();
        ready = core->initialize();
        core->setProfile(*render::contextProfileCode("standard"));
        // A high default, so the containers used here pass the version gates. The container test
        // lowers it case by case and sets it back to 50.
        core->setContentVersion(50);
        object->attach(nullptr, nullptr, std::move(made), Context3DRig::kAllFlags);
        // The bitmap hook sits on the class, not on this context, which is why Texture3DGl::run
        // has to clear it again after the body.
        auto* cls = static_cast<Context3DClass*>(w.playerClass("zolvo.display3D.Context3D"));
        cls->setBitmaps(&BitmapDataFor3D::instance());
    }
    Atom call(const char* method, std::initializer_list<Atom> args) { return w.call(context, method, args); }
    Atom texture(int width, int height, const char* format)
    {
        return call("createTexture", { w.num(width), w.num(height), w.str(format), kFalseAtom });
    }
    Atom rectangle(int width, int height, const char* format)
    {
        return call("createRectangleTexture", { w.num(width), w.num(height), w.str(format), kFalseAtom });
    }
    // An unchecked cast, valid for results of texture() but not of rectangle(), which go through
    // base() instead.
    static Texture3DObject* native(Atom texture) { return static_cast<Texture3DObject*>(qorex::atomPointer<qorex::OxmObject>(texture)); }
    // Any texture class, rectangle ones included.
    static TextureBase3DObject* base(Atom texture) { return static_cast<TextureBase3DObject*>(qorex::atomPointer<qorex::OxmObject>(texture)); }
    static render::GLTexture3D* gl(Atom texture) { return static_cast<render::GLTexture3D*>(native(texture)->texture()); }
    // Answers "" when the call raises nothing, otherwise the class and id, as in "RangeError
    // #3669". Tables of cases can therefore hold success and failure in one string column.
    std::string raised(Atom object, const char* method, std::initializer_list<Atom> args)
    {
        return w.raised([&] { w.call(object, method, args); });
    }
    // Every event 'texture' sends, as "type" or "error #id".
    void listen(Atom texture)
    {
        // The recorder captures this rig, so the rig has to outlive the events sent to it. Only an
        // "error" event is asked for errorID, giving lines such as "error #3679".
        const Atom recorder = w.listener([this](EventObject* event) {
            std::string line = w.text(event->typeString()->toAtom());
            if (line == "error")
                line += " #" + w.text(w.get(event->atom(), "errorID"));
            heard.push_back(line);
        });
        // One recorder serves both event types, so heard keeps the order in which they arrive.
        w.call(texture, "addEventListener", { w.str("textureReady"), recorder });
        w.call(texture, "addEventListener", { w.str("error"), recorder });
    }
    // Waits (bounded) for the decoding thread, then runs one frame step.
    void nextFrameAfterDecode(Atom texture)
    {
        // At most 2000 sleeps of 5 ms, about ten seconds. On a timeout the loop just ends and the
        // frame step still runs, so a stuck decode shows up as a failed expectation and not as a
        // hang.
        for (int i = 0; i < 2000 && native(texture)->uploadState() == Texture3DObject::kDecoding; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        object->frameStep();
    }

    DisplayWorld& w;
    Context3DObject* object = nullptr;
    render::GLRenderContext3D* core = nullptr;
    // Passed through w.keep in the constructor, and the target of every call().
    Atom context = kNullObjectAtom;
    bool ready = false;
    // Shared by all textures that were listened to, so a test with several cases clears it before
    // each one.
    std::vector<std::string> heard;
};

// Runs a body inside a script world with a fresh rig. The host is a fixture member, so it outlives
// the rig's context that refers to it, and a test can set its frame size before calling run.
class Texture3DGl : public render::test::LiveGlTest {
protected:
    void run(const std::function<void(TextureRig&)>& body)
    {
        DisplayWorld::run([&](DisplayWorld& w) {
            TextureRig rig(w, host);
            ASSERT_TRUE(rig.ready);
            // Made after the rig has initialized its GL context, and dropped again while the rig
            // still exists. An ASSERT that fails inside the body returns from the body alone, so
            // the two cleanup steps below still run.
            texels = std::make_unique<render::test::TextureTexels>();
            body(rig);
            texels.reset();
            static_cast<Context3DClass*>(w.playerClass("zolvo.display3D.Context3D"))->setBitmaps(nullptr);
        }, 32, true);
    }
    render::test::TestStage3DHost host;
    std::unique_ptr<render::test::TextureTexels> texels;
};

// Takes a count of texels, not bytes. Seed 3 gives 3, 10, 17, 24 and so on modulo 256. Because 7
// is odd, the pattern repeats only after 256 bytes, so a shifted row or swapped channel changes
// the result.
Bytes bgraTexels(size_t count, uint8_t seed)
{
    Bytes bytes(count * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + seed);
    return bytes;
}

// The same texels in the RGBA order GL samples them.
Bytes rgbaOf(const Bytes& bgra)
{
    Bytes rgba = bgra;
    // Exchanges bytes 0 and 2 of each texel and leaves green and alpha: 3, 10, 17, 24 becomes 17,
    // 10, 3, 24. The length must be a multiple of 4.
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

TEST_F(Texture3DGl, ByteArrayAndBitmapUploadsOfOneLevel)
{
    run([&](TextureRig& rig) {
        DisplayWorld& w = rig.w;
        const Atom texture = rig.texture(64, 64, "bgra");
        // Level 2 of 64 x 64 needs 16 x 16 x 4 bytes after the offset.
        const Bytes level2 = bgraTexels(16 * 16, 3);
        // One byte less than the 1024 the level needs, to hit the length check at its boundary.
        Bytes short1023(level2.begin(), level2.end() - 1);
        struct Case {
            const char* name;
            Atom data;
            double offset, level;
            std::string error;
        };
        // The cases share one texture and run in this order. A 64 x 64 texture has levels 0 to 6
        // (64, 32, 16, 8, 4, 2, 1), so 7 is the first level past the end. The successful upload
        // comes last, and the read after the loop depends on it.
        const Case cases[] = {
            { "null data", kNullObjectAtom, 0, 0, "TypeError #2007" },
            { "1023 bytes", byteArray(w, short1023), 0, 2, "RangeError #3669" },
            { "offset at the end", byteArray(w, level2), 1024, 2, "RangeError #3669" },
            { "level 8 of 7", byteArray(w, level2), 0, 8, "ArgumentError #3674" },
            { "level 7 with strict mip levels", byteArray(w, level2), 0, 7, "ArgumentError #3674" },
            { "1024 bytes", byteArray(w, level2), 0, 2, "" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(rig.raised(texture, "uploadFromByteArray", { c.data, w.num(c.offset), w.num(c.level) }), c.error)
                << c.name;
        EXPECT_EQ(texels->read(TextureRig::gl(texture)->gl().current, 2, 16, 16), rgbaOf(level2)) << "bgra reaches GL as RGBA";

        // A BitmapData's store, level 0 of a 4 x 4 texture.
        const Atom small = rig.texture(4, 4, "bgra");
        // The fill is ARGB, so 0xFF112233 has to be sampled as the RGBA bytes 11 22 33 FF.
        const Atom bitmap = w.make("zolvo.display.BitmapData", { w.num(4), w.num(4), kTrueAtom, w.num(double(0xFF112233u)) });
        EXPECT_EQ(rig.raised(small, "uploadFromBitmapData", { bitmap, w.num(0) }), "");
        const Bytes sampled = texels->read(TextureRig::gl(small)->gl().current, 0, 4, 4);
        EXPECT_EQ(Bytes(sampled.begin(), sampled.begin() + 4), (Bytes { 0x11, 0x22, 0x33, 0xFF }));
        EXPECT_EQ(rig.raised(small, "uploadFromBitmapData", { kNullObjectAtom, w.num(0) }), "TypeError #2007");
        // The bitmap is disposed only after its successful upload. The same atom then gives 2015,
        // where a null one gave 2007.
        w.call(bitmap, "dispose");
        EXPECT_EQ(rig.raised(small, "uploadFromBitmapData", { bitmap, w.num(0) }), "ArgumentError #2015");

        // rgbaFloat has no GL format: the failed upload raises with strict formats.
        const Atom floats = rig.texture(4, 4, "rgbaFloat");
        // 256 bytes are 16 for each of the 16 texels, so the length is not what gets refused: the
        // error is 3675 and not 3669.
        EXPECT_EQ(rig.raised(floats, "uploadFromByteArray", { byteArray(w, Bytes(256)), w.num(0), w.num(0) }),
                  "ArgumentError #3675");

        // After its own dispose an upload does nothing; after the context's, 3694.
        w.call(small, "dispose");
        EXPECT_EQ(rig.raised(small, "uploadFromByteArray", { byteArray(w, Bytes(64)), w.num(0), w.num(0) }), "");
        // Kept for the end because it affects all textures of the context. The 64 x 64 texture was
        // never disposed itself, which separates this case from the silent one above.
        w.call(rig.context, "dispose", { kFalseAtom });
        EXPECT_EQ(rig.raised(texture, "uploadFromByteArray", { byteArray(w, level2), w.num(0), w.num(2) }), "Error #3694");
    });
}

TEST_F(Texture3DGl, RectangleTextureUploads)
{
    run([&](TextureRig& rig) {
        DisplayWorld& w = rig.w;
        // Neither side is a power of two. One image is 100 x 50 x 4 = 20000 bytes, the limit the
        // cases below probe.
        const Atom wide = rig.rectangle(100, 50, "bgra");
        // Two bytes a texel, so 3 x 3 needs 18 bytes. The odd width also makes a row of 6 bytes,
        // which is not a multiple of 4.
        const Atom packed = rig.rectangle(3, 3, "bgrPacked565");
        const Bytes image = bgraTexels(100 * 50, 9);
        struct Case {
            const char* name;
            Atom texture;
            Atom data;
            double offset;
            std::string error;
        };
        // For both textures the accepted upload comes after the refused ones, so the reads after
        // the loop see its texels.
        const Case cases[] = {
            { "null", wide, kNullObjectAtom, 0, "TypeError #2007" },
            { "19999 bytes", wide, byteArray(w, Bytes(image.begin(), image.end() - 1)), 0, "RangeError #3669" },
            { "offset at the length", wide, byteArray(w, image), 20000, "RangeError #3669" },
            { "20000 bytes", wide, byteArray(w, image), 0, "" },
            { "565 3x3 with 17 bytes", packed, byteArray(w, Bytes(17)), 0, "RangeError #3669" },
            { "565 3x3 with 18 bytes", packed, byteArray(w, Bytes(18, 0xFF)), 0, "" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(rig.raised(c.texture, "uploadFromByteArray", { c.data, w.num(c.offset) }), c.error) << c.name;
        // A rectangle texture is not a Texture3DObject, so its core is reached through base() and
        // cast to the rectangle type here.
        auto* core = static_cast<render::GLRectangleTexture3D*>(TextureRig::base(wide)->texture());
        EXPECT_EQ(texels->read(core->gl().current, 0, 100, 50), rgbaOf(image));
        auto* packedCore = static_cast<render::GLRectangleTexture3D*>(TextureRig::base(packed)->texture());
        const Bytes white = texels->read(packedCore->gl().current, 0, 3, 3);
        // All bits set in 565 is white, and the format has no alpha, so GL samples 255 in all four
        // channels: 9 texels x 4 = 36 bytes.
        EXPECT_EQ(white, Bytes(36, 0xFF));

        // A smaller bitmap is padded with zero texels.
        const Atom bitmap = w.make("zolvo.display.BitmapData", { w.num(2), w.num(2), kTrueAtom, w.num(double(0xFF0000FFu)) });
        // One texel wider and higher than the 2 x 2 bitmap, which leaves a column and a row to
        // pad.
        const Atom square = rig.rectangle(3, 3, "bgra");
        EXPECT_EQ(rig.raised(square, "uploadFromBitmapData", { bitmap }), "");
        auto* squareCore = static_cast<render::GLRectangleTexture3D*>(TextureRig::base(square)->texture());
        const Bytes padded = texels->read(squareCore->gl().current, 0, 3, 3);
        // The first row of 3 texels: two opaque blue ones from 0xFF0000FF, then the padding, whose
        // alpha is zero as well.
        EXPECT_EQ(Bytes(padded.begin(), padded.begin() + 12), (Bytes { 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0 }));
        EXPECT_EQ(rig.raised(square, "uploadFromBitmapData", { kNullObjectAtom }), "TypeError #2007");
        w.call(bitmap, "dispose");
        EXPECT_EQ(rig.raised(square, "uploadFromBitmapData", { bitmap }), "ArgumentError #2015");

        w.call(square, "dispose");
        EXPECT_EQ(rig.raised(square, "uploadFromByteArray", { byteArray(w, Bytes(36)), w.num(0) }), "");
        w.call(rig.context, "dispose", { kFalseAtom });
        EXPECT_EQ(rig.raised(wide, "uploadFromByteArray", { byteArray(w, image), w.num(0) }), "Error #3694");
        // A null bitmap still gives 2007 although the context is gone, so the null check comes
        // before the one that raises 3694.
        EXPECT_EQ(rig.raised(wide, "uploadFromBitmapData", { kNullObjectAtom }), "TypeError #2007");
    });
}

// A container of format 3 (raw DXT1 blocks) with one level of
// 2^log2Width x 2^log2Height, its DXT1 group filled with 'dxt' and the
// PVRTC and ETC1 groups empty; 'faces' copies for a cube.
Bytes dxtContainer(int log2Width, int log2Height, const Bytes& dxt, int version = -1, uint8_t format = 3, int faces = 1)
{
    QtfWriter writer(format, uint8_t(log2Width), uint8_t(log2Height), 1, version);
    // Each face writes its DXT1 group and two empty ones, and from version 3 a fourth empty one.
    // Six faces at the default version therefore make 18 sub-blocks.
    for (int face = 0; face < faces; ++face) {
        writer.subBlock(dxt).subBlock({}).subBlock({});
        if (version >= 3)
            writer.subBlock({});
    }
    return writer.finish();
}

// DXT1 stores 8 bytes for each 4 x 4 block, so 8 x 8 gives 4 blocks or 32 bytes. Both sides should
// be multiples of 4, as the division drops a remainder. Three bytes depend on i, so a block in the
// wrong place is noticed.
Bytes dxtBlocks(int width, int height)
{
    Bytes blocks;
    for (int i = 0; i < (width / 4) * (height / 4); ++i)
        blocks.insert(blocks.end(), { uint8_t(0x1F + i), uint8_t(0xF8 - i), 0x00, uint8_t(0x07 + i), 0xE4, 0x1B, 0x4E, 0xB1 });
    return blocks;
}

TEST_F(Texture3DGl, CompressedContainersUploadedAtOnce)
{
    run([&](TextureRig& rig) {
        DisplayWorld& w = rig.w;
        const Bytes blocks = dxtBlocks(8, 8);
        const Atom texture = rig.texture(8, 8, "compressed");
        // The sizes are exponents: 3 and 3 describe 2^3 x 2^3, matching the 8 x 8 texture.
        EXPECT_EQ(rig.raised(texture, "uploadCompressedTextureFromByteArray", { byteArray(w, dxtContainer(3, 3, blocks)), w.num(0), kFalseAtom }), "");
        render::GLTexture3D* core = TextureRig::gl(texture);
        EXPECT_EQ(core->compressedKind(), 0x01);
        Bytes decoded(8 * 8 * 4);
        // The software decoder supplies the expected pixels in BGRA order, hence rgbaOf in the
        // comparison.
        render::decodeDxt1Image(blocks.data(), decoded.data(), 8, 8);
        const Bytes sampled = texels->read(core->gl().current, 0, 8, 8);
        // The largest difference in any channel. One step is allowed because two DXT1 decoders may
        // round the interpolated colours differently.
        int worst = 0;
        for (size_t i = 0; i < sampled.size(); ++i)
            worst = std::max(worst, std::abs(int(sampled[i]) - int(rgbaOf(decoded)[i])));
        EXPECT_LE(worst, 1) << "GL samples the container's blocks";

        struct Case {
            const char* name;
            Bytes container;
            int contentVersion;
            std::string error;
        };
        Bytes notQtf = dxtContainer(3, 3, blocks);
        notQtf[0] = 'X';
        // Two bytes are cut from the end while the length written in the header stays, so the
        // container claims more than it has.
        Bytes truncated = dxtContainer(3, 3, blocks);
        truncated.resize(truncated.size() - 2);
        // The same version 1 container is refused at content version 29 and accepted at 30, which
        // pins the gate. The cube case sets 0x80 on format 3 and supplies all six faces, so it is
        // refused for its kind, not for missing data. "Another size" is 16 x 8 against an 8 x 8
        // texture.
        const Case cases[] = {
            { "five bytes", { 'Q', 'T', 'F', 0, 0 }, 50, "RangeError #3669" },
            { "no signature", notQtf, 50, "ArgumentError #3677" },
            { "shorter than its length", truncated, 50, "RangeError #3669" },
            { "a long header at content version 29", dxtContainer(3, 3, blocks, 1), 29, "ArgumentError #3677" },
            { "version 3 at content version 45", dxtContainer(3, 3, blocks, 3), 45, "ArgumentError #3677" },
            { "a long header at content version 30", dxtContainer(3, 3, blocks, 1), 30, "" },
            { "the cube bit", dxtContainer(3, 3, blocks, -1, 0x83, 6), 50, "ArgumentError #3675" },
            { "another size", dxtContainer(4, 3, dxtBlocks(16, 8)), 50, "ArgumentError #3679" },
            { "format code 12 at version 2", dxtContainer(3, 3, blocks, 2, 12), 50, "ArgumentError #3677" },
        };
        for (const Case& c : cases) {
            // Set before the texture is created and left in place for its upload. A new texture
            // per case keeps an accepted upload from influencing the next case.
            rig.core->setContentVersion(c.contentVersion);
            const Atom target = rig.texture(8, 8, "compressed");
            EXPECT_EQ(rig.raised(target, "uploadCompressedTextureFromByteArray", { byteArray(w, c.container), w.num(0), kFalseAtom }), c.error)
                << c.name;
        }
        rig.core->setContentVersion(50);

        // PowerVR only (mask 0x44): a non-square "compressed" texture is
        // decoded to pixels and falls back to "bgra" (its requested format stays).
        const Atom wide = rig.texture(16, 8, "compressed");
        // Set on the script object before the upload, so that this upload sees a device without
        // DXT1.
        TextureRig::native(wide)->setCompressedFormatMask(0x44);
        EXPECT_EQ(rig.raised(wide, "uploadCompressedTextureFromByteArray", { byteArray(w, dxtContainer(4, 3, dxtBlocks(16, 8))), w.num(0), kFalseAtom }), "");
        EXPECT_EQ(TextureRig::gl(wide)->format(), 1);
        EXPECT_EQ(TextureRig::gl(wide)->requestedFormat(), 6);
        // Zero, where the 8 x 8 texture above answered 0x01: the texels are no longer stored as
        // blocks.
        EXPECT_EQ(TextureRig::gl(wide)->compressedKind(), 0);
    });
}

TEST_F(Texture3DGl, AsynchronousContainersReportAFrameLater)
{
    run([&](TextureRig& rig) {
        DisplayWorld& w = rig.w;
        struct Case {
            const char* name;
            int width, height;
            bool disposeWhileDecoding;
            std::vector<std::string> events;
        };
        // The container is 8 x 8 in all three cases, so the 16 x 8 texture is the one that
        // mismatches. That error, raised by the call itself in the synchronous test, arrives here
        // as an event.
        const Case cases[] = {
            { "same size", 8, 8, false, { "textureReady" } },
            { "another size", 16, 8, false, { "error #3679" } },
            { "disposed while decoding", 8, 8, true, { "error #3677" } },
        };
        for (const Case& c : cases) {
            rig.heard.clear();
            const Atom texture = rig.texture(c.width, c.height, "compressed");
            rig.listen(texture);
            EXPECT_EQ(rig.raised(texture, "uploadCompressedTextureFromByteArray",
                                 { byteArray(w, dxtContainer(3, 3, dxtBlocks(8, 8))), w.num(0), kTrueAtom }), "")
                << c.name;
            // Holds even if the decoding thread has already finished, because the events wait for
            // frameStep.
            EXPECT_TRUE(rig.heard.empty()) << c.name << ": nothing before the frame";
            if (c.disposeWhileDecoding)
                w.call(texture, "dispose");
            // The script object can still be asked for its upload state after dispose.
            rig.nextFrameAfterDecode(texture);
            EXPECT_EQ(rig.heard, c.events) << c.name;
            // A second frame must add nothing to heard, so the finished upload is not reported
            // again.
            rig.object->frameStep();
            EXPECT_EQ(rig.heard, c.events) << c.name << ": once";
        }
        // The texture of a finished upload holds the blocks.
        const Atom texture = rig.texture(8, 8, "compressed");
        w.call(texture, "uploadCompressedTextureFromByteArray", { byteArray(w, dxtContainer(3, 3, dxtBlocks(8, 8))), w.num(0), kTrueAtom });
        rig.nextFrameAfterDecode(texture);
        EXPECT_EQ(TextureRig::gl(texture)->compressedKind(), 0x01);
        EXPECT_TRUE(TextureRig::gl(texture)->isValid());
    });
}

TEST_F(Texture3DGl, ANearestQuadOverTheBackBufferShowsTheBitmap)
{
    constexpr int kSize = 32;
    // Matches the back buffer configured below. The final loop walks host.frame as rows of kSize
    // pixels.
    host.frameWidth = kSize;
    host.frameHeight = kSize;
    run([&](TextureRig& rig) {
        DisplayWorld& w = rig.w;
        // An opaque bitmap whose every pixel differs from its neighbours.
        const Atom bitmap = w.make("zolvo.display.BitmapData", { w.num(kSize), w.num(kSize), kFalseAtom, w.num(0) });
        // Red gives x and green gives y, so all 1024 colours differ. No channel overflows: 31 x 8
        // = 248 and 31 x 5 = 155. Pixel (1, 2) is 0xFF08100F.
        auto colour = [](int x, int y) { return 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | uint32_t((x ^ y) * 5); };
        {
            BitmapDataImpl* impl = static_cast<BitmapDataObject*>(qorex::atomPointer<qorex::OxmObject>(bitmap))->bitmap();
            ASSERT_NE(impl, nullptr);
            impl->resolvePendingImage();
            render::LockablePixelStore* store = impl->store();
            ASSERT_TRUE(store && store->lock(nullptr, 1));
            // Rows are found through getRowBytes, not kSize * 4, since a store may pad its rows.
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    reinterpret_cast<uint32_t*>(store->getPixels() + size_t(y) * size_t(store->getRowBytes()))[x] = colour(x, y);
            store->unlock(true);
        }
        // The whole setup and draw run in one guarded body, so the first script error ends it and
        // its text appears in the ASSERT below.
        const std::string raised = rig.w.raised([&] {
            rig.call("configureBackBuffer", { w.num(kSize), w.num(kSize), w.num(0), kTrueAtom });
            const Atom texture = rig.texture(kSize, kSize, "bgra");
            w.call(texture, "uploadFromBitmapData", { bitmap, w.num(0) });
            const Atom program = rig.call("createProgram", {});
            w.call(program, "upload",
                   { byteArray(w, render::test::assembled("vertex 1\nmov vo, va0\nmov v0, va1\n")),
                     byteArray(w, render::test::assembled("fragment 1\ntex ft0, v0, fs0 <2d,nearest,mipnone,clamp>\nmov oc, ft0\n")) });
            // Clip-space corners with texture coordinates: v = 0 at the top.
            const Atom vertices = rig.call("createVertexBuffer", { w.num(4), w.num(4) });
            // Four vertices of four numbers, x, y, u, v. The first is the top left corner (-1, 1)
            // with texture coordinate (0, 0).
            w.call(vertices, "uploadFromVector",
                   { numberVector(w, { -1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1 }), w.num(0), w.num(4) });
            const Atom indices = rig.call("createIndexBuffer", { w.num(6) });
            // Two triangles share the edge between vertices 1 and 2 and cover all of clip space.
            // With 32 texels on 32 pixels, each pixel centre falls on a texel centre, so nearest
            // sampling is exact.
            w.call(indices, "uploadFromVector", { uintVector(w, { 0, 1, 2, 2, 1, 3 }), w.num(0), w.num(6) });
            w.set(rig.context, "enableErrorChecking", kTrueAtom);
            rig.call("setProgram", { program });
            rig.call("setVertexBufferAt", { w.num(0), vertices, w.num(0), w.str("float2") });
            // Offset 2 skips x and y, so va1 reads u and v from the same buffer.
            rig.call("setVertexBufferAt", { w.num(1), vertices, w.num(2), w.str("float2") });
            rig.call("setTextureAt", { w.num(0), texture });
            // Opaque black equals the expected colour of pixel (0, 0) alone, so a quad that is not
            // drawn would leave 1023 differing pixels.
            rig.call("clear", { w.num(0), w.num(0), w.num(0), w.num(1) });
            rig.call("drawTriangles", { indices, w.num(0), w.num(2) });
        });
        ASSERT_EQ(raised, "");
        // Declared before the store that refers to it, so it is destroyed after it.
        base::SpinLock lock;
        render::CpuPixelStore store(lock, kSize, kSize, render::kStoreArgb);
        ASSERT_TRUE(rig.core->readBack(&store));
        int differing = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // The comparison reads host.frame, not the store handed to readBack. Its pixels
                // are B, G, R, A bytes, put together as ARGB on the next line to match colour().
                const uint8_t* p = host.frame.data() + (size_t(y) * kSize + size_t(x)) * 4;
                const uint32_t got = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                // Counting gives one failure message with a total in place of up to 1024 separate
                // ones.
                differing += got != colour(x, y);
            }
        EXPECT_EQ(differing, 0) << "every pixel is its texel";
    });
}

} // namespace
} // namespace coreplayer::test
