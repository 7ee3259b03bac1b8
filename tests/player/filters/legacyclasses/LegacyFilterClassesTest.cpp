// The legacy filter classes and ColorTransform through the library's names
// (zolvo.filters.*, zolvo.geom.ColorTransform): construction, the property
// tables with their clamps, copies, and filter lists read back as new
// objects.

#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "player/display/clipnatives/LegacyFilterObjects.h"

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/ArrayNatives.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/bitmaps/filters/ShadowEffects.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// A small script world with the filter library installed. Tests build objects by class name and go
// through script properties, so lookup, conversion and the native setters are all exercised
// together.
struct FilterWorld {
    FilterWorld() : natives(path, random)
    {
        heap.setContentVersion(8);
        heap.setCaseSensitive(true);
        // The handlers enter the table before the global objects are made, so the table is
        // complete when the classes under zolvo are set up.
        classes.serveWith([this](uint32_t id, legacy::NativeHandler* handler) { natives.table().bind(id, *handler); });
        natives.makeGlobalObjects(heap);
    }
    // Follows a dotted name one member at a time and stops with null as soon as a step gives no
    // object. For "zolvo.filters.BlurFilter" the dots are at 5 and 13. After the last name start
    // is 25, past the length of 24, and the loop ends.
    ScriptObject* member(ScriptObject* object, const std::string& dotted)
    {
        size_t start = 0;
        while (object && start <= dotted.size()) {
            // On the last name find returns npos, which min turns into the length of the string,
            // so the same substr call serves for the tail.
            const size_t dot = std::min(dotted.find('.', start), dotted.size());
            object = object->getMember(dotted.substr(start, dot - start)).objectValue();
            start = dot + 1;
        }
        return object;
    }
    // Runs the class's constructor on a new object. If that makes nothing, the result is an
    // undefined atom, on which get and set must not be used.
    ScriptAtom make(const std::string& className, std::vector<ScriptAtom> args = {})
    {
        ScriptObject* made = legacy::constructWith(member(heap.global(), className), heap.makeObject(), args);
        return made ? ScriptAtom::object(made) : ScriptAtom();
    }
    ScriptAtom array(std::vector<double> values)
    {
        ScriptObject* a = legacy::newArray(heap);
        for (double v : values)
            a->pushElement(heap.number(v));
        return ScriptAtom::object(a);
    }
    // Reads by the script length and converts each element to a number. A value that is not an
    // object gives an empty vector, so a lost array shows up as a size mismatch and not as a
    // crash.
    std::vector<double> numbers(const ScriptAtom& arrayValue)
    {
        std::vector<double> out;
        ScriptObject* a = arrayValue.objectValue();
        const int32_t n = a ? legacy::atomToInt(a->getMember("length")) : 0;
        for (int32_t i = 0; i < n; ++i)
            out.push_back(legacy::atomToNumber(a->getMember(std::to_string(i))));
        return out;
    }
    ScriptAtom get(const ScriptAtom& object, const char* name) { return object.objectValue()->getMember(name); }
    double number(const ScriptAtom& object, const char* name) { return legacy::atomToNumber(get(object, name)); }
    std::string text(const ScriptAtom& object, const char* name) { return legacy::atomToCString(get(object, name), heap.rules()); }
    void set(const ScriptAtom& object, const char* name, const ScriptAtom& value) { object.objectValue()->setMemberByName(name, value); }

    legacy::ScriptHeap heap;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    // The constructor hands path and random to this member. Members are made in the order they are
    // declared, so those two have to stand before it.
    legacy::LegacyNatives natives;
    LegacyFilterClasses classes;
};

