// A block parsed with a debugger attached has its sources registered once.

#include "tests/vm/core/debugger/DebuggerTestSupport.h"
#include "tests/vm/support/BlockParsing.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/core/opcodes/Opcodes.h"

namespace qorex::test {
namespace {

class BlockLoaderDebuggerTest : public DebuggerTest {
protected:
    void TearDown() override
    {
        // The domain was built on the fixture's core, so it goes before the base class's teardown
        // and not with the members after it.
        m_domain.reset();
        DebuggerTest::TearDown();
    }
    std::unique_ptr<RootedDomain> m_domain = std::make_unique<RootedDomain>(core());
};

TEST_P(BlockLoaderDebuggerTest, ParsedBlockIsRegisteredWithTheDebugger)
{
    tvx::Block b;
    tvx::PoolBuilder pool(b.pool);
    // The index is narrowed to a single byte because it is placed directly in the bytecode below
    // as the operand of OP_debugfile.
    uint8_t file = uint8_t(pool.internString("main.src"));
    b.methods.resize(1);
    b.scripts = {{0, {}}};
    // The body of method 0 names its source file and a line in it, which gives the debugger a
    // source to register under main.src.
    b.bodies.push_back({0, 1, 1, 0, 1, {OP_debugfile, file, OP_debugline, 4, OP_returnvoid}, {}, {}});
    std::vector<uint8_t> bytes = tvx::writeBlock(b);
    DomainManager domains(core());
    NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
    PoolObject* parsed = pin(BlockLoader(core(), domains).parseActionBlock(bytes, nullptr, m_domain->domain(), &plain, 0));

    TvxFile* registered = debugger()->tvxFileOf(parsed);
    ASSERT_NE(registered, nullptr);
    // The registered file reports the length of the whole written block, not of its code alone.
    EXPECT_EQ(registered->size(), int32_t(bytes.size()));
    EXPECT_NE(registered->sourceNamed(core()->strings().internStringLatin1("main.src")), nullptr);
}

QX_CORE_TEST_MODES(BlockLoaderDebuggerTest);

} // namespace
} // namespace qorex::test
