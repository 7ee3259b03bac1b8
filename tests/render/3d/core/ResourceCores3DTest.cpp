// The resources' own bookkeeping: mip levels still missing and the usable
// base level, the buffers' ranges never uploaded, the index statistics,
// the format fallbacks, the charges given back, and a texture kept alive by
// a render target after its last reference went.

#include "render/3d/core/ResourceCores3D.h"
#include "tests/render/3d/support/RaisingEnvironment.h"
#include "tests/render/3d/support/RecordingContext3D.h"

#include <gtest/gtest.h>

#include <vector>

namespace render::test {
namespace {

using Ranges = std::vector<PendingUploads::Range>;

// The level goes in first because levelUploaded() takes no argument: it clears the missing bit of
// whichever level was set last. Calling the two in the other order would credit the wrong level.
void upload(Texture2DCore3D& texture, int32_t level)
{
    texture.setLevelBeingUploaded(level);
    texture.levelUploaded();
}

// Follows the missing-level mask through full, partial and broken mip chains. In these checks
// isComplete(true) asks for level 0 alone, while isComplete(false) asks for an unbroken chain down
// from a usable base level.
TEST(TextureLevels, MissingLevelsAndTheUsableBaseLevel)
{
    RecordingContext3D context(4);
    {
        RecordingTexture texture(&context, 512, 512, 1);
        // 512 is 2 to the 9th, so levels 0 to 9 exist and bits 0 to 9 are set, which is 0x3FF.
        EXPECT_EQ(texture.missingLevels(), 0x3FFu) << "ten levels missing after allocation";
        EXPECT_FALSE(texture.isComplete(true));
        for (int32_t level = 0; level <= 9; ++level)
            upload(texture, level);
        EXPECT_EQ(texture.missingLevels(), 0u);
        EXPECT_EQ(texture.usableBaseLevel(), 0);
        EXPECT_TRUE(texture.isComplete(false));
    }
    {
        // The last argument lets the chain start as low as level 3. Until levels 3 to 9 are all
        // there, the usable base level is -1.
        RecordingTexture texture(&context, 512, 512, 1, false, 3);
        EXPECT_EQ(texture.usableBaseLevel(), -1);
        for (int32_t level = 3; level <= 9; ++level)
            upload(texture, level);
        EXPECT_EQ(texture.usableBaseLevel(), 3) << "levels 0-2 may stream in later";
        EXPECT_TRUE(texture.isComplete(false));
        EXPECT_FALSE(texture.isComplete(true)) << "the base level itself is still missing";
    }
    {
        // One hole is enough to spoil the chain: with level 5 absent, levels 6 to 9 are present
        // but are not offered as a smaller base.
        RecordingTexture texture(&context, 512, 512, 1, false, 3);
        for (int32_t level = 3; level <= 9; ++level)
            if (level != 5)
                upload(texture, level);
        EXPECT_EQ(texture.usableBaseLevel(), -1) << "level 5 missing";
        EXPECT_FALSE(texture.isComplete(false));
        texture.markLevelsDefined(0);
        EXPECT_EQ(texture.usableBaseLevel(), 0) << "a render target defines every level";
    }
    RecordingTexture one(&context, 1, 1, 1);
    EXPECT_EQ(one.missingLevels(), 1u) << "a 1 x 1 texture has one level";

    // A cube of edge 4 has levels of 4, 2 and 1, so the union of the faces' masks starts as binary
    // 111, or 7.
    RecordingCubeTexture cube(&context, 4, 1, false, 0);
    EXPECT_EQ(cube.missingUnion(), 7u);
    // The face has to be chosen as well as the level before levelUploaded(). Only level 0 is
    // filled here, on all six faces, so the base is complete while the chain is not.
    for (int32_t face = 0; face < 6; ++face) {
        cube.setFaceBeingUploaded(face);
        cube.setLevelBeingUploaded(0);
        cube.levelUploaded();
    }
    EXPECT_TRUE(cube.isComplete(true));
    EXPECT_FALSE(cube.isComplete(false));
    // Face 2 now misses nothing, but the other five still miss levels 1 and 2. The union is
    // therefore binary 110, or 6.
    cube.markLevelsDefined(2);
    EXPECT_EQ(cube.missingUnion(), 6u) << "one face defined leaves the others' levels";
}

TEST(TextureLevels, LevelCountsFormatsAndFallbacks)
{
    // The larger side decides the count: 1024 halves ten times to reach 1, giving 11 levels,
    // whatever the 16 does. An empty size has no levels.
    EXPECT_EQ(TextureCore3D::levelCount(0, 0), 0u);
    EXPECT_EQ(TextureCore3D::levelCount(1, 1), 1u);
    EXPECT_EQ(TextureCore3D::levelCount(1024, 16), 11u);
    // Zero passes as a power of two, so this test alone does not exclude an empty size.
    EXPECT_TRUE(TextureCore3D::isPowerOfTwo(0));
    EXPECT_FALSE(TextureCore3D::isPowerOfTwo(12));
    // Texture formats and file formats are numbered separately, so equal numbers prove nothing: 6
    // pairs with 12 and 13 with 5, though 1 does pair with 1.
    const struct {
        int32_t texture, file;
        bool matches;
    } files[] = { { 6, 12, true }, { 6, 4, false }, { 14, 2, false }, { 1, 1, true }, { 13, 5, true }, { 11, 2, false } };
    for (const auto& f : files)
        EXPECT_EQ(TextureCore3D::compressedFileFormatMatches(f.texture, f.file), f.matches) << f.texture << "/" << f.file;

    RecordingContext3D context(4);
    // Setting compressed kind 0 swaps the format for its uncompressed counterpart, 1 or 11. The
    // format first asked for stays readable, and the charge accounting tested further down depends
    // on that difference.
    const struct {
        int32_t format, fallback;
    } fallbacks[] = { { 6, 1 }, { 8, 1 }, { 12, 11 }, { 13, 11 }, { 15, 11 } };
    for (const auto& f : fallbacks) {
        RecordingTexture texture(&context, 8, 8, f.format);
        texture.setCompressedKind(0);
        EXPECT_EQ(texture.format(), f.fallback) << "format " << f.format;
        EXPECT_EQ(texture.requestedFormat(), f.format);
    }
    RecordingRectangleTexture rectangle(&context, 8, 8, 6);
    rectangle.setCompressedKind(4);
    EXPECT_EQ(rectangle.compressedKind(), 0);
    EXPECT_FALSE(rectangle.hasValidSize()) << "no compressed rectangle textures";

    // A video texture counts as complete without any upload and refuses uploadLevel().
    RecordingVideoTexture video(&context);
    EXPECT_TRUE(video.isComplete(false));
    EXPECT_FALSE(video.uploadLevel(nullptr, 0, 1, 1, 1, false));
    const float matrix[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    video.setColourConversion(matrix, 16, 2);
    EXPECT_EQ(video.colourMatrix()[8], 9.0f);
    // A null matrix clears all nine entries; keeping the previous ones would leave 1 to 9 in place
    // here.
    video.setColourConversion(nullptr, 0, 5);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(video.colourMatrix()[i], 0.0f);
}

TEST(BufferRanges, UploadedRangesLeaveThePendingList)
{
    // Ranges are half-open pairs of begin and end, sorted and disjoint. After init(100) the whole
    // buffer is pending as 0 to 100, and uploading 5 bytes at 10 splits that into 0 to 10 and 15
    // to 100.
    PendingUploads pending;
    pending.init(100);
    EXPECT_TRUE(pending.markUploaded(10, 5));
    EXPECT_EQ(pending.ranges(), (Ranges { { 0, 10 }, { 15, 100 } }));
    EXPECT_FALSE(pending.markUploaded(90, 20)) << "past the end";
    EXPECT_EQ(pending.ranges(), (Ranges { { 0, 10 }, { 15, 100 } })) << "a refused range changes nothing";
    // An empty upload is accepted, unlike one that runs past the end. The next two uploads then
    // remove exactly the two ranges left, the second ending at 15 + 85 = 100.
    EXPECT_TRUE(pending.markUploaded(50, 0));
    EXPECT_TRUE(pending.markUploaded(0, 10));
    EXPECT_FALSE(pending.fullyUploaded());
    EXPECT_TRUE(pending.markUploaded(15, 85));
    EXPECT_TRUE(pending.fullyUploaded());

    // A second init() starts over, with everything pending again.
    pending.init(100);
    ASSERT_TRUE(pending.markUploaded(20, 10));
    ASSERT_TRUE(pending.markUploaded(40, 10));
    // Pending before this call: 0 to 20, 30 to 40 and 50 to 100. Bytes 25 to 45 overlap uploaded
    // parts on both sides and swallow the middle range whole, which is allowed.
    EXPECT_TRUE(pending.markUploaded(25, 20)) << "across a gap";
    EXPECT_EQ(pending.ranges(), (Ranges { { 0, 20 }, { 50, 100 } }));
    // In 32 bits the end would wrap to 1 and look in range, so the bounds check must not rely on
    // that sum.
    EXPECT_FALSE(pending.markUploaded(0xFFFFFFFFu, 2)) << "no wrap-around";
}

TEST(BufferRanges, IndexStoresTrackTheSmallestAndLargestIndex)
{
    RecordingContext3D context(4);
    // The buffer holds three indices, so a store of three replaces the statistics and a shorter
    // one only widens them.
    RecordingIndexBuffer buffer(&context, 3, 0);
    const uint16_t first[] = { 5, 3, 9 };
    uint16_t copy[3] = {};
    ASSERT_TRUE(buffer.storeIndices16(first, copy, 3));
    EXPECT_EQ(buffer.smallestIndex(), 3);
    EXPECT_EQ(buffer.largestIndex(), 9);
    EXPECT_EQ(copy[2], 9);
    const uint16_t later[] = { 12 };
    ASSERT_TRUE(buffer.storeIndices16(later, nullptr, 1));
    EXPECT_EQ(buffer.smallestIndex(), 3) << "a partial store keeps the smallest";
    EXPECT_EQ(buffer.largestIndex(), 12);
    // 0x10007 keeps only its low half, 7. The stored values are 7, 8 and 7, and the earlier
    // extremes 3 and 12 are forgotten.
    const uint32_t wide[] = { 0x10007, 8, 7 };
    ASSERT_TRUE(buffer.storeIndices32(wide, nullptr, 3));
    EXPECT_EQ(buffer.smallestIndex(), 7) << "a full store starts afresh, with the low 16 bits";
    EXPECT_EQ(buffer.largestIndex(), 8);
    const uint16_t tooMany[4] = {};
    EXPECT_FALSE(buffer.storeIndices16(tooMany, nullptr, 4));
}

TEST(ResourceCharges, TexturesAndProgramsGiveTheirChargeBackOnce)
{
    RecordingContext3D context(4);
    // The test makes the charge by hand and then tells the texture its size through
    // setAccountedBytes(), so that releaseCharge() knows what to return.
    ASSERT_TRUE(context.reserve(ResourceKind::kTexture, 96));
    context.addCompressed(0, 96);
    Texture2DCore3D* texture = context.createTexture(8, 8, 6, false, 0);
    texture->setAccountedBytes(96);
    texture->releaseCharge();
    // The repeat must change nothing; a second subtraction would take the totals below zero.
    texture->releaseCharge();
    EXPECT_EQ(context.usedBytes(ResourceKind::kTexture), 0u);
    EXPECT_EQ(context.usedCount(ResourceKind::kTexture), 0u);
    EXPECT_EQ(context.compressedCount(0), 0u);
    texture->releaseReference();

    // A device without the encoding turns a compressed texture into an
    // uncompressed one; the compressed count it was charged still goes.
    const struct {
        // Formats 6 and 1 both end up as format 1, yet only 6 gives the compressed count back, so
        // the current format cannot decide it. Format 15 also falls back, but was never counted as
        // compressed.
        int32_t format;
        uint32_t compressedLeft;
    } fallbacks[] = { { 6, 0 }, { 8, 0 }, { 12, 0 }, { 13, 0 }, { 1, 1 }, { 15, 1 } };
    for (const auto& f : fallbacks) {
        ASSERT_TRUE(context.reserve(ResourceKind::kTexture, 32));
        context.addCompressed(0, 32);   // this texture's, or another's when its format does not count
        Texture2DCore3D* fallen = context.createTexture(4, 4, f.format, false, 0);
        fallen->setAccountedBytes(32);
        // The fallback has to happen before the release, since that order is the case under test.
        fallen->setCompressedKind(0);
        fallen->releaseCharge();
        EXPECT_EQ(context.compressedCount(0), f.compressedLeft) << "format " << f.format;
        EXPECT_EQ(context.compressedBytes(0), 32 * f.compressedLeft) << "format " << f.format;
        EXPECT_EQ(context.usedBytes(ResourceKind::kTexture), 0u);
        // Where the format does not count, the test removes the entry itself so that the next row
        // starts from zero.
        if (f.compressedLeft)
            context.removeCompressed(0, 32);
        fallen->releaseReference();
    }

    ASSERT_TRUE(context.reserve(ResourceKind::kProgram, 1));
    ProgramCore3D* program = context.createProgram();
    // The flag tells the program that it owns the reserved byte; dropping the last reference then
    // returns it.
    program->setCounted(true);
    program->releaseReference();
    EXPECT_EQ(context.usedCount(ResourceKind::kProgram), 0u) << "the destructor gave the byte back";
}

// Walks a texture through its three holders in turn: the script's reference, the render target
// state and the framebuffer attachment. It may be deleted only when all have let go, and then only
// during a present.
TEST(DeferredReleases, ARenderTargetKeepsItsTextureUntilThePurge)
{
    RecordingContext3D context(4);
    RaisingEnvironment env;
    FloatTriple scale;
    scale.set(1, 1);
    ASSERT_TRUE(context.configureBackBuffer(64, 64, 0, false, scale));
    Texture2DCore3D* texture = context.createTexture(32, 32, 1, true, 0);
    ASSERT_TRUE(context.setRenderTarget(texture, false, 0, 0, 0));
    // The attachment is checked after a clear, a call that needs the chosen target bound to the
    // framebuffer.
    ASSERT_TRUE(context.clear(0, 0, 0, 1, 0, 1, 1, false));
    EXPECT_EQ(texture->attachmentCount(), 1);
    texture->releaseReference();   // the script's dispose
    ASSERT_EQ(context.resources().size(), 1u) << "the state still holds it";

    bool first = false;
    // Presenting drops the state's reference, the last one. The framebuffer still has the texture
    // attached, so it moves to the deferred list instead of being deleted.
    context.present(false, &env, first);
    EXPECT_EQ(context.deferredReleaseCount(), 1u) << "released by the state, still attached";
    EXPECT_EQ(context.resources().size(), 1u);
    ASSERT_TRUE(context.clear(0, 0, 0, 1, 0, 1, 1, false));   // the back buffer: the framebuffer lets go
    EXPECT_EQ(context.deferredReleaseCount(), 1u) << "deleted only at a present";
    context.present(false, &env, first);
    EXPECT_EQ(context.deferredReleaseCount(), 0u);
    EXPECT_TRUE(context.resources().empty());
}

} // namespace
} // namespace render::test
