// Texture binding through script calls on a recording core: setTextureAt
// chooses its binding by the texture's class (a VideoTexture binds its own
// core), setRenderToTexture's checks in their order, the effective
// anti-aliasing by content version, and the records both write.

#include "player/video/script/TextureVideo3DObject.h"
#include "player/video/script/VideoTextureMaker3D.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/Texture3DObjects.h"
#include "tests/render/3d/script/Context3DWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::kFalseAtom;
using qorex::kNullObjectAtom;
using qorex::kTrueAtom;

render::RenderResource3D* coreOf(Atom texture)
{
    return static_cast<TextureBase3DObject*>(qorex::atomPointer<qorex::OxmObject>(texture))->boundCore();
}

TEST(Context3DBinding, SetTextureAtBindsEveryKind)
{
    // The records outlive the world: its finalisers write to them.
    RecordingRecords records;
    DisplayWorld::run([&](DisplayWorld& w) {
        Context3DRig rig(w, 4, checkingSettings(), Context3DRig::kAllFlags, &records);
        rig.classObject()->setVideoTextureMaker(&VideoTextureMaker3D::instance());
        const struct {
            const char* name;
            Atom texture;
            int sampler;
        } rows[] = {
            { "Texture", rig.create("createTexture", { w.num(8), w.num(8), w.str("bgra"), kFalseAtom }), 0 },
            { "CubeTexture", rig.create("createCubeTexture", { w.num(8), w.str("bgra"), kFalseAtom }), 1 },
            { "RectangleTexture", rig.create("createRectangleTexture", { w.num(8), w.num(5), w.str("bgra"), kFalseAtom }), 2 },
            { "VideoTexture", rig.create("createVideoTexture", {}), 3 },
        };
        for (const auto& row : rows) {
            ASSERT_NE(coreOf(row.texture), nullptr) << row.name;
            EXPECT_EQ(rig.raised("setTextureAt", { w.num(row.sampler), row.texture }), "") << row.name;
            EXPECT_EQ(rig.core->currentState().samplerTextures[row.sampler].get(), coreOf(row.texture)) << row.name;
        }
        EXPECT_EQ(records.lines.back(), ".3d.as.Context3D.setTextureAt Context3D_setTextureAt sampler=3 textureId=id");
        // Null unbinds; the core checks the index.
        EXPECT_EQ(rig.raised("setTextureAt", { w.num(0), kNullObjectAtom }), "");
        EXPECT_EQ(rig.core->currentState().samplerTextures[0].get(), nullptr);
        EXPECT_EQ(records.lines.back(), ".3d.as.Context3D.setTextureAt Context3D_setTextureAt sampler=0 textureId=0");
        EXPECT_EQ(rig.raised("setTextureAt", { w.num(16), rows[0].texture }), "RangeError #2006");
        // A disposed texture binds nothing, and its record still names it.
        w.call(rows[0].texture, "dispose", {});
        EXPECT_EQ(rig.raised("setTextureAt", { w.num(1), rows[0].texture }), "");
        EXPECT_EQ(rig.core->currentState().samplerTextures[1].get(), nullptr);
        EXPECT_EQ(records.lines.back(), ".3d.as.Context3D.setTextureAt Context3D_setTextureAt sampler=1 textureId=id");
        rig.classObject()->setVideoTextureMaker(nullptr);
    });
}

