/*
 * Checks how placement records become nodes of the display tree, and how later records modify,
 * swap or remove them. A test builds a record, sends it through DisplayList and then reads the
 * result from the node: its links, flags, matrix, surface options and timeline. The movie version
 * given to the fixture selects the rules, so cases that compare versions build a fixture of their
 * own. Names, init actions and waiting clips are kept outside the nodes, in state of the player,
 * the registry and the script hooks, and are checked there.
 */
#include "player/display/list/DisplayList.h"
#include "player/display/list/PlaceRecord.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/surface/Surface3D.h"
#include "player/display/timeline/ActionList.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// Follows the sibling links, so the result shows the order of the list as well as its content, and
// two nodes at one depth appear twice.
std::vector<int32_t> depthsOf(const SObject* parent)
{
    std::vector<int32_t> out;
    for (const SObject* c = parent->firstChild(); c; c = c->nextSibling())
        out.push_back(c->depth());
    return out;
}

TEST(NodePlacement, ATakenDepthInsertsBeforeInVersion5AndIsRefusedFrom6)
{
    struct Case {
        int32_t version;
        bool placed;
        std::vector<int32_t> depths;
    };
    const Case cases[] = {
        { 5, true, { 1, 3, 3, 7 } },
        { 6, false, { 1, 3, 7 } },
        { 9, false, { 1, 3, 7 } },
    };
    for (const Case& c : cases) {
        TreeFixture t({}, c.version);
        SCharacter* shape = t.character(kCharShape);
        // Placed out of order on purpose: the list must come out as 1, 3, 7, because placement
        // looks for its position by depth.
        for (int32_t d : { 7, 1, 3 })
            ASSERT_TRUE(t.place(t.root(), shape, d)) << d;
        // The second child is the node at depth 3, the one the next placement collides with.
        SObject* old = t.root()->firstChild()->nextSibling();
        SObject* made = t.place(t.root(), t.character(kCharShape), 3);
        EXPECT_EQ(made != nullptr, c.placed) << c.version;
        EXPECT_EQ(depthsOf(t.root()), c.depths) << c.version;
        if (made) {
            EXPECT_EQ(t.root()->firstChild()->nextSibling(), made) << "the new node goes before the old one";
            EXPECT_EQ(made->nextSibling(), old);
            EXPECT_EQ(made->parent(), t.root());
            EXPECT_EQ(made->surface(), &t.list->surface());
        }
    }
}

TEST(NodePlacement, RefusalsChangeNothing)
{
    // The placements run on one tree, and the final list must hold just the ones that succeeded.
    TreeFixture t({}, 10);
    SCharacter* shape = t.character(kCharShape);
    // A list whose positive depths go down refuses every placement into it.
    SObject* a = t.place(t.root(), shape, 5);
    SObject* b = t.place(t.root(), shape, 9);
    // Changes the number without moving the node, so the list now reads 5, 2.
    b->setDepth(2);
    // The search for depth 20 passes 5 and then meets 2, which is lower than the depth before it,
    // and gives up. Depth 6 ends the same way. Depth 3 already finds its place in front of 5 and
    // never reaches the disorder.
    EXPECT_EQ(t.place(t.root(), shape, 20), nullptr);
    EXPECT_EQ(t.place(t.root(), shape, 6), nullptr);
    EXPECT_TRUE(t.place(t.root(), shape, 3)) << "a depth before the disorder is found first";
    // Restores a rising list, so that the refusals below have causes of their own.
    b->setDepth(9);
    // The excluded timeline's children, and a record without a character.
    t.root()->setTimeline(&t.movie, false);
    // The root now runs on the excluded timeline, which alone is enough to refuse depth 30.
    t.player->displayTree().excludedTimeline = &t.movie;
    EXPECT_EQ(t.place(t.root(), shape, 30), nullptr);
    // Cleared again, or the record without a character would be refused for the wrong reason.
    t.player->displayTree().excludedTimeline = nullptr;
    // The refusals so far are ordinary results and leave the content running; the next one ends
    // it.
    EXPECT_FALSE(t.player->contentAborted());
    EXPECT_EQ(DisplayList::placeObject(t.player, t.root(), TreeFixture::record(nullptr, 31)), nullptr);
    EXPECT_TRUE(t.player->contentAborted()) << "a record without a character is malformed content";
    EXPECT_EQ(depthsOf(t.root()), (std::vector<int32_t> { 3, 5, 9 }));
    EXPECT_EQ(a->nextSibling(), b);
}

