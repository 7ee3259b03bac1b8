// The AMF3 writer and reader byte for byte, and the rules of their tables.

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "tests/services/telemetry/Amf3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace services::telemetry::test {
namespace {

using namespace amf3;

// Each test gets a new fixture and so a context with empty reference tables. Within a test the
// context is shared by every writer and source built on it, so strings and objects sent earlier
// can come back as references.
class Amf3CodecTest : public ::testing::Test {
protected:
    // Runs the given writes on a new writer over the fixture's context and returns a copy of its
    // bytes. The bytes start empty on each call but the context's tables do not, so a second call
    // in the same test may write a reference where the first wrote a string.
    Bytes written(const std::function<void(Amf3Writer&)>& write)
    {
        BytesWriter writer(&m_context);
        write(writer);
        return writer.bytes;
    }

    // Writer and reader tables are separate within the context, so a test can write and then read
    // back through it. A test that needs numbering from zero on one side makes a second
    // Amf3OwnedContext.
    Amf3OwnedContext m_context;
};

TEST_F(Amf3CodecTest, IntegerWritersChooseU29OrDouble)
{
    struct Case {
        std::function<void(Amf3Writer&)> write;
        const char* bytes;
    };
    // An integer fits if it lies in -268435456 to 268435455, the range of 29 signed bits; one step
    // outside, it becomes marker 05 and a double. The first three bytes carry seven bits each and
    // the fourth carries eight: 128 is 81 00, one times 128 plus zero, and -1 sets 29 bits, giving
    // FF FF FF FF.
    const Case cases[] = {
        {[](Amf3Writer& w) { w.writeInt(-268435456); }, "04 C0 80 80 00"},
        {[](Amf3Writer& w) { w.writeInt(268435455); }, "04 BF FF FF FF"},
        {[](Amf3Writer& w) { w.writeInt(268435456); }, "05 41 B0 00 00 00 00 00 00"},
        {[](Amf3Writer& w) { w.writeInt(-268435457); }, "05 C1 B0 00 00 01 00 00 00"},
        {[](Amf3Writer& w) { w.writeInt(127); }, "04 7F"},
        {[](Amf3Writer& w) { w.writeInt(128); }, "04 81 00"},
        {[](Amf3Writer& w) { w.writeInt(16384); }, "04 81 80 00"},
        {[](Amf3Writer& w) { w.writeInt(-1); }, "04 FF FF FF FF"},
        {[](Amf3Writer& w) { w.writeUint(0x0FFFFFFF); }, "04 BF FF FF FF"},
        {[](Amf3Writer& w) { w.writeUint(0x10000000); }, "05 41 B0 00 00 00 00 00 00"},
        {[](Amf3Writer& w) { w.writeUint64(uint64_t(1) << 40); }, "05 42 70 00 00 00 00 00 00"},
        {[](Amf3Writer& w) { w.writeInt64(-5); }, "04 FF FF FF FB"},
        {[](Amf3Writer& w) { w.writeDouble(1.0); }, "05 3F F0 00 00 00 00 00 00"},
        {[](Amf3Writer& w) { w.writeDouble(NAN); }, "05 7F F8 00 00 00 00 00 00"},
        {[](Amf3Writer& w) { w.writeBool(true); w.writeBool(false); }, "03 02"},
        {[](Amf3Writer& w) { w.writeValue(Amf3Value::undefined()); w.writeValue(Amf3Value()); }, "01 01"},
        {[](Amf3Writer& w) { w.writeString(static_cast<const char*>(nullptr)); }, "01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(written(c.write)), c.bytes);
}

// The same bytes are read as signed and as unsigned. Both readers also accept a double, which they
// truncate and hold within the range of the result type.
TEST_F(Amf3CodecTest, IntegerReadersSignExtendAndSaturate)
{
    struct Case {
        const char* bytes;
        int32_t asInt;
        uint32_t asUint;
    };
    // For an integer, readInt extends the sign from the highest of the 29 bits while readUint
    // returns the bits as they are, so FF FF FF FF is -1 or 0x1FFFFFFF. For a double, pi becomes 3
    // in both, and -5.0 becomes 0 when read as unsigned.
    const Case cases[] = {
        {"04 FF FF FF FF", -1, 0x1FFFFFFF},
        {"04 C0 80 80 00", -268435456, 0x10000000},
        {"04 7F", 127, 127},
        {"05 41 F0 00 00 00 00 00 00", INT32_MAX, 0x0},    // 2^32
        {"05 C0 14 00 00 00 00 00 00", -5, 0},             // -5.0
        {"05 40 09 21 FB 54 44 2D 18", 3, 3},              // pi
    };
    for (const Case& c : cases) {
        BytesSource a(&m_context, hex(c.bytes));
        int32_t i = 0;
        EXPECT_TRUE(a->readInt(i)) << c.bytes;
        EXPECT_EQ(i, c.asInt) << c.bytes;
        // Reading consumes the bytes, so the unsigned read needs a source of its own over the same
        // input.
        BytesSource b(&m_context, hex(c.bytes));
        uint32_t u = 0;
        EXPECT_TRUE(b->readUint(u)) << c.bytes;
        // For 2^32 the unsigned result is compared with UINT32_MAX, and the row's asUint is not
        // used. A change to that row's text has to be repeated in this condition.
        if (std::string(c.bytes) == "05 41 F0 00 00 00 00 00 00")
            EXPECT_EQ(u, UINT32_MAX);
        else
            EXPECT_EQ(u, c.asUint) << c.bytes;
    }
}

// readDouble is strict about the marker: an integer is bad data and is not converted, although
// readInt accepts a double. Input that stops inside the value, such as three of the eight bytes,
// is reported as needing more data instead.
TEST_F(Amf3CodecTest, ReaderErrorsByKind)
{
    struct Case {
        const char* bytes;
        int32_t error;
    };
    const Case cases[] = {
        {"04 01", kBadData},        // readDouble of an integer
        {"05 3F F0 00", kNeedMoreData},
        {"", kNeedMoreData},
    };
    for (const Case& c : cases) {
        BytesSource source(&m_context, hex(c.bytes));
        double d = 0;
        EXPECT_FALSE(source->readDouble(d)) << c.bytes;
        EXPECT_EQ(source->error(), c.error) << c.bytes;
        // A failed read still writes its output: d was 0 before the call and is -1.0 after it. A
        // caller cannot count on its earlier value surviving.
        EXPECT_EQ(d, -1.0);
        // Once set, the error stays and every read fails.
        bool b;
        EXPECT_FALSE(source->readBool(b));
    }
}

TEST_F(Amf3CodecTest, StringsAreSentOnceAndTheEmptyStringNever)
{
    const Bytes bytes = written([](Amf3Writer& w) {
        w.writeString("");
        w.writeString("hello");
        w.writeString("");
        w.writeString("hello");
        w.writeString("world");
    });
    // The byte after marker 06 is the length doubled plus one for a string sent inline, so the
    // five letters of "hello" give 0B. The low bit is clear for a reference, so the second "hello"
    // is 00, entry 0 of the table.
    EXPECT_EQ(hexOf(bytes), "06 01 06 0B 68 65 6C 6C 6F 06 01 06 00 06 0B 77 6F 72 6C 64");
    EXPECT_EQ(m_context.writerTables->stringCount(), 2);

    BytesSource source(&m_context, bytes);
    std::vector<std::string> read;
    for (int i = 0; i < 5; ++i) {
        std::optional<std::string> s;
        ASSERT_TRUE(source->readString(s));
        read.push_back(*s);
    }
    EXPECT_EQ(read, (std::vector<std::string> {"", "hello", "", "hello", "world"}));
    // The reader has to number strings exactly as the writer did, or later references would name
    // the wrong text. Both tables end with two entries, "hello" and "world".
    EXPECT_EQ(m_context.readerTables->stringCount(), 2u);
}

// The first two records of a connection, as the format's description gives them.
TEST_F(Amf3CodecTest, RecordsShareTraitsAndStringsAcrossValues)
{
    // The traits are static because the local struct below uses them, and a local class cannot use
    // an automatic variable of its function.
    static const Amf3StaticTraits valueTraits(".value", {"name", "value"});
    struct ValueRecord final : Amf3RecordObject {
        ValueRecord(const char* name, Amf3Value value) : name(name), value(std::move(value)) { }
        const Amf3Traits* traits() const override { return &valueTraits; }
        // The values carry no names of their own, so they must be written in the order the traits
        // list them: name first, then value.
        void writeSealedMembers(Amf3Writer& w) override
        {
            w.writeString(name);
            w.writeValue(value);
        }
        uint8_t marker() const override { return kObject; }
        const char* name;
        Amf3Value value;
    };
    BytesWriter writer(&m_context);
    ValueRecord version(".tlm.version", Amf3Value::string("3,2"));
    writer.writeObject(&version);
    // The byte 23 announces two sealed members with traits sent inline: 2 shifted left by four,
    // plus 3. The class name and the two member names follow once, before the values.
    EXPECT_EQ(hexOf(writer.bytes),
              "0A 23 0D 2E 76 61 6C 75 65 09 6E 61 6D 65 0B 76 61 6C 75 65 06 19 2E 74 6C 6D 2E 76 65 72 73 69 6F 6E 06 07 33 2C 32");
    // Clearing the bytes leaves the tables as they are, so the second record refers to traits 0
    // with the single byte 01 and repeats neither class nor member names.
    writer.bytes.clear();
    ValueRecord meta(".tlm.meta", Amf3Value::number(0.0));
    writer.writeObject(&meta);
    EXPECT_EQ(hexOf(writer.bytes), "0A 01 06 13 2E 74 6C 6D 2E 6D 65 74 61 05 00 00 00 00 00 00 00 00");
    EXPECT_EQ(writer.valueCount(), 2);
    // Records are counted, never entered: the second got no reference.
    EXPECT_EQ(m_context.writerTables->findObject(&meta), -1);
}

TEST_F(Amf3CodecTest, RegisteredClassSkipsMembersItLacks)
{
    Amf3ClassRegistry registry;
    registry.registerClass(&CountedRecord::staticTraits());
    // The context keeps the registry's address, so the registry must stay alive for as long as
    // records are read through it.
    m_context.registry = &registry;
    // test.node {id: 7, extra: "x", next: null}: traits of three members.
    const Bytes bytes = hex("0A 33 13 74 65 73 74 2E 6E 6F 64 65 05 69 64 0B 65 78 74 72 61 09 6E 65 78 74 04 07 06 03 78 01");
    // The byte 33 announces three sealed members, and their values follow in the order of the
    // names. The value of extra still has to be read in full, or next would be taken from the
    // wrong place.
    BytesSource source(&m_context, bytes);
    Amf3Object* object = nullptr;
    ASSERT_TRUE(source->readObject(object));
    // The cast succeeds if the reader made the registered class; without the registration it would
    // have no reason to know this type.
    auto* record = dynamic_cast<CountedRecord*>(object);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, 7);
    EXPECT_EQ(record->next.kind(), kNull);
    EXPECT_EQ(source->available(), 0u);
    // The table's reference keeps the record alive, so object and record must not be used after
    // this line. A live count of 0 shows that nothing else held it.
    m_context.readerTables->clearObjects();
    EXPECT_EQ(CountedRecord::live, 0);
}

TEST_F(Amf3CodecTest, AnonymousObjectsRoundTripWithDynamicMembers)
{
    // {a: 1, b: "x"} sealed a, dynamic b, of class "p.Q".
    const Bytes bytes = hex("0A 1B 07 70 2E 51 03 61 04 01 03 62 06 03 78 01");
    // The byte 1B means one sealed member, with the dynamic flag 8 set and the traits inline. The
    // value of a comes first, then b as a name and value pair, and a closing 01 ends the dynamic
    // members.
    Amf3Value value = readOne(&m_context, bytes);
    auto* object = static_cast<Amf3AnonymousObject*>(value.asObject());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->traits()->className(), "p.Q");
    EXPECT_EQ(object->sealedValue(0).asInt(), 1);
    ASSERT_EQ(object->dynamicCount(), 1u);
    EXPECT_EQ(object->dynamicValue(0).asString(), "x");
    // A second context starts its numbering from zero, as the input did. The names and the class
    // are therefore written inline again, and the bytes can be compared directly.
    Amf3OwnedContext other;
    BytesWriter writer(&other);
    writer.writeValue(value);
    EXPECT_EQ(hexOf(writer.bytes), hexOf(bytes));
}

TEST_F(Amf3CodecTest, BadReferencesAndMarkers)
{
    struct Case {
        const char* bytes;
        int32_t error;
    };
    // A clear low bit marks a reference, so 0A 02 asks for object 1; 0A 05 is an inline object
    // that asks for traits 1, since 5 shifted right by two is 1. In the last row the outer array
    // is object 0 and the date object 1, so 09 02 finds an entry, but not an array.
    const Case cases[] = {
        {"0A 02", kBadData},                 // object 1 never sent
        {"0A 05", kBadData},                 // traits 1 never sent
        {"06 04", kBadData},                 // string 2 never sent
        {"09 05 01 04", kNeedMoreData},      // two dense values, one there
        {"09 03 01 12", kBadData},           // a marker above 17 inside a value
        {"0D 81 7D 00", kNeedMoreData},      // 1000 int32 announced, none there
        {"06 0B 61 62", kNeedMoreData},      // a string longer than the bytes
        {"09 FF FF FF 7F 01", kNeedMoreData}, // a dense count beyond the input
        // A reference to a value of another kind: the date is object 1.
        {"09 05 01 08 01 00 00 00 00 00 00 00 00 09 02", kBadData},
    };
    for (const Case& c : cases) {
        BytesSource source(&m_context, hex(c.bytes));
        Amf3Value value;
        EXPECT_FALSE(source->readValue(value)) << c.bytes;
        EXPECT_EQ(source->error(), c.error) << c.bytes;
        // A case may have entered strings or objects before it failed. Clearing keeps them from
        // satisfying a reference in the next case.
        m_context.readerTables->clearAll();
    }
    // At the top, a marker above 17 fails without an error.
    BytesSource top(&m_context, hex("12"));
    Amf3Value value;
    EXPECT_FALSE(top->readValue(value));
    // Here a false result comes without an error code, so a caller has to check what readValue
    // returns and not just error().
    EXPECT_EQ(top->error(), kNoError);
}

TEST_F(Amf3CodecTest, NestingIsBounded)
{
    // Each level is three bytes: the array marker, 03 for one dense value, and 01 for no
    // associative part. A null sits in the middle, so the result is well formed at any depth and a
    // refusal can come just from the limit.
    auto nested = [](uint32_t depth) {
        Bytes bytes;
        for (uint32_t i = 0; i < depth; ++i)
            bytes.insert(bytes.end(), {kArray, 0x03, 0x01});   // [ ... ] of one dense value
        bytes.push_back(kNull);
        return bytes;
    };
    BytesSource deepest(&m_context, nested(kMaxAmf3ReadDepth));
    Amf3Value value;
    EXPECT_TRUE(deepest->readValue(value)) << deepest->error();
    // The value and the table both hold on to the nested arrays. Both are released so that the
    // second read starts with an empty object table.
    value.reset();
    m_context.readerTables->clearObjects();
    BytesSource deeper(&m_context, nested(kMaxAmf3ReadDepth + 1));
    EXPECT_FALSE(deeper->readValue(value));
    EXPECT_EQ(deeper->error(), kBadData);
    m_context.readerTables->clearObjects();
}

// The announced size is compared with the bytes at hand before the vector is filled, so a short
// input gives neither a partly filled vector nor a table entry.
TEST_F(Amf3CodecTest, ShortVectorReadsNoElement)
{
    Bytes bytes = hex("0D 8F 51 00");   // 1000 int32, not fixed
    // 8F 51 is 2001, which is 1000 elements and the inline bit. They take 4000 bytes, so 3999
    // leaves the input one byte short, the smallest shortage possible.
    bytes.resize(bytes.size() + 3999, 0xAB);
    BytesSource source(&m_context, bytes);
    Amf3IntVector* vector = nullptr;
    EXPECT_FALSE(source->readIntVector(vector));
    EXPECT_EQ(source->error(), kNeedMoreData);
    // A vector that failed to read must take no index, or the objects after it would be numbered
    // differently from the sender's.
    EXPECT_EQ(m_context.readerTables->objectCount(), 0u);
    EXPECT_EQ(source->available(), 4000u);   // header read; nothing of the elements
}

TEST_F(Amf3CodecTest, VectorsRoundTrip)
{
    const int32_t ints[] = {-1, 0, 7};
    const double doubles[] = {0.5, -2};
    // The new vector is handed to an Amf3Value right after it is filled, and the value holds it
    // from then on. The object vector later shares this same vector as its second element.
    auto* iv = new Amf3IntVector(3, true);
    for (uint32_t i = 0; i < 3; ++i)
        (*iv)[i] = ints[i];
    (*iv)[5] = 99;   // beyond the count: the scratch slot
    Amf3Value intVector = Amf3Value::object(iv);
    Amf3Value doubleVector = Amf3Value::object(new Amf3DoubleVector(doubles, 2));
    auto* ov = new Amf3ObjectVector(2, "p.T");
    (*ov)[0] = Amf3Value::string("s");
    (*ov)[1] = intVector;
    Amf3Value objectVector = Amf3Value::object(ov);
    const Bytes bytes = written([&](Amf3Writer& w) {
        w.writeValue(intVector);
        w.writeValue(doubleVector);
        w.writeValue(objectVector);
    });
    // 07 is a count of three with the inline bit, and 01 marks the vector as fixed. The elements
    // follow as four bytes each, highest byte first: -1, 0 and 7. The 99 stored beyond the count
    // is not among them.
    EXPECT_EQ(hexOf(Bytes(bytes.begin(), bytes.begin() + 15)), "0D 07 01 FF FF FF FF 00 00 00 00 00 00 00 07");
    Amf3OwnedContext other;
    BytesSource source(&other, bytes);
    Amf3Value a, b, c;
    // The && keeps the reads in the order of writing and stops at the first failure, so a later
    // value is not read from the wrong place.
    ASSERT_TRUE(source->readValue(a) && source->readValue(b) && source->readValue(c));
    ASSERT_TRUE(a.asIntVector());
    EXPECT_TRUE(a.asIntVector()->isFixed());
    EXPECT_EQ(a.asIntVector()->at(0), -1);
    EXPECT_EQ(a.asIntVector()->count(), 3u);
    EXPECT_EQ(b.asDoubleVector()->at(1), -2.0);
    ASSERT_TRUE(c.asObjectVector());
    EXPECT_EQ(c.asObjectVector()->typeName(), "p.T");
    // The int vector was written as a new value in a new top-level value.
    EXPECT_EQ((*c.asObjectVector())[1].asIntVector()->at(2), 7);
}

TEST_F(Amf3CodecTest, DictionaryKeysFollowKindAndValue)
{
    // {1: "i", 1.0: "d", undefined: "u", null: "n"}
    Amf3Value value = readOne(&m_context, hex("11 09 00 04 01 06 03 69 05 3F F0 00 00 00 00 00 00 06 03 64 00 06 03 75 01 06 03 6E"));
    Amf3Dictionary* dictionary = value.asDictionary();
    ASSERT_TRUE(dictionary);
    // Four pairs are announced but three entries remain. undefined and null are one key, so the
    // later "n" replaces "u", while the integer 1 and the double 1.0 stay separate keys.
    EXPECT_EQ(dictionary->entryCount(), 3u);
    Amf3Value found;
    ASSERT_TRUE(dictionary->get(Amf3Value::integer(1), found));
    EXPECT_EQ(found.asString(), "i");
    ASSERT_TRUE(dictionary->get(Amf3Value::number(1.0), found));
    EXPECT_EQ(found.asString(), "d");
    ASSERT_TRUE(dictionary->get(Amf3Value::undefined(), found));
    EXPECT_EQ(found.asString(), "n");
    EXPECT_FALSE(dictionary->has(Amf3Value::boolean(false)));
    // false and null share a hash, yet the lookup above did not find false. Equal hashes are
    // allowed for different keys because the kind is compared as well.
    EXPECT_EQ(Amf3Value::boolean(false).hash(), Amf3Value::null().hash());
}

TEST_F(Amf3CodecTest, BorrowedByteArraysAreNeverReferences)
{
    static const Amf3StaticTraits pairTraits(".pair", {"a", "b"});
    struct PairRecord final : Amf3RecordObject {
        const Amf3Traits* traits() const override { return &pairTraits; }
        void writeSealedMembers(Amf3Writer& w) override
        {
            // The same array is written twice in one record on purpose. An array entered in the
            // tables would come out as a short reference the second time.
            w.writeByteArray(bytes);
            w.writeByteArray(bytes);
        }
        Amf3ByteArray* bytes = nullptr;
    };
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The array works on the caller's ten bytes, which must outlive it. It cannot grow: the write
    // below is ignored and the size stays 10.
    Amf3ByteArray borrowed(ten, 10);
    PairRecord pair;
    pair.bytes = &borrowed;
    const Bytes bytes = written([&](Amf3Writer& w) { w.writeObject(&pair); });
    const std::string body = "0C 15 01 02 03 04 05 06 07 08 09 0A";
    // Each copy takes 12 bytes: the marker, 15 for a length of ten with the inline bit, and the
    // ten bytes. The last 24 bytes are therefore both copies in full.
    EXPECT_EQ(hexOf(Bytes(bytes.end() - 24, bytes.end())), body + " " + body);
    EXPECT_EQ(borrowed.available(), 0u);   // nothing to read, nothing to append
    borrowed.write(ten, 1);
    EXPECT_EQ(borrowed.size(), 10u);
}

TEST_F(Amf3CodecTest, ArraysKeepEncodedElementsWithTheirOwnTables)
{
    // [ "abcde", "abcde", 3 ] with associative k: "v".
    const Bytes bytes = hex("09 07 03 6B 06 03 76 01 06 0B 61 62 63 64 65 06 04 04 03");
    Amf3Value value = readOne(&m_context, bytes);
    Amf3Array* array = value.asArray();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->denseCount(), 3u);
    EXPECT_EQ(array->associativeCount(), 1u);
    // The dense stream: two references to string 2 of the array's tables
    // ("k" and "v" took 0 and 1), then the integer inline.
    const Bytes dense(array->dense().data(), array->dense().data() + array->dense().size());
    // The stream holds two bytes for each of the three elements. "abcde" was moved into the
    // array's own string table, so even its first use is a reference here, where the input had it
    // inline.
    EXPECT_EQ(dense.size(), 6u);
    EXPECT_EQ(dense[0], kString);
    EXPECT_EQ(dense[1] & 1, 0);
    EXPECT_EQ(dense[2], kString);
    EXPECT_EQ(dense[3], dense[1]);
    Amf3Value element;
    ASSERT_TRUE(array->readDense(element));
    EXPECT_EQ(element.asString(), "abcde");
    // The key has to be taken before its value, since readAssociativeValue reads the value that
    // belongs to the key just given. A null key marks the end.
    const std::string* key = array->nextKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, "k");
    ASSERT_TRUE(array->readAssociativeValue(element));
    EXPECT_EQ(element.asString(), "v");
    EXPECT_FALSE(array->nextKey());
    // Written again, in a writer of its own numbering: the same bytes.
    Amf3OwnedContext other;
    BytesWriter writer(&other);
    // One dense element and the associative part have been read by now, yet the whole array is
    // written. Reading from an array does not use up what it later writes.
    writer.writeValue(value);
    EXPECT_EQ(hexOf(writer.bytes), hexOf(bytes));
}

