// Storage, index rules, length and fixed rules, and the mutating natives of numeric vectors.

#include "tests/vm/builtins/vector/VectorTestSupport.h"

#include <cmath>
#include <functional>

namespace qorex::test {
namespace {

using Elements = std::vector<int32_t>;
using TypedVectorObjectTest = VectorTest;

TEST_P(TypedVectorObjectTest, NewSlotsAreZero)
{
    // Slots opened by the length given to create read as zero without having been written.
    auto* v = IntVectorObject::create(gc(), table(), nullptr, 3);
    EXPECT_EQ(elementsOf(v), (Elements{0, 0, 0}));
    // The vector grows from one element to four, so indexes 1 to 3 are new. The sign bit is
    // checked as well because -0.0 == 0.0 holds, and the comparison alone would let a negative
    // zero pass.
    DoubleVectorObject* d = doubles({1.5});
    d->setLength(4);
    for (uint32_t i = 1; i < 4; ++i) {
        EXPECT_EQ(d->getAt(i), 0.0);
        EXPECT_FALSE(std::signbit(d->getAt(i)));
    }
    // Shrinking to 1 and growing back to 2 reopens a slot that was in use before. It must be
    // zeroed again, or old contents would show through.
    d->setLength(1);
    d->setLength(2);
    EXPECT_EQ(d->getAt(1), 0.0);   // a dropped element does not come back
}

TEST_P(TypedVectorObjectTest, WriteAtLengthAppendsAndBeyondRaises)
{
    IntVectorObject* v = ints({1, 2, 3});
    // Index 3 equals the length, so the write appends and the length becomes 4. Index 6 would
    // leave a gap and raises, with the index and the current length as error arguments.
    v->setUintProperty(3, core()->intToAtom(4));
    EXPECT_EQ(elementsOf(v), (Elements{1, 2, 3, 4}));
    expectScriptError(core(), [&] { v->setUintProperty(6, core()->intToAtom(9)); }, BuiltinClassId::RangeError, 1125,
                      {"6", "4"});
    // Reading has no such allowance: index 4 at length 4 is already out of range.
    expectScriptError(core(), [&] { v->getUintProperty(4); }, BuiltinClassId::RangeError, 1125, {"4", "4"});

    // A fixed vector may not grow through an index either. The write at its length is reported as
    // a bad index (1125), not as a change of a fixed length (1126).
    IntVectorObject* fixed = ints({1, 2, 3}, true);
    expectScriptError(core(), [&] { fixed->setAt(3, 4); }, BuiltinClassId::RangeError, 1125, {"3", "3"});
    fixed->setAt(2, 7);   // inside the length is allowed
    EXPECT_EQ(elementsOf(fixed), (Elements{1, 2, 7}));
}

TEST_P(TypedVectorObjectTest, FixedVectorRefusesEveryLengthChange)
{
    const Atom one = core()->intToAtom(1);
    // Each row pairs a label for failure messages with an operation to try on a fixed vector. The
    // first row shows that setting the length is refused even when the new length equals the old
    // one.
    const std::pair<const char*, std::function<void(IntVectorObject*)>> refused[] = {
        {"length to its own length", [](IntVectorObject* v) { v->setLength(v->length()); }},
        {"push", [&](IntVectorObject* v) { v->pushValues(1, &one); }},
        {"unshift", [&](IntVectorObject* v) { v->unshiftValues(1, &one); }},
        {"pop", [](IntVectorObject* v) { v->pop(); }},
        {"shift", [](IntVectorObject* v) { v->shift(); }},
        {"insertAt", [](IntVectorObject* v) { v->insertAt(0, 1); }},
        {"removeAt", [](IntVectorObject* v) { v->removeAt(0); }},
    };
    for (const auto& row : refused) {
        // A new vector for each row keeps one operation from affecting the next. Comparing the
        // elements after the error shows that the refusal comes before anything is moved or
        // stored.
        IntVectorObject* v = ints({1, 2}, true);
        expectScriptError(core(), [&] { row.second(v); }, BuiltinClassId::RangeError, 1126);
        EXPECT_EQ(elementsOf(v), (Elements{1, 2})) << row.first;
    }
    // Reversing keeps the length, so it is allowed and gives 3, 2, 1. The splice then deletes one
    // element at index 0 and inserts none, which leaves 2, 1 although the vector is still fixed.
    IntVectorObject* v = ints({1, 2, 3}, true);
    v->_reverse();
    v->_spliceHelper(0, 0, 1, kNullObjectAtom, 0);   // splicing ignores the flag
    EXPECT_EQ(elementsOf(v), (Elements{2, 1}));
    // Once the flag is cleared the same push succeeds and returns the new length, 3.
    v->setFixed(false);
    EXPECT_EQ(v->pushValues(1, &one), 3u);
}

TEST_P(TypedVectorObjectTest, PopAndShiftOfAnEmptyVectorGiveZero)
{
    // Taking from an empty vector is not an error: the result is the element type's zero, and for
    // doubles it is the positive one.
    double empty = doubles()->pop();
    EXPECT_EQ(empty, 0.0);
    EXPECT_FALSE(std::signbit(empty));
    EXPECT_EQ(ints()->shift(), 0);
    IntVectorObject* v = ints({1, 2, 3});
    // shift takes from the front and pop from the back, so 1, 2, 3 becomes 2, 3 and then 2.
    EXPECT_EQ(v->shift(), 1);
    EXPECT_EQ(v->pop(), 3);
    EXPECT_EQ(elementsOf(v), (Elements{2}));
}

TEST_P(TypedVectorObjectTest, RemoveAtAndInsertAtCountNegativeIndexesFromTheEnd)
{
    struct Case {
        int32_t index;
        int32_t removed;
        Elements left;
    };
    // With length 3, index -1 means 3 - 1 = 2 and removes the value 3. Index -10 lies before the
    // start and is clamped to 0, so it removes 1. Index 1 is used as it is.
    const Case removals[] = {{-1, 3, {1, 2}}, {-10, 1, {2, 3}}, {1, 2, {1, 3}}};
    for (const Case& c : removals) {
        IntVectorObject* v = ints({1, 2, 3});
        EXPECT_EQ(v->removeAt(c.index), c.removed) << c.index;
        EXPECT_EQ(elementsOf(v), c.left) << c.index;
    }
    // Only negative indexes are clamped. An index at or beyond the length raises, and in an empty
    // vector that already holds for 0.
    expectScriptError(core(), [&] { ints()->removeAt(0); }, BuiltinClassId::RangeError, 1125, {"0", "0"});
    expectScriptError(core(), [&] { ints({1})->removeAt(1); }, BuiltinClassId::RangeError, 1125, {"1", "1"});

    IntVectorObject* v = ints({1, 2});
    // Insertion clamps at both ends. 100 becomes the length and gives 1, 2, 9; -1 means 3 - 1 = 2,
    // which puts 8 before the 9; -100 becomes 0 and puts 7 in front.
    v->insertAt(100, 9);
    v->insertAt(-1, 8);
    v->insertAt(-100, 7);
    EXPECT_EQ(elementsOf(v), (Elements{7, 1, 2, 8, 9}));
}

TEST_P(TypedVectorObjectTest, ValuesAreConvertedByElementType)
{
    // The same five atoms go into each element type. For int, 1.5 is cut to 1, the text "2" is
    // parsed, true counts as 1, and "x" is not a number and becomes 0.
    const Atom values[] = {num(1.5), str("2"), kTrueAtom, str("x"), num(-1)};
    IntVectorObject* i = ints();
    i->pushValues(5, values);
    EXPECT_EQ(elementsOf(i), (Elements{1, 2, 1, 0, -1}));

    auto* u = make<UIntVectorStore>();
    u->pushValues(5, values);
    // For an unsigned element -1 wraps modulo 2^32 and is stored as 4294967295.
    EXPECT_EQ(u->getAt(4), 0xFFFFFFFFu);
    EXPECT_TRUE(isDoubleAtom(u->getUintProperty(4)));   // beyond the integer-atom range
    EXPECT_EQ(u->getUintProperty(0), core()->intToAtom(1));

    DoubleVectorObject* d = doubles();
    d->pushValues(5, values);
    EXPECT_EQ(d->getAt(0), 1.5);
    // A double vector keeps what the integer types lose: the fraction of 1.5, and NaN for text
    // that is not a number.
    EXPECT_TRUE(std::isnan(d->getAt(3)));
    // Reading picks the atom form by value, not by element type: -1 is whole and comes back as an
    // integer atom, while 1.5 needs a Number.
    EXPECT_TRUE(isIntegerAtom(d->getUintProperty(4)));
    EXPECT_TRUE(isDoubleAtom(d->getUintProperty(0)));
    d->setAt(0, -0.0);
    EXPECT_TRUE(isDoubleAtom(d->getUintProperty(0)));   // -0 stays a boxed Number
}

TEST_P(TypedVectorObjectTest, UnshiftPutsTheFirstValueFirst)
{
    IntVectorObject* v = ints({3});
    // The values go in as a block in their given order. Inserting them one by one at the front
    // would give 2, 1, 3 instead.
    const Atom values[] = {core()->intToAtom(1), core()->intToAtom(2)};
    EXPECT_EQ(v->unshiftValues(2, values), 3u);
    EXPECT_EQ(elementsOf(v), (Elements{1, 2, 3}));
}

TEST_P(TypedVectorObjectTest, LengthsBeyondTheLimitAreRangeErrors)
{
    // A negative script length arrives as 2^32 minus its magnitude.
    expectScriptError(core(), [&] { IntVectorObject::create(gc(), table(), nullptr, uint32_t(-1)); },
                      BuiltinClassId::RangeError, 1005, {"-1"});
    IntVectorObject* v = ints({1});
    // One past the limit is enough to be refused. The length is checked before the storage
    // changes, so the one element is still there afterwards.
    expectScriptError(core(), [&] { v->setLength(KKgc::ListLimits::kMaxLength + 1); }, BuiltinClassId::RangeError, 1005);
    EXPECT_EQ(elementsOf(v), (Elements{1}));   // the process and the vector go on
}

TEST_P(TypedVectorObjectTest, SpliceHelperCopiesConvertsOrOnlyDeletes)
{
    IntVectorObject* source = ints({10, 20, 30});
    IntVectorObject* v = ints({1, 2, 3});
    // The arguments are the position, the number to insert, the number to delete, the source and
    // the first source index. Here the element at 1 is replaced by the two source elements that
    // start at index 1, 20 and 30.
    v->_spliceHelper(1, 2, 1, source->atom(), 1);
    EXPECT_EQ(elementsOf(v), (Elements{1, 20, 30, 3}));

    // Two insertions are asked for, but without a source object that count has no effect. The two
    // deletions at index 0 still happen.
    v->_spliceHelper(0, 2, 2, core()->intToAtom(5), 0);   // not an object: deletes only
    EXPECT_EQ(elementsOf(v), (Elements{30, 3}));

    DoubleVectorObject* other = doubles({1.5, 2.5, 3.5});   // another type: read and converted
    // 2.5 and 3.5 are read from the double vector and cut to 2 and 3, then placed at index 1 with
    // nothing deleted.
    v->_spliceHelper(1, 2, 0, other->atom(), 1);
    EXPECT_EQ(elementsOf(v), (Elements{30, 2, 3, 3}));

    // The source values are those from before the splice: 30, 2, 3 are inserted at index 1 and the
    // old 2 there is deleted. Reading them after elements had moved would give other values.
    v->_spliceHelper(1, 3, 1, v->atom(), 0);   // from itself
    EXPECT_EQ(elementsOf(v), (Elements{30, 30, 2, 3, 3, 3}));
}

// A callback over a C++ function: each call records its element and answers 'answer'.
struct Recording {
    // The function that decides the answer. It gets only the element and its index; invoke drops
    // the receiver and the third argument.
    std::function<Atom(Atom element, Atom index)> body;
    // Static, because a VectorCallback is a plain function pointer with a context pointer. The
    // context is the Recording itself, cast back here.
    static Atom invoke(void* context, Atom, int32_t argc, Atom* argv)
    {
        EXPECT_EQ(argc, 3);
        return static_cast<Recording*>(context)->body(argv[0], argv[1]);
    }
    // The result points at this object, so the Recording must stay alive and in place for as long
    // as the callback is in use.
    VectorCallback callback() { return {&Recording::invoke, this}; }
};

TEST_P(TypedVectorObjectTest, FilterKeepsOnlyExactlyTrue)
{
    IntVectorObject* v = ints({1, 2, 3, 4});
    // The integer 1 would count as true in a script condition, but filter keeps an element only
    // when the answer is the boolean true, so the result is empty.
    Recording truthy{[&](Atom, Atom) { return core()->intToAtom(1); }};
    VectorCallback cb = truthy.callback();
    EXPECT_EQ(v->filter(&cb, kNullObjectAtom)->length(), 0u);

    Recording even{[&](Atom e, Atom) { return booleanAtom(core()->atomToInt32(e) % 2 == 0); }};
    cb = even.callback();
    EXPECT_EQ(elementsOf(v->filter(&cb, kNullObjectAtom)), (Elements{2, 4}));
    // A missing callback is not an error and keeps nothing.
    EXPECT_EQ(v->filter(nullptr, kNullObjectAtom)->length(), 0u);
}

TEST_P(TypedVectorObjectTest, MapConvertsResultsAndSeesAShorterVector)
{
    IntVectorObject* v = ints({1, 2, 3});
    // The results are fractions that the int vector cuts: 1/2 + 0 = 0.5 gives 0, 2/2 + 1 gives 2,
    // and 3/2 + 2 = 3.5 gives 3.
    Recording half{[&](Atom e, Atom i) { return num(core()->atomToNumber(e) / 2 + core()->atomToNumber(i)); }};
    VectorCallback cb = half.callback();
    EXPECT_EQ(elementsOf(v->map(&cb, kNullObjectAtom)), (Elements{0, 2, 3}));
    // Without a callback the result still has the full length, with each slot left at zero.
    EXPECT_EQ(elementsOf(v->map(nullptr, kNullObjectAtom)), (Elements{0, 0, 0}));

    // Each call drops the last element. After the calls for indexes 0 and 1 the length is 1, yet
    // map still goes on to index 2, since it runs to the length it started with. That read raises
    // with index 2 and length 1.
    Recording shrinking{[&](Atom e, Atom) {
        v->pop();
        return e;
    }};
    cb = shrinking.callback();
    expectScriptError(core(), [&] { v->map(&cb, kNullObjectAtom); }, BuiltinClassId::RangeError, 1125, {"2", "1"});
}

TEST_P(TypedVectorObjectTest, EnumerationYieldsTheIndexes)
{
    DoubleVectorObject* v = doubles({0.5, 1.5, 2.5});
    std::vector<Atom> names, values;
    // Enumeration positions count from 1, because 0 serves both as the start value and as the end
    // mark. Position i stands for index i - 1.
    for (int32_t i = v->nextNameIndex(0); i != 0; i = v->nextNameIndex(i)) {
        names.push_back(v->nextName(i));
        values.push_back(v->nextValue(i));
    }
    EXPECT_EQ(names, (std::vector<Atom>{core()->intToAtom(0), core()->intToAtom(1), core()->intToAtom(2)}));
    EXPECT_EQ(core()->atomToNumber(values[2]), 2.5);
    // Position 4 is past the three elements. It gives a null name and an undefined value instead
    // of an error.
    EXPECT_EQ(v->nextName(4), kNullStringAtom);
    EXPECT_EQ(v->nextValue(4), kUndefinedAtom);
}

TEST_P(TypedVectorObjectTest, SignedIndexEntriesShowTheSignedIndex)
{
    IntVectorObject* v = ints({1, 2});
    // The signed entries report the index as the caller wrote it, -1. The unsigned getAt sees the
    // same bits as 4294967295 and reports that.
    expectScriptError(core(), [&] { v->getAtSignedIndex(-1); }, BuiltinClassId::RangeError, 1125, {"-1", "2"});
    expectScriptError(core(), [&] { v->setAtSignedIndex(-1, 0); }, BuiltinClassId::RangeError, 1125, {"-1", "2"});
    expectScriptError(core(), [&] { v->getAt(uint32_t(-1)); }, BuiltinClassId::RangeError, 1125, {"4294967295", "2"});
    // The signed write follows the same append rule: index 2 equals the length and adds an
    // element.
    v->setAtSignedIndex(2, 3);
    EXPECT_EQ(v->getAtSignedIndex(2), 3);
}

using TypedVectorObjectDeathTest = VectorTest;

TEST_P(TypedVectorObjectDeathTest, ACorruptedGuardedLengthStopsTheProcess)
{
    // This style runs the test binary again for the child process instead of continuing from a
    // plain fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statements run only in the child, so the damaged vector never reaches the parent. The
    // list's first word is read as the pointer to its block, and one bit of the block's first
    // 32-bit value is flipped. The length and its twin then disagree, and the next getAt must end
    // the process rather than use either value.
    EXPECT_DEATH(
        {
            IntVectorObject* v = ints({1, 2, 3});
            // The list's block starts with the length's twin.
            void* block = *reinterpret_cast<void* const*>(&v->elements());
            *static_cast<uint32_t*>(block) ^= 0x10;
            v->getAt(0);
        },
        "");
}

QX_CORE_TEST_MODES(TypedVectorObjectTest);
QX_CORE_TEST_MODES(TypedVectorObjectDeathTest);

} // namespace
} // namespace qorex::test
