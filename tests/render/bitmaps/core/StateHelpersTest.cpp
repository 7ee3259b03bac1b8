// The content-scale vector, the saved text-field state and the counters.

#include "render/bitmaps/core/AtomicCounters.h"
#include "render/bitmaps/core/FloatTriple.h"
#include "render/bitmaps/core/SavedTextFieldState.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

// Checks three small helpers in plain sequence: a scale pair with its product, a saved snapshot of
// a text field, and counters shared by threads. The scaling cases use exact halves, which show
// rounding to the even neighbour, and comparison looks at the two factors but not at the product.
// The snapshot is saved repeatedly into one object, so each save must also overwrite what the one
// before left. The counter test reads its totals after every thread has joined.
TEST(FloatTriple, ScalesByTheProductAndRounds)
{
    struct Case {
        float sx, sy;
        int32_t n, scaled, unscaled;
    };
    const Case cases[] = {
        { 1.5f, 1.0f, 10, 15, 7 },    // 10 / 1.5 = 6.67
        { 1.5f, 1.0f, 15, 22, 10 },   // 22.5 to even
        { 2.0f, 0.5f, -7, -7, -7 },
        { 0.25f, 2.0f, 3, 2, 6 },     // 1.5 to even
        { 3.0f, 3.0f, 1, 9, 0 },
    };
    for (const Case& c : cases) {
        render::FloatTriple t;
        t.set(c.sx, c.sy);
        EXPECT_EQ(t.scale(c.n), c.scaled) << c.sx << " " << c.sy << " " << c.n;
        EXPECT_EQ(t.unscale(c.n), c.unscaled) << c.sx << " " << c.sy << " " << c.n;
    }
    render::FloatTriple t;
    t.set(2.0f, 1.0f);
    // Each edge is divided by the product 2: 21 gives 10.5 and goes to 10, -3 gives -1.5 and goes
    // to -2, so ties go to even on both sides of zero.
    EXPECT_EQ(t.unscaleRect({ 10, 21, -3, 4 }), (render::PixelRect { 5, 10, -2, 2 }));
    render::FloatTriple u;
    EXPECT_TRUE(u.differs(t));
    u.copyFrom(t);
    EXPECT_FALSE(u.differs(t));
    u.v[2] = 9.0f;   // the product alone does not count
    EXPECT_FALSE(u.differs(t));
    u.reset();
    EXPECT_EQ(u.v[0] + u.v[1] + u.v[2], 3.0f);
}

TEST(SavedTextFieldState, SaveCopiesAndANodeWithoutAFieldClears)
{
    render::SavedTextFieldState state;
    char name[] = "_root.form.answer";
    render::TextFieldEditState field { name, 7, 2, 5, 30, 4, true };
    state.save(&field);
    name[0] = 'X';   // the path is a copy
    EXPECT_STREQ(state.path(), "_root.form.answer");
    EXPECT_EQ(state.depth(), 7);
    EXPECT_EQ(state.selectionBegin(), 2);
    EXPECT_EQ(state.selectionEnd(), 5);
    EXPECT_EQ(state.scrollH(), 30);
    EXPECT_EQ(state.scrollV(), 4);
    EXPECT_TRUE(state.dragSelecting());
    render::TextFieldEditState unnamed { nullptr, 1, 0, 0, 0, 1, false };
    state.save(&unnamed);
    EXPECT_EQ(state.path(), nullptr);
    EXPECT_EQ(state.scrollV(), 1);
    // Filled again first, so that the null save below has something to clear.
    state.save(&field);
    state.save(nullptr);
    EXPECT_EQ(state.path(), nullptr);
    // The OR is zero only if all four values are zero.
    EXPECT_EQ(state.depth() | state.selectionEnd() | state.scrollH() | state.scrollV(), 0);
    EXPECT_FALSE(state.dragSelecting());
}

TEST(AtomicCounters, ReturnTheNewValueUnderContention)
{
    std::atomic<int32_t> counter { 0 };
    EXPECT_EQ(render::atomicIncrement(counter), 1);
    EXPECT_EQ(render::atomicDecrement(counter), 0);
    EXPECT_EQ(render::atomicDecrement(counter), -1);
    std::vector<std::thread> threads;
    std::vector<int32_t> highest(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread writes only its own slot of 'highest', so the counter is the only value
            // they contend for.
            for (int i = 0; i < 10000; ++i)
                highest[t] = std::max(highest[t], render::atomicIncrement(counter));
        });
    for (auto& thread : threads)
        thread.join();
    // The count starts from the -1 left above: 4 x 10000 increments end at 39999, and exactly one
    // of them returned that value.
    EXPECT_EQ(counter.load(), 39999);
    EXPECT_EQ(*std::max_element(highest.begin(), highest.end()), 39999);
}

} // namespace
} // namespace coreplayer::test