TEST_F(Amf3CodecTest, NonArrayValuesAreWrappedInAHolder)
{
    BytesSource source(&m_context, hex("04 05 09 03 01 04 06"));
    Amf3Array* single = nullptr;
    ASSERT_TRUE(source->readArray(single));
    ASSERT_TRUE(single);
    // A lone value comes back in an array object too, so the caller reads both forms with
    // readDense and uses isArray to tell them apart.
    EXPECT_FALSE(single->isArray());
    Amf3Value element;
    ASSERT_TRUE(single->readDense(element));
    EXPECT_EQ(element.asInt(), 5);
    Amf3Array* array = nullptr;
    ASSERT_TRUE(source->readArray(array));
    // The holder exists just on the reading side. Had it taken an index, each later reference from
    // the sender would be off by one.
    EXPECT_TRUE(array->isArray());
    // The holder took no index: the array is object 0.
    EXPECT_EQ(m_context.readerTables->getObject(0), array);
}

TEST_F(Amf3CodecTest, CopyingTurnsUndefinedIntoNullAndKeepsReferences)
{
    Bytes bytes = hex("00");
    const Bytes object = hex("0A 0B 01 03 61 0A 00 01");   // {a: <itself>}
    bytes.insert(bytes.end(), object.begin(), object.end());
    BytesSource source(&m_context, bytes);
    Amf3OwnedContext other;
    BytesWriter writer(&other);
    // The limit is 5 but the input holds two values, so the copy stops at the end of the input and
    // reports 2. The undefined takes no object index, so 0A 00 still means the object itself in
    // the output.
    EXPECT_EQ(copyValues(source.reader(), writer, 5), 2u);
    EXPECT_EQ(hexOf(writer.bytes), "01 0A 0B 01 03 61 0A 00 01");
    m_context.readerTables->clearObjects();
}