TEST(LegacyFilterClasses, DropShadowDefaultsAndSetterClamps)
{
    FilterWorld w;
    const ScriptAtom s = w.make("zolvo.filters.DropShadowFilter");
    ASSERT_NE(filterEffectOf(s.objectValue(), 28, 28), nullptr);
    // The default is slightly under 45 because it is 0.785398163 radians turned into degrees.
    // Angles written by a script come back within 1e-12.
    EXPECT_EQ(w.number(s, "angle"), 44.99999997722789);
    EXPECT_EQ(w.number(s, "strength"), 1);
    EXPECT_EQ(w.number(s, "distance"), 4);
    EXPECT_EQ(w.number(s, "alpha"), 1);
    EXPECT_EQ(w.get(s, "hideObject"), ScriptAtom::boolean(false));

    struct Case {
        const char* property;
        double written, read;
    };
    // An angle is reduced by full turns and keeps its sign: 405 gives 45 and -90 stays. Alpha is
    // cut to a byte, 0.5 * 255 = 127.5 becoming 127. Quality is held to 0..15, strength and blur
    // to 0..255, and distance has no limit here. A colour keeps its low 24 bits.
    const Case cases[] = {
        { "angle", 405, 45 },
        { "angle", -90, -90 },
        { "alpha", 0.5, 127 / 255.0 },
        { "alpha", 2, 1 },
        { "alpha", -1, 0 },
        { "quality", 20, 15 },
        { "quality", -4, 0 },
        { "strength", 300, 255 },
        { "strength", -1, 0 },
        { "blurX", 300, 255 },
        { "blurY", -2, 0 },
        { "distance", -1e6, -1e6 },
        { "color", 0x1336699, 0x336699 },
    };
    for (const Case& c : cases) {
        w.set(s, c.property, w.heap.number(c.written));
        EXPECT_NEAR(w.number(s, c.property), c.read, 1e-12) << c.property << " " << c.written;
    }
    // The last alpha case wrote -1, read as 0. The colour after it had a 1 above its 24 bits, and
    // that bit did not end up in the alpha.
    EXPECT_EQ(w.number(s, "alpha"), 0.0) << "a colour write keeps the alpha byte";
    w.set(s, "hideObject", ScriptAtom::boolean(true));
    // The script property is the reverse of the stored flag: hiding the object means drawObject is
    // 0.
    EXPECT_EQ(static_cast<render::DropShadowEffect*>(filterEffectOf(s.objectValue()))->params().drawObject, 0);
}

TEST(LegacyFilterClasses, ConstructorArgumentsInOrderAndMissingOnesKeepDefaults)
{
    FilterWorld w;
    legacy::ScriptHeap& h = w.heap;
    // Seven arguments in the order distance, angle, color, alpha, blurX, blurY, strength. Quality
    // would be the eighth and therefore keeps its default of 1.
    const ScriptAtom s = w.make("zolvo.filters.DropShadowFilter",
        { h.number(10), h.number(90), h.number(0xff0000), h.number(0.5), h.number(8), h.number(9), h.number(2) });
    EXPECT_EQ(w.number(s, "distance"), 10);
    EXPECT_NEAR(w.number(s, "angle"), 90, 1e-12);
    EXPECT_EQ(w.number(s, "color"), 0xff0000);
    EXPECT_EQ(w.number(s, "alpha"), 127 / 255.0);
    EXPECT_EQ(w.number(s, "blurX"), 8);
    EXPECT_EQ(w.number(s, "blurY"), 9);
    EXPECT_EQ(w.number(s, "strength"), 2);
    EXPECT_EQ(w.number(s, "quality"), 1);

    const ScriptAtom glow = w.make("zolvo.filters.GlowFilter");
    EXPECT_EQ(w.number(glow, "color"), 0xff0000);
    EXPECT_EQ(w.number(glow, "blurX"), 6);
    EXPECT_EQ(w.number(glow, "strength"), 2);
    // Constructor arguments are held to the same limits as property writes: 300 becomes 255 and a
    // quality of 20 becomes 15.
    const ScriptAtom blur = w.make("zolvo.filters.BlurFilter", { h.number(300), h.number(2), h.number(20) });
    EXPECT_EQ(w.number(blur, "blurX"), 255);
    EXPECT_EQ(w.number(blur, "blurY"), 2);
    EXPECT_EQ(w.number(blur, "quality"), 15);

    // Called without `new`, a constructor makes nothing.
    ScriptObject* plain = h.makeObject();
    ScriptAtom ignored;
    legacy::callFunction(w.member(h.global(), "zolvo.filters.BlurFilter"), plain, {}, ignored);
    // Kind 0 is that of a plain object, so the call did not attach a filter to the receiver.
    EXPECT_EQ(plain->kind(), 0);
}

