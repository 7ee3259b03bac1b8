// AMF3 through ByteArray.readObject/writeObject: exact bytes of values,
// references, round trips, and hostile input refused without large
// allocations or deep native recursion.

#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/builtins/bytes/ByteStreamTestSupport.h"
#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayClass.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/date/DateClass.h"
#include "vm/builtins/dictionary/DictionaryClass.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs values through a script-visible ByteArray: written() turns an atom into AMF3 bytes with
// writeObject, and readBack() turns bytes into an atom with readObject. Tests either compare
// written() with literal bytes, feed readBack() handmade bytes, or chain the two for a round trip.
// Both helpers start from a new ByteArray, so no position or endian setting carries over from one
// call to the next.
class Amf3Test : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        installEmptyBodies();   // constructors of the classes read
    }
    // An id registered here also needs a branch in makeNativeClass, which returns null for ids it
    // does not handle.
    void addNativeClasses(std::vector<NativeClassEntry>& classes) override
    {
        addNative(classes, BuiltinClassId::ByteArray, sizeof(ByteArrayClass), sizeof(ByteArrayObject));
        addNative(classes, BuiltinClassId::Date, sizeof(DateClass), sizeof(DateObject));
    }
    ClassClosure* makeNativeClass(int32_t id, DispatchTable* cvtable, ClassClosure*) override
    {
        if (BuiltinClassId(id) == BuiltinClassId::ByteArray)
            return makeByteArrayClass(cvtable);
        if (BuiltinClassId(id) == BuiltinClassId::Dictionary)
            return DictionaryClass::create(gc(), cvtable);
        if (BuiltinClassId(id) == BuiltinClassId::Date)
            return DateClass::create(cvtable);
        return nullptr;
    }
    ClassClosure* cls(BuiltinClassId id) { return m_toplevel->getBuiltinClass(id); }
    // Filling goes straight to the buffer; the position is then set to 0 so that a following
    // readObject starts at the first byte.
    ByteArrayObject* newBytes(const Bytes& bytes = {})
    {
        ByteArrayObject* a = ByteArrayObject::create(cls(BuiltinClassId::ByteArray));
        putBytes(a->array()->buffer(), bytes);
        a->set_position(0);
        return a;
    }
    // Returns the whole buffer, which holds this value alone because the array was empty before
    // the call.
    Bytes written(Atom value)
    {
        ByteArrayObject* a = newBytes();
        a->writeObject(value);
        return bytesOf(a->array()->buffer());
    }
    // Reads one value from the front; bytes left over after it are not reported.
    Atom readBack(const Bytes& bytes) { return newBytes(bytes)->readObject(); }
    // Takes Latin-1, one byte a character. UTF-8 text beyond ASCII needs newStringUTF8, as in
    // ValuesRoundTrip.
    Atom str(const char* text) { return core()->strings().internStringLatin1(text)->toAtom(); }
    Atom num(double v) { return core()->doubleToAtom(v); }
    ArrayObject* newArray(std::initializer_list<Atom> values)
    {
        auto* a = static_cast<ArrayObject*>(m_toplevel->newArray(values.begin(), uint32_t(values.size())));
        return a;
    }
};

