#pragma once
// The real builtin block plus the serialisation probe block: probe classes
// made as newclass makes them, and the AMF3 writer and reader over plain
// byte vectors as ByteArray's writeObject and readObject run them.

#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/builtins/amf3/Amf3RoundTrip.h"
#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"

#include "scriptblocks/amf3probe/Amf3probeBlockIds.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/amf3/ObjectStreamClasses.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <vector>

namespace qorex::test {

namespace ids = scriptblocks::amf3probe;
using Bytes = std::vector<uint8_t>;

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
        ClassClosure* cls = ClassClosure::create(cvtable, nullptr, toplevel()->objectClass());
        m_rooted[2 + id] = cls;
        Atom receiver[1] = {cls->atom()};
        cvtable->init()->invoke(0, receiver);
        return cls;
    }

    // The AMF3 writer and reader as ByteArray's writeObject and readObject run them.
    Bytes written(Atom value) { return amf3Written(toplevel(), value); }
    Atom readBack(const Bytes& bytes) { return amf3ReadBack(toplevel(), bytes); }
    Atom newObject() { return construct(BuiltinClassId::Object, {}); }

    PoolObject* m_pool = nullptr;
    BytecodeEnv* m_env = nullptr;
    const void* m_rooted[8] = {};   // pool, env, probe classes, then the tests' own
    KKgc::GCRoot m_root {core()->gc(), m_rooted, sizeof(m_rooted)};
};

} // namespace qorex::test
