// GL texture stores on Mesa's software rasteriser: allocation sizes and
// flags, what a lock hands out and what its unlock uploads, release, the
// screen texture's one buffer, allocation failures, and the extension
// search.

#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlExtensions.h"
#include "render/gpu/textures/GLTexture.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/gpu/textures/TextureFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render {
namespace {

using testing::exchangedRedBlue;
using testing::RecordingGl;
using testing::rowOf;
using testing::TextureStage;

// Writes a distinct word into every pixel of 'rect' of a locked store.
void paint(LockablePixelStore& store, const PixelRect& rect, uint32_t base)
{
    for (int32_t y = rect.y0; y < rect.y1; ++y)
        for (int32_t x = rect.x0; x < rect.x1; ++x)
            rowOf(store, y)[x] = base + uint32_t(y * 256 + x);
}

TEST(GLTextureTest, AllocationsRoundUpAndReportPartialUse)
{
    struct Case {
        int32_t width, height;
        bool powerOfTwo;
        int32_t textureWidth, textureHeight;
        uint32_t flags;
    } cases[] = {
        {100, 50, true, 128, 64, 0x44},
        {100, 50, false, 128, 64, 0x44},
        {33, 33, false, 64, 64, 0x44},
        {33, 33, true, 64, 64, 0x44},
        {64, 64, false, 64, 64, 0x4},
        {96, 40, false, 96, 64, 0x44},
        {96, 40, true, 128, 64, 0x44},
    };
    for (bool powerOfTwo : {false, true}) {
        CapabilityOverride limits;
        limits.powerOfTwoTextures = powerOfTwo;
        TextureStage s(false, &limits);
        ASSERT_TRUE(s.host);
        for (const Case& c : cases) {
            if (c.powerOfTwo != powerOfTwo)
                continue;
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (powerOfTwo ? " pot" : " npot"));
            GLTexture texture(*s.host, c.width, c.height, 0);
            ASSERT_TRUE(texture.allocate());
            EXPECT_NE(texture.textureName(), 0u);
            EXPECT_EQ(texture.textureWidth(), c.textureWidth);
            EXPECT_EQ(texture.textureHeight(), c.textureHeight);
            EXPECT_EQ(texture.textureFlags(), c.flags);
        }
    }
}

// The unlock uploads the locked rectangle and nothing else; a discarded
// unlock uploads nothing.
TEST(GLTextureTest, UnlockUploadsTheLockedRectangle)
{
    TextureStage s(false);
    ASSERT_TRUE(s.host);
    GLTexture texture(*s.host, 32, 8, 0);
    ASSERT_TRUE(texture.allocate());
    const PixelRect whole {0, 32, 0, 8};
    ASSERT_TRUE(texture.lock(&whole, 0));
    paint(texture, whole, 0x11000000u);
    texture.unlock(false);

    const PixelRect rect {5, 9, 2, 5};
    RecordingGl recording;
    ASSERT_TRUE(texture.lock(&rect, 0));
    EXPECT_EQ(texture.getRowBytes(), 16) << "the buffer holds the rectangle only";
    paint(texture, rect, 0x22000000u);
    texture.unlock(true);
    EXPECT_EQ(recording.count("glTexSubImage2D"), 0u) << "a discarded unlock uploads nothing";
    EXPECT_EQ(texture.getPixels(), nullptr);

    ASSERT_TRUE(texture.lock(&rect, 0));
    paint(texture, rect, 0x33000000u);
    texture.unlock(false);
    EXPECT_EQ(recording.count("glTexSubImage2D"), 1u);

    auto read = testing::readTexture(s.stage.globalsLock, texture.textureName(), 32, 8);
    ASSERT_TRUE(read && read->lock(nullptr, 0));
    std::vector<std::string> wrong;
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
            const uint32_t want = exchangedRedBlue((inside ? 0x33000000u : 0x11000000u) + uint32_t(y * 256 + x));
            if (rowOf(*read, y)[x] != want && wrong.size() < 4)
                wrong.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    }
    read->unlock(false);
    EXPECT_TRUE(wrong.empty()) << wrong.front();
}

// The buffer covers the first lock's rectangle, so a nested lock that
// reaches outside it is refused; one inside it only counts.
TEST(GLTextureTest, NestedLocksStayInsideTheBuffer)
{
    TextureStage s(false);
    ASSERT_TRUE(s.host);
    GLTexture texture(*s.host, 16, 16, 0);
    ASSERT_TRUE(texture.allocate());
    const PixelRect first {2, 10, 2, 10};
    const PixelRect inside {4, 6, 4, 6};
    const PixelRect outside {0, 12, 0, 3};
    ASSERT_TRUE(texture.lock(&first, 0));
    EXPECT_TRUE(texture.lock(&inside, 0));
    EXPECT_EQ(texture.lockCount(), 2);
    EXPECT_FALSE(texture.lock(&outside, 0));
    EXPECT_EQ(texture.lockCount(), 2);
    EXPECT_EQ(texture.dirtyRect(), first);
    texture.unlock(false);
    texture.unlock(false);
    EXPECT_EQ(texture.lockCount(), 0);
}