TEST_P(Amf3Test, PrimitivesHaveTheirExactBytes)
{
    struct Case {
        Atom value;
        Bytes bytes;
    };
    // Integers travel as U29: seven bits a byte with the high bit meaning more follow, and eight
    // bits in a fourth byte. So 0x80 is 81 00, and -1 is its 29-bit two's complement, four times
    // FF. 268435455 (2^28 - 1) is the largest integer that fits the signed range; one more goes
    // out as a double under marker 5. A string's U29 is its byte length shifted left with the low
    // bit set: "ab" gives 2 << 1 | 1 = 5.
    const Case cases[] = {
        {kUndefinedAtom, {0x00}},
        {kNullObjectAtom, {0x01}},
        {kFalseAtom, {0x02}},
        {kTrueAtom, {0x03}},
        {num(1), {0x04, 0x01}},
        {num(-1), {0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {num(268435455), {0x04, 0xBF, 0xFF, 0xFF, 0xFF}},
        {num(0x80), {0x04, 0x81, 0x00}},
        {num(0x10000000), {0x05, 0x41, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {num(1.5), {0x05, 0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {str(""), {0x06, 0x01}},
        {str("ab"), {0x06, 0x05, 0x61, 0x62}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.value), c.bytes) << c.value;
}

TEST_P(Amf3Test, ByteOrderOfTheStreamDoesNotChangeTheBytes)
{
    ByteArrayObject* a = newBytes();
    // The endian setting governs the array's own number methods; the double inside an AMF3 value
    // stays big-endian, 3F F8 first.
    a->set_endian(core()->strings().internStringLatin1("littleEndian"));
    a->writeObject(num(1.5));
    EXPECT_EQ(bytesOf(a->array()->buffer()), (Bytes{0x05, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}));
}

TEST_P(Amf3Test, ArraysAndStringReferences)
{
    // The count 4 becomes 4 << 1 | 1 = 9, and the 01 after it is the empty name closing the named
    // part. The second "ab" is 06 00, string reference 0. The empty string is written inline both
    // times (06 01), since it never takes a table entry.
    ArrayObject* twice = newArray({str("ab"), str("ab"), str(""), str("")});
    EXPECT_EQ(written(twice->atom()), (Bytes{0x09, 0x09, 0x01, 0x06, 0x05, 0x61, 0x62, 0x06, 0x00, 0x06, 0x01, 0x06, 0x01}));

    ArrayObject* withName = newArray({num(1), num(2)});
    // Named entries come before the dense ones although they were set later: 03 61 04 03 is a = 3,
    // 01 ends the names, then 1 and 2 follow.
    withName->setAtomProperty(str("a"), num(3));
    EXPECT_EQ(written(withName->atom()), (Bytes{0x09, 0x05, 0x03, 0x61, 0x04, 0x03, 0x01, 0x04, 0x01, 0x04, 0x02}));

    // A hole ends the dense part; later elements travel as names.
    ArrayObject* holed = newArray({});
    holed->setUintProperty(0, num(7));
    holed->setUintProperty(2, num(9));
    // Only index 0 counts as dense (1 << 1 | 1 = 3). Index 2 goes out first under the name "2",
    // byte 32, with the value 9; the dense 7 closes the value.
    EXPECT_EQ(written(holed->atom()), (Bytes{0x09, 0x03, 0x03, 0x32, 0x04, 0x09, 0x01, 0x04, 0x07}));

    // An array containing itself is a reference to index 0.
    ArrayObject* cyclic = newArray({});
    // The writer has to enter the array in its object table before writing the elements; otherwise
    // this value would recurse without end.
    cyclic->setUintProperty(0, cyclic->atom());
    EXPECT_EQ(written(cyclic->atom()), (Bytes{0x09, 0x03, 0x01, 0x09, 0x00}));
}

TEST_P(Amf3Test, PlainObjectsShareTraitsAndReadBack)
{
    // The two objects have different dynamic names yet share one traits entry, because dynamic
    // names are not part of the traits. In 0B the low bits say inline object, inline traits, not
    // externalizable and dynamic, with a sealed count of 0 above them.
    OxmObject* first = newObject();
    first->setAtomProperty(str("x"), num(1));
    OxmObject* second = newObject();
    ArrayObject* both = newArray({first->atom(), second->atom(), first->atom()});
    EXPECT_EQ(written(both->atom()), (Bytes{0x09, 0x07, 0x01,                       // 3 dense
                                            0x0A, 0x0B, 0x01, 0x03, 0x78, 0x04, 0x01, 0x01,   // dynamic, no alias, x = 1
                                            0x0A, 0x01, 0x01,                        // traits index 0, no names
                                            0x0A, 0x02}));                           // object index 1

    Atom back = readBack(written(both->atom()));
    ASSERT_TRUE(isObjectAtom(back));
    auto* array = atomPointer<OxmObject>(back);
    ASSERT_EQ(array->getLengthProperty(), 3u);
    Atom o = array->getUintProperty(0);
    ASSERT_TRUE(isObjectAtom(o));
    EXPECT_EQ(atomPointer<OxmObject>(o)->getAtomProperty(str("x")), num(1));
    // Object atoms compare by identity, so this checks that the reference gave the same object and
    // not an equal copy; the next check keeps the second object distinct.
    EXPECT_EQ(array->getUintProperty(2), o);
    EXPECT_NE(array->getUintProperty(1), o);
}

TEST_P(Amf3Test, ValuesRoundTrip)
{
    OxmObject* nested = newObject();
    // Five bytes of UTF-8 for four characters, so a length counted in characters would cut the
    // text short.
    nested->setAtomProperty(str("name"), core()->strings().newStringUTF8("caf\xC3\xA9")->toAtom());
    nested->setAtomProperty(str("list"), newArray({num(-5), num(2.25), kTrueAtom, kNullObjectAtom})->atom());
    Bytes first = written(nested->atom());
    Atom back = readBack(first);
    // Dynamic names are written in table order, which two tables with the
    // same names need not share: the copy is compared by value.
    EXPECT_EQ(written(back).size(), first.size());
    ASSERT_TRUE(isObjectAtom(back));
    Atom name = atomPointer<OxmObject>(back)->getAtomProperty(str("name"));
    ASSERT_TRUE(isStringAtom(name));
    EXPECT_EQ(utf8Of(atomPointer<String>(name)), "caf\xC3\xA9");
    Atom list = atomPointer<OxmObject>(back)->getAtomProperty(str("list"));
    ASSERT_TRUE(isObjectAtom(list));
    auto* elements = atomPointer<OxmObject>(list);
    ASSERT_EQ(elements->getLengthProperty(), 4u);
    EXPECT_EQ(numberAtomValue(elements->getUintProperty(0)), -5.0);
    EXPECT_EQ(numberAtomValue(elements->getUintProperty(1)), 2.25);
    EXPECT_EQ(elements->getUintProperty(2), kTrueAtom);
    EXPECT_EQ(elements->getUintProperty(3), kNullObjectAtom);

    // Integer atoms come back as integers, a large double as a double.
    EXPECT_EQ(readBack({0x04, 0xFF, 0xFF, 0xFF, 0xFF}), num(-1));
    // Compared by numeric value, which leaves open what kind of atom the reader returns for a
    // whole number that travelled as a double.
    EXPECT_EQ(numberAtomValue(readBack(written(num(0x10000000)))), double(0x10000000));
    EXPECT_TRUE(std::isnan(numberAtomValue(readBack(written(num(NAN))))));

    ByteArrayObject* payload = newBytes({1, 2, 3});
    Atom bytes = readBack(written(payload->atom()));
    // The dynamic type is checked first because the atomPointer cast below relies on it.
    ASSERT_NE(dynamic_cast<ByteArrayObject*>(atomPointer<OxmObject>(bytes)), nullptr);
    EXPECT_EQ(bytesOf(atomPointer<ByteArrayObject>(bytes)->array()->buffer()), (Bytes{1, 2, 3}));
}

TEST_P(Amf3Test, MalformedInputRaisesItsError)
{
    struct Case {
        const char* what;
        Bytes bytes;
        BuiltinClassId error;
        int32_t id;
    };
    // The reference cases use index 1 or 0 while the lists are still empty: 06 02 is string 2 >> 1
    // = 1, and 0A 05 is traits 5 >> 2 = 1. The length cases claim more than follows: 0C 81 01
    // announces 129 >> 1 = 64 bytes with one present, and 0F 05 announces two doubles with eight
    // bytes present. They must fail on the remaining input before storage of the claimed size is
    // allocated.
    const Case cases[] = {
        {"marker 20", {20}, BuiltinClassId::RangeError, 2006},
        {"inline marker 18", {18, 0x01}, BuiltinClassId::ArgumentError, 2004},
        {"string reference beyond the list", {0x06, 0x02}, BuiltinClassId::RangeError, 2006},
        {"object reference beyond the list", {0x0A, 0x00}, BuiltinClassId::RangeError, 2006},
        {"traits reference beyond the list", {0x0A, 0x05}, BuiltinClassId::RangeError, 2006},
        {"truncated double", {0x05, 0x3F}, BuiltinClassId::EOFError, 2030},
        {"string longer than the input", {0x06, 0xFF, 0xFF, 0xFF, 0xFF}, BuiltinClassId::EOFError, 2030},
        {"int vector of 0x0FFFFFFF elements", {0x0D, 0xBF, 0xFF, 0xFF, 0xFF, 0x00, 1, 2, 3, 4}, BuiltinClassId::EOFError, 2030},
        {"double vector longer than the input", {0x0F, 0x05, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, BuiltinClassId::EOFError, 2030},
        {"array of 0x0FFFFFFF elements", {0x09, 0xBF, 0xFF, 0xFF, 0xFF, 0x01}, BuiltinClassId::EOFError, 2030},
        {"byte array longer than the input", {0x0C, 0x81, 0x01, 0x00}, BuiltinClassId::EOFError, 2030},
        {"dictionary with a numeric key", {0x11, 0x03, 0x00, 0x04, 0x01, 0x04, 0x02}, BuiltinClassId::ArgumentError, 2004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectScriptError(core(), [&] { readBack(c.bytes); }, c.error, c.id, {});
    }
}

// 13 is binary 1 0011: inline object, inline traits, neither externalizable nor dynamic, one
// sealed member. The alias length 07 stands for three bytes. Without a registered class the sealed
// member becomes an ordinary property of a plain Object. In the second input, 07 sets the
// externalizable bit, and there the reader has no fallback: it raises an error carrying the alias.
TEST_P(Amf3Test, AnUnregisteredAliasReadsAsAPlainObject)
{
    // Sealed member "a" of class alias "p.Q", then no dynamic part.
    Bytes bytes = {0x0A, 0x13, 0x07, 0x70, 0x2E, 0x51, 0x03, 0x61, 0x04, 0x05};
    Atom back = readBack(bytes);
    ASSERT_TRUE(isObjectAtom(back));
    EXPECT_EQ(atomPointer<OxmObject>(back)->traits(), cls(BuiltinClassId::Object)->ivtable()->traits());
    EXPECT_EQ(atomPointer<OxmObject>(back)->getAtomProperty(str("a")), num(5));
    // Externalizable traits naming a class that is not externalizable.
    expectScriptError(core(), [&] { readBack({0x0A, 0x07, 0x07, 0x70, 0x2E, 0x51}); }, BuiltinClassId::ArgumentError, 2173,
                      {"p.Q"});
}

TEST_P(Amf3Test, DeepNestingRaisesStackOverflow)
{
    // The test thread's core has no limit of its own: 256 KiB below here.
    // Collecting on every allocation, a shallower nesting within a smaller
    // budget (64 KiB: at least 16 bytes a level, whatever the compiler's
    // frames) still passes it.
    const bool greedy = GetParam() == KKgc::GCConfig::kModeGreedy;
    // The stack grows downwards, so the limit is an address below this frame. 256 KiB over 100000
    // levels leaves under three bytes a level, which no native recursion can fit in.
    core()->interrupts().setStackLimit(uintptr_t(__builtin_frame_address(0)) - (greedy ? 64 : 256) * 1024);
    const int depth = greedy ? 4000 : 100000;
    Bytes deep;
    // Each round opens an array with one dense element and no names; the null pushed after the
    // loop is the innermost element.
    for (int i = 0; i < depth; ++i) {
        deep.push_back(0x09);
        deep.push_back(0x03);
        deep.push_back(0x01);
    }
    deep.push_back(0x01);
    expectScriptError(core(), [&] { readBack(deep); }, BuiltinClassId::Error, 1023, {});

    ArrayObject* chain = newArray({});
    // Keeps the head reachable while thousands of allocations follow. Each new array is linked to
    // the tail before the next is allocated, so the entire chain hangs from this slot.
    m_rooted[2] = chain;
    ArrayObject* tail = chain;
    for (int i = 0; i < depth; ++i) {
        ArrayObject* next = newArray({});
        tail->setUintProperty(0, next->atom());
        tail = next;
    }
    expectScriptError(core(), [&] { written(chain->atom()); }, BuiltinClassId::Error, 1023, {});
    // The limit is an address relative to this frame and means nothing once the test returns; 0
    // goes back to no limit.
    core()->interrupts().setStackLimit(0);
}

// Marker 8, the U29 1 of an inline value and the time as a big-endian
// double; a second occurrence is a reference; NaN stays invalid.
TEST_P(Amf3Test, DatesRoundTripWithTheirTime)
{
    ClassClosure* dateClass = cls(BuiltinClassId::Date);
    // argv[0] is the receiver and is not counted, hence an argument count of 1 for two atoms.
    auto newDate = [&](double t) {
        Atom argv[2] = {dateClass->atom(), num(t)};
        return dateClass->construct(1, argv);
    };
    EXPECT_EQ(written(newDate(0)), (Bytes{0x08, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(written(newDate(86400000)), (Bytes{0x08, 0x01, 0x41, 0x94, 0x99, 0x70, 0, 0, 0, 0}));
    // Covers the epoch, times on both sides of it, 8.64e15 as the largest time a Date can hold,
    // and the invalid date.
    for (double t : {0.0, 1.5e12, -1e12, 8.64e15, double(NAN)}) {
        SCOPED_TRACE(t);
        Atom back = readBack(written(newDate(t)));
        auto* date = dynamic_cast<DateObject*>(atomPointer<OxmObject>(back));
        ASSERT_NE(date, nullptr);
        double got = date->date().getTime();
        // NaN is unequal to itself, so the invalid date needs its own test.
        EXPECT_TRUE(std::isnan(t) ? std::isnan(got) : got == t);
    }
    Atom d = newDate(1000);
    // The array takes object index 0 and the first date index 1, so the second date is 1 << 1 = 2.
    // Dates share the object table with arrays and objects.
    Bytes twice = written(newArray({d, d})->atom());
    ASSERT_GE(twice.size(), 2u);
    EXPECT_EQ(Bytes(twice.end() - 2, twice.end()), (Bytes{0x08, 0x02}));   // the second is reference 1
    Atom back = readBack(twice);
    OxmObject* list = atomPointer<OxmObject>(back);
    // The reader must enter dates in its table too, or the reference would not lead back to the
    // same Date object.
    EXPECT_EQ(list->getUintProperty(0), list->getUintProperty(1));
}

QX_CORE_TEST_MODES(Amf3Test);

} // namespace
} // namespace qorex::test