// The counter belongs to the player and not to a timeline or a parent. Numbers therefore continue
// from one clip to the other, and shapes and named nodes leave no gaps: four generated names end
// at instance4.
TEST(NodePlacement, UnnamedClipsAreNumberedAcrossThePlayer)
{
    TreeFixture t({}, 10);
    TestTimeline other(8, false);
    SCharacter* sprite = t.character(kCharSprite);
    SCharacter* otherSprite = t.character(kCharSprite, &other);
    SCharacter* shape = t.character(kCharShape);
    SCharacter* button = t.character(kCharButton);
    // Two clips with timelines of their own, placements alternating between them.
    SObject* first = t.place(t.root(), sprite, 1, "first");
    SObject* second = t.place(t.root(), otherSprite, 2, "second");
    ASSERT_TRUE(TreeFixture::timelineOf(first) && TreeFixture::timelineOf(second));
    struct Step {
        SObject* parent;
        SCharacter* character;
        const char* given;
        const char* expected;
    };
    const Step steps[] = {
        { first, sprite, nullptr, "instance1" },
        { second, otherSprite, nullptr, "instance2" },
        { first, shape, nullptr, "" },           // legacy shapes stay unnamed
        { second, sprite, "kept", "kept" },       // a given name takes no number
        { first, button, nullptr, "instance3" },
        { second, otherSprite, nullptr, "instance4" },
    };
    // Rises across both parents, so that no step meets a taken depth, which version 10 would
    // refuse.
    int32_t depth = 1;
    for (const Step& s : steps) {
        SObject* n = t.place(s.parent, s.character, depth++, s.given);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->name(), s.expected);
        // The flag marks names made by the engine. A given name doesn't set it, and neither does a
        // shape that stays unnamed.
        EXPECT_EQ((n->flags() & SObject::kGeneratedName) != 0, s.given == nullptr && *s.expected != 0) << s.expected;
    }
    EXPECT_EQ(t.player->displayTree().instanceCounter, 4);
}

TEST(NodePlacement, PlacementCopiesTheRecord)
{
    TreeFixture t({}, 10);
    // A run-time character: the node owns it and frees it with itself.
    auto* shape = new SCharacter(&t.movie, 99, kCharShape, 0);
    // This flag hands the character over to the node, which shows below as kOwnsCharacter; the
    // test must not delete it.
    shape->flags = SCharacter::kFlagRuntime;
    PlaceRecord r = TreeFixture::record(shape, 4);
    render::MATRIX::setScaleFixed(2 * render::MATRIX::kOne, render::MATRIX::kOne, r.matrix);
    r.matrix.tx = 200;
    r.ratio = 7;
    r.internal = PlaceRecord::kMarkNode;
    r.scriptPlaced = true;
    r.clipLayer = true;
    r.blendMode = 3;
    // The clip depth counts only with its flag, so both are set.
    r.flags |= PlaceRecord::kHasClipDepth;
    r.clipDepth = 9;
    r.colorTransform.kind = render::ColorTransform::kMultiply;
    r.colorTransform.terms.rMul = 128;
    SObject* n = DisplayList::placeObject(t.player, t.root(), r);
    ASSERT_TRUE(n);
    // The first three flags come from the record's internal, scriptPlaced and clipLayer fields,
    // and the ownership from the run-time character. Visible and changed are what a newly placed
    // node starts with.
    const uint32_t expected = SObject::kPlacementInternal | SObject::kScriptMoved | SObject::kClipLayer | SObject::kVisible
        | SObject::kOwnsCharacter | SObject::kChanged;
    // Compares the low 24 bits; the top byte of the word is left out of the check.
    EXPECT_EQ(n->flags() & 0xffffff, expected);
    EXPECT_EQ(n->matrix().tx, 200);
    EXPECT_EQ(n->aux().ratio, 7);
    EXPECT_EQ(n->aux().clipDepth, 9);
    EXPECT_EQ(n->aux().blendMode, 3);
    EXPECT_EQ(n->aux().colorTransform.terms.rMul, 128);
    EXPECT_EQ(n->timeline(), t.root()->timeline()) << "a shape shares its parent's timeline";
    // The parent is marked too, which lets a change be found from the top of the tree.
    EXPECT_TRUE(t.root()->flags() & SObject::kChildChanged);
}

