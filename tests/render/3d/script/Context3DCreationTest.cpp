// The creation methods of a Context3D as script code calls them: the order
// of their checks, the sizes and formats at the edges, the admission of
// each resource against the context's budgets and the records they write.

#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/script/Buffer3DObjects.h"
#include "player/video/script/TextureVideo3DObject.h"
#include "player/video/script/VideoTextureMaker3D.h"
#include "render/3d/script/Texture3DObjects.h"
#include "tests/render/3d/script/Context3DWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using render::ResourceKind::kIndexBuffer;

// Calls the creation methods by name, as script would, and compares the error each raises with the
// one a test expects. The first test runs a table of rows, each turned into argument atoms and
// sent through call(). The later tests keep the created objects and follow them down to the core
// resource below, checking what it is charged to the context's budgets. Several tests then dispose
// an object, refuse a call or close the context, and check that the charge comes back and which
// error wins. Each test body runs in a DisplayWorld, and atoms are made from the world they are
// used in.
struct Row {
    const char* what;
    // Handed to the rig as the context's profile. By the row labels 1 is baseline, 4 standard and
    // 5 standardExtended.
    int32_t profile;
    const char* method;
    // A function and not a ready list, because atoms need a DisplayWorld and the row's world does
    // not exist yet when the table is built.
    std::function<std::vector<Atom>(DisplayWorld&)> args;
    const char* raised;
};

// Takes doubles so that a row can pass -1 or 983040 as a plain script number and leave the range
// check to the method under test.
std::vector<Atom> ints(DisplayWorld& w, std::initializer_list<double> values)
{
    std::vector<Atom> out;
    for (double v : values)
        out.push_back(w.num(v));
    return out;
}

// The argument list of createTexture. The last two are passed even at their defaults, so the
// method sees five arguments.
std::vector<Atom> texture(DisplayWorld& w, double width, double height, const char* format, bool target = false,
                          double streaming = 0)
{
    return { w.num(width), w.num(height), w.str(format), target ? qorex::kTrueAtom : qorex::kFalseAtom,
             w.num(streaming) };
}

// Runs one creation method and returns the error it raised as text, such as "ArgumentError #3670".
// The created object is dropped, so this suits tests that only ask whether the call was accepted.
std::string call(Context3DRig& rig, const char* method, const std::vector<Atom>& args)
{
    return rig.w.raised([&] {
        // The receiver goes first in argv but is left out of the count: one index count gives two
        // atoms and a count of 1.
        std::vector<Atom> argv { rig.context };
        argv.insert(argv.end(), args.begin(), args.end());
        qorex::callPropertyByBinding(rig.object, rig.w.name(method), int32_t(args.size()), argv.data());
    });
}

