// Source tables from the debug instructions of a loaded block.

#include "tests/vm/core/debugger/DebuggerTestSupport.h"
#include "tests/vm/support/BlockParsing.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/core/opcodes/Opcodes.h"

namespace qorex::test {
namespace {

class DebuggerSourcesTest : public DebuggerTest {
protected:
    void TearDown() override
    {
        m_domain.reset();
        DebuggerTest::TearDown();
    }
    PoolObject* parse(const tvx::Block& block)
    {
        m_bytes = tvx::writeBlock(block);
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        return pin(BytecodeParser::parse(core(), m_bytes.data(), m_bytes.size(), nullptr, m_domain->domain(), &plain, 0));
    }
    String* name(const char* text) { return core()->strings().internStringLatin1(text); }

    std::unique_ptr<RootedDomain> m_domain = std::make_unique<RootedDomain>(core());
    std::vector<uint8_t> m_bytes;
};

TEST_P(DebuggerSourcesTest, DebugInstructionsGiveFilesLinesAndMethods)
{
    tvx::Block b;
    tvx::PoolBuilder pool(b.pool);
    uint8_t a = uint8_t(pool.internString("a.src"));
    uint8_t bFile = uint8_t(pool.internString("b.src"));
    uint8_t local = uint8_t(pool.internString("local"));
    b.methods.resize(4);
    b.scripts = { { 0, {} } };
    const std::vector<uint8_t> code[] = {
        { OP_debugfile, a, OP_debugline, 5, OP_debug, 1, local, 1, 0, OP_debugline, 7, OP_returnvoid },
        // A switch's case offsets are skipped; an invalid byte ends the walk.
        { OP_debugfile, bFile, OP_debugline, 3, OP_lookupswitch, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, OP_debugline, 4, 0xFF,
          OP_debugline, 9 },
        { OP_debugline, 2, OP_debugfile, a, OP_debugline, 0x88, 0x01, OP_returnvoid },   // line 136
        // A file index beyond the pool names no file; a cut instruction ends the walk.
        { OP_debugfile, 100, OP_debugline, 6, OP_debugfile, a, OP_debugline, 0x81 },
    };
    for (uint32_t m = 0; m < 4; ++m)
        b.bodies.push_back({ m, 1, 1, 0, 1, code[m], {}, {} });
    PoolObject* parsed = parse(b);

    debugger()->processPool(parsed, int32_t(m_bytes.size()));
    TvxFile* file = debugger()->tvxFileOf(parsed);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), int32_t(m_bytes.size()));
    ASSERT_EQ(file->sourceCount(), 2);
    SourceFile* first = file->sourceNamed(name("a.src"));
    SourceFile* second = file->sourceNamed(name("b.src"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(file->sourceAt(0), first);

    auto lines = [](SourceFile* s) {
        std::vector<int32_t> out;
        for (int32_t line = 0; line < 200; ++line) {
            if (s->hasCode(line))
                out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(lines(first), (std::vector<int32_t> { 5, 7, 136 }));
    EXPECT_EQ(lines(second), (std::vector<int32_t> { 3, 4 }));
    ASSERT_EQ(first->functionCount(), 2);
    EXPECT_EQ(first->functionAt(0), parsed->getMethodInfo(0));
    EXPECT_EQ(first->functionAt(1), parsed->getMethodInfo(2));
    EXPECT_EQ(second->functionCount(), 1);
    EXPECT_TRUE(second->setBreakpoint(4));
    EXPECT_FALSE(second->setBreakpoint(9));

    // A pool is registered once; its tables survive a collection.
    debugger()->processPool(parsed, 1);
    EXPECT_EQ(debugger()->tvxFileCount(), 1);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(debugger()->tvxFileOf(parsed), file);
    EXPECT_TRUE(file->sourceNamed(name("b.src"))->hasBreakpoint(4));
}

QX_CORE_TEST_MODES(DebuggerSourcesTest);

} // namespace
} // namespace qorex::test