// A character's scaling-grid record (a RECT: 8-bit fields 20, 80, 20,
// 40) is read at placement into the node's grid; without one, or cut
// short, the node has none.
TEST(NodePlacement, ANodeTakesItsCharactersScalingGrid)
{
    static const uint8_t kGrid[] = { 0x40, 0xa2, 0x80, 0xa1, 0x40 };
    const struct {
        const char* name;
        int32_t kind;
        // A RECT is a 5-bit field width and four fields, here 5 + 4 * 8 = 37 bits, so it needs all
        // five bytes. Three bytes are 24 bits and end inside the third field.
        int32_t length;   // of kGrid; 0: no record
        render::SRECT grid;
    } cases[] = {
        { "a sprite's grid", kCharSprite, 5, { 20, 80, 20, 40 } },
        { "a shape's grid", kCharShape, 5, { 20, 80, 20, 40 } },
        { "no grid record", kCharSprite, 0, render::SRECT::empty() },
        { "a record cut short", kCharSprite, 3, render::SRECT::empty() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture t({}, 10);
        SCharacter* character = t.character(c.kind);
        if (c.length) {
            character->scale9Record = kGrid;
            character->scale9Length = c.length;
        }
        // Reads the record directly first, so a failure shows whether the parsing or the placement
        // is at fault.
        EXPECT_EQ(character->readScale9Grid(), c.grid);
        SObject* n = t.place(t.root(), character, 1);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->aux().scale9Grid, c.grid);
    }
}

TEST(NodePlacement, SpritesGetTimelinesSeekedOrQueuedByVersion)
{
    // Before version 6 the sprite goes to its first frame at once; later
    // ones are marked constructed and wait on the init queue.
    struct Case {
        int32_t version;
        std::vector<int32_t> seeks;
        size_t initEntries;
        double xScale;
    };
    const Case cases[] = {
        { 5, { 0 }, 0, 200.0 },
        { 10, {}, 1, 100.0 },
    };
    for (const Case& c : cases) {
        TreeFixture t({}, c.version);
        PlaceRecord r = TreeFixture::record(t.character(kCharSprite), 4);
        // Twice the width, so an xScale of 200 proves that the scale was taken from the matrix and
        // 100 that it wasn't.
        render::MATRIX::setScaleFixed(2 * render::MATRIX::kOne, render::MATRIX::kOne, r.matrix);
        SObject* n = DisplayList::placeObject(t.player, t.root(), r);
        ASSERT_TRUE(n);
        TestTimeline* own = TreeFixture::timelineOf(n);
        ASSERT_TRUE(own) << c.version;
        EXPECT_TRUE(n->ownsTimeline());
        // Exactly one timeline was requested from the factory, and for a sprite.
        EXPECT_EQ(t.factory.roles, std::vector<NodeTimelineFactory::Role> { NodeTimelineFactory::Role::Sprite });
        EXPECT_EQ(own->depth(), 4);
        EXPECT_EQ(own->displayList(), t.list.get());
        // The version 5 sprite has gone to frame 0 once; the version 10 one has not moved at all
        // and has an entry on the init queue instead.
        EXPECT_EQ(own->seeks, c.seeks) << c.version;
        EXPECT_DOUBLE_EQ(n->xScale, c.xScale) << "scale from the matrix before the first frame";
        // The mark is set during the placement and must be gone afterwards, in both versions.
        EXPECT_FALSE(own->stateFlags() & NodeTimeline::kConstructed) << "the mark lasts only for the placement";
        const ActionList& init = t.registry.queues[TimelineRegistry::kInitQueue];
        ASSERT_EQ(init.size(), c.initEntries) << c.version;
        if (c.initEntries) {
            EXPECT_EQ(init.at(0).timeline, own);
            EXPECT_EQ(init.at(0).limit, ActionEntry::kNoLimit);
        }
    }
}

