// Sort with each option, comparators, undefined and missing elements, and
// sortOn over several fields.

#include "tests/vm/core/arrays/ArrayTestSupport.h"

#include "vm/core/arrays/ArraySort.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace qorex::test {
namespace {

namespace an = array_natives;
using namespace sort_options;

// Sorts arrays by option flags, by comparator and by record fields, and checks the order along
// with what is returned. A sort normally works in place and returns its receiver. With
// kReturnIndexedArray it returns the order as indexes and leaves the receiver alone, and with
// kUniqueSort it returns 0 when two elements are equal. DifferenceComparator takes the place of a
// script function, and record builds the objects for sortOn.
class ArraySort : public ArrayTest {
protected:
    // Reads the elements from the returned atom, so it does not suit a unique sort that may fail:
    // the result would then be the integer 0, not an object.
    std::string sorted(ArrayObject* a, int32_t options)
    {
        Atom r = an::sort(core(), maker(), a->atom(), options);
        return elements(atomPointer<OxmObject>(r));
    }
    Atom key(const char* name) { return Atom(core()->strings().internStringLatin1(name)) | AtomTag::kString; }
    // Passing kEmptyAtom leaves the age property out altogether; reading it back then gives
    // undefined.
    OxmObject* record(const char* name, Atom age)
    {
        OxmObject* o = newObject();
        o->setAtomProperty(key("name"), str(name));
        if (age != kEmptyAtom)
            o->setAtomProperty(key("age"), age);
        return o;
    }
};

// Calls back into C++ as a script comparator would be called.
class DifferenceComparator final : public SortComparator {
public:
    // The scale shrinks differences below 1, which shows how fractional comparator results are
    // treated.
    DifferenceComparator(OxmCore* core, double scale) : m_core(core), m_scale(scale) { }
    Atom compare(Atom receiver, Atom a, Atom b) override
    {
        // Kept so that a test can check which object the sort passes as the receiver.
        m_receiver = receiver;
        return m_core->doubleToAtom((m_core->atomToNumber(a) - m_core->atomToNumber(b)) * m_scale);
    }
    Atom m_receiver = kEmptyAtom;

private:
    OxmCore* m_core;
    double m_scale;
};

TEST_P(ArraySort, OptionsSelectTheCompare)
{
    struct Case {
        std::vector<const char*> in;
        // When set, the texts are parsed into numbers, which lets NaN and -Infinity appear in the
        // same table as the strings.
        bool numbers;
        int32_t options;
        const char* out;
    };
    // Without options numbers compare as strings, so 10 comes before 9 because 1 sorts before 9,
    // and C comes before a because capitals have lower character codes. In the numeric order NaN
    // follows the numbers.
    const Case cases[] = {
        {{"10", "9", "1", "-1"}, true, 0, "-1,1,10,9"},
        {{"10", "9", "1", "-1"}, true, kNumeric, "-1,1,9,10"},
        {{"10", "9", "1", "-1"}, true, kNumeric | kDescending, "10,9,1,-1"},
        {{"b", "a", "C"}, false, 0, "C,a,b"},
        {{"b", "a", "C"}, false, kCaseInsensitive, "a,b,C"},
        {{"b", "a", "C"}, false, kCaseInsensitive | kDescending, "C,b,a"},
        {{"0.5", "NaN", "-Infinity", "3"}, true, kNumeric, "-Infinity,0.5,3,NaN"},
    };
    for (const Case& c : cases) {
        ArrayObject* a = newArray();
        for (const char* s : c.in) {
            Atom v = c.numbers ? num(std::strtod(s, nullptr)) : str(s);
            a->push(&v, 1);
        }
        EXPECT_EQ(sorted(a, c.options), c.out) << c.out;
    }
}

TEST_P(ArraySort, UndefinedThenMissingGoLast)
{
    // Index 3 becomes a hole while index 1 keeps a stored undefined. After the sort the undefined
    // stands behind the values and the hole behind that, with the length still 5.
    ArrayObject* a = arrayOf({num(3), kUndefinedAtom, num(1), kUndefinedAtom, num(2)});
    a->delUintProperty(3);
    Atom r = an::sort(core(), maker(), a->atom(), 0);
    EXPECT_EQ(r, a->atom());
    EXPECT_EQ(elements(a), "1,2,3,undefined,");
    EXPECT_EQ(a->getLength(), 5u);
    EXPECT_FALSE(a->hasUintProperty(4));

    ArrayObject* b = arrayOf({num(3), kUndefinedAtom, num(1), kUndefinedAtom, num(2)});
    b->delUintProperty(3);
    Atom indices = an::sort(core(), maker(), b->atom(), kReturnIndexedArray);
    // The value 1 sits at index 2, 2 at 4 and 3 at 0, followed by the undefined at 1 and the hole
    // at 3.
    EXPECT_EQ(elements(atomPointer<OxmObject>(indices)), "2,4,0,1,3");
    EXPECT_EQ(elements(b), "3,undefined,1,,2");
}

TEST_P(ArraySort, UniqueSortFailsOnEqualElements)
{
    ArrayObject* a = intArray({3, 1, 3});
    // The two threes make the sort fail: it returns integer 0 and the elements stay in their old
    // order.
    EXPECT_EQ(an::sort(core(), maker(), a->atom(), kUniqueSort | kNumeric), makeIntegerAtom(0));
    EXPECT_EQ(elements(a), "3,1,3");
    ArrayObject* b = intArray({3, 1, 2});
    EXPECT_EQ(an::sort(core(), maker(), b->atom(), kUniqueSort | kNumeric), b->atom());
    EXPECT_EQ(elements(b), "1,2,3");
}

TEST_P(ArraySort, NumericSortRefusesNonNumbers)
{
    // x has no numeric value, so the sort raises an error that names the offending value and the
    // expected type.
    ArrayObject* a = arrayOf({num(1), str("x"), num(2)});
    EXPECT_TRUE(raisesScriptError(
        core(), [&] { an::sort(core(), maker(), a->atom(), kNumeric); }, BuiltinClassId::TypeError, 1034,
        {"x", "Number"}));
    // Strings that are numbers are fine.
    EXPECT_EQ(sorted(arrayOf({num(10), str("9"), num(1)}), kNumeric), "1,9,10");
}

TEST_P(ArraySort, ComparatorResultsAndCompatibility)
{
    ArrayObject* a = intArray({5, 1, 4});
    DifferenceComparator byDifference(core(), 1);
    an::sort(core(), maker(), a->atom(), 0, &byDifference);
    EXPECT_EQ(elements(a), "1,4,5");
    EXPECT_EQ(byDifference.m_receiver, a->atom());
    // The descending flag also reverses the order a comparator asks for.
    an::sort(core(), maker(), a->atom(), kDescending, &byDifference);
    EXPECT_EQ(elements(a), "5,4,1");

    // Half the difference of neighbours is 0.5: equal, unless the result is signed after ToNumber.
    DifferenceComparator halved(core(), 0.5);
    // The elements differ by 1, so the comparator answers 0.5 or -0.5. Counted as equal, that
    // makes the unique sort fail; with the flag passed in the second call its sign decides and the
    // sort succeeds.
    ArrayObject* b = intArray({2, 1});
    EXPECT_EQ(an::sort(core(), maker(), b->atom(), kUniqueSort, &halved), makeIntegerAtom(0));
    EXPECT_EQ(an::sort(core(), maker(), b->atom(), kUniqueSort, &halved, {true}), b->atom());
    EXPECT_EQ(elements(b), "1,2");
}

TEST_P(ArraySort, LargeInputsMatchAReferenceOrder)
{
    std::mt19937 random(7);
    // Which numbers come out may depend on the standard library, but the reference is sorted from
    // the same draws.
    std::uniform_int_distribution<int> pick(-1000, 1000);
    const uint32_t n = GetParam() == KKgc::GCConfig::kModeGreedy ? 500 : 20000;
    std::vector<double> values;
    ArrayObject* a = newArray();
    for (uint32_t i = 0; i < n; ++i) {
        // Eighths are exact in binary, so the results can be compared for equality. There are 2001
        // possible values, so 20000 draws must contain duplicates; equal numbers look alike, so
        // their relative order does not matter.
        values.push_back(pick(random) / 8.0);
        Atom v = num(values.back());
        a->push(&v, 1);
    }
    an::sort(core(), maker(), a->atom(), kNumeric);
    std::sort(values.begin(), values.end());
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(core()->atomToNumber(a->getUintProperty(i)), values[i]) << i;
}

TEST_P(ArraySort, SortOnSeveralFields)
{
    // Two pairs share a name, one record has no age, and 7 is not an object, so it has neither
    // field.
    ArrayObject* people = arrayOf({record("bo", num(30))->atom(), record("al", num(40))->atom(),
                                   record("bo", num(4))->atom(), num(7), record("al", kEmptyAtom)->atom()});
    auto text = [&] {
        std::string out;
        for (uint32_t i = 0; i < people->getLength(); ++i) {
            Atom v = people->getUintProperty(i);
            // The fixture's text is reached through this, since the lambda's own name hides it.
            if (!isObjectAtom(v)) {
                out += this->text(v) + " ";
                continue;
            }
            OxmObject* o = atomPointer<OxmObject>(v);
            out += this->text(o->getAtomProperty(key("name"))) + ":" + this->text(o->getAtomProperty(key("age"))) + " ";
        }
        return out;
    };
    Atom names = arrayOf({str("name"), str("age")})->atom();
    // The deciding field's descending bit applies to its undefined values too.
    an::sortOn(core(), maker(), people->atom(), names, arrayOf({num(0), num(kNumeric | kDescending)})->atom());
    // Names ascend and ages descend within a name, so 30 precedes 4. The 7, which has no name,
    // comes last.
    EXPECT_EQ(text(), "al:undefined al:40 bo:30 bo:4 7 ");
    // One option for every field: string order of the ages.
    an::sortOn(core(), maker(), people->atom(), names, num(0));
    // As strings, 30 still precedes 4, because 3 sorts before 4, and without the descending bit
    // the undefined age goes behind 40.
    EXPECT_EQ(text(), "al:40 al:undefined bo:30 bo:4 7 ");
    an::sortOn(core(), maker(), people->atom(), str("age"), num(kNumeric));
    // The eighteenth character is the first letter of the record without an age, which has to come
    // before the 7. This order is what the indexes below refer to.
    EXPECT_EQ(text().substr(0, 18), "bo:4 bo:30 al:40 a");
    Atom indices = an::sortOn(core(), maker(), people->atom(), str("name"), num(kDescending | kReturnIndexedArray));
    std::string order = elements(atomPointer<OxmObject>(indices));
    // Indexes 0 and 1 share one name and 2 and 3 the other. The sort need not be stable, so either
    // order within a pair is accepted, but the 7 has to stay last.
    EXPECT_TRUE(order == "0,1,2,3,4" || order == "1,0,2,3,4" || order == "0,1,3,2,4" || order == "1,0,3,2,4") << order;
    // Returning indexes must leave the records in the order of the previous sort.
    EXPECT_EQ(text().substr(0, 10), "bo:4 bo:30");
}

QX_CORE_TEST_MODES(ArraySort);

} // namespace
} // namespace qorex::test
