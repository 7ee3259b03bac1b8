// The script methods on numeric vectors, and the compatibility-gated concat and map.

#include "tests/vm/builtins/vector/VectorTestSupport.h"
#include "vm/builtins/vector/VectorMethods.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <cmath>
#include <limits>

namespace qorex::test {
namespace {

using Elements = std::vector<int32_t>;
using IntMethods = VectorMethods<IntVectorStore>;
using DoubleMethods = VectorMethods<DoubleVectorStore>;
using VectorMethodsTest = VectorTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(VectorClamp, PositionsAreClampedToTheLength)
{
    struct Case {
        double value;
        uint32_t length;
        uint32_t out;
    };
    // A negative position counts from the length before the fraction is cut: -1.5 + 5 = 3.5 gives
    // 3, where cutting first would give 4. Results outside 0 to the length are clamped to the
    // nearer end, and NaN counts as 0.
    const Case cases[] = {{-1, 5, 4}, {-10, 5, 0}, {-1.5, 5, 3}, {2.9, 5, 2}, {7, 5, 5},
                          {kNaN, 5, 0}, {kInf, 5, 5}, {-kInf, 5, 0}, {2147483647, 0, 0}, {-0.0, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(clampVectorIndex(c.value, c.length), c.out) << c.value << " " << c.length;
}

TEST_P(VectorMethodsTest, SearchFromClampedPositions)
{
    IntVectorObject* v = ints({1, 2, 1, 2});
    EXPECT_EQ(IntMethods::indexOf(v, 2, 0), 1);
    EXPECT_EQ(IntMethods::indexOf(v, 2, 2), 3);
    // -1 starts at 4 - 1 = 3, where the value is 2, so no 1 is found from there on.
    EXPECT_EQ(IntMethods::indexOf(v, 1, -1), -1);
    EXPECT_EQ(IntMethods::indexOf(v, 9, 0), -1);
    // The search runs backward from its start. A start beyond the end is clamped, so the last 1 is
    // found at index 2. A start of -4 becomes index 0, which holds 1 and not 2.
    EXPECT_EQ(IntMethods::lastIndexOf(v, 1, 2147483647), 2);
    EXPECT_EQ(IntMethods::lastIndexOf(v, 2, 2), 1);
    EXPECT_EQ(IntMethods::lastIndexOf(v, 2, -4), -1);
    DoubleVectorObject* d = doubles({kNaN, -0.0});
    // Elements are compared as numbers: NaN equals nothing, not even itself, while 0.0 matches the
    // stored -0.0.
    EXPECT_EQ(DoubleMethods::indexOf(d, kNaN, 0), -1);
    EXPECT_EQ(DoubleMethods::indexOf(d, 0.0, 0), 1);
}

TEST_P(VectorMethodsTest, JoinConvertsEachElement)
{
    EXPECT_EQ(utf8Of(DoubleMethods::join(doubles({1.5, -2, 3}), core()->strings().internStringLatin1("; "))), "1.5; -2; 3");
    // A null separator is turned into the text "null" rather than a comma or nothing.
    EXPECT_EQ(utf8Of(IntMethods::join(ints({1, 2}), nullptr)), "1null2");
    EXPECT_EQ(utf8Of(IntMethods::join(ints(), nullptr)), "");
}

TEST_P(VectorMethodsTest, SliceAndSplice)
{
    IntVectorObject* v = ints({1, 2, 3, 4, 5});
    // The end is exclusive, and -1 means 5 - 1 = 4, so indexes 1 to 3 are copied. When the start
    // lies behind the end the result is empty, not swapped.
    EXPECT_EQ(elementsOf(IntMethods::slice(v, 1, -1)), (Elements{2, 3, 4}));
    EXPECT_EQ(elementsOf(IntMethods::slice(v, 4, 2)), (Elements{}));
    EXPECT_EQ(elementsOf(IntMethods::slice(v, kNaN, 2147483647)), (Elements{1, 2, 3, 4, 5}));

    IntVectorObject* fixed = ints({1, 2, 3, 4, 5}, true);
    const Atom items[] = {str("7"), num(8.5), kTrueAtom};
    // -4 means 5 - 4 = 1, so 2 and 3 are removed and returned. The three items are converted to
    // int as they go in: "7" to 7, 8.5 to 8 and true to 1.
    IntVectorObject* removed = IntMethods::splice(fixed, -4, 2, 3, items);
    EXPECT_EQ(elementsOf(removed), (Elements{2, 3}));
    EXPECT_EQ(elementsOf(fixed), (Elements{1, 7, 8, 1, 4, 5}));   // a fixed vector changes length too
    // The delete count is cut to what remains after index 4, two elements. With an item count of 0
    // the item pointer may be null.
    EXPECT_EQ(elementsOf(IntMethods::splice(fixed, 4, 100, 0, nullptr)), (Elements{4, 5}));
    EXPECT_EQ(elementsOf(fixed), (Elements{1, 7, 8, 1}));
}

TEST_P(VectorMethodsTest, ConcatOrderFollowsTheCompatibilityFix)
{
    struct Case {
        int32_t contentVersion;
        Elements result;
    };
    // The fix arrives with version 2: before it, each item lands at the receiver's own length.
    const Case cases[] = {{1, {1, 3, 2}}, {2, {1, 2, 3}}, {23, {1, 2, 3}}};
    // For version 1 the receiver's length is 1: 2 goes in at index 1 and gives 1, 2, then 3 goes
    // in at index 1 as well and pushes the 2 back. In each version the receiver itself must stay
    // unchanged.
    for (const Case& c : cases) {
        IntVectorObject* a = ints({1});
        const Atom items[] = {ints({2})->atom(), ints({3})->atom()};
        IntVectorObject* r = IntMethods::concat(a, 2, items, CompatibilityRecord::forContentVersion(c.contentVersion));
        EXPECT_EQ(elementsOf(r), c.result) << c.contentVersion;
        EXPECT_EQ(elementsOf(a), (Elements{1})) << c.contentVersion;
    }
}

TEST_P(VectorMethodsTest, ConcatRefusesOtherItems)
{
    IntVectorObject* a = ints({1});
    CompatibilityRecord now = core()->defaultCompatibility();
    // concat does not convert: a double vector is refused even though its value would fit an int.
    // A null item has an error of its own.
    const Atom wrong[] = {doubles({2})->atom()};
    expectScriptError(core(), [&] { IntMethods::concat(a, 1, wrong, now); }, BuiltinClassId::TypeError, 1034);
    const Atom null[] = {kNullObjectAtom};
    expectScriptError(core(), [&] { IntMethods::concat(a, 1, null, now); }, BuiltinClassId::TypeError, 1009);
}

// Counts its calls through the context pointer, which must point to an int. It returns the element
// unchanged, so a mapped vector equals its source.
Atom countCalls(void* context, Atom, int32_t, Atom* argv)
{
    ++*static_cast<int*>(context);
    return argv[0];
}

TEST_P(VectorMethodsTest, MapResultFollowsTheCompatibilityFix)
{
    struct Case {
        int32_t contentVersion;
        bool returnsVector;
    };
    // The fix arrives with version 4.
    const Case cases[] = {{1, false}, {2, false}, {4, true}, {23, true}};
    for (const Case& c : cases) {
        int calls = 0;
        VectorCallback cb{&countCalls, &calls};
        IntVectorObject* v = ints({4, 5});
        Atom r = IntMethods::map(v, &cb, kNullObjectAtom, CompatibilityRecord::forContentVersion(c.contentVersion));
        EXPECT_EQ(calls, 2) << c.contentVersion;   // the mapping runs either way
        if (c.returnsVector) {
            EXPECT_EQ(elementsOf(IntVectorObject::fromAtom(r)), (Elements{4, 5})) << c.contentVersion;
        } else {
            // The callback has been called for each element here too; only the result is dropped
            // and undefined is returned.
            EXPECT_EQ(r, kUndefinedAtom) << c.contentVersion;
        }
    }
}

QX_CORE_TEST_MODES(VectorMethodsTest);

} // namespace
} // namespace qorex::test
