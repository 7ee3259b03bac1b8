// Script classes taking part in AMF3 through the real builtin block: an
// externalizable class and a dynamic-property writer of a probe block
// (compiled bodies reaching the streams late-bound), the stream classes'
// refused construction and their members outside a serialisation call,
// and a weak Dictionary key dropped by a collection.

#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/builtins/amf3/Amf3Streams.h"
#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"

#include "scriptblocks/amf3probe/Amf3probeBlockIds.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/objectio/ObjectStreamClasses.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/core/tvx/BytecodeParser.h"

#include <vector>

namespace qorex::test {
namespace {

namespace ids = scriptblocks::amf3probe;
using Bytes = std::vector<uint8_t>;
using ClassFactory = ClassClosure* (*)(DispatchTable*);

class ObjectStreamTest : public BuiltinCoreTest {
protected:
    void SetUp() override
    {
        BuiltinCoreTest::SetUp();
        NativeInitializer init(core(), nullptr, &ids::descriptor, ids::kMethodCount, ids::kClassCount);
        init.fillInMethods(ids::nativeMethods);
        init.fillInClasses(ids::nativeClasses);
        m_pool = BytecodeParser::parse(core(), ids::descriptor.block, ids::descriptor.blockLength, nullptr,
                                       m_domain->domain(), &init, kMaxApiVersion);
        m_rooted[0] = m_pool;
        m_env = BytecodeEnv::create(m_pool, nullptr, nullptr);
        m_rooted[1] = m_env;
    }

    // What newclass does for a class of the probe block.
    ClassClosure* makeClass(int32_t id)
    {
        KKgc::GC* gc = core()->gc();
        Traits* ctraits = m_pool->getClassTraits(uint32_t(id));
        DispatchTable* base = builtinClass(BuiltinClassId::Object)->ivtable();
        DispatchTable* cvtable = DispatchTable::create(gc, ctraits, nullptr, toplevel());
        DispatchTable* ivtable = DispatchTable::create(gc, ctraits->instanceTraits(), base, toplevel());
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc, cvtable, m_env, ScopeTypeChain::create(gc, ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc, scope, ivtable));
        auto factory = reinterpret_cast<ClassFactory>(ctraits->createClassClosure());
        ClassClosure* cls = factory(cvtable);
        m_rooted[2 + id] = cls;
        Atom receiver[1] = {cls->atom()};
        cvtable->init()->invoke(0, receiver);
        return cls;
    }

