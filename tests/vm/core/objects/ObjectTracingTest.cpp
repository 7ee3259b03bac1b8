// Long arrays are traced in slices of 500 entries: dispatch tables'
// method environments, handler tables and dynamic tables' entry blocks.

#include "tests/vm/core/objects/ObjectTestSupport.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/atomtable/AtomHashtableBlock.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "gc/barriers/GCWeakRef.h"
#include "gc/roots/GCRoot.h"

#include <functional>

namespace qorex::test {
namespace {

using KKgc::GC;
using ObjectTracingTest = ObjectTest;

// The second argument of gcTrace is the slice number and the result says whether another slice
// follows. 1200 method environments split into entries 0-499, 500-999 and 1000-1199, so calls 0
// and 1 return true and call 2 returns false. A table of exactly 500 fills one slice and must end
// there, without asking for an empty second one.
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
    // The second slice holds just the 12 words left over from 512.
    EXPECT_TRUE(block->gcTrace(gc(), 0));
    EXPECT_FALSE(block->gcTrace(gc(), 1));
    EXPECT_FALSE(AtomHashtableBlock::create(gc(), 500)->gcTrace(gc(), 0));
}

TEST_P(ObjectTracingTest, ObjectsTraceInOneCall)
{
    OxmObject* o = newInstance(makeClass(type(kDyn)));
    for (uint32_t i = 0; i < 1000; ++i)
        o->setUintProperty(i, makeIntegerAtom(int32_t(i)));
    // 1000 indexed properties exceed one slice, yet the object reports itself finished on the
    // first call: only the block that holds the entries is sliced, not its owner.
    EXPECT_FALSE(o->gcTrace(gc(), 0));
    EXPECT_FALSE(objectClass()->gcTrace(gc(), 0));
}

TEST_P(ObjectTracingTest, HandlerTableOf1200HandlersTracesInThreeCalls)
{
    ExceptionHandlerTable* table = ExceptionHandlerTable::create(gc(), 1200);
    // A handler in slot 1199 gives the third slice real type pointers to walk instead of empty
    // entries only.
    table->setHandler(1199, type(kShape), type(kDyn), 0, 0, 1);
    EXPECT_TRUE(table->gcTrace(gc(), 0));
    EXPECT_TRUE(table->gcTrace(gc(), 1));
    EXPECT_FALSE(table->gcTrace(gc(), 2));
    EXPECT_FALSE(ExceptionHandlerTable::create(gc(), 500)->gcTrace(gc(), 0));
    // A table with no handlers must also finish on its first call.
    EXPECT_FALSE(ExceptionHandlerTable::create(gc(), 0)->gcTrace(gc(), 0));
}

TEST_P(ObjectTracingTest, EveryEntryOfALongTableKeepsItsReferentAlive)
{
    // Each table holds two referents, in its first and its last entry; a
    // referent is a plain collected object only the table reaches.
    struct Case {
        const char* table;
        std::function<const void*(GC*, void* first, void* last)> make;
    };
    const Case cases[] = {
        {"dispatch table",
         [this](GC* gc, void* first, void* last) -> const void* {
             // Index 1199 lies in the third slice, so a trace that stopped early would lose
             // 'last'. The casts only satisfy the setter's signature; neither block is ever used
             // as a MethodEnv.
             DispatchTable* t = DispatchTable::create(gc, type(kShape), nullptr, nullptr, 1200);
             t->setMethodEnv(0, static_cast<MethodEnv*>(first));
             t->setMethodEnv(1199, static_cast<MethodEnv*>(last));
             return t;
         }},
        {"handler table",
         [](GC* gc, void* first, void* last) -> const void* {
             ExceptionHandlerTable* t = ExceptionHandlerTable::create(gc, 1200);
             // The two handlers fill opposite type arguments, so both pointers of an entry are
             // shown to be traced.
             t->setHandler(0, nullptr, static_cast<Traits*>(first), 0, 0, 1);
             t->setHandler(1199, static_cast<Traits*>(last), nullptr, 0, 0, 1);
             return t;
         }},
    };
    for (const Case& c : cases) {
        // Slot 0 holds the table, slots 1 and 2 the weak references. Rooting a weak reference
        // keeps that reference object alive but not what it points to.
        const void* rooted[3] = {};
        KKgc::GCRoot root(gc(), rooted, sizeof rooted);
        void* first = gc()->alloc(16, GC::kZero | GC::kContainsPointers);
        rooted[1] = gc()->getWeakRef(first);
        void* last = gc()->alloc(16, GC::kZero | GC::kContainsPointers);
        rooted[2] = gc()->getWeakRef(last);
        rooted[0] = c.make(gc(), first, last);
        // From here the table is the only strong path to the two blocks; the collections skip the
        // stack as well, so a stale copy there cannot keep them alive.
        first = last = nullptr;
        auto ref = [&](int i) { return static_cast<KKgc::GCWeakRef*>(const_cast<void*>(rooted[i])); };
        // Twice: objects made while a mark was running survive that one cycle anyway.
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_NE(ref(1)->get(), nullptr) << c.table;
        EXPECT_NE(ref(2)->get(), nullptr) << c.table;
        // With the table dropped, both weak references must read null. This shows that the table,
        // and nothing else, kept the blocks alive above.
        rooted[0] = nullptr;
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_EQ(ref(1)->get(), nullptr) << c.table;
        EXPECT_EQ(ref(2)->get(), nullptr) << c.table;
    }
}

QX_CORE_TEST_MODES(ObjectTracingTest);

} // namespace
} // namespace qorex::test