TEST_F(Amf3CodecTest, ArraysTakeDynamicMembersFromAPropertySource)
{
    Amf3AnonymousTraits traits("", 0, true);
    auto* object = new Amf3AnonymousObject(&traits);
    Amf3Value source = Amf3Value::object(object);
    object->addDynamic("a", Amf3Value::integer(1));
    object->addDynamic("b", Amf3Value::string("x"));
    auto* array = new Amf3Array(&m_context, true);
    Amf3Value held = Amf3Value::object(array);
    // Members are appended and not merged by name, so adding the same source twice gives four
    // entries, with a and b each present twice.
    array->addDynamicMembers(*object);
    array->addDynamicMembers(*object);   // the source starts again after its end
    EXPECT_EQ(array->associativeCount(), 4u);
    // The second round is shorter because its strings are known by then: 00 is "a", 02 is "b" and
    // 06 04 is the value "x", entries 0, 1 and 2 of the writer's table.
    EXPECT_EQ(hexOf(written([&](Amf3Writer& w) { w.writeValue(held); })), "09 01 03 61 04 01 03 62 06 03 78 00 04 01 02 06 04 01");
}

// Defined outside the test because a class local to a function cannot have a static data member.
// It adds no behaviour and serves to recognise what the factory made.
struct FactoryDictionary final : Amf3Dictionary {
    using Amf3Dictionary::Amf3Dictionary;
    static inline int count = 0;
};

