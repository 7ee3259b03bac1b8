// The allocation traces of a player probe's core over a connection kept in
// memory: reports handed to the sampler as the collector and the VM hand
// them, on blocks the sampler only names (it never reads them), under call
// stacks of method frames linked by the test.

#include "services/telemetry/sampler/TelemetrySampler.h"
#include "tests/services/telemetry/TelemetryTestLink.h"
#include "tools/tvxprobe/Prober.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace services::telemetry::test {
namespace {

using qorex::tvxprobe::PlayerProbe;
using qorex::tvxprobe::Prober;

// Blocks the sampler is told of; it only uses their addresses.
alignas(16) char g_blocks[8][64];

// Gives a block's id as it appears in the decoded records, to be searched for as text. The address
// goes through a double, and 17 significant digits are enough to tell any two doubles apart.
std::string idOf(const void* block)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", double(reinterpret_cast<uintptr_t>(block)));
    return text;
}

// A player probe whose sampler writes to a connection in memory. The core comes from the prober
// and the sampler from the core, so they are declared in that order. The connection is declared
// first and is therefore destroyed last, after the prober.
struct Traced {
    Traced() : core(prober.playerToplevel()->core()), sampler(TelemetrySampler::attachTo(core))
    {
        connection.telemetry.start(true);
        connection.newRecords();
    }
    // Stops the traces while the connection and the core still exist; the members are destroyed
    // only after this body.
    ~Traced() { sampler->stop(); }

    // The records naming 'block' among those sent since the last call.
    std::vector<std::string> recordsOf(const void* block)
    {
        // Each call uses up the new records of every block, not just of the one asked for, so a
        // test that needs two blocks from one batch must read them another way. The space or brace
        // after the id keeps 12 from matching 128.
        std::vector<std::string> found;
        for (const std::string& line : connection.newRecords())
            if (line.find("id=" + idOf(block) + " ") != std::string::npos || line.find("id=" + idOf(block) + "}") != std::string::npos)
                found.push_back(line);
        return found;
    }
    // The words of every ".memory.stackIdMap" sent so far.
    std::vector<uint32_t> stackWords()
    {
        // The records must have reached the transport before its bytes are read. Decoding starts
        // at the first byte ever sent, with a fresh context, because later records refer back to
        // strings and traits of earlier ones. The result therefore grows from call to call, and
        // the caller skips what it has seen.
        connection.telemetry.flush();
        Amf3OwnedContext context;
        BytesSource source(&context, connection.transport.sent);
        std::vector<uint32_t> words;
        while (source->available()) {
            Amf3Value value;
            if (!source->readValue(value))
                break;
            auto* record = value.kind() == amf3::kObject ? dynamic_cast<Amf3AnonymousObject*>(value.asObject()) : nullptr;
            // A value record has two sealed members, its name and its value. The kind of the first
            // is checked before it is read as a string.
            if (record && record->traits()->memberCount() == 2 && record->sealedValue(0).kind() == amf3::kString
                && record->sealedValue(0).asString() == ".memory.stackIdMap") {
                const Amf3UintVector* vector = record->sealedValue(1).asUintVector();
                for (uint32_t i = 0; i < vector->count(); ++i)
                    words.push_back(vector->at(i));
            }
            // Object references count within one record, so the reader's table of objects is
            // emptied before the next.
            context.readerTables->clearObjects();
        }
        return words;
    }

    Connection connection;
    Prober prober {PlayerProbe {false, 0}};
    qorex::OxmCore* core;
    TelemetrySampler* sampler;
};

// An allocation waits in the sampler, where recordNewObject() can still add its type; a free is
// written straight away. Allocated and freed before a flush, a block thus shows up as deleted
// first and as new afterwards, and the tool has to order the two by their time fields.
TEST(TelemetrySampler, AFreeIsWrittenAtOnceWhileTheAllocationWaitsForTheFlush)
{
    Traced t;
    ASSERT_NE(t.sampler, nullptr);
    ASSERT_TRUE(t.sampler->startAllocationTraces(t.connection.telemetry));
    const void* block = g_blocks[0];
    t.sampler->recordAllocation(block, 64);
    t.sampler->recordNewObject(block, KKgc::AllocationSampler::kStringType);
    // Reading the records flushes the connection but not the sampler, so the allocation is still
    // pending.
    EXPECT_EQ(t.recordsOf(block), std::vector<std::string>());
    t.sampler->recordDeallocation(block, 64);
    const std::vector<std::string> freed = t.recordsOf(block);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_NE(freed[0].find("name=.memory.deleteObject value={.memory.deallocation time="), std::string::npos) << freed[0];
    t.sampler->flushAllocationEvents();
    const std::vector<std::string> made = t.recordsOf(block);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0].find("name=.memory.newObject value={.memory.objectAllocation time="), std::string::npos) << made[0];
    // No method frame has been entered, and a stack without frames has the id 0.
    EXPECT_NE(made[0].find(" size=64 stackid=0 type=[class String]}"), std::string::npos) << made[0];
    // Written and freed: the block is nobody's any more.
    t.sampler->recordDeallocation(block, 64);
    EXPECT_EQ(t.recordsOf(block), std::vector<std::string>());
}