    // The AMF3 writer and reader as ByteArray's writeObject and readObject run them.
    Bytes written(Atom value)
    {
        VectorOutput out(core());
        ObjectSerializer(toplevel(), out).writeAtom(value);
        return out.bytes();
    }
    Atom readBack(const Bytes& bytes)
    {
        BytesInput in(core(), bytes.data(), bytes.size());
        return ObjectDeserializer(toplevel(), in).readAtom();
    }
    Atom newObject() { return construct(BuiltinClassId::Object, {}); }

    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
    const void* m_rooted[4] = {};
    KKgc::GCRoot m_root {core()->gc(), m_rooted, sizeof(m_rooted)};
};

// "p.Pair" writes a flag, its two members with writeObject and a double;
// with the flag set it switches the output to little-endian first.
TEST_P(ObjectStreamTest, ExternalizableClassSharesTheEnclosingValuesTablesAndSettings)
{
    ClassClosure* pair = makeClass(ids::classes::Pair::id);
    toplevel()->registerClassAlias(core()->internConstantString("p.Pair"), pair);
    Atom shared = newObject();
    Atom p = construct(pair, {});
    set(p, "left", shared);
    set(p, "right", shared);
    set(p, "littleEndian", kTrueAtom);
    set(p, "weight", num(2.5));
    const Atom elements[] = {p, num(1.5)};
    Atom value = toplevel()->newArray(elements, 2)->atom();

    const Bytes bytes = written(value);
    const Bytes expected = {
        0x09, 0x05, 0x01,                                  // dense array of 2
        0x0A, 0x07, 0x0D, 'p', '.', 'P', 'a', 'i', 'r',    // externalizable traits, alias
        0x01,                                              // writeBoolean(true)
        0x0A, 0x0B, 0x01, 0x01,                            // writeObject(shared): anonymous, no properties
        0x0A, 0x04,                                        // writeObject(shared) again: reference 2
        0, 0, 0, 0, 0, 0, 0x04, 0x40,                      // writeDouble(2.5), little-endian
        0x05, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                // 1.5 of the enclosing array: little-endian too
    };
    EXPECT_EQ(bytes, expected);

    Atom back = readBack(bytes);
    Atom q = get(back, "0");
    ASSERT_TRUE(pair->isType(q));
    EXPECT_EQ(numberAtomValue(get(q, "weight")), 2.5);
    EXPECT_EQ(get(q, "littleEndian"), kTrueAtom);
    ASSERT_TRUE(isObjectAtom(get(q, "left")));
    EXPECT_NE(get(q, "left"), shared);
    EXPECT_EQ(get(q, "left"), get(q, "right"));   // readObject resolved the reference
    EXPECT_EQ(numberAtomValue(get(back, "1")), 1.5);

}

TEST_P(ObjectStreamTest, DynamicPropertyWriterChoosesThePropertiesWritten)
{
    ClassClosure* writer = makeClass(ids::classes::KeepWriter::id);
    Atom encoding = builtinClass(BuiltinClassId::ObjectEncoding)->atom();
    set(encoding, "dynamicPropertyWriter", construct(writer, {}));
    Atom o = newObject();
    set(o, "keep", makeIntegerAtom(1));
    set(o, "drop", makeIntegerAtom(2));
    const Bytes bytes = written(o);
    const Bytes expected = {0x0A, 0x0B, 0x01,                                // anonymous dynamic traits
                            0x09, 'k', 'e', 'e', 'p', 0x04, 0x01,            // keep = 1
                            0x0B, 'a', 'd', 'd', 'e', 'd', 0x03, 0x01};      // added = true, end
    EXPECT_EQ(bytes, expected);
    set(encoding, "dynamicPropertyWriter", kNullObjectAtom);
    Atom back = readBack(bytes);
    EXPECT_EQ(get(back, "keep"), makeIntegerAtom(1));
    EXPECT_EQ(get(back, "added"), kTrueAtom);
    EXPECT_EQ(get(back, "drop"), kUndefinedAtom);
    // Without the writer every dynamic property is written again.
    EXPECT_EQ(get(readBack(written(o)), "drop"), makeIntegerAtom(2));
}

TEST_P(ObjectStreamTest, StreamClassesCannotBeConstructed)
{
    for (BuiltinClassId id : {BuiltinClassId::ObjectInput, BuiltinClassId::ObjectOutput,
                              BuiltinClassId::DynamicPropertyOutput, BuiltinClassId::ObjectEncoding}) {
        SCOPED_TRACE(int(id));
        expectScriptError(core(), [&] { construct(id, {}); }, BuiltinClassId::ArgumentError, 2012);
    }
}

// A stream object kept past its serialisation call has no stream.
TEST_P(ObjectStreamTest, StreamMembersOutsideASerialisationRaise2037)
{
    Atom input = ObjectInputObject::create(builtinClass(BuiltinClassId::ObjectInput), nullptr)->atom();
    Atom output = ObjectOutputObject::create(builtinClass(BuiltinClassId::ObjectOutput), nullptr)->atom();
    struct Case {
        Atom* receiver;
        const char* member;
        std::vector<Atom> args;   // empty and not a call: a getter
        bool isCall;
    };
    const Case cases[] = {
        {&input, "readInt", {}, true},        {&input, "readObject", {}, true},
        {&input, "bytesAvailable", {}, false}, {&input, "objectEncoding", {}, false},
        {&output, "writeInt", {makeIntegerAtom(1)}, true}, {&output, "writeObject", {kNullObjectAtom}, true},
        {&output, "endian", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        expectScriptError(core(), [&] {
            if (c.isCall)
                callMethod(*c.receiver, c.member, std::span<const Atom>(c.args));
            else
                get(*c.receiver, c.member);
        }, BuiltinClassId::Error, 2037);
    }
    // Without a stream, writeDynamicProperty does nothing.
    Atom dynamicOutput =
        DynamicPropertyOutputObject::create(builtinClass(BuiltinClassId::DynamicPropertyOutput), nullptr)->atom();
    EXPECT_EQ(call(dynamicOutput, "writeDynamicProperty", {str("a"), makeIntegerAtom(1)}), kUndefinedAtom);
}

TEST_P(ObjectStreamTest, CollectedWeakKeysAreNotWritten)
{
    Atom dictionary = construct(BuiltinClassId::Dictionary, {kTrueAtom});
    m_rooted[3] = atomPointer<OxmObject>(dictionary);
    auto* weak = atomPointer<DictionaryObject>(dictionary);
    weak->setAtomProperty(str("s"), makeIntegerAtom(2));
    KKgc::test::runHidden([&] {
        for (int i = 0; i < 8; ++i)
            weak->setAtomProperty(construct(BuiltinClassId::Object, {}), makeIntegerAtom(i));
        return uintptr_t(0);
    });
    for (int round = 0; round < 2; ++round) {
        core()->gc()->collect();
        core()->gc()->zeroCountTable().reap(true);
    }
    EXPECT_EQ(written(dictionary), (Bytes{0x11, 0x03, 0x01, 0x06, 0x03, 's', 0x04, 0x02}));
}

QX_CORE_TEST_MODES(ObjectStreamTest);

} // namespace
} // namespace qorex::test
