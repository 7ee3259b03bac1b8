// Interface dispatch of compiled code: an interface of eight methods (so
// two of them share one of the seven table slots), two classes that
// implement it and a subclass of the first that inherits the implementation.

#include "tests/vm/exec/execmgr/ExecFixture.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/exec/aot/AotRuntime.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <string>

namespace qorex::test {
namespace {

// Has to stay above DispatchTable::kImtSize: only with more methods than slots is it certain that
// two of them collide.
constexpr uint32_t kInterfaceMethods = 8;

// Parses a block with one interface and three classes, then builds and resolves a dispatch table
// for each class by hand, without running a script. The tests need the resolved tables and the
// interface's own MethodInfo pointers, which serve as lookup keys.
class AotInterfaceDispatchTest : public ExecTest {
protected:
    // The order must match that of the addClass calls in SetUp, because the values are used as
    // class indexes in the pool. They also index m_tables and choose the m_rooted entry of each
    // table.
    enum Class : uint32_t { kInterface, kFirst, kSecond, kSub, kClassCount };

    void SetUp() override
    {
        ExecTest::SetUp();
        TypeBlockBuilder b;
        auto& p = b.pool();
        std::vector<tvx::Trait> interfaceTraits, firstTraits, secondTraits;
        // Each name is shared by the interface and both classes, which ties an implementation to
        // its interface method. First and Second get separate method ids, so a lookup that lands
        // in the wrong class shows up as a different MethodInfo.
        for (uint32_t i = 0; i < kInterfaceMethods; ++i) {
            uint32_t name = p.internPackageQName("", "m" + std::to_string(i));
            interfaceTraits.push_back(TypeBlockBuilder::trait(name, TraitKind::Method, b.bodilessMethod()));
            m_firstIds[i] = b.method();
            firstTraits.push_back(TypeBlockBuilder::trait(name, TraitKind::Method, m_firstIds[i]));
            m_secondIds[i] = b.method();
            secondTraits.push_back(TypeBlockBuilder::trait(name, TraitKind::Method, m_secondIds[i]));
        }
        uint32_t object = p.internPackageQName("", "Object");
        uint32_t iface = p.internPackageQName("", "I");
        uint32_t first = p.internPackageQName("", "First");
        b.addClass({iface, 0, kInstanceInterface, {}, interfaceTraits});
        b.addClass({first, object, kInstanceSealed, {iface}, firstTraits});
        b.addClass({p.internPackageQName("", "Second"), object, kInstanceSealed, {iface}, secondTraits});
        // Sub declares no methods and does not list the interface, so whatever it answers must
        // come from First.
        b.addClass({p.internPackageQName("", "Sub"), first, kInstanceSealed});
        std::vector<uint8_t> bytes = tvx::writeBlock(b.finish());
        NativeInitializer init(core(), nullptr, nullptr, uint32_t(b.block().methods.size()), 0);
        m_pool = BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain->domain(), &init,
                                       kBuiltinApiVersion);
        m_rooted[4] = m_pool;
        BytecodeEnv* env = BytecodeEnv::create(m_pool, nullptr, nullptr);
        m_rooted[5] = env;
        DispatchTable* objectTable = m_toplevel->getBuiltinClass(BuiltinClassId::Object)->ivtable();
        // Starts after the interface, which gets no table here. First must come before Sub, since
        // Sub's table is created on top of m_tables[kFirst]. The rooted entries used are 7 to 9,
        // clear of 4 and 5 above.
        for (uint32_t c = kFirst; c < kClassCount; ++c) {
            Traits* itraits = m_pool->getClassTraits(c)->instanceTraits();
            DispatchTable* base = c == kSub ? m_tables[kFirst] : objectTable;
            DispatchTable* table = DispatchTable::create(gc(), itraits, base, m_toplevel);
            m_rooted[6 + c] = table;
            ScopeChain* scope = ScopeChain::create(gc(), table, env, ScopeTypeChain::create(gc(), itraits, nullptr, nullptr, 0),
                                                   nullptr, nullptr);
            resolveDispatchTable(table, scope);
            m_tables[c] = table;
        }
        // Interface methods are told apart by identity, which picks their slot.
        TraitsBindings* bindings = m_pool->getClassTraits(kInterface)->instanceTraits()->getTraitsBindings();
        // Finds the interface's own MethodInfo by name. The implementing methods are other objects
        // with other addresses and would not do as keys.
        for (uint32_t i = 0; i < kInterfaceMethods; ++i) {
            Namespace* ns = nullptr;
            Binding binding = bindings->findBindingByName(core()->strings().internConstantString(("m" + std::to_string(i)).c_str()), &ns);
            ASSERT_EQ(bindingKind(binding), BindingKind::Method);
            m_interface[i] = bindings->method(bindingIndex(binding));
            ASSERT_NE(m_interface[i], nullptr);
        }
    }

