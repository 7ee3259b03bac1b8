// The legacy BitmapData (class 1100) against the TV3 BitmapData on the same
// arguments: both work on a BitmapDataImpl, and the stored words after each
// operation must be the same. Then the legacy class's own rules: the size
// rule by version, result codes and disposal.

#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "tests/player/bitmaps/BitmapScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Words = std::vector<uint32_t>;

// Legacy calls straight to the class, on a heap of its own.
struct LegacyBitmaps {
    explicit LegacyBitmaps(int32_t version = 10) { heap.setContentVersion(version); }

    ScriptObject* make(std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        legacy::NativeCall c { heap, heap.makeObject(), 0, args, result };
        c.isConstruct = true;
        natives.call(c);
        return c.thisObject;
    }
    ScriptAtom call(ScriptObject* self, int32_t index, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        legacy::NativeCall c { heap, self, index, args, result };
        natives.call(c);
        return result;
    }
    double number(ScriptObject* self, int32_t index, std::vector<ScriptAtom> args = {})
    {
        return legacy::atomToNumber(call(self, index, std::move(args)));
    }
    ScriptAtom n(double v) { return heap.number(v); }
    ScriptAtom object(std::vector<std::pair<const char*, double>> members)
    {
        ScriptObject* o = heap.makeObject();
        for (const auto& [name, value] : members)
            o->setMemberByName(name, n(value));
        return ScriptAtom::object(o);
    }
    ScriptAtom rect(double x, double y, double w, double h) { return object({ { "x", x }, { "y", y }, { "width", w }, { "height", h } }); }
    ScriptAtom point(double x, double y) { return object({ { "x", x }, { "y", y } }); }
    Words words(ScriptObject* self)
    {
        auto* b = static_cast<BitmapDataImpl*>(self->nativePayloadOf(TV2Natives::kBitmapDataKind));
        Words out;
        for (int32_t y = 0; b && y < b->getHeight(); ++y)
            out.insert(out.end(), b->row(y), b->row(y) + b->getWidth());
        return out;
    }

    legacy::ScriptHeap heap;
    BitmapDataNatives natives { nullptr };
};

enum : int32_t { kGetPixel32 = 10, kSetPixel32 = 11, kFillRect = 3, kCopyPixels = 4, kThreshold = 7, kPerlin = 14, kNoise = 19 };

TEST(LegacyBitmapData, OperationsStoreWhatTheTV3BitmapDataStores)
{
    DisplayWorld::run([](DisplayWorld& w) {
    LegacyBitmaps l;
    auto boolean = [](bool v) { return qorex::booleanAtom(v); };

    // fillRect and a half-transparent setPixel32 on a transparent bitmap.
    ScriptObject* a = l.make({ l.n(6), l.n(4), ScriptAtom::boolean(true), l.n(0x20304050) });
    qorex::Atom ta = bitmapData(w, 6, 4, true, 0x20304050);
    l.call(a, kFillRect, { l.rect(1, 1, 3, 2), l.n(int32_t(0x80ff0000u)) });
    w.call(ta, "fillRect", { rectangle(w, 1, 1, 3, 2), w.num(0x80ff0000u) });
    l.call(a, kSetPixel32, { l.n(5), l.n(3), l.n(int32_t(0x80ff0000u)) });
    w.call(ta, "setPixel32", { w.num(5), w.num(3), w.num(0x80ff0000u) });
    EXPECT_EQ(l.words(a), wordsOf(ta));
    EXPECT_EQ(uint32_t(int32_t(l.number(a, kGetPixel32, { l.n(5), l.n(3) }))),
        uint32_t(w.core.atomToNumber(w.call(ta, "getPixel32", { w.num(5), w.num(3) }))));

    // An overlapping copy within one bitmap, 2 pixels right and 1 down.
    l.call(a, kCopyPixels, { ScriptAtom::object(a), l.rect(0, 0, 4, 3), l.point(2, 1) });
    w.call(ta, "copyPixels", { ta, rectangle(w, 0, 0, 4, 3), point(w, 2, 1) });
    EXPECT_EQ(l.words(a), wordsOf(ta));

    // threshold with copySource from another bitmap.
    ScriptObject* b = l.make({ l.n(6), l.n(4), ScriptAtom::boolean(true), l.n(0) });
    qorex::Atom tb = bitmapData(w, 6, 4, true, 0);
    const double count = l.number(b, kThreshold, { ScriptAtom::object(a), l.rect(0, 0, 6, 4), l.point(0, 0),
        l.heap.string(">="), l.n(0x40000000), l.n(int32_t(0xff00ff00u)), l.n(int32_t(0xff000000u)), ScriptAtom::boolean(true) });
    const double tvCount = w.core.atomToNumber(w.call(tb, "threshold", { ta, rectangle(w, 0, 0, 6, 4), point(w, 0, 0),
        w.str(">="), w.num(0x40000000), w.num(0xff00ff00u), w.num(0xff000000u), boolean(true) }));
    EXPECT_EQ(count, tvCount);
    EXPECT_GT(count, 0);
    EXPECT_EQ(l.words(b), wordsOf(tb));

    // noise with low above high, and Perlin noise (40 octaves are 30 here).
    ScriptObject* c = l.make({ l.n(16), l.n(8), ScriptAtom::boolean(false) });
    qorex::Atom tc = bitmapData(w, 16, 8, false, 0xffffffffu);
    l.call(c, kNoise, { l.n(11), l.n(200), l.n(100), l.n(7), ScriptAtom::boolean(false) });
    w.call(tc, "noise", { w.num(11), w.num(200), w.num(100), w.num(7), boolean(false) });
    EXPECT_EQ(l.words(c), wordsOf(tc));
    l.call(c, kPerlin, { l.n(6), l.n(5), l.n(40), l.n(3), ScriptAtom::boolean(false), ScriptAtom::boolean(true),
        l.n(7), ScriptAtom::boolean(false) });
    w.call(tc, "perlinNoise", { w.num(6), w.num(5), w.num(30), w.num(3), boolean(false), boolean(true), w.num(7),
        boolean(false), qorex::kNullObjectAtom });
    EXPECT_EQ(l.words(c), wordsOf(tc));
    });
}

