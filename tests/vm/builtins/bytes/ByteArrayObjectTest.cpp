// The ByteArray script class's native half: the class object, instances
// with index access, the toplevel's byte-stream operations, memory reports.

#include "tests/vm/builtins/bytes/ByteStreamTestSupport.h"
#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "gc/collector/GCMemoryVisitor.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayClass.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/amf3/Amf3StreamHost.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/MethodFrame.h"

#include <string>

namespace qorex::test {
namespace {

// Byte-stream operations that record what they are given (values written
// are the VM's own).
class RecordingHost final : public Amf3StreamHost {
public:
    // Precondition on the caller: the byte at bytes[length] must be readable, because the copy
    // takes length + 1 bytes. The text returned is fixed and does not depend on the input, so a
    // test can tell that it came from here.
    String* codePageText(OxmCore* core, const char* bytes, uint32_t length) override
    {
        codePageInput = std::string(bytes, length + 1);   // the terminator included
        return core->strings().newStringLatin1("code page");
    }
    void newByteArray(ByteArrayObject* array) override { made.push_back(array); }
    // Takes one byte from the stream and returns it as an integer atom, without decoding a value.
    // The result and the array's moved position together show that the host reads from the array
    // itself.
    Atom readObject(Toplevel*, DataInput& input, uint32_t encoding) override
    {
        readEncoding = encoding;
        return input.core()->intToAtom(int32_t(input.readUnsignedByte()));
    }