TEST(GLTextureTest, ReleaseEmptiesTheStoreUntilItIsRebuilt)
{
    TextureStage s(false);
    ASSERT_TRUE(s.host);
    GLTexture texture(*s.host, 20, 10, kTextureKeepsBuffer);
    ASSERT_TRUE(texture.allocate());
    ASSERT_TRUE(texture.hasContent());
    EXPECT_TRUE(texture.release());
    EXPECT_EQ(texture.width(), 0);
    EXPECT_EQ(texture.height(), 0);
    EXPECT_FALSE(texture.hasPixels());
    EXPECT_FALSE(texture.release()) << "nothing left to release";
    RecordingGl recording;
    EXPECT_TRUE(texture.allocate());
    EXPECT_EQ(texture.textureName(), 0u);
    EXPECT_EQ(recording.count("glGenTextures"), 0u);
    // A context loss and its return go through the resource list.
    GLTexture other(*s.host, 8, 8, 0);
    ASSERT_TRUE(other.allocate());
    s.stage.context->releaseAll();
    EXPECT_EQ(other.textureName(), 0u);
    EXPECT_EQ(other.width(), 0);
}

// Flag 0x40 keeps one CPU buffer: what a lock writes is there at the next
// lock, and the unlock uploads the locked rows whole.
TEST(GLTextureTest, AKeptBufferSurvivesLocksAndUploadsWholeRows)
{
    TextureStage s(false);
    ASSERT_TRUE(s.host);
    GLTexture texture(*s.host, 8, 6, kTextureKeepsBuffer);
    ASSERT_TRUE(texture.allocate());
    const PixelRect rect {2, 4, 1, 3};
    ASSERT_TRUE(texture.lock(&rect, 0));
    EXPECT_EQ(texture.getRowBytes(), 32);
    paint(texture, {0, 8, 0, 6}, 0x44000000u);
    texture.unlock(false);
    ASSERT_TRUE(texture.lock(&rect, 0));
    EXPECT_EQ(rowOf(texture, 5)[7], 0x44000000u + 5 * 256 + 7);
    texture.unlock(true);

    auto read = testing::readTexture(s.stage.globalsLock, texture.textureName(), 8, 6);
    ASSERT_TRUE(read && read->lock(nullptr, 0));
    // Rows 1 and 2 went up whole; row 0 and 3 never did.
    EXPECT_EQ(rowOf(*read, 1)[0], exchangedRedBlue(0x44000000u + 256));
    EXPECT_EQ(rowOf(*read, 2)[7], exchangedRedBlue(0x44000000u + 2 * 256 + 7));
    EXPECT_EQ(rowOf(*read, 0)[0], 0u);
    EXPECT_EQ(rowOf(*read, 3)[0], 0u);
    read->unlock(false);
}

TEST(GLTextureTest, FailedAllocationsLeaveNoTexture)
{
    CapabilityOverride limits;
    limits.maxSize = 256;
    TextureStage s(false, &limits);
    ASSERT_TRUE(s.host);
    GLTexture tooWide(*s.host, 257, 4, 0);
    EXPECT_FALSE(tooWide.allocate());
    EXPECT_EQ(tooWide.textureName(), 0u);

    GLTexture texture(*s.host, 16, 16, 0);
    RecordingGl recording;
    recording.injectError(GL_OUT_OF_MEMORY);
    EXPECT_FALSE(texture.allocate());
    EXPECT_EQ(texture.textureName(), 0u);
    EXPECT_EQ(recording.count("glDeleteTextures"), 1u);
    EXPECT_EQ(s.stage.displayHost.outOfMemoryCalls, 1);
    EXPECT_TRUE(texture.allocate()) << "the next attempt succeeds";
}

// The scratch texture grows to the largest of the requests and keeps a
// size only once a texture of it was made: after a failed creation the next
// request, however small, makes one again.
TEST(ScratchTextureTest, GrowsToEveryRequestAndForgetsAFailedSize)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    const ScratchTexture wide = s.host->scratchTexture(300, 100);
    ASSERT_NE(wide.name, 0u);
    EXPECT_EQ(wide.width, 300);
    EXPECT_EQ(wide.height, 100);
    const ScratchTexture both = s.host->scratchTexture(100, 300);
    ASSERT_NE(both.name, 0u);
    EXPECT_EQ(both.width, 300);
    EXPECT_EQ(both.height, 300);
    {
        RecordingGl recording;
        const ScratchTexture within = s.host->scratchTexture(200, 200);
        EXPECT_EQ(within.name, both.name);
        EXPECT_EQ(recording.count("glTexImage2D"), 0u) << "a request within the texture makes nothing";
    }

    TextureStage failing(true);
    ASSERT_TRUE(failing.host);
    {
        RecordingGl recording;
        recording.injectError(GL_OUT_OF_MEMORY);
        const ScratchTexture none = failing.host->scratchTexture(400, 50);
        EXPECT_EQ(none.name, 0u);
        EXPECT_EQ(none.width, 0);
        EXPECT_EQ(recording.count("glTexImage2D"), 1u);
    }
    RecordingGl recording;
    const ScratchTexture again = failing.host->scratchTexture(10, 10);
    EXPECT_NE(again.name, 0u) << "the failed size was not kept";
    EXPECT_EQ(again.width, 10);
    EXPECT_EQ(again.height, 10);
    EXPECT_EQ(recording.count("glTexImage2D"), 1u);
}