TEST(Context3DCreation, ArgumentChecksInTheirOrder)
{
    // Most limits are tested on both sides, as with 983039 and 983040 indices. Other rows break
    // two rules at once, so the error shows which check runs first: 65536 vertices with 0
    // instances raises 3784, not 3670, and a width of 0 with format "r" raises 2008, not 3681. A
    // count of 0 and a negative one raise different errors. A 256 texture has nine levels, 256
    // down to 1, so 8 streaming levels pass and 9 do not.
    const Row rows[] = {
        { "983039 indices", 4, "createIndexBuffer", [](DisplayWorld& w) { return ints(w, { 983039 }); }, "" },
        { "983040 indices", 4, "createIndexBuffer", [](DisplayWorld& w) { return ints(w, { 983040 }); },
          "ArgumentError #3670" },
        { "-1 indices", 4, "createIndexBuffer", [](DisplayWorld& w) { return ints(w, { -1 }); }, "Error #2004" },
        { "0 indices", 4, "createIndexBuffer", [](DisplayWorld& w) { return ints(w, { 0 }); }, "ArgumentError #3671" },
        { "a null usage", 4, "createIndexBuffer",
          [](DisplayWorld& w) { return std::vector<Atom> { w.num(3), qorex::kNullObjectAtom }; }, "TypeError #2007" },
        { "65535 x 64", 4, "createVertexBuffer", [](DisplayWorld& w) { return ints(w, { 65535, 64 }); }, "" },
        { "65536 vertices", 4, "createVertexBuffer", [](DisplayWorld& w) { return ints(w, { 65536, 1 }); },
          "ArgumentError #3670" },
        { "65 dwords", 4, "createVertexBuffer", [](DisplayWorld& w) { return ints(w, { 1, 65 }); },
          "ArgumentError #3670" },
        { "0 vertices", 4, "createVertexBuffer", [](DisplayWorld& w) { return ints(w, { 0, 4 }); },
          "ArgumentError #3671" },
        { "a negative dword count", 4, "createVertexBuffer", [](DisplayWorld& w) { return ints(w, { 3, -1 }); },
          "Error #2004" },
        { "instances on standard", 4, "createVertexBufferForInstances",
          [](DisplayWorld& w) { return ints(w, { -1, 4, 0 }); }, "Error #3787" },
        { "instances on standardExtended", 5, "createVertexBufferForInstances",
          [](DisplayWorld& w) { return ints(w, { 8, 4, 2 }); }, "" },
        { "0 instances per element", 5, "createVertexBufferForInstances",
          [](DisplayWorld& w) { return ints(w, { 65536, 4, 0 }); }, "Error #3784" },
        { "65536 instanced vertices", 5, "createVertexBufferForInstances",
          [](DisplayWorld& w) { return ints(w, { 65536, 4, 1 }); }, "ArgumentError #3670" },
        { "3 x 4", 4, "createTexture", [](DisplayWorld& w) { return texture(w, 3, 4, "bgra"); }, "ArgumentError #3682" },
        { "0 x 4", 4, "createTexture", [](DisplayWorld& w) { return texture(w, 0, 4, "bgra"); }, "ArgumentError #3681" },
        { "an unknown format before the size", 4, "createTexture", [](DisplayWorld& w) { return texture(w, 0, 4, "r"); },
          "ArgumentError #2008" },
        { "compressed 2 x 2, strict", 4, "createTexture",
          [](DisplayWorld& w) { return texture(w, 2, 2, "compressed"); }, "ArgumentError #3745" },
        { "rgbaHalfFloat on baseline", 1, "createTexture",
          [](DisplayWorld& w) { return texture(w, 8, 8, "rgbaHalfFloat"); }, "ArgumentError #3759" },
        { "8 streaming levels at 256", 4, "createTexture",
          [](DisplayWorld& w) { return texture(w, 256, 256, "bgra", false, 8); }, "" },
        { "9 streaming levels at 256", 4, "createTexture",
          [](DisplayWorld& w) { return texture(w, 256, 256, "bgra", false, 9); }, "ArgumentError #3711" },
        { "-1 streaming levels", 4, "createTexture",
          [](DisplayWorld& w) { return texture(w, 256, 256, "bgra", false, -1); }, "Error #2004" },
        { "a cube of 1024", 4, "createCubeTexture",
          [](DisplayWorld& w) { return std::vector<Atom> { w.num(1024), w.str("bgra"), qorex::kFalseAtom }; }, "" },
        { "a cube of 2048", 4, "createCubeTexture",
          [](DisplayWorld& w) { return std::vector<Atom> { w.num(2048), w.str("bgra"), qorex::kFalseAtom }; },
          "ArgumentError #3705" },
        { "a compressed rectangle", 4, "createRectangleTexture",
          [](DisplayWorld& w) { return std::vector<Atom> { w.num(30), w.num(20), w.str("compressed"), qorex::kFalseAtom }; },
          "ArgumentError #3762" },
        { "a bgraSRGB rectangle", 4, "createRectangleTexture",
          [](DisplayWorld& w) { return std::vector<Atom> { w.num(30), w.num(20), w.str("bgraSRGB"), qorex::kFalseAtom }; },
          "ArgumentError #3762" },
        { "a rectangle wider than texture and back buffer", 4, "createRectangleTexture",
          [](DisplayWorld& w) { return std::vector<Atom> { w.num(16385), w.num(20), w.str("bgra"), qorex::kFalseAtom }; },
          "ArgumentError #3766" },
    };
    for (const Row& row : rows) {
        // A new world and context for each row, so that a resource accepted in one row is not
        // charged to the context of the next.
        DisplayWorld::run([&](DisplayWorld& w) {
            Context3DRig rig(w, row.profile);
            EXPECT_EQ(call(rig, row.method, row.args(w)), row.raised) << row.what;
        });
    }
}

