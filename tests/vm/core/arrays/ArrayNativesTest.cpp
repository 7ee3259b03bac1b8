// Generic natives on Arrays and plain objects, the splice, slice and
// concat size mends, and join.

#include "tests/vm/core/arrays/ArrayTestSupport.h"

#include "vm/core/arrays/ArrayGenericNatives.h"
#include "vm/core/arrays/ArraySplitSink.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <cmath>

namespace qorex::test {
namespace {

namespace an = array_natives;

// Calls the array natives directly, on Arrays and on plain objects that merely carry a length, and
// checks both what is returned and what is left in the receiver. splice, concat and unshift take
// their arguments packed into an array, which args builds. Results come back as atoms, so
// resultArray unwraps them before their elements are printed.
class ArrayNatives : public ArrayTest {
protected:
    ArrayObject* args(const std::vector<Atom>& values) { return arrayOf(values); }
    // The atom has to hold an object, so the null that splice returns without arguments must not
    // come here.
    ArrayObject* resultArray(Atom a) { return static_cast<ArrayObject*>(atomPointer<OxmObject>(a)->asArrayObject()); }
    // A string atom is the string's pointer with the tag bits set in it.
    Atom lengthName() { return Atom(core()->strings().constantString(ConstantString::Length)) | AtomTag::kString; }
};

TEST_P(ArrayNatives, JoinWritesNullAndUndefinedAsEmpty)
{
    // Four elements give three separators whatever they hold, so the two empty ones show as 1,,,2.
    // An undefined separator stands for the comma.
    ArrayObject* a = arrayOf({num(1), kNullObjectAtom, kUndefinedAtom, num(2)});
    EXPECT_EQ(utf8Of(an::join(core(), a->atom(), kUndefinedAtom)), "1,,,2");
    EXPECT_EQ(utf8Of(an::join(core(), a->atom(), str("-"))), "1---2");
    EXPECT_EQ(utf8Of(an::join(core(), intArray({})->atom(), kUndefinedAtom)), "");
}

TEST_P(ArrayNatives, GenericPushAndPopOnAPlainObject)
{
    // The object starts without a length, which push takes as 0: it writes indexes 0 and 1 and
    // then creates length as 2.
    OxmObject* o = newObject();
    Atom values[] = {str("a"), str("b")};
    EXPECT_EQ(an::push(core(), o->atom(), values, 2), 2u);
    EXPECT_EQ(text(o->getAtomProperty(lengthName())), "2");
    EXPECT_EQ(text(o->getUintProperty(1)), "b");
    EXPECT_EQ(text(an::pop(core(), o->atom())), "b");
    EXPECT_EQ(text(o->getAtomProperty(lengthName())), "1");
    // pop deletes the element as well as lowering the length; a leftover value would reappear if
    // the length grew again.
    EXPECT_FALSE(o->hasUintProperty(1));
    EXPECT_EQ(text(an::shift(core(), o->atom())), "a");
    EXPECT_EQ(text(o->getAtomProperty(lengthName())), "0");
    EXPECT_EQ(an::pop(core(), o->atom()), kUndefinedAtom);
    // A receiver that is not an object gives undefined and raises no error.
    EXPECT_EQ(an::pop(core(), num(3)), kUndefinedAtom);
}

TEST_P(ArrayNatives, SpliceDenseAndSparse)
{
    ArrayObject* a = intArray({1, 2, 3, 4, 5});
    // Two elements go and three come in, so the tail 4,5 moves up by one and the length becomes 6.
    Atom removed = an::splice(core(), maker(), a->atom(), args({num(1), num(2), str("x"), str("y"), str("z")}));
    EXPECT_EQ(elements(resultArray(removed)), "2,3");
    EXPECT_EQ(elements(a), "1,x,y,z,4,5");
    // Start -2 counts from the end, 6 - 2 = 4, and a missing count removes everything from there.
    removed = an::splice(core(), maker(), a->atom(), args({num(-2)}));
    EXPECT_EQ(elements(resultArray(removed)), "4,5");
    EXPECT_EQ(elements(a), "1,x,y,z");

    // Two values 5000 apart. Removing the first moves the other from 5000 to 4999, and the old
    // index has to be vacated.
    ArrayObject* s = newArray();
    s->setUintProperty(0, num(0));
    s->setUintProperty(5000, num(9));
    removed = an::splice(core(), maker(), s->atom(), args({num(0), num(1)}));
    EXPECT_EQ(elements(resultArray(removed)), "0");
    EXPECT_EQ(s->getLength(), 5000u);
    EXPECT_EQ(text(s->getUintProperty(4999)), "9");
    EXPECT_FALSE(s->hasUintProperty(5000));
    // An empty argument list gives null, not an empty array; the comparison with node lists this
    // as intended.
    EXPECT_EQ(an::splice(core(), maker(), s->atom(), args({})), kNullObjectAtom);
}

// A count beyond the int range is clamped before conversion: 3e9 removes
// everything after the start, never a negative count.
TEST_P(ArrayNatives, SpliceClampsTheCountBeforeConversion)
{
    // INFINITY is a float, and the braced list needs one element type, hence the cast.
    for (double count : {3e9, 1e300, double(INFINITY)}) {
        ArrayObject* a = intArray({1, 2, 3, 4});
        Atom removed = an::splice(core(), maker(), a->atom(), args({num(1), num(count), str("n")}));
        EXPECT_EQ(elements(resultArray(removed)), "2,3,4") << count;
        EXPECT_EQ(elements(a), "1,n") << count;
    }
    ArrayObject* b = intArray({1, 2});
    // A negative count is clamped to 0, so nothing is removed.
    an::splice(core(), maker(), b->atom(), args({num(0), num(-3e9)}));
    EXPECT_EQ(elements(b), "1,2");
}

// Lengths claimed by plain objects never size a result.
TEST_P(ArrayNatives, HugeClaimedLengthsAreErrorsNotAborts)
{
    // The object claims four billion elements and holds none.
    OxmObject* o = newObject();
    o->setAtomProperty(lengthName(), num(4e9));
    // The claimed length adds nothing to the result, which consists of the single argument.
    Atom concatenated = an::concat(core(), maker(), o->atom(), args({num(1)}));
    EXPECT_EQ(elements(resultArray(concatenated)), "1");
    // Here the range itself spans four billion elements, so the call has to raise MemoryError
    // instead of attempting the allocation.
    EXPECT_TRUE(raisesScriptError(
        core(), [&] { an::slice(core(), maker(), o->atom(), 0, 4294967295.0); }, BuiltinClassId::MemoryError, 1000));
    // The end is clamped to the length, 4000000000 - 3999999996 = 4, and four holes print as three
    // commas.
    EXPECT_EQ(elements(resultArray(an::slice(core(), maker(), o->atom(), 3999999996.0, 4294967295.0))), ",,,");

    // A real Array does contribute its length to concat, unlike the plain object above, so the
    // same size is an error here.
    ArrayObject* huge = newArray();
    huge->setLength(4000000000u);
    EXPECT_TRUE(raisesScriptError(
        core(), [&] { an::concat(core(), maker(), huge->atom(), args({})); }, BuiltinClassId::MemoryError, 1000));
}

TEST_P(ArrayNatives, SliceConcatIndexOf)
{
    ArrayObject* a = intArray({1, 2, 3, 2});
    // A NaN end counts as 0, which lies before the start 4 - 3 = 1, so the slice is empty.
    EXPECT_EQ(elements(resultArray(an::slice(core(), maker(), a->atom(), -3, NAN))), "");
    EXPECT_EQ(elements(resultArray(an::slice(core(), maker(), a->atom(), -3, 4294967295.0))), "2,3,2");
    // Array arguments are spread into their elements, while the string is appended as one element.
    Atom joined = an::concat(core(), maker(), a->atom(), args({intArray({7, 8})->atom(), str("s")}));
    EXPECT_EQ(elements(resultArray(joined)), "1,2,3,2,7,8,s");
    EXPECT_EQ(an::indexOf(core(), a->atom(), num(2), 0), 1);
    // -2 becomes 4 - 2 = 2, which skips the match at index 1 and finds the one at 3.
    EXPECT_EQ(an::indexOf(core(), a->atom(), num(2), -2), 3);
    // The comparison is strict: the string 2 does not match the number 2.
    EXPECT_EQ(an::indexOf(core(), a->atom(), str("2"), 0), -1);
    EXPECT_EQ(an::lastIndexOf(core(), a->atom(), num(2), 2147483647), 3);
    EXPECT_EQ(an::lastIndexOf(core(), a->atom(), num(2), 2), 1);
    EXPECT_EQ(an::indexOf(core(), num(1), num(1), 0), -1);
}

TEST_P(ArrayNatives, ReverseAndUnshift)
{
    ArrayObject* a = intArray({1, 2, 3});
    an::reverse(core(), a->atom());
    EXPECT_EQ(elements(a), "3,2,1");
    // Index 0 holds the one value in a length of 3, so it moves to index 2. The missing partner
    // has to leave a hole at 0, not a stored undefined.
    OxmObject* o = newObject();
    o->setUintProperty(0, num(1));
    o->setAtomProperty(lengthName(), num(3));
    an::reverse(core(), o->atom());
    EXPECT_FALSE(o->hasUintProperty(0));
    EXPECT_EQ(text(o->getUintProperty(2)), "1");
    // The new length, 3 + 2, is returned, and the inserted items keep their order.
    EXPECT_EQ(an::unshift(core(), a->atom(), args({str("a"), str("b")})), 5u);
    EXPECT_EQ(elements(a), "a,b,3,2,1");
}

TEST_P(ArrayNatives, SplitFillsAnArray)
{
    ArrayObject* a = newArray();
    ArraySplitSink sink(a);
    StringClassNatives::_split(core(), core()->strings().newStringLatin1("a,,b"), str(","), StringClassNatives::kNoSplitLimit, sink);
    // The empty piece between the commas is stored as an empty string, so it counts in the length
    // and leaves no hole.
    EXPECT_EQ(a->getLength(), 3u);
    EXPECT_EQ(utf8Of(an::join(core(), a->atom(), str("|"))), "a||b");
    EXPECT_TRUE(a->isHoleFree());
}

QX_CORE_TEST_MODES(ArrayNatives);

} // namespace
} // namespace qorex::test
