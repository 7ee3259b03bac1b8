// The bitmap data engine without script objects: fills through
// premultiplication, sizes without a store, references and users, copies.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

// A headless owner: no player, no collector; the size rule of version 'v'.
BitmapOwner headless(int32_t v = 13) { return BitmapOwner { nullptr, nullptr, v }; }

TEST(BitmapDataEngine, FillsAndSizesWithoutAStore)
{
    const struct {
        bool transparent;
        uint32_t fill, stored;
    } fills[] = {
        { true, 0x80ff0000, 0x80800000 },
        { false, 0x80ff0000, 0xffff0000 },
        { false, 0x00123456, 0xff123456 },
        { true, 0x00ffffff, 0x00000000 },
    };
    for (const auto& c : fills) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fill);
        BitmapDataImpl* b = BitmapDataImpl::createSized(headless(), 3, 2, c.transparent, c.fill, true);
        ASSERT_TRUE(b->hasPixels());
        EXPECT_EQ(b->row(1)[2], c.stored);
        EXPECT_EQ(b->transparent(), c.transparent);
        b->release(nullptr);
    }
    for (auto [w, h, v] : { std::tuple { 0, 5, 13 }, { 5, 0, 13 }, { -1, 5, 13 }, { 2881, 1, 9 }, { 8192, 1, 12 } }) {
        BitmapDataImpl* b = BitmapDataImpl::createSized(headless(v), w, h, true, 0, true);
        EXPECT_FALSE(b->hasPixels()) << w << "x" << h << " at " << v;
        EXPECT_EQ(b->store(), nullptr);
        b->release(nullptr);
    }
}

// A user added twice is one user; release names it once. The last release
// destroys the bitmap (the sanitizer build sees a leak otherwise).
TEST(BitmapDataEngine, ReferencesAndUsers)
{
    BitmapDataImpl* b = BitmapDataImpl::createSized(headless(), 2, 2, false, 0, true);
    auto* user = reinterpret_cast<SObject*>(uintptr_t(0x1000));
    b->addRef(user);
    b->addRef(user);
    EXPECT_EQ(b->refCount(), 3);
    EXPECT_EQ(b->userCount(), 1u);
    b->release(user);
    EXPECT_EQ(b->userCount(), 0u);
    b->release(nullptr);
    EXPECT_EQ(b->refCount(), 1);
    // A copy has its own pixels; a copy of a disposed bitmap has none.
    b->row(0)[1] = 0xff010203;
    BitmapDataImpl* copy = BitmapDataImpl::createCopy(headless(), *b, true);
    ASSERT_TRUE(copy->hasPixels());
    EXPECT_EQ(copy->row(0)[1], 0xff010203u);
    copy->row(0)[1] = 0xff000000;
    EXPECT_EQ(b->row(0)[1], 0xff010203u);
    b->dispose();
    EXPECT_FALSE(b->hasPixels());
    EXPECT_EQ(b->getWidth(), 0);
    BitmapDataImpl* none = BitmapDataImpl::createCopy(headless(), *b, true);
    EXPECT_FALSE(none->hasPixels());
    none->release(nullptr);
    copy->release(nullptr);
    b->release(nullptr);
}

// The resized copy is drawn once per size and again after a change.
TEST(BitmapDataEngine, ScaledCopyFollowsSizeAndChanges)
{
    BitmapDataImpl* b = BitmapDataImpl::createSized(headless(), 4, 4, false, 0xff00ff00, true);
    render::LockablePixelStore* first = b->updateScaledCopy(4, 4, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(b->updateScaledCopy(4, 4, 1), first);
    render::LockablePixelStore* other = b->updateScaledCopy(2, 2, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->width(), 2);
    b->release(nullptr);
}

} // namespace
} // namespace coreplayer
