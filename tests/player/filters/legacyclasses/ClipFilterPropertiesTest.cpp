// Class 900's filters (417 read, 418 write) on a writer movie's clips, with
// the legacy filter classes: what the node's surface holds, the read-backs,
// and the clip drawn through the legacy BitmapData against the same effect
// set on the node directly.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"
#include "player/display/list/SObject.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/surface/RenderSurface.h"
#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "tests/player/bitmaps/legacyclasses/LegacyBitmapWords.h"
#include "tests/player/display/clipnatives/ClipNativesFixture.h"

#include "legacy/natives/ArrayNatives.h"

#include <gtest/gtest.h>

#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Words = std::vector<uint32_t>;

constexpr int32_t kReadFilters = 417, kWriteFilters = 418, kCacheAsBitmap = 401;
constexpr uint32_t kBlurClass = 1102;

class ClipFilterPropertiesTest : public ClipNativesFixture {
protected:
    // Calls the handler directly, with no class lookup. A new plain object goes in as the
    // receiver, method index 0 is the constructor, and the handler turns that object into the
    // instance. The result slot is ignored, so what comes back is the receiver.
    ScriptAtom construct(legacy::NativeHandler& handler, std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        legacy::NativeCall c { heap(), heap().makeObject(), 0, args, result };
        // Tells the handler that it runs under new. The flag has to be set before the call.
        c.isConstruct = true;
        handler.call(c);
        return ScriptAtom::object(c.thisObject);
    }
    ScriptAtom blur(double x, double y, double quality)
    {
        return construct(*classes.handlerOf(kBlurClass), { number(x), number(y), number(quality) });
    }
    ScriptAtom array(std::vector<ScriptAtom> elements)
    {
        ScriptObject* a = legacy::newArray(heap());
        for (const ScriptAtom& e : elements)
            a->pushElement(e);
        return ScriptAtom::object(a);
    }
    // Calls one native method by its index, with self as the receiver. The tests use it to get at
    // filter values without going through property names.
    ScriptAtom on(ScriptObject* self, legacy::NativeHandler& handler, int32_t index, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        legacy::NativeCall c { heap(), self, index, args, result };
        handler.call(c);
        return result;
    }
    ScriptObject* element(const ScriptAtom& list, int32_t i)
    {
        return list.objectValue()->getMember(std::to_string(i)).objectValue();
    }
    int32_t length(const ScriptAtom& list) { return int32_t(num(list.objectValue(), "length")); }
    // The clip of 'node' drawn into a new transparent w x h BitmapData.
    Words drawn(SObject* node, int32_t w, int32_t h)
    {
        // Transparent and filled with 0, so a pixel the drawing does not touch stays 0 and can be
        // told from the clip's own.
        ScriptObject* target = construct(bitmaps, { number(w), number(h), ScriptAtom::boolean(true), number(0) }).objectValue();
        EXPECT_NE(target, nullptr);
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // Words, so a failed construction is recorded above and ends here with an empty result.
        if (!target)
            return {};
        EXPECT_EQ(legacy::atomToNumber(on(target, bitmaps, 8, { clip(node) })), 0);
        return legacyBitmapWords(target);
    }

    void SetUp() override
    {
        // What read-backs are made of: the class under _global.zolvo.filters.
        ScriptObject* zolvo = heap().makeObject();
        ScriptObject* filters = heap().makeObject();
        ScriptObject* blurClass = heap().makeObject();
        // Read-backs take their prototype from the class, so a bare object with a prototype member
        // is enough; no real constructor is needed.
        blurClass->setMemberByName("prototype", ScriptAtom::object(heap().makeObject()));
        filters->setMemberByName("BlurFilter", ScriptAtom::object(blurClass));
        zolvo->setMemberByName("filters", ScriptAtom::object(filters));
        heap().global()->setMemberByName("zolvo", ScriptAtom::object(zolvo));
        f.tree.player->displayTree().drawer = &drawer;
    }
    // The tree holds a plain pointer to the fixture's drawer, and the fixture's own members are
    // destroyed before the player in its base. The pointer is taken away first so that it does not
    // outlive the drawer.
    void TearDown() override { f.tree.player->displayTree().drawer = nullptr; }

    SoftwareNodeDrawer drawer;
    LegacyFilterClasses classes;
    BitmapDataNatives bitmaps { f.tree.player, &clips };
};