TEST(LegacyBitmapData, SizesByVersion)
{
    struct Case {
        int32_t version, width, height;
        bool made;
    };
    const Case cases[] = {
        { 9, 2880, 10, true }, { 9, 3000, 10, false }, { 10, 3000, 10, true }, { 10, 8192, 1, false },
        { 10, 4096, 4096, false }, { 10, 0, 10, false }, { 10, 10, -1, false },
    };
    for (const Case& k : cases) {
        LegacyBitmaps l(k.version);
        EXPECT_EQ(l.make({ l.n(k.width), l.n(k.height) }) != nullptr, k.made)
            << k.width << " x " << k.height << " at version " << k.version;
    }
    LegacyBitmaps l;
    EXPECT_EQ(l.make({ l.n(10) }), nullptr) << "one argument makes nothing";
}

TEST(LegacyBitmapData, ResultCodesAndDisposal)
{
    LegacyBitmaps l;
    ScriptObject* a = l.make({ l.n(4), l.n(4) });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(l.number(a, 100), 4);
    EXPECT_EQ(l.number(a, kGetPixel32, { l.n(0), l.n(0) }), -1) << "straight white, as a signed word";
    EXPECT_EQ(l.number(a, kGetPixel32, { l.n(-1), l.n(0) }), 0);
    EXPECT_EQ(l.number(a, kGetPixel32, { l.n(0) }), -1) << "too few arguments";
    EXPECT_EQ(l.number(a, kCopyPixels, { l.n(3), l.rect(0, 0, 1, 1), l.point(0, 0) }), -2);
    EXPECT_EQ(l.number(a, kCopyPixels, { ScriptAtom::object(a), l.n(1), l.point(0, 0) }), -4);
    EXPECT_EQ(l.number(a, kFillRect, { l.object({ { "x", 0 } }), l.n(0) }), -1);
    EXPECT_EQ(l.number(a, 8), -1) << "draw is not built";
    ScriptObject* copy = l.call(a, 21).objectValue();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(l.words(copy), l.words(a));
    EXPECT_EQ(l.number(a, 22), -1);
    EXPECT_EQ(l.number(a, kGetPixel32, { l.n(0), l.n(0) }), -1);
    EXPECT_EQ(l.number(a, 100), -1);
    EXPECT_EQ(l.number(copy, 100), 4) << "the clone keeps its pixels";
    EXPECT_EQ(l.number(l.heap.makeObject(), 100), -1);
}

} // namespace
} // namespace coreplayer::test