TEST(LegacyFilterClasses, TypeStringsCompareCaseSensitively)
{
    FilterWorld w;
    const ScriptAtom bevel = w.make("zolvo.filters.BevelFilter");
    EXPECT_EQ(w.text(bevel, "type"), "inner");
    // Any other spelling reads as "full". "Inner" is written straight after "inner", which shows
    // that an unknown string neither raises an error nor keeps the earlier value.
    const std::pair<const char*, const char*> cases[] = {
        { "outer", "outer" }, { "inner", "inner" }, { "Inner", "full" }, { "OUTER", "full" }, { "full", "full" },
    };
    for (const auto& [written, read] : cases) {
        w.set(bevel, "type", w.heap.string(written));
        EXPECT_EQ(w.text(bevel, "type"), read) << written;
    }
    EXPECT_EQ(w.number(bevel, "highlightColor"), 0xffffff);
    // The highlight and the shadow each have their own alpha, so this write must leave
    // highlightAlpha at 1.
    w.set(bevel, "shadowAlpha", w.heap.number(0.5));
    EXPECT_EQ(w.number(bevel, "shadowAlpha"), 127 / 255.0);
    EXPECT_EQ(w.number(bevel, "highlightAlpha"), 1);
}

TEST(LegacyFilterClasses, GradientArraysKeepTheirCountRules)
{
    FilterWorld w;
    std::vector<double> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(i);
    // The third argument is the colour array. A gradient holds at most 16 entries, so the last
    // four of the twenty are dropped, and the missing alphas count as 0 for each of the 16.
    const ScriptAtom g = w.make("zolvo.filters.GradientGlowFilter", { w.heap.number(4), w.heap.number(45), w.array(twenty) });
    EXPECT_EQ(w.numbers(w.get(g, "colors")).size(), 16u);
    EXPECT_EQ(w.numbers(w.get(g, "alphas")), std::vector<double>(16, 0)) << "no alphas array: transparent";

    // This array sets the entry count to 5, which the alphas and ratios written next have to fit.
    // The 0x10 above the 24 colour bits is dropped.
    w.set(g, "colors", w.array({ 0x10ff0000, 0xff00, 0xff, 0x123456, 0 }));
    EXPECT_EQ(w.numbers(w.get(g, "colors")), (std::vector<double> { 0xff0000, 0xff00, 0xff, 0x123456, 0 }));
    w.set(g, "alphas", w.array({ 0.5, 2 }));
    // A short alpha array does not shorten the gradient; the entries it lacks become 1. Here 0.5
    // is rounded up to 128 / 255, whereas the single alpha properties cut it to 127.
    EXPECT_EQ(w.numbers(w.get(g, "alphas")), (std::vector<double> { 128 / 255.0, 1, 1, 1, 1 }));
    w.set(g, "ratios", w.array({ 0, 300, -5 }));
    // Ratios are limited to 0..255, so 300 gives 255 and -5 gives 0. Three ratios also bring the
    // count of five colours down to three.
    EXPECT_EQ(w.numbers(w.get(g, "ratios")), (std::vector<double> { 0, 255, 0 }));
    EXPECT_EQ(w.numbers(w.get(g, "colors")).size(), 3u) << "ratios shorten the gradient";
    // Eight ratios meet a gradient of three entries: the first three are taken and the other five
    // are ignored.
    w.set(g, "ratios", w.array({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(w.numbers(w.get(g, "ratios")), (std::vector<double> { 1, 2, 3 })) << "and never lengthen it";
    w.set(g, "colors", w.heap.number(3));
    EXPECT_EQ(w.numbers(w.get(g, "colors")).size(), 3u) << "a non-object changes nothing";

    const ScriptAtom bevel = w.make("zolvo.filters.GradientBevelFilter");
    EXPECT_EQ(bevel.objectValue()->kind(), 33);
    EXPECT_EQ(w.text(bevel, "type"), "inner");
    // The type getter (1108, 21) on another filter's kind answers nothing.
    const ScriptAtom blur = w.make("zolvo.filters.BlurFilter");
    ScriptAtom getter, result;
    // Makes the getter as a free function so that it can be called on a receiver it does not
    // belong to. The call itself still succeeds there; just its result is undefined.
    ASSERT_TRUE(legacy::makeNativeFunction(w.heap, w.natives.table(), 1108, 21, false, getter));
    ASSERT_TRUE(legacy::callFunction(getter.objectValue(), blur.objectValue(), {}, result));
    EXPECT_TRUE(result.isUndefined());
    ASSERT_TRUE(legacy::callFunction(getter.objectValue(), bevel.objectValue(), {}, result));
    EXPECT_EQ(legacy::atomToCString(result), "inner");
}

TEST(LegacyFilterClasses, ConvolutionMatrixSizesAndValues)
{
    FilterWorld w;
    legacy::ScriptHeap& h = w.heap;
    const ScriptAtom c = w.make("zolvo.filters.ConvolutionFilter", { h.number(3), h.number(3) });
    EXPECT_EQ(w.numbers(w.get(c, "matrix")), std::vector<double>(9, 0));
    struct Case {
        double written, read;
    };
    // Sizes are limited to 0..15. The write of 3 has to come last, because the matrix checks that
    // follow count on 3 x 3.
    for (const Case& k : { Case { 20, 15 }, Case { -3, 0 }, Case { 3, 3 } }) {
        w.set(c, "matrixX", h.number(k.written));
        EXPECT_EQ(w.number(c, "matrixX"), k.read) << k.written;
    }
    std::vector<double> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back(i);
    // Twelve values are more than the nine that 3 x 3 needs. The extra ones are kept, whereas a
    // shorter array, as in the next step, is filled up with zeros to nine.
    w.set(c, "matrix", w.array(twelve));
    EXPECT_EQ(w.numbers(w.get(c, "matrix")), twelve) << "a longer array keeps all its values";
    w.set(c, "matrix", w.array({ 1, 2, 3, 4 }));
    EXPECT_EQ(w.numbers(w.get(c, "matrix")), (std::vector<double> { 1, 2, 3, 4, 0, 0, 0, 0, 0 }));

    // A script-set length past what a buffer holds is refused; the matrix stays.
    const ScriptAtom huge = w.array({ 7 });
    // The array has one element but claims a billion, so the length has to be judged before a
    // buffer of that size is made.
    huge.objectValue()->setMemberByName("length", h.number(1e9));
    w.set(c, "matrix", huge);
    EXPECT_EQ(w.numbers(w.get(c, "matrix")), (std::vector<double> { 1, 2, 3, 4, 0, 0, 0, 0, 0 }));
    // This differs from the colour matrix, where a value that is no object leaves the old numbers
    // in place.
    w.set(c, "matrix", h.number(1));
    EXPECT_EQ(w.numbers(w.get(c, "matrix")), std::vector<double>(9, 0)) << "a non-object empties, then resizes";

    w.set(c, "alpha", h.number(0.5));
    EXPECT_EQ(w.number(c, "alpha"), 127 / 255.0);
    w.set(c, "color", h.number(0x123456));
    EXPECT_EQ(w.number(c, "color"), 0x123456);
    EXPECT_EQ(w.number(c, "alpha"), 127 / 255.0);
}

// A valueOf that writes matrixX while the matrix is read from its array.
class MatrixXWriter final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override
    {
        ++calls;
        // Runs while the matrix setter of this same filter is still converting its array. Had the
        // size changed at that moment, the setter would be filling a matrix of other dimensions
        // than it began with.
        filter.objectValue()->setMemberByName("matrixX", call.heap.number(5));
        // The 7 becomes the value of the array element, so the test can see that the conversion
        // really used this function.
        call.result = call.heap.number(7);
    }
    ScriptAtom filter;
    int calls = 0;
};

TEST(LegacyFilterClasses, AMatrixSizeWrittenWhileTheMatrixIsReadIsIgnored)
{
    FilterWorld w;
    legacy::ScriptHeap& h = w.heap;
    MatrixXWriter writer;
    // A matrix of 3 x 1 needs three values. The filter must be stored in the writer before the
    // matrix is set, since valueOf reaches for it.
    writer.filter = w.make("zolvo.filters.ConvolutionFilter", { h.number(3), h.number(1) });
    ScriptObject* element = h.makeObject();
    element->setMemberByName("valueOf", ScriptAtom::object(h.makeNativeFunction(&writer, 0)));
    ScriptObject* array = legacy::newArray(h);
    array->pushElement(ScriptAtom::object(element));
    array->pushElement(h.number(2));
    w.set(writer.filter, "matrix", ScriptAtom::object(array));
    // One call means that the element was converted once, so a script's side effects are not
    // repeated.
    EXPECT_EQ(writer.calls, 1);
    EXPECT_EQ(w.number(writer.filter, "matrixX"), 3);
    // 7 comes from valueOf, 2 from the array, and the 0 fills the third place. A matrixX of 5
    // would have asked for five values.
    EXPECT_EQ(w.numbers(w.get(writer.filter, "matrix")), (std::vector<double> { 7, 2, 0 }));
    // Outside a matrix read the same write takes.
    w.set(writer.filter, "matrixX", h.number(5));
    // The same write of 5 that was ignored before now takes, so the block ends with the matrix
    // read.
    EXPECT_EQ(w.number(writer.filter, "matrixX"), 5);
}

TEST(LegacyFilterClasses, DisplacementScalesModesAndPoint)
{
    FilterWorld w;
    legacy::ScriptHeap& h = w.heap;
    const ScriptAtom d = w.make("zolvo.filters.DisplacementMapFilter");
    const std::pair<double, double> scales[] = { { 1e6, 65535 }, { -1e6, -65535 }, { 2.5, 2.5 } };
    for (const auto& [written, read] : scales) {
        w.set(d, "scaleX", h.number(written));
        EXPECT_EQ(w.number(d, "scaleX"), read);
    }
    // An unknown or differently cased mode becomes "wrap" without an error.
    const std::pair<const char*, const char*> modes[] = {
        { "clamp", "clamp" }, { "Clamp", "wrap" }, { "ignore", "ignore" }, { "color", "color" }, { "x", "wrap" },
    };
    for (const auto& [written, read] : modes) {
        w.set(d, "mode", h.string(written));
        EXPECT_EQ(w.text(d, "mode"), read) << written;
    }
    // A plain object with x and y will do as a point; it need not be an instance of a point class.
    ScriptObject* point = h.makeObject();
    point->setMemberByName("x", h.number(3));
    point->setMemberByName("y", h.number(-4));
    w.set(d, "mapPoint", ScriptAtom::object(point));
    auto* effect = static_cast<render::DisplacementMapEffect*>(filterEffectOf(d.objectValue(), 36, 36));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->mapPoint, (render::SPOINT { 3, -4 }));
    w.set(d, "mapPoint", h.number(1));
    // The effect pointer was fetched before this write and shows the new value, so the setter
    // changes the filter's effect in place.
    EXPECT_EQ(effect->mapPoint, (render::SPOINT { 0, 0 })) << "a value that is no point gives the origin";
}

TEST(LegacyFilterClasses, ColorMatrixReadsTwentyValues)
{
    FilterWorld w;
    const ScriptAtom m = w.make("zolvo.filters.ColorMatrixFilter");
    std::vector<double> identity(20, 0);
    // The matrix is four rows of five, so the diagonal lies at steps of six: 0, 6, 12 and 18.
    identity[0] = identity[6] = identity[12] = identity[18] = 1;
    EXPECT_EQ(w.numbers(w.get(m, "matrix")), identity);
    // Two values replace the whole matrix. The other eighteen become 0, including the diagonal
    // entries that were 1 before.
    w.set(m, "matrix", w.array({ 0.5, 1 }));
    std::vector<double> expected(20, 0);
    expected[0] = 0.5;
    expected[1] = 1;
    EXPECT_EQ(w.numbers(w.get(m, "matrix")), expected);
    w.set(m, "matrix", w.heap.number(1));
    EXPECT_EQ(w.numbers(w.get(m, "matrix")), expected) << "a non-object leaves the matrix";
}

TEST(LegacyFilterClasses, CopiesAndReadBacksAreNewObjects)
{
    FilterWorld w;
    const ScriptAtom blur = w.make("zolvo.filters.BlurFilter", { w.heap.number(9) });
    ScriptAtom copy;
    ASSERT_TRUE(legacy::callMethod(blur.objectValue(), "clone", {}, copy));
    ASSERT_NE(copy.objectValue(), blur.objectValue());
    EXPECT_EQ(copy.objectValue()->kind(), 29);
    // The clone has the prototype of its source, which is how it finds the same properties and
    // methods.
    EXPECT_EQ(copy.objectValue()->getProto(), blur.objectValue()->getProto());
    w.set(copy, "blurX", w.heap.number(2));
    EXPECT_EQ(w.number(blur, "blurX"), 9);
    EXPECT_EQ(w.number(copy, "blurX"), 2);

    // An array of filters into a list: clones, other elements skipped.
    const ScriptAtom glow = w.make("zolvo.filters.GlowFilter");
    ScriptObject* array = legacy::newArray(w.heap);
    array->pushElement(blur);
    array->pushElement(w.heap.number(3));
    // Neither the number nor this object without a filter ends the conversion: the glow after them
    // still reaches the list, which then holds two effects.
    array->pushElement(ScriptAtom::object(w.heap.makeObject()));
    array->pushElement(glow);
    render::FilterEffectList list;
    filtersFromScriptArray(w.heap, list, ScriptAtom::object(array));
    ASSERT_EQ(list.count(), 2);
    // The list has an effect of its own that equals the script object's, so later writes to the
    // blur do not reach the list.
    EXPECT_NE(list.head(), filterEffectOf(blur.objectValue()));
    EXPECT_TRUE(list.head()->equals(*filterEffectOf(blur.objectValue())));
    EXPECT_TRUE(list.tail()->equals(*filterEffectOf(glow.objectValue())));

    // Read back twice: different objects of the classes, equal values.
    const ScriptAtom first = filtersToScriptArray(w.heap, list);
    const ScriptAtom second = filtersToScriptArray(w.heap, list);
    for (int i = 0; i < 2; ++i) {
        ScriptObject* a = first.objectValue()->getMember(std::to_string(i)).objectValue();
        ScriptObject* b = second.objectValue()->getMember(std::to_string(i)).objectValue();
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        EXPECT_TRUE(filterEffectOf(a)->equals(*filterEffectOf(b)));
        // The prototype comes from the class that fits each effect, blur first and glow second, so
        // scripts see proper filter objects.
        EXPECT_EQ(a->getProto(), (i == 0 ? blur : glow).objectValue()->getProto());
    }
    EXPECT_EQ(w.number(ScriptAtom::object(first.objectValue()->getMember("0").objectValue()), "blurX"), 9);

    // Without the classes under _global a read-back is a plain object.
    w.member(w.heap.global(), "zolvo")->setMemberByName("filters", ScriptAtom::undefined());
    ScriptObject* orphan = filtersToScriptArray(w.heap, list).objectValue()->getMember("0").objectValue();
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->isPlainObject());
}

