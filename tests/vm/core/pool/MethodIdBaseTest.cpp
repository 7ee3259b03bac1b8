// Methods are numbered across a core's pools: each parsed pool's method-id
// base follows the methods of the pools parsed before it, and the range
// rules of the verbose-only option select by that global number.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodRecognizer.h"
#include "vm/core/pool/PoolObject.h"

#include <string>

namespace qorex::test {
namespace {

using MethodIdBaseTest = TypeTest;

tvx::Block blockOfMethods(uint32_t count)
{
    TypeBlockBuilder b;
    for (uint32_t i = 0; i < count; ++i)
        b.method();
    return b.finish();
}

TEST_P(MethodIdBaseTest, ConsecutivePoolsGetDisjointRangesOfMethodNumbers)
{
    PoolObject* first = parse(blockOfMethods(3));
    PoolObject* second = parse(blockOfMethods(2));
    PoolObject* third = parse(blockOfMethods(1));
    ASSERT_GE(first->methodIdBase(), 0);
    EXPECT_EQ(second->methodIdBase(), first->methodIdBase() + int32_t(first->methodCount()));
    EXPECT_EQ(third->methodIdBase(), second->methodIdBase() + int32_t(second->methodCount()));
}

TEST_P(MethodIdBaseTest, RangeRulesSelectOneMethodAcrossPools)
{
    PoolObject* first = parse(blockOfMethods(2));
    PoolObject* second = parse(blockOfMethods(2));
    // Method 1 of each pool: only the second pool's has this global number.
    int32_t number = second->methodIdBase() + 1;
    std::string text = std::to_string(number) + "-" + std::to_string(number);
    size_t position = 0;
    std::unique_ptr<MethodRecognizer> rule = MethodRecognizer::parse(text, position, ',');
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->matches(second->getMethodInfo(1)));
    EXPECT_FALSE(rule->matches(first->getMethodInfo(1)));
    EXPECT_FALSE(rule->matches(second->getMethodInfo(0)));
}

QX_CORE_TEST_MODES(MethodIdBaseTest);

} // namespace
} // namespace qorex::test