TEST(Context3DBinding, SetRenderToTextureChecksInOrder)
{
    // The records outlive the world: its finalisers write to them.
    RecordingRecords records;
    DisplayWorld::run([&](DisplayWorld& w) {
        Context3DRig rig(w, 4, checkingSettings(), Context3DRig::kAllFlags, &records);
        rig.classObject()->setVideoTextureMaker(&VideoTextureMaker3D::instance());
        const Atom texture = rig.create("createTexture", { w.num(8), w.num(8), w.str("bgra"), kTrueAtom });
        const Atom cube = rig.create("createCubeTexture", { w.num(8), w.str("bgra"), kTrueAtom });
        const Atom rectangle = rig.create("createRectangleTexture", { w.num(8), w.num(4), w.str("bgra"), kTrueAtom });
        const Atom video = rig.create("createVideoTexture", {});
        struct Row {
            const char* name;
            Atom texture;
            double surfaceSelector, colorOutputIndex;
            std::string error;
        };
        const Row rows[] = {
            { "2D with face 1", texture, 1, 0, "ArgumentError #3771" },
            { "cube with face -1", cube, -1, 0, "ArgumentError #3772" },
            { "cube with face 6", cube, 6, 0, "ArgumentError #3772" },
            { "cube with face 5", cube, 5, 0, "" },
            { "rectangle with face 1", rectangle, 1, 0, "ArgumentError #3773" },
            { "output 4", texture, 0, 4, "ArgumentError #3770" },
            { "output -1", texture, 0, -1, "ArgumentError #3770" },
            { "output 1 on standard (4)", texture, 0, 1, "" },
            { "null at output 2", kNullObjectAtom, 7, 2, "" },
            { "a VideoTexture", video, 0, 0, "ArgumentError #0" },
        };
        for (const Row& row : rows)
            EXPECT_EQ(rig.raised("setRenderToTexture", { row.texture, kFalseAtom, w.num(0), w.num(row.surfaceSelector),
                                                        w.num(row.colorOutputIndex) }),
                      row.error)
                << row.name;
        EXPECT_EQ(rig.core->currentState().targets[1].texture.get(), coreOf(texture));
        EXPECT_EQ(rig.core->currentState().targets[0].texture.get(), coreOf(cube));
        EXPECT_EQ(rig.core->currentState().targets[0].surfaceSelector, 5);
        EXPECT_EQ(rig.core->currentState().targets[2].texture.get(), nullptr);
        EXPECT_EQ(w.raisedMessage([&] { rig.create("setRenderToTexture", { video }); }),
                  "texture argument not derived from TextureBase (can be Texture, CubeTexture, or if supported, "
                  "RectangleTexture)");
        rig.classObject()->setVideoTextureMaker(nullptr);
    });
}

TEST(Context3DBinding, OutputsAboveZeroNeedTheStandardProfile)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // standardConstrained (3): 3724 for content below version 30, else 3779.
        for (const auto& [version, error] : { std::pair { 29, "ArgumentError #3724" }, std::pair { 30, "ArgumentError #3779" } }) {
            Context3DRig rig(w, 3);
            rig.core->setContentVersion(version);
            const Atom texture = rig.create("createTexture", { w.num(8), w.num(8), w.str("bgra"), kTrueAtom });
            EXPECT_EQ(rig.raised("setRenderToTexture", { texture, kFalseAtom, w.num(0), w.num(0), w.num(1) }), error);
            EXPECT_EQ(rig.raised("setRenderToTexture", { texture, kFalseAtom, w.num(0), w.num(0), w.num(0) }), "");
        }
    });
}

TEST(Context3DBinding, AntiAliasingNeedsContentVersion36)
{
    for (const auto& [version, expected] : { std::pair { 35, 0 }, std::pair { 36, 4 } }) {
        RecordingRecords records;
        DisplayWorld::run([&, version = version, expected = expected](DisplayWorld& w) {
            Context3DRig rig(w, 4, checkingSettings(), Context3DRig::kAllFlags, &records);
            rig.core->setContentVersion(version);
            const Atom texture = rig.create("createTexture", { w.num(8), w.num(8), w.str("bgra"), kTrueAtom });
            EXPECT_EQ(rig.raised("setRenderToTexture", { texture, kTrueAtom, w.num(4), w.num(0), w.num(0) }), "");
            EXPECT_EQ(rig.core->currentState().targets[0].description.antiAlias, expected) << "version " << version;
            EXPECT_EQ(records.lines.back(), ".3d.as.Context3D.setRenderToTexture Context3D_setRenderToTexture textureId=id "
                                            "enableDepthAndStencil=true surfaceSelector=0 antiAlias="
                                                + std::to_string(expected) + " coloroutputindex=0");
            EXPECT_EQ(rig.raised("setRenderToTexture", { texture, kTrueAtom, w.num(20), w.num(0), w.num(0) }), "");
            EXPECT_EQ(rig.core->currentState().targets[0].description.antiAlias, version >= 36 ? 8 : 0) << "at most 8";
        });
    }
}

} // namespace
} // namespace coreplayer::test
