/*
 * Exercises a display context that draws into CPU memory, and the owner list that tracks surface
 * links. Most context tests build a SoftwareDisplayContext over a small screen store, ask it
 * something and compare exact answers; viewport results are judged by content, viewport and
 * letterbox bars together. The surface test arms a process-wide injected failure, so its order of
 * requests matters. The present test watches the display lock from inside the presenter callback.
 * The link tests write each callback to a shared log, which shows both the walking order and where
 * a walk stops.
 */
#include "base/FaultInjection.h"
#include "base/SpinLock.h"
#include "player/display/context/DisplayGPULock.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/context/SurfaceLink.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <gtest/gtest.h>
#include <vector>

using namespace coreplayer;

namespace {

// The lock is a fixture member because the contexts take it by reference, and the fixture outlives
// the locals of a test body.
struct ContextFixture : ::testing::Test {
    base::SpinLock storeLock;
};

using DisplayContextTest = ContextFixture;

TEST_F(DisplayContextTest, ViewportLetterboxesTheSourceRectangle)
{
    // 320 by 200 is the size that the windowed case has to answer, whatever view size its request
    // carries.
    SoftwareDisplayContext context(nullptr, storeLock, 320, 200);
    struct Case {
        const char* what;
        ViewportRequest request;
        render::SRECT content, viewport;
        std::vector<render::SRECT> bars;
    };
    // Rectangles list their edges as left, right, top, bottom, so this one is 1440 wide and 1080
    // high.
    const render::SRECT fourByThree { 0, 1440, 0, 1080 };
    const render::SRECT movedFourByThree { 100, 1540, -50, 1030 };
    const render::SRECT sixteenByNine { 0, 1920, 0, 1080 };
    const render::SRECT tall { 0, 1000, 0, 1000 };
    const render::SRECT wideOnly { 0, 1920, 0, 540 };
    // The smaller of the two axis scales decides. 1440x1080 in 1920x1080 keeps scale 1 and leaves
    // 480 columns, 240 on each side. 1000x1000 in 800x1280 is scaled by 0.8 to 800x800 and leaves
    // 480 rows, 240 above and below. The content rectangle is moved to the origin but keeps its
    // unscaled size.
    const Case cases[] = {
        { "windowed: the screen store", { false, 1920, 1080, &fourByThree }, { 0, 320, 0, 200 }, { 0, 320, 0, 200 }, {} },
        { "full screen, no source", { true, 1920, 1080, nullptr }, { 0, 1920, 0, 1080 }, { 0, 1920, 0, 1080 }, {} },
        { "4:3 on 16:9", { true, 1920, 1080, &fourByThree }, { 0, 1440, 0, 1080 }, { 240, 1680, 0, 1080 },
            { { 0, 240, 0, 1080 }, { 1680, 1920, 0, 1080 } } },
        { "4:3 away from the origin", { true, 1920, 1080, &movedFourByThree }, { 0, 1440, 0, 1080 }, { 240, 1680, 0, 1080 },
            { { 0, 240, 0, 1080 }, { 1680, 1920, 0, 1080 } } },
        { "matching aspect", { true, 1920, 1080, &sixteenByNine }, { 0, 1920, 0, 1080 }, { 0, 1920, 0, 1080 }, {} },
        { "square on 16:10 portrait", { true, 800, 1280, &tall }, { 0, 1000, 0, 1000 }, { 0, 800, 240, 1040 },
            { { 0, 800, 0, 240 }, { 0, 800, 1040, 1280 } } },
        // 32:9 on 16:9: the width fills and the viewport is centred vertically.
        { "wider than the view", { true, 1920, 1080, &wideOnly }, { 0, 1920, 0, 540 }, { 0, 1920, 270, 810 },
            { { 0, 1920, 0, 270 }, { 0, 1920, 810, 1080 } } },
    };
    for (const Case& c : cases) {
        Viewport v = context.computeViewport(c.request);
        EXPECT_EQ(v.content, c.content) << c.what;
        EXPECT_EQ(v.viewport, c.viewport) << c.what;
        // Fatal on a mismatch, because the loop below indexes the returned bars by the expected
        // count.
        ASSERT_EQ(v.barCount, int32_t(c.bars.size())) << c.what;
        for (size_t i = 0; i < c.bars.size(); ++i)
            EXPECT_EQ(v.bars[i], c.bars[i]) << c.what << " bar " << i;
    }
    // One-pixel-odd width: the left bar rounds down, the right one takes the rest.
    render::SRECT odd { 0, 4, 0, 3 };
    // Height 3 fits at scale 1, so 11 - 4 = 7 columns are spare: 3 go to the left bar and 4 to the
    // right.
    Viewport v = context.computeViewport({ true, 11, 3, &odd });
    EXPECT_EQ(v.viewport, (render::SRECT { 3, 7, 0, 3 }));
    ASSERT_EQ(v.barCount, 2);
    EXPECT_EQ(v.bars[1], (render::SRECT { 7, 11, 0, 3 }));
}

TEST_F(DisplayContextTest, BaseDefaultsAndColourSpaceCodes)
{
    SoftwareDisplayContext context(nullptr, storeLock, 64, 32);
    EXPECT_EQ(context.kind(), DisplayContextKind::Software);
    EXPECT_FALSE(context.screenNeedsResize(64, 32));
    EXPECT_TRUE(context.screenNeedsResize(64, 33));
    context.setScreenFlags(true, false);
    EXPECT_TRUE(context.screenNeedsResize(64, 32)) << "force resize answers yes for the current size";
    EXPECT_TRUE(context.begin(2));
    EXPECT_TRUE(context.keepsFrame());
    EXPECT_TRUE(context.clearsEmptyBackground());
    EXPECT_EQ(context.getGpuRenderer(), nullptr);
    // Nothing has entered the lock yet, so it still reports the reason it was built with.
    EXPECT_EQ(context.lock().reason(), DisplayGPULock::Reason::Initial);
    std::string text = "kept";
    EXPECT_FALSE(context.describe(text));
    EXPECT_EQ(text, "kept");

    // Indices 0 to 7 come in pairs: an even i gives i / 2 and an odd one i / 2 + 16, so 5 gives
    // 18. Index 8 leaves the pattern and gives 6.
    const int32_t codes[] = { 0, 16, 1, 17, 2, 18, 3, 19, 6 };
    for (int32_t i = 0; i < 9; ++i) {
        // Reset on each round, so a call that writes nothing cannot pass with the previous code.
        int32_t code = -1;
        EXPECT_TRUE(context.colorSpaceCode(i, code));
        EXPECT_EQ(code, codes[i]) << i;
    }
    // Both ends of the index range are tried; a refused index must leave the caller's variable
    // alone.
    int32_t untouched = 77;
    EXPECT_FALSE(context.colorSpaceCode(9, untouched));
    EXPECT_FALSE(context.colorSpaceCode(-1, untouched));
    EXPECT_EQ(untouched, 77);
    // The flag adds 16 to kind 2, but kind 4 becomes 5 and not 20.
    EXPECT_EQ(DisplayContext::colorSpaceKindCode(2, true), 18);
    EXPECT_EQ(DisplayContext::colorSpaceKindCode(2, false), 2);
    EXPECT_EQ(DisplayContext::colorSpaceKindCode(4, true), 5);

    render::SRECT painted { 1, 2, 3, 4 };
    context.setSecondaryCompositing(nullptr, 4, &painted);
    EXPECT_TRUE(context.secondaryHasRect());
    EXPECT_EQ(context.secondaryRect(), painted);
    EXPECT_EQ(context.secondaryValue(), 4);
    // A null rectangle has to clear the flag left by the call before, or the old rectangle would
    // still count.
    context.setSecondaryCompositing(nullptr, 2, nullptr);
    EXPECT_FALSE(context.secondaryHasRect());

    // createSurface hands over a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<render::LockablePixelStore> made(context.createSurface(8, 8, render::kStoreArgb, DisplayContext::kSurfaceCpuAllowed));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isValid());
    EXPECT_EQ(context.createSurface(8, 8, render::kStoreArgb, DisplayContext::kSurfaceGpuOnly), nullptr);
}

TEST_F(DisplayContextTest, ASurfaceIsMadeOnlyWhereCpuMemoryIsAllowed)
{
    SoftwareDisplayContext context(nullptr, storeLock, 4, 4);
    // The next store made fails its allocation: a request that made one,
    // even to throw it away, would use the failure up.
    base::FaultInjection::failPixelStores(1);
    struct Case {
        int32_t flags;
        bool made;
    };
    // The last entry sets both flags: GPU-only wins over CPU-allowed. The others lack the CPU
    // flag, and no other bit makes up for it.
    const Case refused[] = { { 0, false }, { 0x800, false }, { 0x4000 | 0x800 | 0x40, false },
                             { DisplayContext::kSurfaceGpuOnly, false },
                             { DisplayContext::kSurfaceCpuAllowed | DisplayContext::kSurfaceGpuOnly, false } };
    for (const Case& c : refused)
        EXPECT_EQ(context.createSurface(64, 64, render::kStoreArgb, c.flags), nullptr) << std::hex << c.flags;
    // Still pending: the first allowed request meets it, its store is
    // destroyed and null comes back; the next one is made.
    EXPECT_EQ(context.createSurface(64, 64, render::kStoreArgb, DisplayContext::kSurfaceCpuAllowed), nullptr);
    // Injection state is shared by the whole process, so it is cleared before the stores below,
    // and later tests, allocate.
    base::FaultInjection::reset();
    // 0x4900 carries 0x4000 and 0x800 as well, which were refused above without the CPU flag;
    // extra bits do not spoil an allowed request.
    const int32_t allowed[] = { DisplayContext::kSurfaceCpuAllowed, 0x4900 };
    for (int32_t flags : allowed) {
        std::unique_ptr<render::LockablePixelStore> store(context.createSurface(64, 64, render::kStoreArgb, flags));
        ASSERT_TRUE(store) << std::hex << flags;
        EXPECT_TRUE(store->isValid());
        EXPECT_EQ(store->width(), 64);
    }
}

TEST_F(DisplayContextTest, PresentHoldsTheLockAndShowsTheScreen)
{
    SoftwareDisplayContext context(nullptr, storeLock, 4, 2);
    DisplayGPULock::Reason reasonSeen {};
    bool held = false;
    int32_t widthSeen = 0;
    // The presenter runs inside present(), the one moment when the lock state of a presentation
    // can be seen. It captures the locals by reference, and -1 marks a call that came without
    // pixels.
    context.setPresenter([&](const render::LockablePixelStore& screen, const uint8_t* pixels) {
        reasonSeen = context.lock().reason();
        held = context.lock().isHeldByCurrentThread();
        widthSeen = pixels ? screen.width() : -1;
    });
    context.present();
    EXPECT_EQ(reasonSeen, DisplayGPULock::Reason::Presenting);
    EXPECT_TRUE(held);
    EXPECT_EQ(widthSeen, 4);
    EXPECT_FALSE(context.lock().isHeldByCurrentThread());
    EXPECT_EQ(context.presentCount(), 1);
    {
        // Recursive: a holder may present.
        DisplayGPULockScope outer(context.lock(), DisplayGPULock::Reason::ViewUpdate);
        context.present();
        EXPECT_TRUE(context.lock().isHeldByCurrentThread());
        // The latest holder's record replaced the outer one's, which stays readable.
        EXPECT_EQ(context.lock().reason(), DisplayGPULock::Reason::Presenting);
        EXPECT_EQ(context.lock().previousReason(), DisplayGPULock::Reason::ViewUpdate);
    }
    // The inner present() gave back just its own entry; the lock becomes free when the outer scope
    // ends.
    EXPECT_FALSE(context.lock().isHeldByCurrentThread());
    int marker = 0;
    // Leaving does not wipe the record. The next enter moves it to the previous slot, where the
    // marker is found, and stores its own user, null when none is passed.
    context.lock().enter(DisplayGPULock::Reason::Describing, 0, &marker);
    context.lock().leave();
    context.lock().enter(DisplayGPULock::Reason::Configuring);
    EXPECT_EQ(context.lock().previousUser(), &marker);
    EXPECT_EQ(context.lock().user(), nullptr);
    context.lock().leave();
}

// Logs its id when released and the negated id when tested, so one log tells the two kinds of call
// apart.
struct Link final : SurfaceLink {
    Link(SurfaceLinkOwner* owner, std::vector<int>& log, int id, bool valid = true, size_t bytes = 0)
        : SurfaceLink(owner), m_log(log), m_id(id), m_valid(valid), m_bytes(bytes) { }
    void releaseGpuResources() override
    {
        m_log.push_back(m_id);
        // An unlinked link has no owner. With one, the link leaves the list during the owner's own
        // walk, so releaseAll must cope with the current entry vanishing.
        if (owner())
            owner()->remove(this);   // a release may unlink itself
    }
    bool restoreOrTest() override
    {
        m_log.push_back(-m_id);
        return m_valid;
    }
    size_t memoryUsed() const override { return m_bytes; }
    std::vector<int>& m_log;
    int m_id;
    bool m_valid;
    size_t m_bytes;
};

TEST(SurfaceLink, OwnerListOrderAndForeignRemoval)
{
    std::vector<int> log;
    // Declared before the links: locals are destroyed in reverse order, so the log and both owners
    // are still there when the links go.
    SurfaceLinkOwner owner, other;
    // Construction with an owner already links, and puts the newest in front: c, b, a. Only b
    // reports itself invalid, in the middle, so a walk from either end meets one good link before
    // it stops.
    Link a(&owner, log, 1, true, 10), b(&owner, log, 2, false, 20), c(&owner, log, 3, true, 30);
    // Newest first.
    EXPECT_EQ(owner.first(), &c);
    EXPECT_EQ(owner.last(), &a);
    EXPECT_EQ(c.next(), &b);
    EXPECT_EQ(a.previous(), &b);
    EXPECT_EQ(owner.totalMemory(), 60u);

    other.remove(&b);
    EXPECT_EQ(b.owner(), &owner) << "removal through a foreign owner changes nothing";
    EXPECT_EQ(c.next(), &b);
    owner.add(&b);
    EXPECT_EQ(owner.first(), &c) << "adding a link already there changes nothing";

    EXPECT_FALSE(owner.allValid());
    EXPECT_EQ(log, (std::vector<int> { -3, -2 })) << "the test stops at the first failure";
    log.clear();
    EXPECT_FALSE(owner.restoreAll());
    EXPECT_EQ(log, (std::vector<int> { -1, -2 })) << "restores run oldest first and stop at the first failure";
    log.clear();
    // Newest first, with each link removing itself, so the list is empty afterwards.
    owner.releaseAll();
    EXPECT_EQ(log, (std::vector<int> { 3, 2, 1 }));
    EXPECT_EQ(owner.first(), nullptr);
    EXPECT_EQ(owner.last(), nullptr);

    // Built without an owner, then added to an empty list, where it must become both first and
    // last.
    Link d(nullptr, log, 4);
    other.add(&d);
    EXPECT_EQ(other.first(), &d);
    EXPECT_EQ(other.last(), &d);
}

} // namespace
