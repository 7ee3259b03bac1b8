// Long arrays are traced in slices of 500 entries: dispatch tables'
// method environments and dynamic tables' entry blocks.

#include "tests/vm/core/objects/ObjectTestSupport.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/atomtable/AtomHashtableBlock.h"
#include "vm/core/errors/ExceptionHandlerTable.h"

namespace qorex::test {
namespace {

using ObjectTracingTest = ObjectTest;

TEST_P(ObjectTracingTest, DispatchTableOf1200MethodsTracesInThreeCalls)
{
    DispatchTable* table = DispatchTable::create(gc(), type(kShape), nullptr, nullptr, 1200);
    EXPECT_TRUE(table->gcTrace(gc(), 0));
    EXPECT_TRUE(table->gcTrace(gc(), 1));
    EXPECT_FALSE(table->gcTrace(gc(), 2));
    DispatchTable* small = DispatchTable::create(gc(), type(kShape), nullptr, nullptr, 500);
    EXPECT_FALSE(small->gcTrace(gc(), 0));
}

TEST_P(ObjectTracingTest, EntryBlockOf512WordsTracesInTwoCalls)
{
    AtomHashtableBlock* block = AtomHashtableBlock::create(gc(), 512);
    EXPECT_TRUE(block->gcTrace(gc(), 0));
    EXPECT_FALSE(block->gcTrace(gc(), 1));
    EXPECT_FALSE(AtomHashtableBlock::create(gc(), 500)->gcTrace(gc(), 0));
}

TEST_P(ObjectTracingTest, ObjectsTraceInOneCall)
{
    OxmObject* o = newInstance(makeClass(type(kDyn)));
    for (uint32_t i = 0; i < 1000; ++i)
        o->setUintProperty(i, makeIntegerAtom(int32_t(i)));
    EXPECT_FALSE(o->gcTrace(gc(), 0));
    EXPECT_FALSE(objectClass()->gcTrace(gc(), 0));
}

TEST_P(ObjectTracingTest, HandlerTableOf1200HandlersTracesInThreeCalls)
{
    ExceptionHandlerTable* table = ExceptionHandlerTable::create(gc(), 1200);
    table->setHandler(1199, type(kShape), type(kDyn), 0, 0, 1);
    EXPECT_TRUE(table->gcTrace(gc(), 0));
    EXPECT_TRUE(table->gcTrace(gc(), 1));
    EXPECT_FALSE(table->gcTrace(gc(), 2));
    EXPECT_FALSE(ExceptionHandlerTable::create(gc(), 500)->gcTrace(gc(), 0));
    EXPECT_FALSE(ExceptionHandlerTable::create(gc(), 0)->gcTrace(gc(), 0));
}

QX_CORE_TEST_MODES(ObjectTracingTest);

} // namespace
} // namespace qorex::test