TEST(LegacyFilterClasses, ColorTransformValues)
{
    FilterWorld w;
    legacy::ScriptHeap& h = w.heap;
    // Seven numbers are one short of the full set. They are ignored as a whole, and the transform
    // stays the identity instead of taking seven 9s.
    std::vector<ScriptAtom> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(h.number(9));
    const ScriptAtom identity = w.make("zolvo.geom.ColorTransform", seven);
    for (const char* name : { "redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier" })
        EXPECT_EQ(w.number(identity, name), 1) << name;
    for (const char* name : { "redOffset", "greenOffset", "blueOffset", "alphaOffset" })
        EXPECT_EQ(w.number(identity, name), 0) << name;

    // The order is the four multipliers, red to alpha, and then the four offsets in the same
    // order, so the fifth value is redOffset.
    const ScriptAtom eight = w.make("zolvo.geom.ColorTransform",
        { h.number(1), h.number(2), h.number(3), h.number(4), h.number(5), h.number(6), h.number(7), h.number(8) });
    EXPECT_EQ(w.number(eight, "blueMultiplier"), 3);
    EXPECT_EQ(w.number(eight, "alphaMultiplier"), 4);
    EXPECT_EQ(w.number(eight, "redOffset"), 5);
    EXPECT_EQ(w.number(eight, "alphaOffset"), 8);
    // A single argument that is itself a transform is copied value by value.
    const ScriptAtom copied = w.make("zolvo.geom.ColorTransform", { eight });
    EXPECT_EQ(w.number(copied, "greenOffset"), 6);

    const ScriptAtom t = w.make("zolvo.geom.ColorTransform");
    w.set(t, "alphaOffset", h.number(-20));
    // Writing rgb splits 0x336699 into offsets of 51, 102 and 153 and sets the colour multipliers
    // to 0, so that the colour replaces what was there. The alpha multiplier and the alphaOffset
    // of -20 are not touched.
    w.set(t, "rgb", h.number(0x336699));
    EXPECT_EQ(w.number(t, "redOffset"), 51);
    EXPECT_EQ(w.number(t, "greenOffset"), 102);
    EXPECT_EQ(w.number(t, "blueOffset"), 153);
    EXPECT_EQ(w.number(t, "redMultiplier"), 0);
    EXPECT_EQ(w.number(t, "alphaMultiplier"), 1);
    EXPECT_EQ(w.number(t, "alphaOffset"), -20);
    EXPECT_EQ(w.number(t, "rgb"), 3368601);
    w.set(t, "redOffset", h.number(300));
    // Reading rgb puts the offsets together without cutting them to bytes. A red of 300 is shifted
    // as it is: 19660800 + 26112 + 153 = 19687065, more than 24 bits can hold.
    EXPECT_EQ(w.number(t, "rgb"), double((300 << 16) | (102 << 8) | 153)) << "offsets spill past 8 bits";
    w.set(t, "redOffset", h.number(1e12));
    EXPECT_TRUE(std::isfinite(w.number(t, "rgb")));

    const ScriptAtom half = w.make("zolvo.geom.ColorTransform");
    w.set(half, "redMultiplier", h.number(0.5));
    const ScriptAtom add = w.make("zolvo.geom.ColorTransform");
    w.set(add, "redOffset", h.number(100));
    ScriptAtom result;
    // The argument is applied before the receiver's own transform: red 100 * 0.5 + 0 = 50. In the
    // other order the offset would stay 100. The receiver itself is changed and nothing is
    // returned.
    ASSERT_TRUE(legacy::callMethod(half.objectValue(), "concat", std::array { add }, result));
    EXPECT_TRUE(result.isUndefined());
    EXPECT_EQ(w.number(half, "redOffset"), 50);
    EXPECT_EQ(w.number(half, "redMultiplier"), 0.5);
    // The call still counts as made, so the refusal shows in the unchanged values and not in the
    // return of callMethod.
    ASSERT_TRUE(legacy::callMethod(half.objectValue(), "concat", std::array { h.number(2) }, result));
    EXPECT_EQ(w.number(half, "redOffset"), 50) << "a non-transform is refused";
}

} // namespace
} // namespace coreplayer
