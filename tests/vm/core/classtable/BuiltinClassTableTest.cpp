// Class objects of the builtin library by class id.

#include "base/vmpi/VMPILog.h"
#include "gc/heap/HeapAbort.h"
#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/strings/String.h"

namespace qorex::test {
namespace {

// A builtin block with every class of the library, in class-id order.
tvx::Block makeMiniBuiltinBlock()
{
    TypeBlockBuilder b;
    uint32_t object = b.pool().internPackageQName("", "Object");
    for (int32_t id = 0; id < kBuiltinClassCount; ++id)
        b.addClass({b.pool().internPackageQName("", builtinClassName(BuiltinClassId(id))), id ? object : 0, 0});
    return b.finish();
}

// Stands in for finding the defining global object and reading the class
// property: makes one counted object (class objects are counted) per class
// asked for, or none.
class MakingClassSource final : public BuiltinClassSource {
public:
    MakingClassSource(KKgc::GC* gc, bool canMake) : m_gc(gc), m_canMake(canMake) { }
    ClassClosure* findClass(const Multiname& name) override
    {
        m_asked.push_back(utf8Of(name.name()));
        if (!m_canMake)
            return nullptr;
        return reinterpret_cast<ClassClosure*>(KKgc::test::newCounted(m_gc, 1));
    }
    const std::vector<std::string>& asked() const { return m_asked; }

private:
    KKgc::GC* m_gc;
    bool m_canMake;
    std::vector<std::string> m_asked;
};

using BuiltinClassTableTest = ParserTest;

TEST_P(BuiltinClassTableTest, AClassIsMadeOnceOnFirstRequest)
{
    PoolObject* pool = parse(makeMiniBuiltinBlock());
    MakingClassSource source(gc(), true);
    BuiltinClassTable* table = BuiltinClassTable::create(gc(), pool, &source);
    EXPECT_EQ(table->count(), uint32_t(kBuiltinClassCount));
    ClassClosure* typeError = table->getClass(BuiltinClassId::TypeError);
    ASSERT_NE(typeError, nullptr);
    gc()->collect();   // the stack keeps the table, the table the class object
    EXPECT_EQ(table->getClass(BuiltinClassId::TypeError), typeError);
    EXPECT_EQ(source.asked(), std::vector<std::string>{"TypeError"});

    // An eager class object stays; a later one for a filled slot is ignored.
    auto* first = reinterpret_cast<ClassClosure*>(KKgc::test::newCounted(gc(), 2));
    table->setClass(BuiltinClassId::VectorInt, first);
    table->setClass(BuiltinClassId::VectorInt, typeError);
    EXPECT_EQ(table->getClass(BuiltinClassId::VectorInt), first);
    EXPECT_EQ(source.asked().size(), 1u);
}

QX_CORE_TEST_MODES(BuiltinClassTableTest);

std::string g_log;
void captureLog(const char* text) { g_log += text; }

TEST(BuiltinClassTableAbort, AClassThatCannotBeMadeIsLoggedBeforeTheAbort)
{
    g_log.clear();
    VMPI_setLogCallback(&captureLog);
    bool aborted = false;
    {
        KKgc::test::TestCollector collector(coreTestConfig(KKgc::GCConfig::kModeIncremental));
        auto core = std::make_unique<OxmCore>(collector.get());
        auto domain = std::make_unique<RootedDomain>(core.get());
        try {
            std::vector<uint8_t> bytes = tvx::writeBlock(makeMiniBuiltinBlock());
            NativeInitializer plain(core.get(), nullptr, nullptr, 0, 0);
            PoolObject* pool = BytecodeParser::parse(core.get(), bytes.data(), bytes.size(), nullptr, domain->domain(), &plain, 0);
            MakingClassSource source(collector.get(), false);
            BuiltinClassTable::create(collector.get(), pool, &source)->getClass(BuiltinClassId::TypeError);
        } catch (const KKgc::HeapAbort&) {
            aborted = true;
        }
        domain.reset();
        core.reset();
    }
    VMPI_setLogCallback(nullptr);
    EXPECT_TRUE(aborted);
    EXPECT_NE(g_log.find("builtin class 24 could not be made\n"), std::string::npos) << g_log;
}

} // namespace
} // namespace qorex::test