TEST(NodePlacement, ModifyChangesOnlyTheNodeAtTheDepth)
{
    TreeFixture t({}, 10);
    SCharacter* shape = t.character(kCharShape);
    SCharacter* shape2 = t.character(kCharShape);
    SCharacter* sprite = t.character(kCharSprite);
    SObject* s = t.place(t.root(), shape, 2);
    SObject* clip = t.place(t.root(), sprite, 5);
    SObject* moved = t.place(t.root(), shape, 8);
    // Stands for a node that a script has moved: from then on the timeline's records no longer
    // reach it.
    moved->setFlags(SObject::kScriptMoved);

    PlaceRecord r = TreeFixture::record(shape2, 3);
    EXPECT_EQ(DisplayList::modifyObject(t.player, t.root(), r), nullptr) << "an empty depth";
    r.depth = 8;
    EXPECT_EQ(DisplayList::modifyObject(t.player, t.root(), r), nullptr) << "moved by script";
    // The refused record carried shape2, so the old character shows that nothing was taken over.
    EXPECT_EQ(moved->character(), shape);

    struct Case {
        SObject* node;
        SCharacter* next;
        SCharacter* after;
    };
    // The new character is accepted when its kind fits the node. A sprite node keeps its sprite
    // when a shape is sent, but the rest of the record, here the translation of 77, still applies.
    const Case cases[] = {
        { s, shape2, shape2 },   // shape to shape: replaced
        { clip, shape, sprite }, // sprite to shape: kept
    };
    for (const Case& c : cases) {
        PlaceRecord m = TreeFixture::record(c.next, c.node->depth());
        m.matrix.tx = 77;
        // Placement leaves the node marked as changed, so the mark is cleared to see the one set
        // by the modification.
        c.node->clearFlags(SObject::kChanged);
        EXPECT_EQ(DisplayList::modifyObject(t.player, t.root(), m), c.node);
        EXPECT_EQ(c.node->character(), c.after);
        EXPECT_EQ(c.node->characterType(), c.after->kind);
        EXPECT_EQ(c.node->matrix().tx, 77);
        EXPECT_TRUE(c.node->flags() & SObject::kChanged);
    }
}