TEST_F(ClipFilterPropertiesTest, WritesReplaceTheNodesListAndReadsMakeNewObjects)
{
    load(10);
    EXPECT_EQ(length(call(b, kReadFilters)), 0);
    EXPECT_EQ(b->aux().cacheSurface, nullptr) << "a read makes no surface";

    // Kept in a variable because the test changes this object later, to see whether the clip's
    // list follows it.
    const ScriptAtom set = blur(6, 3, 2);
    call(a, kWriteFilters, { array({ set, number(5), blur(1, 1, 1) }) });
    RenderSurface* surface = a->aux().cacheSurface;
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->filters().count(), 2) << "the number is skipped";
    EXPECT_TRUE(surface->options() & RenderSurface::kFiltersOption);
    EXPECT_TRUE(call(a, kCacheAsBitmap).booleanValue()) << "filters make the clip read as cached";

    const ScriptAtom first = call(a, kReadFilters), second = call(a, kReadFilters);
    ASSERT_EQ(length(first), 2);
    ScriptObject* read = element(first, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, set.objectValue());
    EXPECT_NE(read, element(second, 0)) << "new objects on each read";
    legacy::NativeHandler& blurs = *classes.handlerOf(kBlurClass);
    EXPECT_EQ(legacy::atomToNumber(on(read, blurs, 1)), 6);
    EXPECT_EQ(legacy::atomToNumber(on(element(first, 1), blurs, 3)), 1);
    // The list holds copies: neither the set object nor a read-back reaches it.
    on(set.objectValue(), blurs, 2, { number(20) });
    // By now the object that was written says 20 and the read-back says 30. A fresh read still
    // gives 6, so the effect was copied on the way in and again on the way out.
    on(read, blurs, 2, { number(30) });
    EXPECT_EQ(legacy::atomToNumber(on(element(call(a, kReadFilters), 0), blurs, 1)), 6);

    // An empty array clears the list and the option bit, but the surface itself stays, which is
    // why the same pointer can still be used.
    call(a, kWriteFilters, { array({}) });
    EXPECT_EQ(surface->filters().count(), 0);
    EXPECT_FALSE(surface->options() & RenderSurface::kFiltersOption);
    EXPECT_FALSE(call(a, kCacheAsBitmap).booleanValue());
    call(a, kWriteFilters, {});
    EXPECT_EQ(surface->filters().count(), 0) << "no argument changes nothing";
}

TEST_F(ClipFilterPropertiesTest, ALegacyFilterDrawsAsTheSameEffectSetOnTheNode)
{
    load(10);
    // The boxes are 100 pixels square: drawn into 120 x 120 a blur shows
    // past their right and bottom edges.
    const Words plain = drawn(a, 120, 120);
    ASSERT_NE(plain, Words(plain.size(), 0)) << "the box is drawn";
    // Both clips must look alike without filters, or the comparison at the end could not be put
    // down to the blur.
    ASSERT_EQ(plain, drawn(b, 120, 120)) << "the two clips show the same box";

    call(a, kWriteFilters, { array({ blur(8, 8, 2) }) });
    // b gets the effect as the TV3 filter would set it: the list of its surface.
    call(b, kWriteFilters, { array({}) });
    RenderSurface* surface = b->aux().cacheSurface;
    ASSERT_NE(surface, nullptr);
    auto effect = std::make_unique<render::BlurEffect>();
    effect->params() = render::BlurParams { 8, 8, 2 };
    // The list takes ownership and leaves the local pointer null, so the parameters have to be
    // filled in before this line.
    surface->filters().append(std::move(effect));
    // Appending to the list directly bypasses the write native, which would have set this bit. The
    // other options are kept by the OR.
    surface->setOptions(surface->options() | RenderSurface::kFiltersOption);
    surface->setRepaint(true);
    // The list was changed from outside, so the surface is told that its picture is out of date
    // before the clip is drawn again.
    surface->setCacheDirty(true);

    const Words filtered = drawn(a, 120, 120);
    EXPECT_EQ(filtered, drawn(b, 120, 120));
    // Without this check the test would also pass if neither clip were blurred.
    EXPECT_NE(filtered, plain) << "the blur is drawn";
}

} // namespace
} // namespace coreplayer::test
