// The process-wide words through which compiled classes' accessors read
// and write int, uint, Boolean and Number slots in place. The compiled
// class Tally (slotwords/SlotWords.decl) extends a base of another block;
// the test supplies that base in several domains with slots of other
// types, so one compiled class is laid out at different offsets. Once two
// layouts disagree the word must be refused, and every accessor must agree
// with the general slot path on every instance.

#include "tests/vm/exec/execmgr/ExecFixture.h"

#include "gc/roots/GCRoot.h"
#include "scriptblocks/slotwords/classes/Tally.h"
#include "scriptblocks/slotwords/SlotwordsBlockIds.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <iterator>
#include <memory>

namespace qorex::test {
namespace {

namespace ids = scriptblocks::slotwords;
using S = ids::TallySlots;

class SlotWordTest : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        m_heldRoot = std::make_unique<KKgc::GCRoot>(gc(), m_held, sizeof m_held);
    }
    void TearDown() override
    {
        m_heldRoot.reset();
        ExecTest::TearDown();
    }

    // A domain below the builtin one holding zolvo.slotbase.Base with the
    // slots 'first' and 'second' of 'slotType', and the compiled block.
    Domain* domainWithBase(const char* slotType)
    {
        Domain* domain = Domain::create(core(), m_domain->domain());
        hold(domain);
        TypeBlockBuilder b;
        auto& p = b.pool();
        uint32_t type = p.internPackageQName("", slotType);
        b.addClass({p.internPackageQName("zolvo.slotbase", "Base"), p.internPackageQName("", "Object"), kInstanceSealed, {},
                    {TypeBlockBuilder::trait(p.internPackageQName("", "first"), TraitKind::Slot, type),
                     TypeBlockBuilder::trait(p.internPackageQName("", "second"), TraitKind::Slot, type)}});
        m_bases.push_back(parsePlain(b.finish(), domain));
        NativeInitializer init(core(), nullptr, &ids::descriptor, ids::kMethodCount, ids::kClassCount);
        init.fillInMethods(ids::nativeMethods);
        init.fillInClasses(ids::nativeClasses);
        m_tallies.push_back(hold(BytecodeParser::parse(core(), ids::descriptor.block, ids::descriptor.blockLength, nullptr,
                                                       domain, &init, kBuiltinApiVersion)));
        return domain;
    }
    PoolObject* parsePlain(const tvx::Block& block, Domain* domain)
    {
        std::vector<uint8_t> bytes = tvx::writeBlock(block);
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        return hold(BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, domain, &plain, kBuiltinApiVersion));
    }
    // A class in 'domain' extending Tally with slots of its own.
    PoolObject* subclassOfTally(Domain* domain)
    {
        TypeBlockBuilder b;
        auto& p = b.pool();
        b.addClass({p.internPackageQName("zolvo.slotsub", "Sub"), p.internPackageQName("zolvo.slotwords", "Tally"),
                    kInstanceSealed, {},
                    {TypeBlockBuilder::trait(p.internPackageQName("", "extra"), TraitKind::Slot, p.internPackageQName("", "int")),
                     TypeBlockBuilder::trait(p.internPackageQName("", "wide"), TraitKind::Slot,
                                             p.internPackageQName("", "Number"))}});
        return parsePlain(b.finish(), domain);
    }

    // An instance of class 0 of 'pool', its tables resolved as newclass
    // resolves them (which lays the type out), the base's first.
    OxmObject* instanceOf(PoolObject* pool)
    {
        Traits* itraits = pool->getClassTraits(0)->instanceTraits();
        DispatchTable* table = tableFor(itraits);
        return hold(OxmObject::create(gc(), table, nullptr));
    }
    DispatchTable* tableFor(Traits* itraits)
    {
        Traits* base = itraits->base();
        DispatchTable* baseTable = base->builtinType() == BuiltinType::Object
                                       ? m_toplevel->getBuiltinClass(BuiltinClassId::Object)->ivtable()
                                       : tableFor(base);
        DispatchTable* table = hold(DispatchTable::create(gc(), itraits, baseTable, m_toplevel));
        BytecodeEnv* env = hold(BytecodeEnv::create(itraits->pool(), nullptr, nullptr));
        ScopeChain* scope = ScopeChain::create(gc(), table, env, ScopeTypeChain::create(gc(), itraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(table, scope);
        return table;
    }

    uint32_t slotIndex(OxmObject* object, const char* name)
    {
        Namespace* ns = nullptr;
        Binding b = object->traits()->getTraitsBindings()->findBindingByName(core()->strings().internConstantString(name), &ns);
        EXPECT_TRUE(isSlotBinding(b)) << name;
        return bindingIndex(b);
    }
    // The accessors and the general slot path see the same values, and
    // the accessors' writes stay inside their own slots.
    void expectAccessorsAgree(OxmObject* object, int32_t count, double ratio)
    {
        uint32_t first = slotIndex(object, "first"), second = slotIndex(object, "second");
        object->setSlotAtom(first, makeIntegerAtom(11));
        object->setSlotAtom(second, makeIntegerAtom(12));
        S::set_count(object, count);
        S::set_ratio(object, ratio);
        EXPECT_EQ(core()->atomToNumber(object->getSlotAtom(slotIndex(object, "count"))), count);
        EXPECT_EQ(core()->atomToNumber(object->getSlotAtom(slotIndex(object, "ratio"))), ratio);
        EXPECT_EQ(core()->atomToNumber(object->getSlotAtom(first)), 11);
        EXPECT_EQ(core()->atomToNumber(object->getSlotAtom(second)), 12);
        object->setSlotAtom(slotIndex(object, "count"), makeIntegerAtom(count + 1));
        object->setSlotAtom(slotIndex(object, "ratio"), core()->doubleToAtom(ratio * 2));
        EXPECT_EQ(S::get_count(object), count + 1);
        EXPECT_EQ(S::get_ratio(object), ratio * 2);
    }

    template<class T> T* hold(T* object)
    {
        EXPECT_LT(m_heldCount, std::size(m_held));
        m_held[m_heldCount++] = object;
        return object;
    }

    const void* m_held[32] = {};
    size_t m_heldCount = 0;
    std::unique_ptr<KKgc::GCRoot> m_heldRoot;
    std::vector<PoolObject*> m_bases;     // held
    std::vector<PoolObject*> m_tallies;   // held
};

TEST_P(SlotWordTest, AccessorsLeaveTheWordOnceTwoLayoutsOfTheClassDisagree)
{
    CompiledSlotWord& count = ids::slotWords[0];
    CompiledSlotWord& ratio = ids::slotWords[1];
    // The words are the process's: an earlier run of this test has refused them.
    bool fresh = count.offset() != CompiledSlotWord::kRefused;

    // Tally over a base of two ints, and a subclass adding slots: one layout of Tally's slots.
    Domain* ints = domainWithBase("int");
    OxmObject* a = instanceOf(m_tallies[0]);
    expectAccessorsAgree(a, 7, 0.25);
    OxmObject* sub = instanceOf(subclassOfTally(ints));
    expectAccessorsAgree(sub, -3, 1e300);
    if (fresh) {
        EXPECT_GT(count.offset(), 0);   // read in place
        EXPECT_GT(ratio.offset(), 0);
    }

    // Over a base of two Numbers Tally's own slots lie further on.
    domainWithBase("Number");
    OxmObject* b = instanceOf(m_tallies[1]);
    EXPECT_EQ(count.offset(), CompiledSlotWord::kRefused);
    EXPECT_EQ(ratio.offset(), CompiledSlotWord::kRefused);
    expectAccessorsAgree(b, 41, -0.5);
    expectAccessorsAgree(a, 8, 2.5);
    expectAccessorsAgree(sub, 9, 3.5);
}

QX_CORE_TEST_MODES(SlotWordTest);

} // namespace
} // namespace qorex::test