// Tracing all GC allocations only widens what the allocation traces report. Started alone, it must
// neither write memory records nor leave events waiting, even at a threshold of 0, which no block
// is too small for.
TEST(TelemetrySampler, AllAllocationTracingAloneWritesNoMemoryRecord)
{
    Traced t;
    t.sampler->startAllGCAllocationTraces(t.connection.telemetry, 0);
    const void* block = g_blocks[1];
    t.sampler->recordAllocation(block, 4096);
    t.sampler->recordNewNamedObject(block, "Sound", 4096);
    t.sampler->recordDeallocation(block, 4096);
    t.sampler->flushAllocationEvents();
    for (const std::string& line : t.connection.newRecords())
        EXPECT_EQ(line.find(".memory"), std::string::npos) << line;
    EXPECT_EQ(t.sampler->pendingEvents(), 0u);
}

// The threshold is inclusive: with 1024, a block of 1023 bytes is left out and one of 1024 is
// reported as an internal object. It applies only to blocks nobody has named.
TEST(TelemetrySampler, InternalBlocksFromTheThresholdUpAndNamedObjectsAreWrittenWithTheirTypes)
{
    Traced t;
    ASSERT_TRUE(t.sampler->startAllocationTraces(t.connection.telemetry));
    t.sampler->startAllGCAllocationTraces(t.connection.telemetry, 1024);
    struct Case {
        size_t size;
        const char* type;   // null: no record
    } cases[] = {{984, nullptr}, {1023, nullptr}, {1024, "[Internal Object]"}, {8144, "[Internal Object]"}};
    // The rows use blocks 2 to 5, one each, so that every record can be traced back to its row by
    // its address.
    for (size_t i = 0; i < std::size(cases); ++i)
        t.sampler->recordAllocation(g_blocks[2 + i], cases[i].size);
    // A named object is one however small.
    t.sampler->recordNewNamedObject(g_blocks[7], "SoundChannel", 16);
    t.sampler->flushAllocationEvents();
    t.connection.telemetry.flush();
    // Decodes everything sent instead of calling recordsOf(), which would use up the records of
    // the other blocks at the first question.
    const std::vector<std::string> all = records(t.connection.transport.sent);
    auto count = [&](const void* block) {
        size_t n = 0;
        for (const std::string& line : all)
            n += line.find("id=" + idOf(block) + " ") != std::string::npos;
        return n;
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].size);
        EXPECT_EQ(count(g_blocks[2 + i]), cases[i].type ? 1u : 0u);
    }
    bool named = false;
    for (const std::string& line : all)
        named |= line.find("id=" + idOf(g_blocks[7]) + " size=16 stackid=0 type=SoundChannel}") != std::string::npos;
    EXPECT_TRUE(named);
}

