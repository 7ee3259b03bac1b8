// A block environment: its slots, and the multinames its pool decodes once.

#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "tests/vm/core/tvx/RichBlock.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/names/Multiname.h"

namespace qorex::test {
namespace {

class BytecodeEnvTest : public ParserTest { };

// Compares each multiname decoded straight from the block with what the pool answers once an
// environment exists. Index 0 is skipped in both passes.
TEST_P(BytecodeEnvTest, MakingOneDecodesEveryMultiname)
{
    parseObjectLibrary();
    PoolObject* pool = parse(makeRichBlock().block);
    std::vector<Multiname> fromBlock(pool->multinameCount());
    for (uint32_t i = 1; i < pool->multinameCount(); ++i)
        pool->parseMultiname(i, fromBlock[i]);
    // Parsing a multiname must not by itself fill the pool's decoded table; otherwise the loop
    // below would compare that table with itself.
    ASSERT_FALSE(pool->hasDecodedMultinames());

    BytecodeEnv* env = BytecodeEnv::create(pool, nullptr, nullptr);
    EXPECT_TRUE(pool->hasDecodedMultinames());
    // Collected before the comparison, so the decoded names and namespaces must be kept alive by
    // what holds them.
    gc()->collect();
    for (uint32_t i = 1; i < pool->multinameCount(); ++i) {
        Multiname decoded;
        pool->parseMultiname(i, decoded);
        EXPECT_EQ(decoded.flags(), fromBlock[i].flags()) << i;
        EXPECT_EQ(decoded.name(), fromBlock[i].name()) << i;
        EXPECT_EQ(decoded.getNamespace(0), fromBlock[i].getNamespace(0)) << i;
        EXPECT_EQ(decoded.typeParameter(), fromBlock[i].typeParameter()) << i;
    }

    EXPECT_EQ(env->pool(), pool);
    EXPECT_EQ(env->methodCount(), pool->methodCount());
    EXPECT_EQ(env->invocationCounts(), nullptr);
    for (uint32_t m = 0; m < env->methodCount(); ++m)
        EXPECT_EQ(env->methodEnv(m), nullptr);
    // Definition slots are indexed by multiname, so the last valid index is the count minus one.
    // They start out null.
    EXPECT_EQ(env->globalDefinition(pool->multinameCount() - 1), nullptr);
    // Collected slots keep what they hold.
    env->setGlobalDefinition(1, pool->getScriptTraits(0));
    gc()->collect();
    EXPECT_EQ(env->globalDefinition(1), pool->getScriptTraits(0));
}

// With no methods the environment can still be made and reports a count of 0. The multinames also
// count as decoded although there were none to decode.
TEST_P(BytecodeEnvTest, AnEmptyPoolHasRoomForOneMethod)
{
    PoolObject* pool = parse(tvx::Block());
    BytecodeEnv* env = BytecodeEnv::create(pool, nullptr, nullptr);
    EXPECT_EQ(env->methodCount(), 0u);
    EXPECT_TRUE(pool->hasDecodedMultinames());
}

QX_CORE_TEST_MODES(BytecodeEnvTest);

} // namespace
} // namespace qorex::test