TEST(Context3DCreation, LimitsMessagesAndVersionsOfTextures)
{
    DisplayWorld::run(
        [](DisplayWorld& w) {
            render::test::RecordingSettings settings = checkingSettings();
            // The limit is inclusive: 2048 passes, while 4096, also a power of two, raises 3683.
            settings.maxTextureSize = 2048;
            Context3DRig rig(w, 4, settings);
            EXPECT_EQ(call(rig, "createTexture", texture(w, 4096, 4096, "bgra")), "ArgumentError #3683");
            EXPECT_EQ(call(rig, "createTexture", texture(w, 2048, 2048, "bgra")), "");
            // The text must name the limit. The size asked for is 4096x4096, so a message that
            // only repeats the request does not match.
            const std::string message = w.raisedMessage([&] {
                rig.create("createTexture", { w.num(4096), w.num(4096), w.str("bgra"), qorex::kFalseAtom });
            });
            EXPECT_NE(message.find("2048x2048"), std::string::npos) << message;
        },
        32, true);

    DisplayWorld::run([](DisplayWorld& w) {
        // The 0 turns the rig's flags off. The same 2 x 2 compressed texture raises 3745 in the
        // table above, where the rig keeps its default flags.
        Context3DRig lenient(w, 4, checkingSettings(), 0);
        EXPECT_EQ(call(lenient, "createTexture", texture(w, 2, 2, "compressed")), "") << "without the strict flag";
        EXPECT_EQ(lenient.core->compressedCount(0), 1u);
        // A 2 x 2 texture still takes a whole block: 8 bytes, plus half of that, 4, makes 12.
        EXPECT_EQ(lenient.core->compressedBytes(0), 12u) << "one 4 x 4 block with its half for the mip chain";
    });

    for (const int32_t version : { 29, 30 }) {
        DisplayWorld::run([&](DisplayWorld& w) {
            // The movie's version picks the error number for the same refusal: 29 gives 3765 and
            // 30 gives 3782.
            w.player->rootMovie().version = version;
            Context3DRig rig(w, 0);
            // Size and format are valid here, so the refusal comes from profile 0 alone.
            EXPECT_EQ(call(rig, "createRectangleTexture", { w.num(30), w.num(20), w.str("bgra"), qorex::kFalseAtom }),
                      version >= 30 ? "Error #3782" : "Error #3765");
        });
    }
}

