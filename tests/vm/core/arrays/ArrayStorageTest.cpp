// Dense and table storage of arrays: switching rules, length, index
// operations, enumeration, the instance natives, and tracing of long
// arrays under collection.

#include "tests/vm/core/arrays/ArrayTestSupport.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace qorex::test {
namespace {

// Drives ArrayObject directly and watches how it stores its elements. They live either in a dense
// run that begins at denseStart, or in a table, shown by kNoDense; sparse writes, deletions and
// length changes can move an array from the first to the second. Tests therefore pair a check of
// the storage with reads of the elements, because a move must not alter a value, a hole or the
// length.
class ArrayStorage : public ArrayTest {};

TEST_P(ArrayStorage, SetBeyondAndBelowTheDensePart)
{
    ArrayObject* a = newArray();
    // The first write to an empty array starts the dense run at that index, so the hundred leading
    // holes take no slots. They still count as holes, so the array is not hole-free.
    a->setUintProperty(100, str("x"));
    EXPECT_EQ(a->denseStart(), 100);
    EXPECT_FALSE(a->isHoleFree());
    EXPECT_EQ(a->getLength(), 101u);
    // Span 101 with one value fails the store test: the array moves to the table.
    a->setUintProperty(0, str("y"));
    EXPECT_EQ(a->denseStart(), ArrayObject::kNoDense);
    EXPECT_EQ(text(a->getUintProperty(100)), "x");
    EXPECT_EQ(text(a->getUintProperty(0)), "y");
    // Indexes between the two values stay absent after the move and do not turn into stored
    // undefined.
    EXPECT_FALSE(a->hasUintProperty(50));
    EXPECT_EQ(a->getLength(), 101u);
}

TEST_P(ArrayStorage, StoreDensityThreshold)
{
    struct Case {
        uint32_t index;
        bool staysDense;
    };
    // Each array ends with two values: two in a span of 32 stay dense, two in a span of 41 do not.
    for (Case c : {Case{31, true}, Case{40, false}}) {
        ArrayObject* a = intArray({7});
        a->setUintProperty(c.index, num(1));
        EXPECT_EQ(a->denseStart() == 0, c.staysDense) << c.index;
        EXPECT_EQ(a->getLength(), c.index + 1);
        EXPECT_EQ(text(a->getUintProperty(0)), "7");
        EXPECT_EQ(text(a->getUintProperty(c.index)), "1");
        // The slot just below the new value shows that the gap was not filled, whichever storage
        // was chosen.
        EXPECT_FALSE(a->hasUintProperty(c.index - 1));
    }
}

// Indexes beyond the integer atoms are keyed by their decimal strings.
TEST_P(ArrayStorage, IndexesBeyondIntegerAtoms)
{
    ArrayObject* a = intArray({1});
    // 4294967294 is the highest index an array can have, as the length, one more, must fit in 32
    // bits.
    for (uint32_t index : {300000000u, 4294967294u}) {
        a->setUintProperty(index, num(2));
        EXPECT_EQ(text(a->getUintProperty(index)), "2") << index;
        EXPECT_TRUE(a->hasUintProperty(index)) << index;
        // The decimal string and the number have to reach the same element.
        EXPECT_EQ(text(a->getAtomProperty(str(std::to_string(index).c_str()))), "2") << index;
        EXPECT_EQ(a->getLength(), index + 1);
        EXPECT_TRUE(a->delUintProperty(index));
        EXPECT_FALSE(a->hasUintProperty(index));
    }
    // 4294967295 is a property name, not an index: the length stays.
    a->setUintProperty(4294967295u, num(3));
    // The length already stands at its maximum from the loop. Treating 4294967295 as an index
    // would need a length of 4294967296, which wraps to 0 in 32 bits.
    EXPECT_EQ(a->getLength(), 4294967295u);
    EXPECT_EQ(text(a->getUintProperty(0)), "1");
}

TEST_P(ArrayStorage, LengthTruncatesAndGrows)
{
    ArrayObject* a = intArray({1, 2, 3});
    // Emptying an array leaves it dense with start 0, ready to be filled again, instead of
    // switching it to the table.
    a->setLength(0);
    EXPECT_EQ(a->denseStart(), 0);
    EXPECT_EQ(a->denseLength(), 0u);
    EXPECT_EQ(a->denseUsed(), 0u);
    EXPECT_FALSE(a->hasUintProperty(0));

    ArrayObject* b = intArray({1, 2});
    // Two values in a length of a million are too sparse for the dense form, so growing the length
    // alone moves them to the table.
    b->setLength(1000000);
    EXPECT_EQ(b->denseStart(), ArrayObject::kNoDense);
    EXPECT_EQ(b->getLength(), 1000000u);
    EXPECT_EQ(text(b->getUintProperty(1)), "2");
    // Table storage: shrinking removes the index keys at and above the new length.
    b->setUintProperty(500000, num(5));
    b->setLength(2);
    EXPECT_FALSE(b->hasUintProperty(500000));
    EXPECT_EQ(elements(b), "1,2");

    ArrayObject* c = intArray({1, 2, 3, 4});
    // Shrinking has to drop the values 3 and 4 for good: when the length returns to 4, those
    // places are holes, not the old values.
    c->setLength(2);
    EXPECT_EQ(elements(c), "1,2");
    EXPECT_EQ(c->holeFreeLength(), 2u);
    c->setLength(4);
    EXPECT_EQ(elements(c), "1,2,,");
    EXPECT_FALSE(c->isHoleFree());
}

TEST_P(ArrayStorage, NamesReachIndexesAndLength)
{
    ArrayObject* a = intArray({10, 20});
    // A string in canonical decimal form is an index, so reading 1 gives the second element and
    // writing 2 extends the length to 3.
    EXPECT_EQ(text(a->getAtomProperty(str("1"))), "20");
    a->setAtomProperty(str("2"), num(30));
    EXPECT_EQ(text(a->getAtomProperty(Atom(core()->strings().constantString(ConstantString::Length)) | AtomTag::kString)), "3");
    // Assigning length by name truncates just as setLength does.
    a->setAtomProperty(str("length"), num(1));
    EXPECT_EQ(elements(a), "10");
    // Not canonical: an ordinary property.
    a->setAtomProperty(str("01"), num(5));
    // Had 01 been taken as index 1, the length would now be 2.
    EXPECT_EQ(a->getLength(), 1u);
    EXPECT_TRUE(a->deleteAtomProperty(str("0")));
    EXPECT_FALSE(a->hasAtomProperty(str("0")));
    // Deleting the sole element leaves the array dense.
    EXPECT_EQ(a->denseStart(), 0);
}

TEST_P(ArrayStorage, DeleteMakesHolesThenConverts)
{
    std::vector<int32_t> values(40);
    for (int32_t i = 0; i < 40; ++i)
        values[i] = i;
    ArrayObject* a = intArray(values);
    EXPECT_TRUE(a->isHoleFree());
    a->delUintProperty(5);
    EXPECT_FALSE(a->isHoleFree());
    EXPECT_EQ(a->denseUsed(), 39u);
    // Removes 31 more elements after index 5, which leaves 0 to 4 and 37 to 39, eight in all.
    for (uint32_t i = 6; i < 37; ++i)
        a->delUintProperty(i);
    // 8 values in 40 slots fail the bulk test (9 pass).
    EXPECT_EQ(a->denseStart(), ArrayObject::kNoDense);
    EXPECT_EQ(text(a->getUintProperty(39)), "39");
    EXPECT_FALSE(a->hasUintProperty(5));
}

TEST_P(ArrayStorage, EnumerationListsDenseThenTable)
{
    ArrayObject* a = intArray({1, 2, 3});
    a->delUintProperty(1);
    a->setAtomProperty(str("name"), str("v"));
    std::vector<std::string> names, values;
    // Index 0 both starts the enumeration and reports its end. The hole at 1 is skipped, and the
    // named property follows the elements.
    for (int32_t i = a->nextNameIndex(0); i; i = a->nextNameIndex(i)) {
        names.push_back(text(a->nextName(i)));
        values.push_back(text(a->nextValue(i)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0", "2", "name"}));
    EXPECT_EQ(values, (std::vector<std::string>{"1", "3", "v"}));
}

TEST_P(ArrayStorage, PushPopUnshift)
{
    ArrayObject* a = newArray();
    // Popping an empty array must not take the length below 0, where an unsigned value would wrap.
    EXPECT_EQ(a->pop(), kUndefinedAtom);
    EXPECT_EQ(a->getLength(), 0u);
    Atom two[] = {num(1), num(2)};
    EXPECT_EQ(a->push(two, 2), 2u);
    Atom front[] = {str("a"), str("b")};
    // The inserted atoms keep their order in front of the old elements.
    EXPECT_EQ(a->unshift(front, 2), 4u);
    EXPECT_EQ(elements(a), "a,b,1,2");
    EXPECT_EQ(text(a->pop()), "2");
    EXPECT_EQ(elements(a), "a,b,1");
    EXPECT_TRUE(a->isHoleFree());

    // Table storage takes the element-by-element paths.
    ArrayObject* s = newArray();
    // Writing the high index first and then 0 gives a span of 1001 with two values, which forces
    // table storage.
    s->setUintProperty(1000, num(9));
    s->setUintProperty(0, num(8));
    EXPECT_EQ(s->denseStart(), ArrayObject::kNoDense);
    // The length goes from 1001 to 1003, and the values move from 1000 to 1002 and from 0 to 2.
    // The vacated index 1000 must read as absent.
    EXPECT_EQ(s->unshift(front, 2), 1003u);
    EXPECT_EQ(text(s->getUintProperty(1002)), "9");
    EXPECT_EQ(text(s->getUintProperty(2)), "8");
    EXPECT_FALSE(s->hasUintProperty(1000));
    EXPECT_EQ(s->push(two, 1), 1004u);
    EXPECT_EQ(text(s->pop()), "1");
    // After the pushed 1 is gone, the next pop returns 9 from index 1002, so the length ends at
    // 1002.
    EXPECT_EQ(text(s->pop()), "9");
    EXPECT_EQ(s->getLength(), 1002u);

    // A dense part ending short of the length is padded with holes before a push.
    ArrayObject* h = intArray({1});
    h->setLength(3);
    h->push(two, 1);
    // The pushed value belongs at index 3, the old length, and not directly behind the stored 1.
    EXPECT_EQ(elements(h), "1,,,1");
    EXPECT_EQ(h->denseStart(), 0);
}

TEST_P(ArrayStorage, ReservingRoomChangesNoElement)
{
    ArrayObject* a = intArray({1, 2, 3});
    // Reserving adds capacity and leaves the length at 3, so the appends below, which write at
    // getLength, continue at index 3.
    a->reserveDense(1000);
    EXPECT_EQ(elements(a), "1,2,3");
    EXPECT_TRUE(a->isSimpleDense());
    for (int i = 4; i <= 1003; ++i)
        a->setUintProperty(a->getLength(), num(i));
    EXPECT_EQ(a->getLength(), 1003u);
    EXPECT_EQ(text(a->getUintProperty(1002)), "1003");
    EXPECT_TRUE(a->isSimpleDense());

    // Arrays that are not simply dense are left as they are.
    ArrayObject* s = newArray();
    s->setUintProperty(1000, num(9));
    s->setUintProperty(0, num(8));
    s->reserveDense(10);
    EXPECT_EQ(s->denseStart(), ArrayObject::kNoDense);
    EXPECT_EQ(s->getLength(), 1001u);
    ArrayObject* h = intArray({1});
    // The length is 3 but one value is stored. Reserving must neither fill the two holes nor
    // change the length.
    h->setLength(3);
    h->reserveDense(10);
    EXPECT_EQ(elements(h), "1,,");
    EXPECT_EQ(h->getLength(), 3u);
}

TEST_P(ArrayStorage, InsertAtAndRemoveAt)
{
    ArrayObject* a = intArray({1, 2, 3});
    // A negative position counts from the end: 3 - 1 = 2 puts the 9 before the last element.
    a->insertAt(-1, num(9));
    EXPECT_EQ(elements(a), "1,2,9,3");
    // A position past the end is clamped to the length, so the value is appended with no gap of
    // holes.
    a->insertAt(100, num(7));
    EXPECT_EQ(elements(a), "1,2,9,3,7");
    // -5 in an array of five is index 0. The removal after it works on the shifted elements and so
    // returns 2.
    EXPECT_EQ(text(a->removeAt(-5)), "1");
    EXPECT_EQ(text(a->removeAt(0)), "2");
    EXPECT_EQ(elements(a), "9,3,7");
    EXPECT_EQ(intArray({})->removeAt(0), kUndefinedAtom);

    ArrayObject* s = newArray();
    s->setUintProperty(0, num(1));
    s->setUintProperty(2000, num(2));
    // In the sparse array the insertion moves the distant value from 2000 to 2001, and the removal
    // below brings it back.
    s->insertAt(1, num(5));
    EXPECT_EQ(s->getLength(), 2002u);
    EXPECT_EQ(text(s->getUintProperty(2001)), "2");
    EXPECT_EQ(text(s->removeAt(1)), "5");
    EXPECT_EQ(text(s->getUintProperty(2000)), "2");
    EXPECT_EQ(s->getLength(), 2001u);
}

TEST_P(ArrayStorage, LongArraysSurviveCollection)
{
    ArrayObject* a = newArray();
    for (int32_t i = 0; i < 5000; ++i) {
        // The array's storage keeps these strings reachable once the loop has moved on, so the
        // collector has to trace all 5000 slots.
        Atom v = str(std::to_string(i).c_str());
        a->push(&v, 1);
    }
    gc()->collect();
    gc()->collect();
    EXPECT_EQ(a->getLength(), 5000u);
    // Both ends and a place in the middle are read, since tracing that stopped partway would lose
    // the later elements.
    EXPECT_EQ(text(a->getUintProperty(0)), "0");
    EXPECT_EQ(text(a->getUintProperty(4999)), "4999");
    EXPECT_EQ(text(a->getUintProperty(2718)), "2718");
}

QX_CORE_TEST_MODES(ArrayStorage);

} // namespace
} // namespace qorex::test