// A stored stack is a count word followed by one word per frame, 128 at most. In a deeper stack
// the last of these is 0xffffffff: 129 frames give 127 method words and the mark. Equal stacks are
// stored once and share an id.
TEST(TelemetrySampler, StacksKeep128FramesAndADeeperOneEndsInMinusOne)
{
    Traced t;
    ASSERT_TRUE(t.sampler->startAllocationTraces(t.connection.telemetry));
    t.sampler->startAllGCAllocationTraces(t.connection.telemetry, 0);
    // One method serves for all frames, so the words of a stack are equal and a single index is
    // enough to check them.
    qorex::MethodEnv* env = t.prober.playerToplevel()->objectClass()->ivtable()->init();
    ASSERT_NE(env, nullptr);
    const uint32_t truncated = 0xffffffffu;
    // The depth stops counting at 129, one past the limit, which is enough to tell that a stack
    // was cut; 140 frames report 129 as well.
    struct Case {
        uint32_t frames;
        uint32_t depth;        // callDepth
        uint32_t count;        // the new stack's count word, 0 for none
        bool endsInMinusOne;
    } cases[] = {{0, 0, 0, false}, {1, 1, 1, false}, {128, 128, 128, false}, {129, 129, 128, true},
        // Cut to the same words as 129 frames: the stack stored for them.
        {140, 129, 0, false}};
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // The vector gets its full size before a frame is entered: entered frames are linked by
        // address and must not move.
        std::vector<qorex::MethodFrame> frames(c.frames);
        for (qorex::MethodFrame& frame : frames)
            frame.enter(t.core->runningCode(), env);
        EXPECT_EQ(t.sampler->callDepth(), c.depth);
        // Twice: the second takes the first's id and stores nothing.
        t.sampler->recordAllocation(g_blocks[0], 32);
        t.sampler->recordAllocation(g_blocks[1], 32);
        // Frames are left in reverse order, the last one entered first, as returning calls would
        // leave them.
        for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
            frame->exit(t.core->runningCode());
        t.sampler->flushAllocationEvents();
        const std::vector<uint32_t> words = t.stackWords();
        // stackWords() returns the words since the start of the connection; those from 'seen' on
        // were added by this row.
        const std::vector<uint32_t> added(words.begin() + std::ptrdiff_t(seen), words.end());
        seen = words.size();
        if (!c.count) {
            EXPECT_TRUE(added.empty());
            continue;
        }
        // The size has to be right before the words are indexed, hence the ASSERT.
        ASSERT_EQ(added.size(), size_t(c.count) + 1);
        EXPECT_EQ(added[0], c.count);
        // The index is taken from the first frame rather than fixed, as it depends on the methods
        // the player has loaded. It is at least 1.
        const uint32_t index = added[1];
        EXPECT_GE(index, 1u);
        for (uint32_t i = 1; i <= c.count; ++i)
            EXPECT_EQ(added[i], i == c.count && c.endsInMinusOne ? truncated : index) << i;
    }
}

// An alias ties a second block, such as an object's separate buffer, to the object itself. A
// change in the buffer's size is then reported under the object's id, at once and without a
// sampler flush.
TEST(TelemetrySampler, SizeChangesOfAReportedObjectAndItsAliasesAreWrittenAtOnce)
{
    Traced t;
    ASSERT_TRUE(t.sampler->startAllocationTraces(t.connection.telemetry));
    const void* object = g_blocks[0];
    const void* buffer = g_blocks[1];
    const void* stranger = g_blocks[2];
    t.sampler->recordAllocation(object, 48);
    t.sampler->recordNewObject(object, KKgc::AllocationSampler::kNamespaceType);
    // The object has to be reported first: only an object the tool already knows can be updated.
    t.sampler->flushAllocationEvents();
    ASSERT_EQ(t.recordsOf(object).size(), 1u);
    t.sampler->recordAlias(object, buffer);
    t.sampler->recordSizeChange(buffer, 300);
    const std::vector<std::string> changed = t.recordsOf(object);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(changed[0].find("name=.memory.updateObject value={.memory.reallocation time="), std::string::npos) << changed[0];
    EXPECT_NE(changed[0].find(" size=300 stackid=0}"), std::string::npos) << changed[0];
    // What was never reported has no size to change.
    t.sampler->recordSizeChange(stranger, 10);
    // An alias to an unreported object is no help either, though the buffer was tied to a reported
    // one before.
    t.sampler->recordAlias(stranger, buffer);
    EXPECT_EQ(t.recordsOf(stranger), std::vector<std::string>());
}

// Between beginMeasuring() and endMeasuring(), allocations are added to the caller's counter and
// frees taken off, 100 + 60 - 100 = 60, and no event is stored. The counter is passed by address
// and must outlive the scope.
TEST(TelemetrySampler, AMeasuringScopeSumsItsBlocksInsteadOfTracingThem)
{
    Traced t;
    ASSERT_TRUE(t.sampler->startAllocationTraces(t.connection.telemetry));
    // With a threshold of 0 these blocks would be traced outside the scope, so the missing events
    // are the scope's doing.
    t.sampler->startAllGCAllocationTraces(t.connection.telemetry, 0);
    uint32_t counted = 0;
    t.sampler->beginMeasuring(&counted);
    t.sampler->recordAllocation(g_blocks[0], 100);
    t.sampler->recordAllocation(g_blocks[1], 60);
    t.sampler->recordDeallocation(g_blocks[0], 100);
    t.sampler->endMeasuring();
    EXPECT_EQ(counted, 60u);
    EXPECT_EQ(t.sampler->pendingEvents(), 0u);
    // Outside the scope the same block is traced.
    t.sampler->recordAllocation(g_blocks[0], 100);
    EXPECT_EQ(t.sampler->pendingEvents(), 1u);
}

