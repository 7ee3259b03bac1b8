// Graphs read with back-references are freed exactly once, whoever lets go
// last; run under LeakSanitizer a leak or a second free fails too.

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "tests/services/telemetry/Amf3TestSupport.h"

#include <gtest/gtest.h>

namespace services::telemetry::test {
namespace {

using namespace amf3;

class Amf3CycleGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_registry.registerClass(&CountedRecord::staticTraits());
        CountedRecord::live = 0;
        CountedRecord::destroyed = 0;
    }

    // Writes 'root' in a context of its own and reads it back here.
    Amf3Value roundTrip(const Amf3Value& root)
    {
        Amf3OwnedContext writing;
        BytesWriter writer(&writing);
        writer.writeValue(root);
        BytesSource source(&m_context, writer.bytes);
        Amf3Value read;
        EXPECT_TRUE(source->readValue(read));
        EXPECT_EQ(source->error(), kNoError);
        return read;
    }

    static CountedRecord* node(int32_t id)
    {
        auto* record = new CountedRecord;
        record->id = id;
        return record;
    }

    Amf3ClassRegistry m_registry;
    Amf3OwnedContext m_context {&m_registry};
};

// A -> A, and A -> B -> A, each with the table or the value let go first.
TEST_F(Amf3CycleGroupTest, CyclesAreFreedOnceWhicheverHolderGoesLast)
{
    for (int members : {1, 2}) {
        for (bool tableFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << members << " members, table first " << tableFirst);
            CountedRecord::destroyed = 0;
            {
                // Built by hand (a cycle of plain counts), broken by hand.
                CountedRecord* a = node(1);
                Amf3Value root = Amf3Value::object(a);
                if (members == 1) {
                    a->next = root;
                } else {
                    CountedRecord* b = node(2);
                    a->next = Amf3Value::object(b);
                    b->next = root;
                }
                Amf3Value read = roundTrip(root);
                a->next.reset();   // the written graph is now a chain again
                auto* first = dynamic_cast<CountedRecord*>(read.asObject());
                ASSERT_TRUE(first);
                Amf3CycleGroup* group = first->cycleGroup();
                ASSERT_TRUE(group);
                EXPECT_EQ(group->memberCount(), uint32_t(members));
                auto* last = static_cast<CountedRecord*>(members == 1 ? first : first->next.asObject());
                EXPECT_EQ(last->next.asObject(), first);
                // The reader's table and this value hold the group from outside.
                EXPECT_EQ(group->count(), members + 1);
                const int before = CountedRecord::destroyed;
                if (tableFirst) {
                    m_context.readerTables->clearObjects();
                    EXPECT_EQ(CountedRecord::destroyed, before);
                    read.reset();
                } else {
                    read.reset();
                    EXPECT_EQ(CountedRecord::destroyed, before);
                    m_context.readerTables->clearObjects();
                }
                EXPECT_EQ(CountedRecord::destroyed, before + members);
            }
            EXPECT_EQ(CountedRecord::live, 0);
        }
    }
}

// Objects off the cycle live by their own counts; one that refers into the
// group while it is built joins it, so its hold is never lost.
TEST_F(Amf3CycleGroupTest, ObjectsOffTheCycleAndReferencesIntoIt)
{
    // R {next: A}, A {next: A'} where A' = B {next: A}; then C {next: A} read
    // after A closed, through an object vector around R and C.
    CountedRecord* r = node(0);
    CountedRecord* a = node(1);
    CountedRecord* b = node(2);
    CountedRecord* c = node(3);
    Amf3Value av = Amf3Value::object(a);
    r->next = av;
    a->next = Amf3Value::object(b);
    b->next = av;
    c->next = av;
    auto* vector = new Amf3ObjectVector(2, "");
    (*vector)[0] = Amf3Value::object(r);
    (*vector)[1] = Amf3Value::object(c);
    Amf3Value root = Amf3Value::object(vector);
    Amf3Value read = roundTrip(root);
    b->next.reset();
    root.reset();
    av.reset();
    EXPECT_EQ(CountedRecord::live, 4);   // the read copies
    Amf3ObjectVector* copy = read.asObjectVector();
    ASSERT_TRUE(copy);
    Amf3Value keptC = (*copy)[1];
    m_context.readerTables->clearObjects();
    read.reset();
    // C still holds A, whatever the group did.
    auto* heldC = static_cast<CountedRecord*>(keptC.asObject());
    auto* heldA = static_cast<CountedRecord*>(heldC->next.asObject());
    EXPECT_EQ(heldA->id, 1);
    EXPECT_EQ(static_cast<CountedRecord*>(heldA->next.asObject())->id, 2);
    keptC.reset();
    EXPECT_EQ(CountedRecord::live, 0);
}

// An array whose element leads back to it.
TEST_F(Amf3CycleGroupTest, ArraysInCycles)
{
    // [ {id: 5, next: <the array>} ]
    Amf3Value read = readOne(&m_context, hex("09 03 01 0A 23 13 74 65 73 74 2E 6E 6F 64 65 05 69 64 09 6E 65 78 74 04 05 09 00"));
    Amf3Array* array = read.asArray();
    ASSERT_TRUE(array && array->cycleGroup());
    Amf3Value element;
    ASSERT_TRUE(array->readDense(element));
    auto* record = static_cast<CountedRecord*>(element.asObject());
    EXPECT_EQ(record->next.asArray(), array);
    element.reset();
    m_context.readerTables->clearObjects();
    read.reset();
    EXPECT_EQ(CountedRecord::live, 0);
}

// A value cut anywhere: what was made is released with the tables.
TEST_F(Amf3CycleGroupTest, CutReadsLeaveNothingBehind)
{
    CountedRecord* a = node(1);
    Amf3Value root = Amf3Value::object(a);
    a->next = root;
    Amf3OwnedContext writing;
    BytesWriter writer(&writing);
    writer.writeValue(root);
    a->next.reset();
    root.reset();
    for (size_t cut = 1; cut < writer.bytes.size(); ++cut) {
        BytesSource source(&m_context, Bytes(writer.bytes.begin(), writer.bytes.begin() + long(cut)));
        Amf3Value read;
        EXPECT_FALSE(source->readValue(read)) << cut;
        EXPECT_EQ(source->error(), kNeedMoreData) << cut;
        m_context.readerTables->clearAll();
        EXPECT_EQ(CountedRecord::live, 0) << cut;
    }
}

} // namespace
} // namespace services::telemetry::test
