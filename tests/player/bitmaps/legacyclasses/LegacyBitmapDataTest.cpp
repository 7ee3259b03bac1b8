// The legacy BitmapData (class 1100) against the TV3 BitmapData on the same
// arguments: both work on a BitmapDataImpl, and the stored words after each
// operation must be the same. Then the legacy class's own rules: the size
// rule by version, result codes and disposal.

#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"

#include "legacy/natives/ArrayNatives.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "tests/player/bitmaps/BitmapScript.h"
#include "tests/player/bitmaps/legacyclasses/LegacyBitmapWords.h"
#include "tests/player/display/clipnatives/MemberConstructor.h"

#include "vm/core/arrays/ArrayObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Words = std::vector<uint32_t>;

// Legacy calls straight to the class, on a heap of its own.
struct LegacyBitmaps {
    // The content version decides which bitmap sizes the constructor accepts, so it is set before
    // anything is made. Most tests run at 10; SizesByVersion also passes 9.
    explicit LegacyBitmaps(int32_t version = 10) { heap.setContentVersion(version); }

    // Constructs through method index 0 with isConstruct set, on a fresh plain object. Answers
    // null when the class refuses the arguments, which SizesByVersion relies on.
    ScriptObject* make(std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        legacy::NativeCall c { heap, heap.makeObject(), 0, args, result };
        c.isConstruct = true;
        natives.call(c);
        // Read back from the call record, not from the object passed in, because a refused
        // construction shows up as a null thisObject.
        return c.thisObject;
    }
    // Runs one method by its index and hands back whatever the native left in result: an object, a
    // boolean, or a number that may be a negative result code.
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
    // Builds a plain object with named members. The legacy methods take their rectangles and
    // points this way, so rect() and point() differ only in having width and height or not.
    ScriptAtom object(std::vector<std::pair<const char*, double>> members)
    {
        ScriptObject* o = heap.makeObject();
        for (const auto& [name, value] : members)
            o->setMemberByName(name, n(value));
        return ScriptAtom::object(o);
    }
    ScriptAtom rect(double x, double y, double w, double h) { return object({ { "x", x }, { "y", y }, { "width", w }, { "height", h } }); }
    ScriptAtom point(double x, double y) { return object({ { "x", x }, { "y", y } }); }
    Words words(ScriptObject* self) { return legacyBitmapWords(self); }

    legacy::ScriptHeap heap;
    BitmapDataNatives natives { nullptr };
};

// Method indices as NativeCall takes them; 0 is the constructor. Three more are written as bare
// numbers in ResultCodesAndDisposal: 21 clones, 22 disposes, and 100 answers 4 for a 4 x 4 bitmap.
enum : int32_t { kGetPixel32 = 10, kSetPixel32 = 11, kFillRect = 3, kCopyPixels = 4, kThreshold = 7, kPerlin = 14, kNoise = 19 };
enum : int32_t {
    kApplyFilter = 5, kScroll = 6, kDraw = 8, kDissolve = 9, kFloodFill = 12, kColorBounds = 13, kColorTransform = 15,
    kHitTest = 16, kPaletteMap = 17, kMerge = 18, kCopyChannel = 20, kFilterRect = 23, kCompare = 24,
};

// The legacy side's filters, colour transforms and Rectangle class.
struct LegacyExtras {
    // Publishes a constructor as zolvo.geom.Rectangle on the legacy global object. The test
    // creates this before it calls the methods that answer rectangles, kColorBounds and
    // kFilterRect.
    explicit LegacyExtras(LegacyBitmaps& l) : l(l)
    {
        ScriptObject* zolvo = l.heap.makeObject();
        ScriptObject* geom = l.heap.makeObject();
        ScriptObject* rectangle = l.heap.makeObject();
        // The function object keeps a pointer to the rectangles member, so this struct must stay
        // in place for as long as the heap's Rectangle may be called.
        rectangle->setNativeMethod(&rectangles, 0);
        geom->setMemberByName("Rectangle", ScriptAtom::object(rectangle));
        zolvo->setMemberByName("geom", ScriptAtom::object(geom));
        l.heap.global()->setMemberByName("zolvo", ScriptAtom::object(zolvo));
    }
    // The same construct call as LegacyBitmaps::make, but with the handler chosen by class id. The
    // tests use 1102 beside the TV3 BlurFilter and 1105 beside ColorTransform. The id must be one
    // that handlerOf knows, as its answer is used directly.
    ScriptAtom construct(uint32_t classId, std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        legacy::NativeCall c { l.heap, l.heap.makeObject(), 0, args, result };
        c.isConstruct = true;
        classes.handlerOf(classId)->call(c);
        return ScriptAtom::object(c.thisObject);
    }
    // Writes a rectangle as "x y width height" in whole numbers, the same form as tvRect, so that
    // the two engines' answers compare as strings.
    std::string rect(const ScriptAtom& value)
    {
        ScriptObject* o = value.objectValue();
        // A method that answered a result code instead of a rectangle gives, for example, "none
        // -1" followed by decimals, which matches no rectangle and shows the code in the failure
        // message.
        if (!o)
            return "none " + std::to_string(legacy::atomToNumber(value));
        std::string out;
        for (const char* name : { "x", "y", "width", "height" })
            out += (out.empty() ? "" : " ") + std::to_string(int(legacy::atomToNumber(o->getMember(name))));
        return out;
    }

