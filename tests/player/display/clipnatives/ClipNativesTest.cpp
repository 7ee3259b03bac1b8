// Class 900 on a writer movie: clips attached, duplicated, removed and
// swapped by script depth (the tree read back as a dump), the next free
// depth, hit tests, bounds and coordinate conversion, drags with their
// bounds, and the display properties on the node's surface.

#include "tests/player/display/clipnatives/ClipNativesFixture.h"

#include "legacy/objects/ClipScriptObject.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/display/fills/PixelSnapping.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/surface/RenderSurface.h"
#include "player/events/pointer/PointerInput.h"

namespace coreplayer::test {
namespace {

class ClipNativesTest : public ClipNativesFixture { };

// attach("box", name, depth): a depth below -16384 only for version-5
// code, which gets no clip back; from version 6 the new clip is the result.
TEST_F(ClipNativesTest, AttachByVersionAndDepth)
{
    struct Case {
        int32_t version;
        int32_t depth;
        const char* tree;   // the root's children after the call
        bool result;
    };
    const Case cases[] = {
        {5, -16385, "-16385 new #11 0,0\n-16383 a #11 0,0\n-16382 b #11 100,0\n", false},
        {6, -16385, "-16383 a #11 0,0\n-16382 b #11 100,0\n", false},
        {6, 3, "-16383 a #11 0,0\n-16382 b #11 100,0\n3 new #11 0,0\n", true},
        {5, 3, "-16383 a #11 0,0\n-16382 b #11 100,0\n3 new #11 0,0\n", false},
        // The highest depth script may address, and one past it.
        {6, TV2Natives::kMaxStoredDepth - TV2Natives::kDepthOffset, "-16383 a #11 0,0\n-16382 b #11 100,0\n2130690044 new #11 0,0\n", true},
        {6, TV2Natives::kMaxStoredDepth - TV2Natives::kDepthOffset + 1, "-16383 a #11 0,0\n-16382 b #11 100,0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " at " + std::to_string(c.depth));
        f.movies.clear();
        load(uint8_t(c.version));
        const legacy::ScriptAtom result = call(root->displayNode(), 0, {text("box"), text("new"), number(c.depth)});
        EXPECT_EQ(dump(root->displayNode()), c.tree);
        EXPECT_EQ(result.isMovieClip(), c.result);
        if (c.result) {
            ASSERT_TRUE(result.toScriptThread());
            EXPECT_EQ(static_cast<ScriptThread*>(result.toScriptThread())->displayNode()->name(), "new");
        }
    }
}

TEST_F(ClipNativesTest, AttachRefusesWhatItCannotPlace)
{
    load(6);
    const std::string before = dump(root->displayNode());
    // An unknown symbol, a name that is no string, too few arguments.
    for (const std::vector<legacy::ScriptAtom>& args : std::vector<std::vector<legacy::ScriptAtom>> {
             {text("nothing"), text("x"), number(1)}, {text("box"), number(4), number(1)}, {text("box"), text("x")}}) {
        EXPECT_TRUE(call(root->displayNode(), 0, args).isUndefined());
        EXPECT_EQ(dump(root->displayNode()), before);
    }
    // What sits at the depth goes.
    call(root->displayNode(), 0, {text("box"), text("first"), number(5)});
    call(root->displayNode(), 0, {text("box"), text("second"), number(5)});
    EXPECT_EQ(dump(root->displayNode()), before + "5 second #11 0,0\n");
}

TEST_F(ClipNativesTest, DuplicateGivesTheCopyFromVersion6)
{
    for (int32_t version : {5, 6}) {
        SCOPED_TRACE(version);
        f.movies.clear();
        load(uint8_t(version));
        const legacy::ScriptAtom result = call(b, 18, {text("copy"), number(7)});
        EXPECT_EQ(dump(root->displayNode()), "-16383 a #11 0,0\n-16382 b #11 100,0\n7 copy #11 100,0\n");
        EXPECT_EQ(result.isMovieClip(), version == 6);
    }
}

// Remove takes clips of script depths 0 up to 1048575 (version 8) or
// nearly every depth (version 9); timeline clips (negative) stay.
TEST_F(ClipNativesTest, RemoveByDepthAndVersion)
{
    struct Case {
        int32_t version;
        int32_t depth;
        bool removed;
    };
    const Case cases[] = {{8, -1, false}, {8, 0, true}, {8, 1048575, true}, {8, 1048576, false},
                          {9, -1, false}, {9, 1048575, true}, {9, 1048576, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " at " + std::to_string(c.depth));
        f.movies.clear();
        load(uint8_t(c.version));
        call(a, 18, {text("copy"), number(c.depth)});
        SObject* copy = childNamed(root->displayNode(), "copy");
        ASSERT_TRUE(copy);
        call(copy, 19);
        EXPECT_EQ(childNamed(root->displayNode(), "copy") == nullptr, c.removed);
    }
    // A clip the timeline placed stays.
    call(a, 19);
    EXPECT_TRUE(childNamed(root->displayNode(), "a"));
}

TEST_F(ClipNativesTest, DepthsSwapsAndTheNextHighestDepth)
{
    load(8);
    // Only negative depths: the next highest is 0.
    EXPECT_EQ(legacy::atomToNumber(call(root->displayNode(), 22)), 0);
    EXPECT_EQ(legacy::atomToNumber(call(a, 10)), -16383);
    call(root->displayNode(), 0, {text("box"), text("c"), number(40)});
    EXPECT_EQ(legacy::atomToNumber(call(root->displayNode(), 22)), 41);
    // By number, into an empty depth, then with a clip named by its path.
    call(a, 1, {number(12)});
    EXPECT_EQ(dump(root->displayNode()), "-16382 b #11 100,0\n12 a #11 0,0\n40 c #11 0,0\n");
    call(a, 1, {text("b")});
    EXPECT_EQ(dump(root->displayNode()), "-16382 a #11 0,0\n12 b #11 100,0\n40 c #11 0,0\n");
    // The clip at a depth; none at an empty one or for undefined.
    EXPECT_EQ(call(root->displayNode(), 23, {number(12)}).toScriptThread(), LegacyClips::timelineOf(b));
    EXPECT_TRUE(call(root->displayNode(), 23, {number(13)}).isUndefined());
    EXPECT_TRUE(call(root->displayNode(), 23, {legacy::ScriptAtom()}).isUndefined());
}

TEST_F(ClipNativesTest, HitTestsBoundsAndPoints)
{
    load(8);
    // The boxes touch along x = 100: their boxes overlap, edges included.
    EXPECT_TRUE(call(a, 4, {clip(b)}).booleanValue());
    call(b, 18, {text("far"), number(3)});
    SObject* far = childNamed(root->displayNode(), "far");
    far->matrix().tx = 2 * kBoxTwips + 20;
    far->modify(SObject::kChanged);
    EXPECT_FALSE(call(a, 4, {clip(far)}).booleanValue());
    EXPECT_TRUE(call(a, 4, {text("b")}).booleanValue());
    // Points against the box, edge included, and against the shape.
    struct Point {
        double x, y;
        bool box;
    };
    for (const Point& p : {Point {100, 100, true}, Point {100.05, 50, false}, Point {-1, 0, false}}) {
        EXPECT_EQ(call(a, 4, {number(p.x), number(p.y)}).booleanValue(), p.box) << p.x << "," << p.y;
    }
    // With the shape flag, against the shapes the software drawer builds:
    // inside a's square, and in b's (not a's).
    SoftwareNodeDrawer drawer;
    f.tree.player->displayTree().drawer = &drawer;
    f.tree.list->calcRender();
    const legacy::ScriptAtom shapes = legacy::ScriptAtom::boolean(true);
    EXPECT_TRUE(call(a, 4, {number(50), number(50), shapes}).booleanValue());
    EXPECT_FALSE(call(a, 4, {number(150), number(50), shapes}).booleanValue());
    EXPECT_TRUE(call(b, 4, {number(150), number(50), shapes}).booleanValue());
    f.tree.player->displayTree().drawer = nullptr;
    // Bounds of b in its own space and in a's.
    legacy::ScriptObject* own = call(b, 5).objectValue();
    ASSERT_TRUE(own);
    EXPECT_EQ(num(own, "xMin"), 0);
    EXPECT_EQ(num(own, "xMax"), 100);
    legacy::ScriptObject* inA = call(b, 26, {clip(a)}).objectValue();
    ASSERT_TRUE(inA);
    EXPECT_EQ(num(inA, "xMin"), 100);
    EXPECT_EQ(num(inA, "xMax"), 200);
    EXPECT_TRUE(call(b, 5, {text("nothing")}).isUndefined());
    // A point of b to the stage and back; strings are no coordinates.
    legacy::ScriptObject* point = object({{"x", number(10)}, {"y", number(5)}});
    call(b, 2, {legacy::ScriptAtom::object(point)});
    EXPECT_EQ(num(point, "x"), 110);
    call(b, 3, {legacy::ScriptAtom::object(point)});
    EXPECT_EQ(num(point, "x"), 10);
    legacy::ScriptObject* textual = object({{"x", text("10")}, {"y", number(5)}});
    call(b, 2, {legacy::ScriptAtom::object(textual)});
    EXPECT_EQ(str(textual->getMember("x")), "10");
}

// startDrag(false, 100, 0, 0, 50): the clip follows the pointer inside x
// 0..100 and y 0..50 (pixels), the two corners given in either order.
TEST_F(ClipNativesTest, ADragIsBoundByItsFourSides)
{
    load(8);
    PointerInput input(*f.tree.player);
    f.tree.player->setPointerInput(&input);
    DisplayList* list = f.tree.list.get();
    input.handleMouseEvent(list, mouse::kMove, 0, 0, 0, nullptr);
    call(a, 20, {legacy::ScriptAtom::boolean(false), number(100), number(0), number(0), number(50)});
    struct Step {
        int32_t x, y;     // pixels
        int32_t tx, ty;   // where a goes, twips
    };
    for (const Step& s : {Step {40, 20, 800, 400}, Step {300, 300, 2000, 1000}, Step {-50, -50, 0, 0}}) {
        input.handleMouseEvent(list, mouse::kMove, s.x * 20, s.y * 20, 0, nullptr);
        EXPECT_EQ(a->matrix().tx, s.tx) << s.x;
        EXPECT_EQ(a->matrix().ty, s.ty) << s.y;
    }
    call(a, 21);
    EXPECT_FALSE(input.dragging());
    // Without bounds (the second argument undefined) the drag is free: a
    // (at 0, 0, grabbed at -50, -50) keeps its offset to the pointer.
    call(a, 20, {legacy::ScriptAtom::boolean(false), legacy::ScriptAtom(), number(0), number(0), number(50)});
    input.handleMouseEvent(list, mouse::kMove, 300 * 20, 300 * 20, 0, nullptr);
    EXPECT_EQ(a->matrix().tx, 350 * 20);
    EXPECT_EQ(a->matrix().ty, 350 * 20);
    call(a, 21);
    f.tree.player->setPointerInput(nullptr);
}

TEST_F(ClipNativesTest, DisplayProperties)
{
    load(8);
    defineGeometryClass("Rectangle", {"x", "y", "width", "height"});
    auto rectangle = [&](double x, double y, double w, double h) {
        return legacy::ScriptAtom::object(object({{"x", number(x)}, {"y", number(y)}, {"width", number(w)}, {"height", number(h)}}));
    };
    auto scrollRect = [&] {
        legacy::ScriptObject* r = call(a, 405).objectValue();
        return r ? std::to_string(int(num(r, "x"))) + " " + std::to_string(int(num(r, "y"))) + " " +
                       std::to_string(int(num(r, "width"))) + " " + std::to_string(int(num(r, "height")))
                 : std::string("none");
    };
    EXPECT_EQ(scrollRect(), "none");
    call(a, 406, {rectangle(0.5, 0, 10.5, 10)});
    EXPECT_EQ(scrollRect(), "0 0 10 10");
    // Without a height: still set, the rectangle before kept.
    call(a, 406, {legacy::ScriptAtom::object(object({{"x", number(1)}, {"y", number(1)}, {"width", number(1)}}))});
    EXPECT_EQ(scrollRect(), "0 0 10 10");
    call(a, 406, {number(3)});
    EXPECT_EQ(scrollRect(), "none");

    // Opaque background: a number round-trips, anything else clears it.
    call(a, 404, {number(1193046)});
    EXPECT_EQ(legacy::atomToNumber(call(a, 403)), 1193046);
    EXPECT_EQ(a->aux().cacheSurface->opaqueColour(), 0xff123456u);
    call(a, 404, {text("1193046")});
    EXPECT_TRUE(call(a, 403).isUndefined());

    // Cache as bitmap; filters alone make it read true.
    EXPECT_FALSE(call(a, 401).booleanValue());
    call(a, 402, {legacy::ScriptAtom::boolean(true)});
    EXPECT_TRUE(call(a, 401).booleanValue());
    call(a, 402, {legacy::ScriptAtom::boolean(false)});
    a->aux().cacheSurface->setOptions(a->aux().cacheSurface->options() | RenderSurface::kFiltersOption);
    EXPECT_TRUE(call(a, 401).booleanValue());

    // Blend modes by number, name, null; unknown values change nothing.
    struct Blend {
        legacy::ScriptAtom value;
        const char* reads;
    };
    const Blend blends[] = {{number(3), "multiply"}, {number(257), "normal"}, {text("screen"), "screen"},
                            {text("Normal"), "screen"}, {legacy::ScriptAtom::null(), "normal"}, {number(16), "normal"},
                            {text("hardlight"), "hardlight"}, {legacy::ScriptAtom::boolean(true), "hardlight"}};
    for (const Blend& blend : blends) {
        call(a, 501, {blend.value});
        EXPECT_EQ(str(call(a, 500)), blend.reads) << str(blend.value);
    }
    // "opaque" is mode 0, which reads nothing.
    call(a, 501, {text("opaque")});
    EXPECT_EQ(a->aux().blendMode, 0);
    EXPECT_TRUE(call(a, 500).isUndefined());
}

// The smoothing of the children's bitmap fills is the node's option bit
// alone: unlike the other display writes it is no move by script, even in
// a version-9 movie, and leaves the node's other options as they are.
TEST_F(ClipNativesTest, ChildSmoothingIsTheNodesOwnOptionBit)
{
    load(9);
    const uint8_t others = a->aux().optionBits & ~SObjectAuxiliaryData::kSmoothChildBitmaps;
    struct Step {
        std::vector<legacy::ScriptAtom> args;
        bool on;
    };
    const Step steps[] = {
        {{legacy::ScriptAtom::boolean(true)}, true}, {{}, true}, {{number(0)}, false}, {{number(2)}, true}, {{legacy::ScriptAtom::null()}, false},
    };
    for (const Step& s : steps) {
        call(a, 503, s.args);
        EXPECT_EQ((a->aux().optionBits & SObjectAuxiliaryData::kSmoothChildBitmaps) != 0, s.on) << s.args.size();
        EXPECT_EQ(a->aux().optionBits & ~SObjectAuxiliaryData::kSmoothChildBitmaps, others);
        EXPECT_FALSE(a->flags() & SObject::kScriptMoved);
        EXPECT_FALSE(b->aux().optionBits & SObjectAuxiliaryData::kSmoothChildBitmaps);
    }
}

// A transform taken from another clip copies that clip's matrix and colour
// transform as they are then; later changes of that clip do not follow.
TEST_F(ClipNativesTest, ATransformCopiesAnotherClipOnce)
{
    load(8);
    b->matrix().tx = 3000;
    render::ColorTransform tint;
    tint.terms.rMul = 128;
    render::ColorTransform::updateKind(tint);
    b->setColorTransform(tint);
    // A Transform of b: its payload is b's clip handle.
    legacy::ScriptObject* transform = heap().makeObject();
    transform->setNative(TV2Natives::kTransformKind, clip(b).clipHandle());
    call(a, 420, {legacy::ScriptAtom::object(transform)});
    EXPECT_EQ(a->matrix().tx, 3000);
    EXPECT_EQ(a->aux().colorTransform.terms.rMul, 128);
    b->matrix().tx = 5000;
    EXPECT_EQ(a->matrix().tx, 3000);
    // A plain object is no transform.
    call(a, 420, {legacy::ScriptAtom::object(heap().makeObject())});
    EXPECT_EQ(a->matrix().tx, 3000);
    transform->setNative(0, nullptr);
}

// attachBitmap(bitmap, depth, snapping, smoothing): a bitmap node at the
// depth whose snapping is chosen by the exact word ("Always" is auto).
TEST_F(ClipNativesTest, AttachBitmapAndItsPixelSnapping)
{
    load(8);
    BitmapOwner owner {f.tree.player, f.tree.player->gc(), 8};
    BitmapDataImpl* bitmap = BitmapDataImpl::createSized(owner, 4, 3, false, 0xff0000, true);
    bitmaps.push_back(bitmap);
    legacy::ScriptObject* data = heap().makeObject();
    data->setNative(TV2Natives::kBitmapDataKind, bitmap);
    struct Case {
        const char* word;
        PixelSnapping snapping;
    };
    const Case cases[] = {{"always", PixelSnapping::Always}, {"Always", PixelSnapping::Auto},
                          {"never", PixelSnapping::Never}, {"auto", PixelSnapping::Auto}, {"", PixelSnapping::Auto}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_TRUE(call(root->displayNode(), 25, {legacy::ScriptAtom::object(data), number(5), text(c.word),
                                                      legacy::ScriptAtom::boolean(true)})
                        .isUndefined());
        SObject* shown = root->displayNode()->firstChild();
        while (shown && shown->depth() != 5 + TV2Natives::kDepthOffset)
            shown = shown->nextSibling();
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->characterType(), kCharBitmapNode);
        const BitmapNodeRef* ref = BitmapNodeRef::of(shown->character());
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->pixelSnapping(), c.snapping);
        EXPECT_TRUE(ref->smoothing());
        EXPECT_EQ(ref->user(), shown);
        EXPECT_EQ(shown->character()->bounds, (render::SRECT {0, 80, 0, 60}));
    }
    // One bitmap node at the depth, each replacing the one before.
    EXPECT_EQ(dump(root->displayNode()), "-16383 a #11 0,0\n-16382 b #11 100,0\n5 - #65535 0,0\n");
    // Below the lowest script depth, or without a bitmap, nothing.
    call(root->displayNode(), 25, {legacy::ScriptAtom::object(data), number(-16385)});
    call(root->displayNode(), 25, {number(1), number(6)});
    EXPECT_EQ(dump(root->displayNode()), "-16383 a #11 0,0\n-16382 b #11 100,0\n5 - #65535 0,0\n");
}

// Bytes total and loaded: the movie's length and what of it has come for
// the root, a clip's definition for the others.
TEST_F(ClipNativesTest, BytesTotalAndLoaded)
{
    const std::vector<uint8_t> bytes = boxesMovie(8).movieBytes();
    const int32_t length = int32_t(bytes.size());
    // All of it, and all but the end tag.
    for (int32_t available : {length, length - 2}) {
        SCOPED_TRACE(available);
        f.movies.clear();
        root = f.load(boxesMovie(8), available);
        ASSERT_TRUE(root);
        advance(root);
        SObject* node = root->displayNode();
        ASSERT_TRUE(node);
        EXPECT_EQ(legacy::atomToNumber(call(node, 6)), length);
        EXPECT_EQ(legacy::atomToNumber(call(node, 7)), available);
        SObject* clip = childNamed(node, "a");
        ASSERT_TRUE(clip);
        const double total = legacy::atomToNumber(call(clip, 6));
        EXPECT_GT(total, 0);
        EXPECT_LT(total, length);
        EXPECT_EQ(legacy::atomToNumber(call(clip, 7)), total);
    }
}

TEST_F(ClipNativesTest, TimelineControlAndTabIndex)
{
    load(8);
    call(root->displayNode(), 13);
    EXPECT_FALSE(LegacyClips::timelineOf(root->displayNode())->playing());
    call(root->displayNode(), 14);
    EXPECT_EQ(LegacyClips::timelineOf(root->displayNode())->currentFrame(), 1);
    call(root->displayNode(), 15);
    EXPECT_EQ(LegacyClips::timelineOf(root->displayNode())->currentFrame(), 0);
    call(root->displayNode(), 16, {number(2)});
    EXPECT_TRUE(LegacyClips::timelineOf(root->displayNode())->playing());
    EXPECT_EQ(legacy::atomToNumber(call(root->displayNode(), 24)), 8);
    EXPECT_TRUE(call(a, 200).isUndefined());
    call(a, 201, {number(4)});
    EXPECT_EQ(legacy::atomToNumber(call(a, 200)), 4);
    call(a, 201, {legacy::ScriptAtom::null()});
    EXPECT_TRUE(call(a, 200).isUndefined());
}

TEST_F(ClipNativesTest, TheRootLockIsEachClipsOwnFlag)
{
    load(8);
    struct Step {
        std::vector<legacy::ScriptAtom> args;
        bool locked;
    };
    const Step steps[] = {
        {{legacy::ScriptAtom::boolean(true)}, true},
        {{number(0)}, false},
        {{legacy::ScriptAtom::boolean(true)}, true},
        {{}, false},
        {{number(2)}, true},
    };
    a->setSmoothChildBitmaps(true);
    for (const Step& s : steps) {
        call(a, 301, s.args);
        const legacy::ScriptAtom read = call(a, 300);
        ASSERT_TRUE(read.isBoolean());
        EXPECT_EQ(read.booleanValue(), s.locked) << str(s.args.empty() ? legacy::ScriptAtom() : s.args[0]);
        // The other clip and the node's other option bits keep theirs.
        EXPECT_FALSE(call(b, 300).booleanValue());
        EXPECT_FALSE(a->drewNothing());
        EXPECT_EQ(a->focusRectOption(), -1);
        EXPECT_TRUE(a->aux().optionBits & SObjectAuxiliaryData::kSmoothChildBitmaps);
    }
}

} // namespace
} // namespace coreplayer::test