TEST(Context3DCreation, ObjectsOverTheCoresResourcesAndTheirCharges)
{
    // Declared outside the world because the collector's record is written as the world is torn
    // down and is read after run() returns.
    RecordingRecords records;
    DisplayWorld::run([&](DisplayWorld& w) {
        Context3DRig rig(w, 4, checkingSettings(), Context3DRig::kAllFlags, &records);
        const Atom rectangle =
            rig.create("createRectangleTexture", { w.num(30), w.num(20), w.str("bgrPacked565"), qorex::kTrueAtom });
        EXPECT_TRUE(w.playerClass("zolvo.display3D.textures.RectangleTexture")->isType(rectangle));
        auto* native = static_cast<TextureRectangle3DObject*>(qorex::atomPointer<qorex::OxmObject>(rectangle));
        // The lines below dereference the texture. A failed assertion leaves only this lambda, so
        // the comparison of records after the run still takes place.
        ASSERT_NE(native->texture(), nullptr);
        EXPECT_TRUE(native->texture()->renderTarget()) << "565 may be an optimised render target";
        // 30 x 20 texels x 2 bytes = 1200, and the same number must appear in the budget for
        // rectangle textures.
        EXPECT_EQ(native->texture()->accountedBytes(), 1200u) << "one level of 2 bytes per texel";
        EXPECT_EQ(rig.core->usedBytes(render::ResourceKind::kRectangleTexture), 1200u);

        // Asks for a render target and for 2 streaming levels together; the streaming levels win.
        // From here on this local hides the helper texture().
        const Atom texture = rig.create("createTexture", { w.num(8), w.num(8), w.str("bgra"), qorex::kTrueAtom, w.num(2) });
        auto* texture2D = static_cast<Texture3DObject*>(qorex::atomPointer<qorex::OxmObject>(texture));
        EXPECT_FALSE(texture2D->texture()->renderTarget()) << "a streaming texture is never a render target";
        EXPECT_EQ(texture2D->texture()->streamingLevels(), 2);
        EXPECT_EQ(texture2D->context3D(), rig.object);
        const Atom indices = rig.create("createIndexBuffer", { w.num(6), w.str("dynamicDraw") });
        auto* buffer = static_cast<IndexBuffer3DObject*>(qorex::atomPointer<qorex::OxmObject>(indices))->buffer();
        EXPECT_EQ(buffer->usage(), 1);
        EXPECT_FALSE(buffer->fullyUploaded()) << "every index waits for an upload";
        // Checked before the upload and the disposals, while the creation's record is still the
        // last one.
        EXPECT_EQ(records.lines.back(), ".3d.as.Context3D.createIndexBuffer Context3D_createIndexBuffer count=6 resultId=id");
        // A count of 0 is accepted, but it must not mark the six indices as uploaded.
        EXPECT_EQ(w.raised([&] { w.call(indices, "uploadFromVector", { w.make("Vector.<uint>"), w.num(0), w.num(0) }); }),
                  "");
        EXPECT_FALSE(buffer->fullyUploaded()) << "an empty upload fills nothing";

        records.lines.clear();
        w.call(texture, "dispose", {});
        // A second dispose must do nothing: two calls leave one record in the list below.
        w.call(texture, "dispose", {});
        w.call(indices, "dispose", {});
        EXPECT_EQ(records.lines, std::vector<std::string>({
                                     ".3d.as.Texture.dispose Texture3D_dispose textureId=id disposedByGC=false",
                                     ".3d.as.IndexBuffer.dispose IndexBuffer3D_dispose indexBufferId=id disposedByGC=false",
                                 }));
        // The script object outlives its core texture, so its pointer must be cleared and not left
        // dangling.
        EXPECT_EQ(texture2D->texture(), nullptr);
        // The rectangle is still alive, but it is charged to its own kind, so this count falls to
        // 0.
        EXPECT_EQ(rig.core->usedCount(render::ResourceKind::kTexture), 0u) << "the texture gave its charge back";
        // Script cannot construct these classes itself; instances come from the context's creation
        // methods.
        EXPECT_EQ(w.raised([&] { w.make("zolvo.display3D.IndexBuffer3D"); }), "ArgumentError #2012");
        EXPECT_EQ(w.raised([&] { w.make("zolvo.display3D.textures.Texture"); }), "ArgumentError #2012");

        w.call(rig.context, "dispose", { qorex::kFalseAtom });
        EXPECT_EQ(rig.raised("createProgram", {}), "Error #3694");
        EXPECT_EQ(rig.raised("createVertexBufferForInstances", { w.num(3), w.num(4), w.num(1) }), "Error #3787")
            << "a disposed context has no profile, which is checked first";
        // Drops the records written so far, so the comparison after the run sees only what the
        // teardown adds.
        records.lines.clear();
    });
    EXPECT_EQ(records.lines,
              std::vector<std::string>({ ".3d.as.RectangleTexture.dispose RectangleTexture3D_dispose textureId=id "
                                         "disposedByGC=true" }))
        << "the collector's finaliser reports the one texture never disposed";
}