TEST_F(Amf3CodecTest, DictionariesComeFromTheContextsFactory)
{
    using Made = FactoryDictionary;
    // The reader passes on the announced count and the weak flag from the input, here 1 and true
    // from the bytes 03 01. The factory has to hand both to the dictionary, or weakKeys() below
    // would not match what was sent.
    m_context.dictionaryFactory = [](uint32_t declared, bool weak, Amf3Context*) -> Amf3Dictionary* {
        ++Made::count;
        return new Made(declared, weak);
    };
    Amf3Value value = readOne(&m_context, hex("11 03 01 06 03 61 04 02"));
    ASSERT_TRUE(value.asDictionary());
    EXPECT_NE(dynamic_cast<Made*>(value.asDictionary()), nullptr);
    EXPECT_EQ(Made::count, 1);
    EXPECT_TRUE(value.asDictionary()->weakKeys());
    value.reset();
    m_context.readerTables->clearObjects();
}

TEST(Amf3ReferenceTables, WriterIndexesCountSkips)
{
    Amf3WriterTables tables;
    EXPECT_EQ(tables.findString("a"), -1);
    // A skipped string takes index 0 without being stored, so "a" gets index 1. This keeps the
    // numbering in step with a reader that did enter that string.
    tables.skipString();
    tables.addString("a");
    EXPECT_EQ(tables.findString("a"), 1);
    Amf3Value dates[2] = {Amf3Value::object(new Amf3Date(1)), Amf3Value::object(new Amf3Date(2))};
    Amf3Counted* first = dates[0].asCounted();
    tables.addObject(first);
    EXPECT_EQ(tables.findObject(first), 0);
    tables.clearObjects();
    EXPECT_EQ(tables.findObject(first), -1);
    // After the clear the numbering starts over, so the second date gets index 0, which the first
    // one had before.
    tables.addObject(dates[1].asCounted());
    EXPECT_EQ(tables.findObject(dates[1].asCounted()), 0);
    EXPECT_EQ(tables.memoryUsed(), 4u * 3 * 128 + 112);
}

TEST(Amf3ReferenceTables, RollbackDropsWhatCameAfterTheCheckpoint)
{
    Amf3ReaderTables tables;
    tables.addString("first");
    // The checkpoint remembers a length of one string. The rollback cuts the list back to that
    // length, dropping "second" and "third", so "next" takes index 1 again.
    tables.checkpoint();
    tables.addString("second");
    tables.addString("third");
    tables.rollback();
    EXPECT_EQ(tables.stringCount(), 1u);
    EXPECT_EQ(tables.getString(0).value_or(""), "first");
    EXPECT_FALSE(tables.getString(1));
    tables.addString("next");
    EXPECT_EQ(tables.getString(1).value_or(""), "next");
    // A list shorter than its checkpoint stays as it is.
    auto* date = new Amf3Date(1);
    tables.addObject(date);
    tables.checkpoint();
    // The checkpoint was taken with one object and the list is now empty. Rolling back shortens a
    // list but does not bring entries back, so the count stays 0.
    tables.clearObjects();
    tables.rollback();
    EXPECT_EQ(tables.objectCount(), 0u);
}

} // namespace
} // namespace services::telemetry::test