// A placement that sends the node what it already has (a timeline holding
// a frame) marks nothing; any one value that differs marks the node changed.
TEST(NodePlacement, AModificationMarksTheNodeOnlyWhenItChangesSomething)
{
    TreeFixture t({}, 10);
    SCharacter* shape = t.character(kCharShape);
    SCharacter* other = t.character(kCharShape);
    SObject* n = t.place(t.root(), shape, 1);
    struct Case {
        const char* what;
        // Turns a record that repeats the node's state into one that differs in a single respect.
        // The second argument is the other shape, used by the case that swaps characters.
        void (*edit)(PlaceRecord&, SCharacter*);
        bool marks;
    };
    const Case cases[] = {
        {"the same matrix, colour transform and ratio", [](PlaceRecord&, SCharacter*) {}, false},
        {"another translation", [](PlaceRecord& r, SCharacter*) { r.matrix.tx += 20; }, true},
        {"another scale", [](PlaceRecord& r, SCharacter*) { r.matrix.fx.a /= 2; }, true},
        {"another alpha", [](PlaceRecord& r, SCharacter*) { r.colorTransform.terms.aMul = 128; render::ColorTransform::updateKind(r.colorTransform); }, true},
        {"another ratio", [](PlaceRecord& r, SCharacter*) { r.ratio = 9; }, true},
        {"another character", [](PlaceRecord& r, SCharacter* c) { r.character = c; }, true},
        {"a visibility", [](PlaceRecord& r, SCharacter*) { r.flags |= PlaceRecord::kHasVisible; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is rebuilt from the node's present values for each case, because earlier
        // cases have changed the node. With a record from the start, an old difference would mark
        // the node as well.
        PlaceRecord r = TreeFixture::record(shape, 1);
        // Colour transform and ratio count as sent through these flags, so the first case shows
        // that equal values, and not absent ones, leave the node unmarked.
        r.flags |= PlaceRecord::kMove | PlaceRecord::kHasColorTransform | PlaceRecord::kHasRatio;
        r.matrix = n->matrix();
        r.colorTransform = n->aux().colorTransform;
        r.ratio = n->aux().ratio;
        r.character = n->character();
        c.edit(r, other);
        n->clearFlags(SObject::kChanged);
        ASSERT_EQ(DisplayList::modifyObject(t.player, t.root(), r), n);
        EXPECT_EQ((n->flags() & SObject::kChanged) != 0, c.marks);
    }
}

TEST(NodePlacement, AModifiedMatrixOfA3DNodeBecomesIts3DTransform)
{
    TreeFixture t({}, 10);
    SCharacter* shape = t.character(kCharShape);
    SObject* flat = t.place(t.root(), shape, 1);
    SObject* deep = t.place(t.root(), shape, 2);
    deep->make3DContainer();
    ASSERT_TRUE(deep->is3D());
    for (SObject* n : {flat, deep}) {
        PlaceRecord m = TreeFixture::record(shape, n->depth());
        // Without the character flag the record is a pure move of the existing node.
        m.flags &= ~PlaceRecord::kHasCharacter;
        render::MATRIX::set(m.matrix, 2.0, 0.0, 0.0, 3.0, 77, -40);
        ASSERT_EQ(DisplayList::modifyObject(t.player, t.root(), m), n);
    }
    EXPECT_EQ(flat->matrix().tx, 77);
    EXPECT_FALSE(flat->is3D());
    // The 3D node's own matrix stays the identity; its transform takes the
    // placed one with z scale 1.
    EXPECT_EQ(deep->matrix().tx, 0);
    EXPECT_EQ(deep->matrix().ty, 0);
    // The matrix is stored by columns: 0, 5 and 10 are the x, y and z scales, 12 and 13 the
    // translation. The flat 2 by 3 scale and (77, -40) must arrive there.
    const render::Matrix44& m3 = deep->aux().cacheSurface->surface3D()->matrix;
    EXPECT_FLOAT_EQ(m3[0], 2.0f);
    EXPECT_FLOAT_EQ(m3[5], 3.0f);
    EXPECT_FLOAT_EQ(m3[10], 1.0f);
    EXPECT_FLOAT_EQ(m3[12], 77.0f);
    EXPECT_FLOAT_EQ(m3[13], -40.0f);
    // The node is drawn through its surface, so the new transform must also mark the cached
    // picture as out of date.
    EXPECT_TRUE(deep->aux().cacheSurface->cacheDirty());
}

TEST(NodePlacement, FilterOptionsReplaceTheOpaqueOptionByContentVersion)
{
    // Placement in version-11 content adds the filter option; modification
    // still replaces the option word there (from 12 it adds too).
    struct Case {
        int32_t contentVersion;
        uint32_t placed;
        uint32_t modified;
    };
    const uint32_t kOpaque = RenderSurface::kOpaqueBackgroundOption, kFilters = RenderSurface::kFiltersOption;
    // Sent with both options, the same record gives different words. Version 11 places with both,
    // but modifying leaves the filter option alone; from 12 both calls keep both; in 10 the opaque
    // option never appears.
    const Case cases[] = {
        { 10, kFilters, kFilters },                    // no opaque background before 11
        { 11, kOpaque | kFilters, kFilters },
        { 12, kOpaque | kFilters, kOpaque | kFilters },
    };
    for (const Case& c : cases) {
        TreeFixture t({}, c.contentVersion);
        PlaceRecord r = TreeFixture::record(t.character(kCharShape), 1);
        r.flags |= PlaceRecord::kHasFilters | PlaceRecord::kHasOpaqueBackground;
        r.hasFilterList = true;
        r.hasOpaqueBackgroundColour = true;
        r.opaqueBackground = 0x123456;
        SObject* n = DisplayList::placeObject(t.player, t.root(), r);
        ASSERT_TRUE(n && n->aux().cacheSurface);
        EXPECT_EQ(n->aux().cacheSurface->options(), c.placed) << c.contentVersion;
        EXPECT_TRUE(t.player->displayTree().hasCachedSurfaceContent);
        // Sends the same filters and colour again, this time as a modification that keeps the
        // character.
        r.flags &= ~PlaceRecord::kHasCharacter;
        ASSERT_EQ(DisplayList::modifyObject(t.player, t.root(), r), n);
        EXPECT_EQ(n->aux().cacheSurface->options(), c.modified) << c.contentVersion;
        if (c.contentVersion > 10) {
            // The record's 0x123456 has no alpha, and the surface stores it with a full one on
            // top. In version 11 the colour stays even though the modification dropped its option.
            EXPECT_EQ(n->aux().cacheSurface->opaqueColour(), 0xff123456u);
        }
    }
}

// A first-format button record: flags, id, depth, an identity matrix.
void addRecord(std::vector<uint8_t>& data, uint8_t flags, uint16_t id, uint16_t depth)
{
    // Id and depth have the low byte first. The last byte is the whole matrix: no scale, no
    // rotation and a translation width of 0 take 1 + 1 + 5 = 7 bits, filled up to one byte.
    data.insert(data.end(), { flags, uint8_t(id), uint8_t(id >> 8), uint8_t(depth), uint8_t(depth >> 8), 0 });
}

TEST(NodePlacement, ButtonStatesSwapTheirRecords)
{
    TreeFixture t({}, 7);
    SCharacter* up = t.character(kCharShape);
    SCharacter* over = t.character(kCharShape);
    SCharacter* down = t.character(kCharShape);
    SCharacter* button = t.character(kCharButton);
    std::vector<uint8_t> data;
    addRecord(data, 0x1, up->id, 1);
    // Carries two state flags, so that states 2 and 4 show the same record.
    addRecord(data, 0x2 | 0x8, over->id, 2);
    addRecord(data, 0x4, down->id, 3);
    // Its flags would show it together with the over and the down shape. An unknown id is skipped
    // without aborting the content, as the last check confirms.
    addRecord(data, 0x6, 999, 4);   // not in the dictionary: never placed
    data.push_back(0);
    // The button reads straight from the vector, so the list must be complete, with its closing
    // zero, before the pointer is taken.
    button->data = data.data();
    button->dataLength = int32_t(data.size());

    SObject* b = t.place(t.root(), button, 10);
    ASSERT_TRUE(b);
    // Lists the characters now under the button, in depth order.
    auto shown = [&] {
        std::vector<const SCharacter*> out;
        for (SObject* c = b->firstChild(); c; c = c->nextSibling())
            out.push_back(c->character());
        return out;
    };
    EXPECT_EQ(b->buttonState(), 1);
    EXPECT_EQ(shown(), std::vector<const SCharacter*> { up }) << "placed in the up state";
    // The button is at depth 10 and the record at 1, which makes 11.
    EXPECT_EQ(b->firstChild()->depth(), 11) << "record depths are relative to the button's";
    DisplayList::setButtonState(t.player, b, 3, false);
    EXPECT_EQ(shown(), std::vector<const SCharacter*> { down });
    DisplayList::setButtonState(t.player, b, 4, false);
    EXPECT_EQ(shown(), std::vector<const SCharacter*> { over });
    EXPECT_EQ(b->buttonState(), 4);
    // Kept to compare the node itself: a child removed and placed again would show the same
    // character but be another node.
    SObject* before = b->firstChild();
    DisplayList::setButtonState(t.player, b, 2, false);
    EXPECT_EQ(b->firstChild(), before) << "over and state 4 show the same records";
    DisplayList::setButtonState(t.player, b, 2, true);
    EXPECT_EQ(b->firstChild(), before);
    EXPECT_FALSE(t.player->contentAborted());
}

TEST(NodePlacement, AButtonRecordWithAnUnreadableFilterListAbortsTheContent)
{
    TreeFixture t8({}, 8);
    SCharacter* b8 = t8.character(kCharButton);
    std::vector<uint8_t> filtered;
    // Flag 0x10 announces a filter list after the matrix, but just the closing zero follows.
    // Unlike an unknown id, this ends the content.
    addRecord(filtered, 0x1 | 0x10, 1, 1);
    filtered.push_back(0);
    b8->data = filtered.data();
    b8->dataLength = int32_t(filtered.size());
    t8.place(t8.root(), b8, 1);
    EXPECT_TRUE(t8.player->contentAborted());
}

// Runs the queue without a tree. A call that returns false must add no entry, so the three
// accepted calls are found at 0, 1 and 2 in their order.
TEST(NodePlacement, QueuedActionsFollowTheMovieVersionAndTheContext)
{
    TestTimeline v5(5, false), v6(6, false);
    ActionList list;
    const uint8_t bytes[] = { 0 };
    // The fourth argument is the event index. Version 5 refuses event 2 but accepts plain actions,
    // and version 6 takes the same event.
    EXPECT_FALSE(list.queueAction(bytes, 1, &v5, 2, nullptr, nullptr, ActionEntry::kNoLimit, 0)) << "an event before version 6";
    EXPECT_TRUE(list.queueAction(bytes, 1, &v5, ActionEntry::kPlainActions, nullptr, nullptr, ActionEntry::kNoLimit, 0));
    EXPECT_TRUE(list.queueAction(bytes, 1, &v6, 2, nullptr, nullptr, 5, 9));
    EXPECT_FALSE(list.queueAction(bytes, 1, nullptr, ActionEntry::kPlainActions, nullptr, nullptr, 0, 0)) << "no timeline, no context";
    // Only its address matters: with a context given, an entry needs no timeline.
    const int context = 0;
    EXPECT_TRUE(list.queueAction(bytes, 1, nullptr, ActionEntry::kPlainActions, &context, nullptr, 0, 0));
    // A blocked list refuses even an entry that would otherwise be accepted.
    list.setBlocked(true);
    EXPECT_FALSE(list.queueAction(bytes, 1, &v6, ActionEntry::kPlainActions, nullptr, nullptr, 0, 0));
    ASSERT_EQ(list.size(), 3u);
    // No context was passed for this entry, so it was taken from the timeline.
    EXPECT_EQ(list.at(0).securityContext, &v5) << "the timeline's script object's context";
    EXPECT_EQ(list.at(1).eventIndex, 2);
    EXPECT_EQ(list.at(1).limit, 5);
    EXPECT_EQ(list.at(1).extra, 9);
    EXPECT_EQ(list.at(2).securityContext, &context);
}

TEST(NodePlacement, Tv3ClipsWaitForAParentUnderConstruction)
{
    TreeFixture t({}, 10, true);
    SCharacter* sprite = t.character(kCharSprite);
    SCharacter* shape = t.character(kCharShape);
    SObject* parent = t.place(t.root(), sprite, 1, "parent");
    ASSERT_TRUE(parent && parent->isTv3());
    // Makes the script hooks report the parent as still being constructed, which is what holds its
    // new child back.
    t.hooks->attach(parent).underConstruction = true;
    SObject* child = t.place(parent, shape, 1, "child");
    ASSERT_TRUE(child);
    // The child is in the tree at once, but its own construction is put off, and the keep-alive
    // flag protects it for as long as it waits.
    EXPECT_EQ(t.hooks->waiting, std::vector<SObject*> { child });
    EXPECT_TRUE(child->flags() & SObject::kKeepAlive);
    // A waiting node is not released by a removal.
    EXPECT_EQ(DisplayList::removeObject(t.player, parent, 1), nullptr);
    EXPECT_FALSE(child->released());
    // Empties the list before the fixture goes, so that it holds no pointer to a node being
    // destroyed.
    t.hooks->waiting.clear();
}

} // namespace