    // Two interface methods that share a slot: eight methods in seven slots.
    std::pair<uint32_t, uint32_t> sharingPair() const
    {
        // A slot is the method's address modulo the table size, so which pair collides can change
        // from run to run and has to be searched for. Eight addresses over seven remainders always
        // leave at least one pair.
        for (uint32_t i = 0; i < kInterfaceMethods; ++i)
            for (uint32_t j = i + 1; j < kInterfaceMethods; ++j)
                if (reinterpret_cast<uintptr_t>(m_interface[i]) % DispatchTable::kImtSize
                    == reinterpret_cast<uintptr_t>(m_interface[j]) % DispatchTable::kImtSize)
                    return {i, j};
        ADD_FAILURE() << "no two interface methods share a slot";
        return {0, 0};
    }

    PoolObject* m_pool = nullptr;
    DispatchTable* m_tables[kClassCount] = {};
    MethodInfo* m_interface[kInterfaceMethods] = {};
    uint32_t m_firstIds[kInterfaceMethods] = {};
    uint32_t m_secondIds[kInterfaceMethods] = {};
};

// A shared slot holds a stub that must pick the right method by identity. Sub is expected to
// answer with First's methods.
TEST_P(AotInterfaceDispatchTest, EachClassAnswersWithItsOwnImplementationThroughASharedSlot)
{
    auto [i, j] = sharingPair();
    struct Case {
        Class receiver;
        const uint32_t* ids;   // the implementing methods expected
    };
    const Case cases[] = {{kFirst, m_firstIds}, {kSecond, m_secondIds}, {kSub, m_firstIds}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiver);
        // The first method is asked for again after the second, so a lookup that changed the
        // shared slot in favour of the last caller would be caught.
        for (uint32_t k : {i, j, i}) {
            MethodEnv* found = AotRuntime::imtLookup(m_tables[c.receiver], m_interface[k]);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->method(), m_pool->getMethodInfo(c.ids[k])) << "m" << k;
        }
        // Repeats the slot calculation of sharingPair. Without this check the lookups above could
        // pass even if the slot were not marked as shared.
        uint32_t slot = uint32_t(reinterpret_cast<uintptr_t>(m_interface[i]) % DispatchTable::kImtSize);
        EXPECT_TRUE(m_tables[c.receiver]->imtSlot(slot) & DispatchTable::kImtStubTag) << "a conflict stub";
    }
    // Every method, whether or not it shares its slot.
    for (uint32_t k = 0; k < kInterfaceMethods; ++k)
        EXPECT_EQ(AotRuntime::imtLookup(m_tables[kSecond], m_interface[k])->method(), m_pool->getMethodInfo(m_secondIds[k]));
}

// The object is a Sub, so the method found must be the one First declares. Null and undefined have
// no table to search and raise different errors, 1009 and 1010.
TEST_P(AotInterfaceDispatchTest, LookupThroughAReceiverRefusesNullAndUndefined)
{
    MethodFrame frame;
    // The lookup takes the frame as its context, so the frame must be entered before the calls and
    // left again at the end, after the errors have been caught.
    frame.enter(core(), m_tables[kSub]->methodEnv(0));
    OxmObject* receiver = OxmObject::create(gc(), m_tables[kSub], nullptr);
    MethodEnv* found = AotRuntime::lookupBinding(&frame, receiver->atom(), m_interface[3]);
    EXPECT_EQ(found->method(), m_pool->getMethodInfo(m_firstIds[3]));
    expectScriptError(core(), [&] { AotRuntime::lookupBinding(&frame, kNullObjectAtom, m_interface[3]); },
                      BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { AotRuntime::lookupBinding(&frame, kUndefinedAtom, m_interface[3]); },
                      BuiltinClassId::TypeError, 1010);
    frame.exit(core());
}

QX_CORE_TEST_MODES(AotInterfaceDispatchTest);

} // namespace
} // namespace qorex::test