// With a GPU renderer the screen store has no texture of its own and its
// locks hand out no buffer.
// The direct mode's choice of upload format comes from the extensions the
// platform context read when it was set up: an allocation asks GL for no
// string.
TEST(GLTextureTest, AllocationsReadNoExtensionString)
{
    TextureStage s(false);
    ASSERT_TRUE(s.host);
    for (int32_t side : {16, 40}) {
        GLTexture texture(*s.host, side, side, 0);
        RecordingGl recording;
        ASSERT_TRUE(texture.allocate());
        EXPECT_EQ(recording.count("glGetString"), 0u);
        EXPECT_EQ(texture.uploadFormat(), uint32_t(GL_RGBA)) << "Mesa offers no APPLE BGRA upload";
    }
}

TEST(GLTextureTest, TheGpuScreenHasNoTextureHere)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLTexture screen(*s.host, 64, 64, kTextureScreen | kTextureRenderable);
    RecordingGl recording;
    ASSERT_TRUE(screen.allocate());
    EXPECT_EQ(screen.textureName(), 0u);
    EXPECT_EQ(recording.count("glGenTextures"), 0u);
    EXPECT_TRUE(screen.hasContent());
    ASSERT_TRUE(screen.lock(nullptr, 0));
    EXPECT_EQ(screen.getPixels(), nullptr);
    screen.unlock(false);
}

TEST(GLScreenTextureTest, OneBufferTakesEveryLockAndReportsSpans)
{
    TextureStage s(false);
    ASSERT_TRUE(s.host);
    s.stage.displayHost.telemetryOn = true;
    GLScreenTexture screen(*s.host, 40, 30, kTextureScreen);
    ASSERT_TRUE(screen.allocate());
    EXPECT_TRUE(screen.hasScreenBuffer());
    EXPECT_EQ(screen.byteSize(), 40 * 30 * 4);
    s.stage.displayHost.events.clear();
    RecordingGl recording;
    const PixelRect rect {10, 14, 20, 22};
    ASSERT_TRUE(screen.lock(&rect, 0));
    EXPECT_EQ(screen.getRowBytes(), 16);
    paint(screen, rect, 0x55000000u);
    screen.unlock(false);
    EXPECT_EQ(recording.count("glTexSubImage2D"), 1u);
    EXPECT_EQ(recording.count("glGenTextures") + recording.count("glDeleteTextures"), 0u) << "no allocation per lock";
    const std::vector<std::string> spans {"begin .rend.gl.lock 0", "end .rend.gl.lock", "begin .rend.gl.unlock 0",
        "end .rend.gl.unlock"};
    EXPECT_EQ(s.stage.displayHost.events, spans);

    auto read = testing::readTexture(s.stage.globalsLock, screen.textureName(), 40, 30);
    ASSERT_TRUE(read && read->lock(nullptr, 0));
    EXPECT_EQ(rowOf(*read, 21)[13], exchangedRedBlue(0x55000000u + 21 * 256 + 13));
    EXPECT_EQ(rowOf(*read, 19)[13], 0u);
    read->unlock(false);

    EXPECT_TRUE(screen.release());
    EXPECT_FALSE(screen.hasScreenBuffer());
    EXPECT_EQ(screen.byteSize(), 0);
}

TEST(GlExtensionSearchTest, NamesEndAtASpaceOrTheEnd)
{
    struct Case {
        const char* list;
        const char* name;
        bool listed;
    } cases[] = {
        {"GL_A GL_APPLE_texture_format_BGRA8888 GL_B", "GL_APPLE_texture_format_BGRA8888", true},
        {"GL_A GL_APPLE_texture_format_BGRA8888", "GL_APPLE_texture_format_BGRA8888", true},
        {"GL_APPLE_texture_format_BGRA8888x GL_B", "GL_APPLE_texture_format_BGRA8888", false},
        {"GL_APPLE_texture_format_BGRA8888x", "GL_APPLE_texture_format_BGRA8888", false},
        // The match need not start a word, and a later occurrence counts.
        {"XGL_EXT_a GL_EXT_ab", "GL_EXT_a", true},
        {"GL_EXT_ab GL_EXT_a", "GL_EXT_a", true},
        {"", "GL_EXT_a", false},
        {nullptr, "GL_EXT_a", false},
        {"GL_EXT_a", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list ? c.list : "(null)") + " / " + c.name);
        EXPECT_EQ(extensionListed(c.list, c.name), c.listed);
    }
}

} // namespace
} // namespace render
