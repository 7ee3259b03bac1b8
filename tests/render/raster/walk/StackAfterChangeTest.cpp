// The stack after a change of the shown stack and the hash it takes from the
// stack it came from: over random stacks and changes, the colours are those
// of the active list after the change cut after its first opaque colour, and
// the hash is the hash of those colours counted afresh.

#include "render/raster/walk/StackAfterChange.h"

#include "render/raster/color/RColor.h"
#include "tests/render/raster/walk/ZeroedColour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

namespace coreplayer::testing {

namespace {

// A record of the colours (topmost first) with their hash, as the walk
// makes them.
struct Record {
    explicit Record(const std::vector<render::RColor*>& colours)
        : memory(sizeof(render::StackRecord) + sizeof(render::RColor*) * std::max<size_t>(colours.size(), 1))
    {
        record = new (memory.data()) render::StackRecord;
        record->count = uint8_t(colours.size());
        std::copy(colours.begin(), colours.end(), record->colors);
        record->hash = render::stackHash(record->colors, record->count);
    }
    std::vector<std::byte> memory;
    render::StackRecord* record;
};

// What the shown stack is: the active colours (by falling order) up to and
// including the first opaque one.
std::vector<render::RColor*> shown(std::vector<render::RColor*> active)
{
    std::stable_sort(active.begin(), active.end(),
        [](const render::RColor* a, const render::RColor* b) { return a->layerOrder > b->layerOrder; });
    auto opaque = std::find_if(active.begin(), active.end(), [](const render::RColor* c) { return c->seeThrough == 0; });
    if (opaque != active.end())
        active.erase(opaque + 1, active.end());
    return active;
}

struct Change {
    std::vector<render::RColor*> from;
    render::RColor* colour;
    bool leaving;
};

void expectChange(const Change& change, const char* what)
{
    SCOPED_TRACE(what);
    Record from(change.from);
    std::vector<render::RColor*> expected = change.from;
    if (change.leaving)
        expected.erase(std::remove(expected.begin(), expected.end(), change.colour), expected.end());
    else
        expected.push_back(change.colour);
    expected = shown(expected);
    render::RColor* stack[256];
    uint32_t hash = 0xdeadbeef;
    uintptr_t key = reinterpret_cast<uintptr_t>(change.colour) | uintptr_t(change.leaving);
    int32_t n = render::stackAfterChange(*from.record, key, stack, hash);
    ASSERT_EQ(std::vector<render::RColor*>(stack, stack + n), expected);
    EXPECT_EQ(hash, render::stackHash(stack, n));
}

} // namespace

TEST(StackAfterChange, TheStackIsTheActiveListCutAndItsHashIsCountedAfresh)
{
    std::vector<std::unique_ptr<ZeroedColour>> colours;
    auto colour = [&](int32_t order, bool opaque) {
        render::RColor* c = colours.emplace_back(std::make_unique<ZeroedColour>())->source;
        c->layerOrder = order;
        c->seeThrough = opaque ? 0 : 1;
        return c;
    };
    render::RColor* top = colour(90, false);
    render::RColor* middle = colour(50, false);
    render::RColor* opaqueMiddle = colour(40, true);
    render::RColor* bottom = colour(10, true);
    render::RColor* seeThroughLow = colour(5, false);
    render::RColor* opaqueTop = colour(95, true);
    render::RColor* between = colour(60, false);
    const Change cases[] = {
        { {}, top, false },                                   // into the empty stack
        { {}, bottom, false },
        { { top, middle }, between, false },                  // between two
        { { top, middle, bottom }, opaqueTop, false },        // an opaque top cuts every colour
        { { top, middle, bottom }, opaqueMiddle, false },     // an opaque one cuts what lies below it
        { { top, middle, bottom }, seeThroughLow, false },    // below the opaque bottom: hidden
        { { top, middle }, seeThroughLow, false },            // at the bottom of a see-through stack
        { { top, middle, bottom }, middle, true },            // leaving
        { { top, middle, bottom }, top, true },
        { { top }, top, true },                               // the last one
        { { top, bottom }, middle, true },                    // not in the stack: unchanged
    };
    for (const Change& c : cases)
        expectChange(c, "table");

    std::mt19937 random(219);
    std::vector<render::RColor*> pool;
    for (int32_t i = 0; i < 64; ++i)
        pool.push_back(colour(int32_t(i * 3 + 1), random() % 4 == 0));
    for (int32_t round = 0; round < 5000; ++round) {
        // A shown stack of distinct orders, the changing colour's order not
        // among them when it enters (the walk follows only such changes).
        std::vector<render::RColor*> active;
        for (render::RColor* c : pool)
            if (random() % 5 == 0)
                active.push_back(c);
        Change change { shown(active), nullptr, random() % 2 == 0 };
        if (change.leaving && !change.from.empty() && random() % 4 != 0) {
            change.colour = change.from[random() % change.from.size()];
            if (change.colour->seeThrough == 0)
                change.leaving = false, change.colour = nullptr;   // an opaque one leaving is read, not followed
        }
        while (!change.colour) {
            render::RColor* c = pool[random() % pool.size()];
            if (std::find(change.from.begin(), change.from.end(), c) == change.from.end())
                change.colour = c;
        }
        if (!change.leaving && std::find(active.begin(), active.end(), change.colour) != active.end())
            continue;
        expectChange(change, "random");
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace coreplayer::testing