TEST(Context3DCreation, AVideoTextureNeedsTheVideoSidesMaker)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Context3DRig rig(w, 4);
        EXPECT_EQ(rig.raised("createVideoTexture", {}), "Error #3684") << "no maker installed";
        EXPECT_EQ(rig.core->usedCount(render::ResourceKind::kVideoTexture), 0u) << "the charge went with the core texture";
        // The refused call must also leave no core texture behind in the context's list.
        EXPECT_TRUE(rig.core->resources().empty());
        w.call(rig.context, "dispose", { qorex::kFalseAtom });
        // There is still no maker, yet the error is 3694 and not 3684: the disposed context is
        // noticed first.
        EXPECT_EQ(rig.raised("createVideoTexture", {}), "Error #3694");
    });
}

TEST(Context3DCreation, AVideoTextureOverTheCoresVideoTexture)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Context3DRig rig(w, 4);
        // The maker is set on the class object, not on the context, and the test takes it off
        // again at the end.
        rig.classObject()->setVideoTextureMaker(&VideoTextureMaker3D::instance());
        const Atom texture = rig.create("createVideoTexture", {});
        auto* native = static_cast<TextureVideo3DObject*>(qorex::atomPointer<qorex::OxmObject>(texture));
        ASSERT_NE(native->videoCore(), nullptr);
        EXPECT_EQ(native->videoCore()->kind(), render::ResourceKind::kVideoTexture);
        EXPECT_EQ(native->videoCore()->context(), rig.core);
        EXPECT_EQ(native->context3D(), rig.object);
        EXPECT_EQ(native->texture(), nullptr) << "its core is its own, not the base part's";
        qorex::ClassClosure* base = w.playerClass("zolvo.display3D.textures.TextureBase");
        ASSERT_NE(base, nullptr);
        // base is the class object, whose own traits describe the class. instanceTraits() gives
        // those of its instances, which the video texture's traits must derive from.
        EXPECT_TRUE(native->traits()->isSubtypeOf(base->traits()->instanceTraits())) << "a VideoTexture is a TextureBase";
        EXPECT_EQ(rig.core->usedCount(render::ResourceKind::kVideoTexture), 1u);
        w.call(texture, "dispose", {});   // TextureBase's, which runs the video texture's own
        EXPECT_EQ(native->videoCore(), nullptr);
        EXPECT_EQ(rig.core->usedCount(render::ResourceKind::kVideoTexture), 0u) << "dispose gives the charge back";
        rig.classObject()->setVideoTextureMaker(nullptr);
    });
}

TEST(Context3DCreation, ABadBufferUsageGivesItsAdmissionBack)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Context3DRig rig(w, 4);
        EXPECT_EQ(rig.raised("createVertexBuffer", { w.num(65536), w.num(4), w.str("sometimes") }), "ArgumentError #3670")
            << "the size checks come before the usage";
        // The size is valid, so each call is admitted and charged before the usage string is
        // refused. A charge that was not returned would add up over the rounds and show in the
        // count and bytes below. The assertion stops at the first wrong round and so avoids
        // thousands of failures.
        for (int32_t i = 0; i < 4096; ++i)
            ASSERT_EQ(rig.raised("createIndexBuffer", { w.num(3), w.str("sometimes") }), "ArgumentError #2008") << i;
        EXPECT_EQ(rig.core->usedCount(kIndexBuffer), 0u);
        EXPECT_EQ(rig.core->usedBytes(kIndexBuffer), 0u);
        // The same rule for vertex buffers, this time with a valid size so that only the usage can
        // fail.
        EXPECT_EQ(rig.raised("createVertexBuffer", { w.num(3), w.num(4), w.str("often") }), "ArgumentError #2008");
        EXPECT_EQ(rig.core->usedCount(render::ResourceKind::kVertexBuffer), 0u);
        EXPECT_EQ(rig.raised("createIndexBuffer", { w.num(3), w.str("staticDraw") }), "")
            << "4096 refused strings leave the budget whole";
        EXPECT_EQ(rig.core->usedCount(kIndexBuffer), 1u);
    });
}

} // namespace
} // namespace coreplayer::test