    LegacyBitmaps& l;
    LegacyFilterClasses classes;
    MemberConstructor rectangles { { "x", "y", "width", "height" } };
};

// The TV3 counterpart of LegacyExtras::rect; both must keep the same member order, separator and
// truncation to int.
std::string tvRect(DisplayWorld& w, qorex::Atom r)
{
    std::string out;
    for (const char* name : { "x", "y", "width", "height" })
        out += (out.empty() ? "" : " ") + std::to_string(int(w.core.atomToNumber(w.get(r, name))));
    return out;
}

// The steps build on each other: the copy works on the filled bitmap, the threshold reads the
// copied one, and the Perlin noise goes over the first noise. The words are compared after nearly
// every step, so the first failing check points at the operation at fault.
TEST(LegacyBitmapData, OperationsStoreWhatTheTV3BitmapDataStores)
{
    DisplayWorld::run([](DisplayWorld& w) {
    LegacyBitmaps l;
    auto boolean = [](bool v) { return qorex::booleanAtom(v); };

    // fillRect and a half-transparent setPixel32 on a transparent bitmap.
    ScriptObject* a = l.make({ l.n(6), l.n(4), ScriptAtom::boolean(true), l.n(0x20304050) });
    qorex::Atom ta = bitmapData(w, 6, 4, true, 0x20304050);
    // Legacy colours go in as signed numbers and TV3 colours as unsigned ones: 0x80ff0000 is
    // -2130771968 here and 2164195328 below, with the same 32 bits.
    l.call(a, kFillRect, { l.rect(1, 1, 3, 2), l.n(int32_t(0x80ff0000u)) });
    w.call(ta, "fillRect", { rectangle(w, 1, 1, 3, 2), w.num(0x80ff0000u) });
    l.call(a, kSetPixel32, { l.n(5), l.n(3), l.n(int32_t(0x80ff0000u)) });
    w.call(ta, "setPixel32", { w.num(5), w.num(3), w.num(0x80ff0000u) });
    EXPECT_EQ(l.words(a), wordsOf(ta));
    // The legacy answer is negative when the top alpha bit is set. It goes through int32_t first,
    // because converting a negative double straight to uint32_t is undefined in C++.
    EXPECT_EQ(uint32_t(int32_t(l.number(a, kGetPixel32, { l.n(5), l.n(3) }))),
        uint32_t(w.core.atomToNumber(w.call(ta, "getPixel32", { w.num(5), w.num(3) }))));

    // An overlapping copy within one bitmap, 2 pixels right and 1 down.
    l.call(a, kCopyPixels, { ScriptAtom::object(a), l.rect(0, 0, 4, 3), l.point(2, 1) });
    // The source covers x 0 to 3 and y 0 to 2, the target x 2 to 5 and y 1 to 3. They share x 2 to
    // 3 and y 1 to 2, so a copy running from the top left would read pixels it had already
    // overwritten.
    w.call(ta, "copyPixels", { ta, rectangle(w, 0, 0, 4, 3), point(w, 2, 1) });
    EXPECT_EQ(l.words(a), wordsOf(ta));

    // threshold with copySource from another bitmap.
    ScriptObject* b = l.make({ l.n(6), l.n(4), ScriptAtom::boolean(true), l.n(0) });
    qorex::Atom tb = bitmapData(w, 6, 4, true, 0);
    // The mask keeps only alpha. The fill's 0x20 is below 0x40, so those pixels are copied from
    // the source; the red pixels' 0x80 passes, so they become opaque green.
    const double count = l.number(b, kThreshold, { ScriptAtom::object(a), l.rect(0, 0, 6, 4), l.point(0, 0),
        l.heap.string(">="), l.n(0x40000000), l.n(int32_t(0xff00ff00u)), l.n(int32_t(0xff000000u)), ScriptAtom::boolean(true) });
    const double tvCount = w.core.atomToNumber(w.call(tb, "threshold", { ta, rectangle(w, 0, 0, 6, 4), point(w, 0, 0),
        w.str(">="), w.num(0x40000000), w.num(0xff00ff00u), w.num(0xff000000u), boolean(true) }));
    EXPECT_EQ(count, tvCount);
    // Equal counts would also come from two engines that both matched nothing, so the count must
    // be above zero as well.
    EXPECT_GT(count, 0);
    EXPECT_EQ(l.words(b), wordsOf(tb));

    // noise with low above high, and Perlin noise (40 octaves are 30 here).
    ScriptObject* c = l.make({ l.n(16), l.n(8), ScriptAtom::boolean(false) });
    // The legacy constructor got no fill, so the TV3 side is given its default, opaque white,
    // explicitly.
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

// Each method on both engines from the same start: the stored words (and
// the counts, seeds and rectangles answered) must be the same.
TEST(LegacyBitmapData, RemainingMethodsStoreWhatTheTV3BitmapDataStores)
{
    DisplayWorld::run([](DisplayWorld& w) {
    LegacyBitmaps l;
    LegacyExtras x(l);
    // Two 6 x 5 bitmaps on each side with a few distinct pixels.
    auto pair = [&](bool transparent, uint32_t fill) {
        // Makes the same start on both engines. With transparent false the bitmap is opaque,
        // whatever alpha the colours below carry.
        ScriptObject* a = l.make({ l.n(6), l.n(5), ScriptAtom::boolean(transparent), l.n(int32_t(fill)) });
        qorex::Atom t = bitmapData(w, 6, 5, transparent, fill);
        const uint32_t colours[] = { 0x80ff0000u, 0xff00ff00u, 0x400000ffu, 0xffffffffu };
        // The pixels land at (1, 1), (2, 2), (3, 3) and (4, 1), with alpha 0x80, 0xff, 0x40 and
        // 0xff. The bounds and hitTest checks further down depend on these places.
        for (int i = 0; i < 4; ++i) {
            l.call(a, kSetPixel32, { l.n(i + 1), l.n(i % 3 + 1), l.n(int32_t(colours[i])) });
            w.call(t, "setPixel32", { w.num(i + 1), w.num(i % 3 + 1), w.num(colours[i]) });
        }
        return std::make_pair(a, t);
    };
    auto [src, tsrc] = pair(true, 0x10203040u);
    // Stops the test here if the starts differ, since no later comparison would mean anything.
    ASSERT_EQ(l.words(src), wordsOf(tsrc));

    // One operation written for both engines. Each closure gets the destination bitmap of its own
    // side and returns the method's answer.
    struct Case {
        const char* name;
        bool transparent;
        std::function<ScriptAtom(ScriptObject*)> legacyCall;
        std::function<qorex::Atom(qorex::Atom)> tvCall;
    };
    const ScriptAtom lsrc = ScriptAtom::object(src);
    // Methods that need a source read src or tsrc and write only to the destination, so the source
    // stays as made and the order of the cases does not matter.
    const Case cases[] = {
        { "scroll", true, [&](ScriptObject* d) { return l.call(d, kScroll, { l.n(2), l.n(-1) }); },
            [&](qorex::Atom d) { return w.call(d, "scroll", { w.num(2), w.num(-1) }); } },
        { "floodFill", false, [&](ScriptObject* d) { return l.call(d, kFloodFill, { l.n(0), l.n(0), l.n(int32_t(0x80336699u)) }); },
            [&](qorex::Atom d) { return w.call(d, "floodFill", { w.num(0), w.num(0), w.num(0x80336699u) }); } },
        { "floodFill transparent", true,
            [&](ScriptObject* d) { return l.call(d, kFloodFill, { l.n(0), l.n(0), l.n(int32_t(0x80336699u)) }); },
            [&](qorex::Atom d) { return w.call(d, "floodFill", { w.num(0), w.num(0), w.num(0x80336699u) }); } },
        { "colorTransform", true,
            [&](ScriptObject* d) {
                // The values push channels past both ends: a blue of 255 gives 255 * 2 + 30 = 540,
                // and a green of 0 gives -20. The rectangle leaves columns 0 and 5 and row 4 out,
                // so untouched pixels are compared too.
                return l.call(d, kColorTransform, { l.rect(1, 0, 4, 4),
                    x.construct(1105, { l.n(0.5), l.n(1), l.n(2), l.n(0.75), l.n(10), l.n(-20), l.n(30), l.n(5) }) });
            },
            [&](qorex::Atom d) {
                return w.call(d, "colorTransform", { rectangle(w, 1, 0, 4, 4), w.make("zolvo.geom.ColorTransform",
                    { w.num(0.5), w.num(1), w.num(2), w.num(0.75), w.num(10), w.num(-20), w.num(30), w.num(5) }) });
            } },
        { "paletteMap", false,
            [&](ScriptObject* d) {
                // Only the red table is given, with one entry for each of the 256 red values. It
                // moves red into green, inverted: red 16 becomes 239 << 8, or 0xef00.
                ScriptObject* reds = legacy::newArray(l.heap);
                for (int i = 0; i < 256; ++i)
                    reds->pushElement(l.n((255 - i) << 8));
                return l.call(d, kPaletteMap, { lsrc, l.rect(0, 0, 5, 4), l.point(1, 1), ScriptAtom::object(reds) });
            },
            [&](qorex::Atom d) {
                qorex::Atom reds = w.make("Array");
                qorex::ArrayObject* array = w.top->arrayOrNull(reds);
                for (uint32_t i = 0; i < 256; ++i)
                    array->setUintProperty(i, w.num((255 - i) << 8));
                return w.call(d, "paletteMap", { tsrc, rectangle(w, 0, 0, 5, 4), point(w, 1, 1), reds });
            } },
        { "merge", true,
            [&](ScriptObject* d) {
                // Four different multipliers, so that mixing up two channels would change the
                // words.
                return l.call(d, kMerge, { lsrc, l.rect(1, 1, 4, 3), l.point(0, 0), l.n(64), l.n(128), l.n(256), l.n(200) });
            },
            [&](qorex::Atom d) {
                return w.call(d, "merge", { tsrc, rectangle(w, 1, 1, 4, 3), point(w, 0, 0), w.num(64), w.num(128), w.num(256),
                    w.num(200) });
            } },
        { "copyChannel", true,
            [&](ScriptObject* d) { return l.call(d, kCopyChannel, { lsrc, l.rect(0, 0, 6, 5), l.point(0, 0), l.n(8), l.n(2) }); },
            [&](qorex::Atom d) {
                return w.call(d, "copyChannel", { tsrc, rectangle(w, 0, 0, 6, 5), point(w, 0, 0), w.num(8), w.num(2) });
            } },
        { "pixelDissolve", true,
            [&](ScriptObject* d) {
                // Seed 7 and 11 of the 30 pixels: a partial dissolve, so the words depend on which
                // pixels the seed picks.
                return l.call(d, kDissolve, { lsrc, l.rect(0, 0, 6, 5), l.point(0, 0), l.n(7), l.n(11), l.n(int32_t(0x80ffff00u)) });
            },
            [&](qorex::Atom d) {
                return w.call(d, "pixelDissolve", { tsrc, rectangle(w, 0, 0, 6, 5), point(w, 0, 0), w.num(7), w.num(11),
                    w.num(0x80ffff00u) });
            } },
        { "applyFilter", true,
            [&](ScriptObject* d) {
                // The blur differs across and down, so swapped axes would show.
                return l.call(d, kApplyFilter, { lsrc, l.rect(0, 0, 6, 5), l.point(1, 0), x.construct(1102, { l.n(3), l.n(2), l.n(1) }) });
            },
            [&](qorex::Atom d) {
                return w.call(d, "applyFilter", { tsrc, rectangle(w, 0, 0, 6, 5), point(w, 1, 0),
                    w.make("zolvo.filters.BlurFilter", { w.num(3), w.num(2), w.num(1) }) });
            } },
        { "draw", true, [&](ScriptObject* d) { return l.call(d, kDraw, { lsrc }); },
            [&](qorex::Atom d) { return w.call(d, "draw", { tsrc }); } },
    };
    for (const Case& k : cases) {
        // Each case gets a fresh destination, filled differently from the source so that copied
        // pixels can be told from old ones.
        auto [d, td] = pair(k.transparent, k.transparent ? 0x20304050u : 0xff808080u);
        const ScriptAtom answer = k.legacyCall(d);
        const qorex::Atom tvAnswer = k.tvCall(td);
        EXPECT_EQ(l.words(d), wordsOf(td)) << k.name;
        // Compared as std::string, since == on two const char* would compare addresses. This
        // answer is checked because a script passes it to the next call to continue the dissolve.
        if (std::string(k.name) == "pixelDissolve") {
            EXPECT_EQ(legacy::atomToNumber(answer), w.core.atomToNumber(tvAnswer)) << "the next seed";
        }
        // The fill from (0, 0) reaches far more than one pixel, so 1 is a yes and not a count. The
        // exact name leaves out the "floodFill transparent" case.
        if (std::string(k.name) == "floodFill") {
            EXPECT_EQ(legacy::atomToNumber(answer), 1) << "pixels changed";
        }
    }

    // Rectangles answered: colour bounds and a filter's rectangle.
    const ScriptAtom bounds = l.call(src, kColorBounds, { l.n(int32_t(0xff000000u)), l.n(int32_t(0xff000000u)) });
    // Mask and colour are both 0xff000000, so only fully opaque pixels count. They span x 2 to 4
    // and y 1 to 2, giving 3 wide and 2 high; the half-transparent red at (1, 1) stays outside.
    EXPECT_EQ(x.rect(bounds), tvRect(w, w.call(tsrc, "getColorBoundsRect", { w.num(0xff000000u), w.num(0xff000000u) })));
    EXPECT_EQ(x.rect(bounds), "2 1 3 2") << "the opaque green (2, 2) and white (4, 1) pixels";
    const ScriptAtom covered = l.call(src, kFilterRect, { l.rect(1, 1, 2, 2), x.construct(1102, { l.n(4), l.n(4), l.n(1) }) });
    EXPECT_EQ(x.rect(covered), tvRect(w, w.call(tsrc, "generateFilterRect",
        { rectangle(w, 1, 1, 2, 2), w.make("zolvo.filters.BlurFilter", { w.num(4), w.num(4), w.num(1) }) })));

    // compare: the difference bitmap's words.
    auto [other, tother] = pair(true, 0x10203040u);
    // Until here other equals src, so (0, 4) is the one pixel where they differ.
    l.call(other, kSetPixel32, { l.n(0), l.n(4), l.n(int32_t(0xff123456u)) });
    w.call(tother, "setPixel32", { w.num(0), w.num(4), w.num(0xff123456u) });
    // objectValue is null when compare answers a number instead of a bitmap, which the assertion
    // catches before the words are read.
    ScriptObject* diff = l.call(src, kCompare, { ScriptAtom::object(other) }).objectValue();
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(l.words(diff), wordsOf(w.call(tsrc, "compare", { tother })));

    // hitTest against a point, a rectangle and a bitmap, as TV3 answers.
    const ScriptAtom hits[] = {
        l.call(src, kHitTest, { l.point(0, 0), l.n(0x80), l.point(2, 2) }),
        l.call(src, kHitTest, { l.point(0, 0), l.n(0x81), l.point(1, 1) }),
        l.call(src, kHitTest, { l.point(0, 0), l.n(0xff), l.rect(3, 0, 2, 2) }),
        l.call(src, kHitTest, { l.point(0, 0), l.n(0x20), ScriptAtom::object(other), l.point(4, 3), l.n(0x20) }),
    };
    // Same order as hits, since the loop pairs them by index. The third finds the white pixel (4,
    // 1) inside the rectangle. In the fourth the bitmaps overlap only at x 4 to 5 and y 3 to 4,
    // where src has just its fill's alpha 0x10, below the 0x20 asked for.
    const qorex::Atom tvHits[] = {
        w.call(tsrc, "hitTest", { point(w, 0, 0), w.num(0x80), point(w, 2, 2) }),
        w.call(tsrc, "hitTest", { point(w, 0, 0), w.num(0x81), point(w, 1, 1) }),
        w.call(tsrc, "hitTest", { point(w, 0, 0), w.num(0xff), rectangle(w, 3, 0, 2, 2) }),
        w.call(tsrc, "hitTest", { point(w, 0, 0), w.num(0x20), tother, point(w, 4, 3), w.num(0x20) }),
    };
    for (size_t i = 0; i < std::size(hits); ++i) {
        // A result code would be a number, so the type is checked before the value is read.
        ASSERT_TRUE(hits[i].isBoolean()) << i;
        EXPECT_EQ(hits[i].booleanValue(), tvHits[i] == qorex::kTrueAtom) << i;
    }
    EXPECT_TRUE(hits[0].booleanValue()) << "an opaque pixel at the point";
    EXPECT_FALSE(hits[1].booleanValue()) << "alpha 0x80 does not pass 0x81";
    });
}

// A refused size shows as a null object from make.
TEST(LegacyBitmapData, SizesByVersion)
{
    struct Case {
        int32_t version, width, height;
        bool made;
    };
    // 8192 x 1 has fewer pixels than the accepted 3000 x 10, so it is refused for its width and
    // not its area. 4096 x 4096 comes to 16777216 pixels. Zero and negative sides are refused too.
    const Case cases[] = {
        { 9, 2880, 10, true }, { 9, 3000, 10, false }, { 10, 3000, 10, true }, { 10, 8192, 1, false },
        { 10, 4096, 4096, false }, { 10, 0, 10, false }, { 10, 10, -1, false },
    };
    for (const Case& k : cases) {
        // A new heap for each case, because the version is set when it is built.
        LegacyBitmaps l(k.version);
        EXPECT_EQ(l.make({ l.n(k.width), l.n(k.height) }) != nullptr, k.made)
            << k.width << " x " << k.height << " at version " << k.version;
    }
    LegacyBitmaps l;
    EXPECT_EQ(l.make({ l.n(10) }), nullptr) << "one argument makes nothing";
}

// Failures come back as negative numbers and not as exceptions, and the order matters: the clone
// is taken and compared before the original is disposed of.
TEST(LegacyBitmapData, ResultCodesAndDisposal)
{
    LegacyBitmaps l;
    ScriptObject* a = l.make({ l.n(4), l.n(4) });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(l.number(a, 100), 4);
    // White is 0xffffffff, which is -1 as a signed word, the same number as the failure code two
    // checks below. A caller cannot tell them apart by value.
    EXPECT_EQ(l.number(a, kGetPixel32, { l.n(0), l.n(0) }), -1) << "straight white, as a signed word";
    // A position outside the bitmap is no failure; it reads as 0.
    EXPECT_EQ(l.number(a, kGetPixel32, { l.n(-1), l.n(0) }), 0);
    EXPECT_EQ(l.number(a, kGetPixel32, { l.n(0) }), -1) << "too few arguments";
    // The code tells which argument was wrong: -2 for a source that is no bitmap, -4 for a
    // rectangle that is no object.
    EXPECT_EQ(l.number(a, kCopyPixels, { l.n(3), l.rect(0, 0, 1, 1), l.point(0, 0) }), -2);
    EXPECT_EQ(l.number(a, kCopyPixels, { ScriptAtom::object(a), l.n(1), l.point(0, 0) }), -4);
    // A rectangle with only x is refused; the missing members are not taken as 0.
    EXPECT_EQ(l.number(a, kFillRect, { l.object({ { "x", 0 } }), l.n(0) }), -1);
    EXPECT_EQ(l.number(a, 8), -1) << "draw without a source";
    ScriptObject* copy = l.call(a, 21).objectValue();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(l.words(copy), l.words(a));
    // Disposal itself answers -1, so this value does not mean that it failed.
    EXPECT_EQ(l.number(a, 22), -1);
    EXPECT_EQ(l.number(a, kGetPixel32, { l.n(0), l.n(0) }), -1);
    // This check shows the disposal: the answer was 4 before, while getPixel32 already gave -1 for
    // white.
    EXPECT_EQ(l.number(a, 100), -1);
    EXPECT_EQ(l.number(copy, 100), 4) << "the clone keeps its pixels";
    // A plain object that was never constructed as a bitmap gets the same -1 as a disposed one.
    EXPECT_EQ(l.number(l.heap.makeObject(), 100), -1);
}

} // namespace
} // namespace coreplayer::test