// While tracing, the collector holds a pointer to the sampler. stop() must take it back and free
// the buffers, and reports that still come in afterwards must be ignored.
TEST(TelemetrySampler, StoppingFreesTheBuffersAndEndsTheCollectorsReports)
{
    Traced t;
    ASSERT_TRUE(t.sampler->startAllocationTraces(t.connection.telemetry));
    EXPECT_EQ(t.core->gc()->sampler(), t.sampler);
    const uint64_t tracing = t.sampler->memoryUsed();
    // A stack word is 4 bytes, so this is the size of one block of stack storage; stopping must
    // give back more than that.
    EXPECT_GT(tracing, uint64_t(TelemetrySampler::kStackBlockWords) * 4);
    t.sampler->stop();
    EXPECT_EQ(t.core->gc()->sampler(), nullptr);
    EXPECT_LT(t.sampler->memoryUsed(), tracing - uint64_t(TelemetrySampler::kStackBlockWords) * 4);
    t.sampler->recordAllocation(g_blocks[0], 64);
    t.sampler->recordNewObject(g_blocks[0], KKgc::AllocationSampler::kStringType);
    EXPECT_EQ(t.sampler->pendingEvents(), 0u);
    // The core keeps the one it has.
    EXPECT_EQ(TelemetrySampler::attachTo(t.core), t.sampler);
}

// A link that goes down at its first send, as a socket found closed does,
// with the traces stopped by the stop hook the player sets.
struct LostAtFirstSend final : TelemetryTransport, TelemetryStopHook {
    bool connect() override { return true; }
    void close() override { }
    bool isConnected() const override { return up; }
    void send(const uint8_t*, size_t) override
    {
        ++sends;
        // The link is marked down before disconnected() is called, so whoever asks during the
        // callback finds it closed, and a further send does not report the loss again.
        if (up) {
            up = false;
            disconnected(true);
        }
    }
    void flush() override { }
    uint32_t memoryUsed() const override { return 0; }
    uint64_t takeTransmitTime() override { return 0; }
    void stopSampling() override
    {
        ++stops;
        // This runs deep inside the sampler's own flush, called from the send that failed, so
        // stop() meets a sampler that is still going through its events.
        sampler->stop();
    }
    // Has to be set before the hook is installed, as stopSampling() uses it unchecked.
    TelemetrySampler* sampler = nullptr;
    bool up = true;
    int sends = 0;
    int stops = 0;
};

// The flush writes events until the output block is full, the send loses the link, and the stop
// hook calls the sampler back. Freeing the event and stack buffers at that point would pull them
// from under the running loop, so the stop takes effect when the flush ends. Everything checked
// afterwards must look like an ordinary stop.
TEST(TelemetrySampler, ALinkLostWhileTheEventsGoOutStopsTheTracesOnceTheFlushEnds)
{
    LostAtFirstSend transport;
    ManualClock clock;
    Telemetry telemetry(transport, clock);
    Prober prober {PlayerProbe {false, 0}};
    qorex::OxmCore* core = prober.playerToplevel()->core();
    transport.sampler = TelemetrySampler::attachTo(core);
    transport.setStopHook(&transport);
    telemetry.start(true);
    // The link is still up because the preamble is only held so far; the first send, and with it
    // the loss, is yet to come.
    ASSERT_TRUE(telemetry.isConnected());
    ASSERT_TRUE(transport.sampler->startAllocationTraces(telemetry));
    // Enough records to fill the output block inside the flush.
    static char blocks[200][16];
    for (auto& block : blocks) {
        transport.sampler->recordAllocation(block, 16);
        transport.sampler->recordNewObject(block, KKgc::AllocationSampler::kStringType);
    }
    // One event per block, not two: recordNewObject() gives a type to the waiting allocation.
    ASSERT_EQ(transport.sampler->pendingEvents(), 200u);
    const uint64_t tracing = transport.sampler->memoryUsed();
    transport.sampler->flushAllocationEvents();
    EXPECT_EQ(transport.stops, 1);
    EXPECT_FALSE(telemetry.isConnected());
    EXPECT_FALSE(transport.sampler->isTracing());
    EXPECT_EQ(transport.sampler->pendingEvents(), 0u);
    EXPECT_LT(transport.sampler->memoryUsed(), tracing - uint64_t(TelemetrySampler::kStackBlockWords) * 4);
    EXPECT_EQ(core->gc()->sampler(), nullptr);
    // The locals are destroyed in reverse order, the prober with its core before the connection
    // and the transport. Without the hook, nothing in that teardown can reach the sampler through
    // stopSampling().
    transport.setStopHook(nullptr);
}

} // namespace
} // namespace services::telemetry::test