    std::string codePageInput;
    std::vector<ByteArrayObject*> made;
    // Starts at a value that no test here uses as an encoding, so a recorded 3 proves that
    // readObject ran.
    uint32_t readEncoding = 99;
};

// Hooks whose code contexts all have one compatibility record.
class CompatibilityHooks final : public EnvironmentHooks {
public:
    // Ignores its argument, which lets a test pass a pointer that is no real code context. The
    // record is returned as it stands at the call, so changing it between two queries changes the
    // answer.
    CompatibilityRecord compatibilityOf(const CodeContext*) const override { return record; }
    CompatibilityRecord record;
};

class ByteArrayObjectTest : public MiniToplevelTest {
protected:
    // Each id listed here needs a matching branch in makeNativeClass, which otherwise returns
    // nullptr for it.
    void addNativeClasses(std::vector<NativeClassEntry>& classes) override
    {
        addNative(classes, BuiltinClassId::ByteArray, sizeof(ByteArrayClass), sizeof(ByteArrayObject));
        addNative(classes, BuiltinClassId::CompressionAlgorithm, sizeof(CompressionAlgorithmClass), 0);
    }
    ClassClosure* makeNativeClass(int32_t id, DispatchTable* cvtable, ClassClosure*) override
    {
        if (BuiltinClassId(id) == BuiltinClassId::ByteArray)
            return makeByteArrayClass(cvtable);
        if (BuiltinClassId(id) == BuiltinClassId::CompressionAlgorithm)
            return CompressionAlgorithmClass::create(cvtable);
        return nullptr;
    }
    // The static_cast holds because makeNativeClass builds the ByteArray id with
    // makeByteArrayClass.
    ByteArrayClass* arrays() { return static_cast<ByteArrayClass*>(m_toplevel->getBuiltinClass(BuiltinClassId::ByteArray)); }
    // Positioned at its start.
    ByteArrayObject* newArray(std::vector<uint8_t> bytes = {})
    {
        ByteArrayObject* a = ByteArrayObject::create(arrays());
        putBytes(a->array()->buffer(), bytes);
        // putBytes leaves the position after the last byte written, so without this a read would
        // find nothing available.
        a->set_position(0);
        return a;
    }
    // The tag is or-ed into the string's address, which works only while the address has those
    // bits clear.
    Atom str(const char* text) { return Atom(core()->strings().internStringLatin1(text)) | AtomTag::kString; }
    Atom num(int32_t value) { return core()->intToAtom(value); }
};

TEST_P(ByteArrayObjectTest, ClassObjectsAndConstruction)
{
    ByteArrayClass* cls = arrays();
    EXPECT_EQ(cls->get_defaultObjectEncoding(), 3u);
    EXPECT_NE(cls->prototype(), nullptr);
    EXPECT_EQ(utf8Of(cls->toJSON(nullptr)), "ByteArray");
    EXPECT_NE(m_toplevel->getBuiltinClass(BuiltinClassId::CompressionAlgorithm), nullptr);

    cls->set_defaultObjectEncoding(1);   // no check on the class default
    RecordingHost host;
    cls->setHost(&host);
    // The class default was set to 1 beforehand, and the new instance must start with it. The host
    // is installed first too, so that its newByteArray hook can record this creation.
    OxmObject* made = ByteArrayObject::createInstance(cls);
    auto* a = dynamic_cast<ByteArrayObject*>(made);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_objectEncoding(), 1u);
    EXPECT_EQ(a->delegate(), cls->prototype());
    EXPECT_EQ(host.made, std::vector<ByteArrayObject*>{a});   // the hook saw the new array
    // The instance already holds 1, yet its own setter refuses that same value; the unchecked path
    // is the class default alone.
    expectScriptError(core(), [&] { a->set_objectEncoding(1); }, BuiltinClassId::ArgumentError, 2008, {"objectEncoding"});
    // The host is a local of this test, so the class object must let go of it before the test
    // returns.
    cls->setHost(nullptr);
    EXPECT_EQ(ByteArrayObject::create(cls)->get_length(), 0u);
    EXPECT_EQ(host.made.size(), 1u);   // back to the VM's own operations
}

// A name that is an integer, or a string of digits, addresses a byte. The same rule is tried
// through atoms, unsigned indexes and multinames, all on one array whose length grows from 3 to 6.
TEST_P(ByteArrayObjectTest, IndexNamesAddressBytes)
{
    ByteArrayObject* a = newArray({1, 2, 3});
    EXPECT_EQ(a->getAtomProperty(num(1)), num(2));
    EXPECT_EQ(a->getAtomProperty(str("2")), num(3));
    EXPECT_EQ(a->getAtomProperty(num(3)), kUndefinedAtom);
    EXPECT_EQ(a->getAtomProperty(num(-1)), kUndefinedAtom);   // a very large index

    // 0x1FF & 0xFF is 255. Writing index 5 of a 3-byte array makes the length 6 and fills indexes
    // 3 and 4 with 0.
    a->setAtomProperty(str("5"), num(0x1FF));   // the low 8 bits, the array extended
    EXPECT_EQ(bytesOf(a->array()->buffer()), (std::vector<uint8_t>{1, 2, 3, 0, 0, 255}));
    // The number is first cut to the integer -1, whose low 8 bits are 255.
    a->setUintProperty(0, core()->doubleToAtom(-1.5));
    EXPECT_EQ(a->getUintProperty(0), num(255));
    // As an unsigned index -1 is 4294967295. Reading there gives undefined, but writing would have
    // to grow the array that far, so it throws and the length stays 6.
    expectScriptError(core(), [&] { a->setAtomProperty(num(-1), num(1)); }, BuiltinClassId::MemoryError, 1000);
    EXPECT_EQ(a->get_length(), 6u);

    // Index 4 is one of the zero bytes filled in above, so this write replaces a byte and leaves
    // the length at 6. That is why index 5 is the last one present below.
    Multiname byName(core()->namespaces().getPublicNamespace(0), core()->strings().internStringLatin1("4"));
    a->setMultinameProperty(byName, num(7));
    EXPECT_EQ(a->getMultinameProperty(byName), num(7));
    EXPECT_TRUE(a->hasMultinameProperty(byName));
    EXPECT_TRUE(a->hasAtomProperty(str("5")));
    EXPECT_FALSE(a->hasAtomProperty(num(6)));
    EXPECT_FALSE(a->hasUintProperty(6));
}

TEST_P(ByteArrayObjectTest, OlderContentSeesPrototypePropertiesAsPresent)
{
    ByteArrayObject* a = newArray();
    // The property goes on the prototype, not on the array, so only a look-up that goes on to the
    // delegate can find it.
    a->delegate()->setAtomProperty(str("probe"), num(1));
    CompatibilityHooks hooks;
    hooks.setCore(core());
    hooks.setDefaultToplevel(m_toplevel);
    // The core now asks these hooks instead of the runtime's, so they were given their core and
    // default toplevel first.
    core()->setHooks(&hooks);
    int context = 0;   // any code context: the hooks answer for all of them
    MethodFrame frame;
    // Entering a frame gives the core a current code context to ask the hooks about. The address
    // of an int is enough, since compatibilityOf never looks at it.
    frame.enter(core(), reinterpret_cast<CodeContext*>(&context));
    struct Case {
        int32_t contentVersion;
        bool found;
    };
    for (Case c : {Case{1, true}, Case{23, false}}) {
        // The record changes while the same frame stays entered, so the version must be consulted
        // at each query. Version 1 finds the prototype's property and version 23 does not, while a
        // name that exists nowhere is absent for both.
        hooks.record = CompatibilityRecord::forContentVersion(c.contentVersion);
        EXPECT_EQ(a->hasAtomProperty(str("probe")), c.found) << c.contentVersion;
        EXPECT_FALSE(a->hasAtomProperty(str("absent"))) << c.contentVersion;
    }
    // The frame and the hooks are both locals, so the core has to be detached from each before
    // they go out of scope. The frame leaves while the hooks it was entered under are still in
    // place.
    frame.exit(core());
    core()->setHooks(&m_runtime->hooks());
}

TEST_P(ByteArrayObjectTest, TextWithoutAMarkGoesThroughTheCodePage)
{
    RecordingHost host;
    arrays()->setHost(&host);
    EXPECT_EQ(utf8Of(newArray({0x41, 0x42})->_toString()), "code page");
    // The explicit size 3 keeps the terminator in the expected value; built from the literal
    // alone, the string would stop at the first 0.
    EXPECT_EQ(host.codePageInput, std::string("AB\0", 3));
    // The array's own 0 counts as content: two bytes are passed as the length and one more
    // terminator follows, which makes three recorded bytes.
    EXPECT_EQ(utf8Of(newArray({0x41, 0x00})->_toString()), "code page");   // already terminated
    EXPECT_EQ(host.codePageInput, std::string("A\0\0", 3));
    // Emptied so that a string still empty after the next conversion shows that the host was not
    // asked.
    host.codePageInput.clear();
    EXPECT_EQ(utf8Of(newArray({0xEF, 0xBB, 0xBF, 0x41})->_toString()), "A");   // a mark decides alone
    EXPECT_TRUE(host.codePageInput.empty());
    arrays()->setHost(nullptr);
    EXPECT_EQ(utf8Of(newArray({0x41, 0x42})->_toString()), "AB");   // the VM's own declines
}

TEST_P(ByteArrayObjectTest, SerialisedValuesGoToTheHost)
{
    ByteArrayObject* a = newArray({9});
    // The setter accepts 0, but both object operations refuse it with their own error, 1508, while
    // the encoding is 0.
    a->set_objectEncoding(0);
    expectScriptError(core(), [&] { a->readObject(); }, BuiltinClassId::ArgumentError, 1508, {"objectEncoding"});
    expectScriptError(core(), [&] { a->writeObject(num(1)); }, BuiltinClassId::ArgumentError, 1508, {"objectEncoding"});
    a->set_objectEncoding(3);
    // The VM's own host runs AMF3: marker 9 is an Array, whose count is missing.
    expectScriptError(core(), [&] { a->readObject(); }, BuiltinClassId::EOFError, 2030, {});
    // The next read has to start at the marker byte again, wherever the failed one stopped.
    a->set_position(0);

    RecordingHost host;
    arrays()->setHost(&host);
    // The byte 9 comes back as the number 9 and not as an Array marker, because the recording host
    // replaces the AMF3 reader.
    EXPECT_EQ(a->readObject(), num(9));
    EXPECT_EQ(host.readEncoding, 3u);
    EXPECT_EQ(a->get_position(), 1u);
    arrays()->setHost(nullptr);
}

TEST_P(ByteArrayObjectTest, NativesWorkOnTheArray)
{
    // The four writes put 4 bytes for the int, 8 for the double and 2 + 2 for the length-prefixed
    // text, 16 in all. Reading them back in the same order uses up all 16, so the readByte after
    // them has nothing left.
    ByteArrayObject* a = newArray();
    a->set_endian(core()->strings().internStringLatin1("littleEndian"));
    a->writeInt(1);
    a->writeDouble(1.0);
    a->writeUTF(core()->strings().internStringLatin1("hi"));
    EXPECT_EQ(utf8Of(a->get_endian()), "littleEndian");
    EXPECT_EQ(a->get_bytesAvailable(), 0u);
    a->set_position(0);
    EXPECT_EQ(a->readInt(), 1);
    EXPECT_EQ(a->readDouble(), 1.0);
    EXPECT_EQ(utf8Of(a->readUTF()), "hi");
    expectScriptError(core(), [&] { a->readByte(); }, BuiltinClassId::EOFError, 2030);

    ByteArrayObject* target = newArray();
    a->set_position(0);
    // The first four bytes are the little-endian 1, that is 1, 0, 0, 0. They land at offset 2 of
    // an empty target, whose first two bytes are filled with 0.
    a->readBytes(target, 2, 4);
    EXPECT_EQ(bytesOf(target->array()->buffer()), (std::vector<uint8_t>{0, 0, 1, 0, 0, 0}));
    // The null check comes before any look at the length, so asking for 0 bytes does not avoid the
    // error.
    expectScriptError(core(), [&] { a->readBytes(nullptr, 0, 0); }, BuiltinClassId::TypeError, 2007, {"bytes"});
    expectScriptError(core(), [&] { a->writeBytes(nullptr, 0, 0); }, BuiltinClassId::TypeError, 2007, {"bytes"});

    uint32_t length = a->get_length();
    a->_compress(core()->strings().internStringLatin1("deflate"));
    EXPECT_EQ(a->get_position(), a->get_length());
    // No rewind is needed first: _compress left the position at the end, yet _uncompress takes the
    // whole array. It finishes at position 0, ready for reading.
    a->_uncompress(core()->strings().internStringLatin1("deflate"));
    EXPECT_EQ(a->get_length(), length);
    EXPECT_EQ(a->get_position(), 0u);
    a->clear();
    EXPECT_EQ(a->get_length(), 0u);
    a->set_shareable(true);
    // Sharing is one-way: once true, a later false is accepted without an error but changes
    // nothing.
    a->set_shareable(false);
    EXPECT_TRUE(a->get_shareable());
}

// Keeps each storage report in order, so a test can check the owner, the address and the size
// together.
class RecordingVisitor final : public KKgc::GCMemoryVisitor {
public:
    void visitStorage(const void* owner, const void* storage, size_t bytes) override
    {
        visits.push_back({owner, storage, bytes});
    }
    void visitConstructed(const void*) override { }
    struct Visit {
        const void* owner;
        const void* storage;
        size_t bytes;
    };
    std::vector<Visit> visits;
};

TEST_P(ByteArrayObjectTest, MemoryReportsCountTheStorage)
{
    ByteArrayObject* a = newArray({1, 2, 3});
    // Three bytes occupy a 4096-byte block, and the report counts that capacity, not the length.
    EXPECT_EQ(a->bytesUsed(), sizeof(ByteArrayObject) + 4096);
    RecordingVisitor visitor;
    gc()->setMemoryVisitor(&visitor);
    // The callback is empty because the test is after a side effect: during this call the array
    // reports its storage to the collector's visitor.
    a->visitDynamicProperties([](AtomHashtable*, void*) { }, nullptr);
    // Removed before the ASSERT, which returns early on failure and would otherwise leave the
    // collector with a pointer to a dead local.
    gc()->setMemoryVisitor(nullptr);
    ASSERT_EQ(visitor.visits.size(), 1u);
    EXPECT_EQ(visitor.visits[0].owner, a);
    EXPECT_EQ(visitor.visits[0].storage, a->array()->buffer().getData());
    EXPECT_EQ(visitor.visits[0].bytes, 4096u);
    a->clear();
    EXPECT_EQ(a->bytesUsed(), sizeof(ByteArrayObject));
}

QX_CORE_TEST_MODES(ByteArrayObjectTest);

} // namespace
} // namespace qorex::test
