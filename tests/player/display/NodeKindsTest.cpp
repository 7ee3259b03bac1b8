/*
 * Checks the table that gives a character kind its drawing, bounds and placement functions, its
 * default class and its runtime id. Several owners may fill one kind's record through separate
 * install calls, but a filled slot stays as it is. The first two tests use a registry of their
 * own; the others use the process-wide one, where whatever is installed stays for later tests. The
 * last test places nodes in a tree and sees the engine call the functions of their records.
 */
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/PlaceRecord.h"
#include "player/display/list/NodeKinds.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// This function and the two after it serve as distinct addresses to install and compare; the tests
// here don't call them.
bool drawNothing(const NodeDrawRequest&, NodeEdges&, NodeContentSeam*) { return true; }
bool drawRefused(const NodeDrawRequest&, NodeEdges&, NodeContentSeam*) { return false; }
SubsampleRect boundsOfTen(SObject&, const render::MATRIX&, bool) { return SubsampleRect(render::SRECT { 0, 10, 0, 10 }); }

// An empty record has null in its pointer slots and 0 as its runtime id.
bool isFallback(const NodeKindEntry& e)
{
    return !e.draw && !e.globalBounds && !e.placed && !e.defaultClass && !e.runtimeId;
}

TEST(NodeKinds, AKindWithNoRecordGetsTheFallback)
{
    NodeKindRegistry kinds;
    ASSERT_TRUE(kinds.install(kCharShape, { .draw = drawNothing, .defaultClass = "a.Shape" }));
    // Covers both ends of the range: kKinds - 1 is the last valid index but has no record, while
    // -1 and kKinds lie just outside. Lookup must give the fallback for these instead of reading
    // past the table.
    for (int32_t kind : std::initializer_list<int32_t> { -1, kCharFont, kCharSound, NodeKindRegistry::kKinds - 1, NodeKindRegistry::kKinds, 1000,
             INT32_MIN, INT32_MAX })
        EXPECT_TRUE(isFallback(kinds.of(kind))) << kind;
    const NodeKindEntry& shape = kinds.of(kCharShape);
    EXPECT_EQ(shape.draw, &drawNothing);
    EXPECT_STREQ(shape.defaultClass, "a.Shape");
    EXPECT_EQ(shape.globalBounds, nullptr) << "a slot nobody filled stays the fallback";
}

TEST(NodeKinds, FillingASlotTwiceIsRefusedAndChangesNothing)
{
    NodeKindRegistry kinds;
    ASSERT_TRUE(kinds.install(kCharButton, { .draw = drawNothing }));
    // Refusal must leave the first owner's function in place, which the next line confirms.
    EXPECT_FALSE(kinds.install(kCharButton, { .draw = drawRefused }));
    EXPECT_EQ(kinds.of(kCharButton).draw, &drawNothing);
    // One taken slot refuses the whole record: its free slots stay empty.
    EXPECT_FALSE(kinds.install(kCharButton, { .draw = drawRefused, .globalBounds = boundsOfTen }));
    EXPECT_EQ(kinds.of(kCharButton).globalBounds, nullptr);
    // Other owners fill the kind's other slots.
    EXPECT_TRUE(kinds.install(kCharButton, { .globalBounds = boundsOfTen }));
    EXPECT_FALSE(kinds.install(kCharButton, { .globalBounds = boundsOfTen }));
    EXPECT_TRUE(kinds.install(kCharButton, { .defaultClass = "a.Button" }));
    EXPECT_FALSE(kinds.install(kCharButton, { .defaultClass = "b.Button" }));
    EXPECT_STREQ(kinds.of(kCharButton).defaultClass, "a.Button");
    EXPECT_TRUE(kinds.install(kCharButton, { .runtimeId = 0xfff6 }));
    EXPECT_FALSE(kinds.install(kCharButton, { .runtimeId = 0xfff7 }));
    EXPECT_EQ(kinds.of(kCharButton).runtimeId, 0xfff6);
    // Kinds out of range take no record.
    for (int32_t kind : std::initializer_list<int32_t> { -1, NodeKindRegistry::kKinds, INT32_MIN })
        EXPECT_FALSE(kinds.install(kind, { .draw = drawNothing })) << kind;
}

TEST(NodeKinds, TheEnginesOwnSlotsOfTheBuiltInKindsAreTakenAlready)
{
    // A successful install here would change the registry for the rest of the process, so the test
    // makes just the calls that are refused.
    NodeKindRegistry& kinds = nodeKinds();
    // Text fields and text lines are their text layers' kinds: their
    // records are theirs to install (tests/text/classic: TextKinds).
    for (int32_t kind : std::initializer_list<int32_t> { kCharShape, kCharStaticText, kCharMorphShape, kCharBitmapNode, kCharButton, kCharSprite, kCharScriptSprite,
             kCharVideo }) {
        EXPECT_NE(kinds.of(kind).placed, nullptr) << kind;
        // Even the very function that is already there is refused: what counts is that the slot is
        // taken, not whether the value differs.
        EXPECT_FALSE(kinds.install(kind, { .placed = kinds.of(kind).placed })) << kind;
    }
    for (int32_t kind : { kCharButton, kCharSprite, kCharScriptSprite })
        EXPECT_FALSE(kinds.install(kind, { .globalBounds = boundsOfTen })) << kind;
    EXPECT_EQ(kinds.of(kCharShape).globalBounds, nullptr);
    EXPECT_TRUE(isFallback(kinds.of(kCharFont)));
}

// A kind of a layer above the engine, installed once for the process.
constexpr int32_t kUpperKind = 60;
// Lives as long as the process, so the test compares it with its value from before the placement
// and not with a fixed number.
int placedUpper = 0;

SObject* placeUpper(CorePlayer*, SObject* node, const PlaceRecord&)
{
    ++placedUpper;
    return node;
}

// Answers with a different rectangle for each value of the flag, so the test can tell which one
// the engine passed on.
SubsampleRect upperBounds(SObject&, const render::MATRIX&, bool localStates)
{
    return SubsampleRect(localStates ? render::SRECT { 0, 1, 0, 1 } : render::SRECT { 0, 40, 0, 80 });
}

void installUpperKind()
{
    // The static makes the install run once. When the test is repeated in one process, a second
    // install would be refused because the slots are taken, but the stored result is still true.
    static const bool installed = nodeKinds().install(kUpperKind, { .globalBounds = upperBounds, .placed = placeUpper });
    ASSERT_TRUE(installed);
}

TEST(NodeKinds, TheEngineDispatchesPlacementAndBoundsThroughTheRecord)
{
    installUpperKind();
    TreeFixture t({}, 10);
    const int before = placedUpper;
    SObject* upper = t.place(t.root(), t.character(kUpperKind), 1);
    ASSERT_TRUE(upper);
    EXPECT_EQ(placedUpper, before + 1);
    EXPECT_EQ(upper->getGlobalBounds(false).r, (render::SRECT { 0, 40, 0, 80 }));
    EXPECT_EQ(upper->getGlobalBounds(true).r, (render::SRECT { 0, 1, 0, 1 }));
    // A kind with no record is placed as the fallback places it (nothing
    // more: no timeline) and has empty stage bounds.
    SObject* font = t.place(t.root(), t.character(kCharFont), 2);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->timeline(), nullptr);
    EXPECT_TRUE(font->getGlobalBounds(false).r.isEmpty());
    // A sprite's record makes its own timeline.
    SObject* sprite = t.place(t.root(), t.character(kCharSprite), 3);
    ASSERT_TRUE(sprite);
    EXPECT_NE(TreeFixture::timelineOf(sprite), nullptr);
}

} // namespace
