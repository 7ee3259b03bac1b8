// The telemetry connection over a link kept in memory and a clock the test
// moves: the preamble, the record protocol, spans and their threshold, the
// flush rules, commands from the tool, and stopping.

#include "services/telemetry/connection/Telemetry.h"
#include "tests/services/telemetry/TelemetryTestLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace services::telemetry::test {
namespace {

// A started connection opens with three records: version, meta and date. If the transport cannot
// connect, start() leaves the connection down, and later writes and flushes must do nothing at
// all.
TEST(TelemetryConnection, StartsWithThePreambleAndStopsWhenTheLinkCannotStart)
{
    Connection c;
    c.telemetry.start(true);
    EXPECT_TRUE(c.telemetry.isConnected());
    EXPECT_EQ(c.newRecords(), (std::vector<std::string> {"{.value name=.tlm.version value=3,2}",
                                   "{.value name=.tlm.meta value=0}", "{.value name=.tlm.date value=1700000000000}"}));

    Connection refused;
    refused.transport.canConnect = false;
    refused.telemetry.start(true);
    EXPECT_FALSE(refused.telemetry.isConnected());
    refused.telemetry.writeBool("x", true);
    refused.telemetry.flush();
    EXPECT_TRUE(refused.transport.sent.empty());
}

TEST(TelemetryConnection, ValuesOfEveryKind)
{
    Connection c;
    c.telemetry.start(true);
    // Takes the preamble out of the way, so that the comparison below sees only this test's
    // records.
    c.newRecords();
    const uint8_t bytes[] = {1, 2, 3};
    const uint32_t uints[] = {7, 8};
    c.telemetry.writeBool("b", false);
    c.telemetry.writeUint("u", 268435455u);
    // AMF3 integers have 29 bits and run from -268435456 to 268435455. The values here and below
    // lie on the limits and one step beyond, where AMF3 needs a double, and must read back as the
    // same numbers.
    c.telemetry.writeUint("big", 268435456u);
    c.telemetry.writeInt("i", -268435456);
    c.telemetry.writeInt64("i64", -268435457);
    c.telemetry.writeUint64("u64", 5);
    // A null string is sent as null, not as an empty string.
    c.telemetry.writeString("s", nullptr);
    c.telemetry.writeBytes("bytes", bytes, 3);
    c.telemetry.writeUintArray("uints", uints, 2);
    c.telemetry.writeVariant("v", Amf3Value::string("text"));
    EXPECT_EQ(c.newRecords(),
        (std::vector<std::string> {"{.value name=b value=false}", "{.value name=u value=268435455}",
            "{.value name=big value=268435456}", "{.value name=i value=-268435456}",
            "{.value name=i64 value=-268435457}", "{.value name=u64 value=5}", "{.value name=s value=null}",
            "{.value name=bytes value=bytes:3}", "{.value name=uints value=uints:2}", "{.value name=v value=text}"}));
}

// Each record carries the time since the last one written. A span that is dropped must not move
// that time, or the tool would lose those microseconds when it adds up the deltas.
TEST(TelemetryConnection, SpansBelowTheThresholdAreDroppedAndKeepTheLastRecordTime)
{
    Connection c;
    c.telemetry.start(true);
    c.newRecords();
    uint64_t start = c.telemetry.now();
    c.clock.micros += 4;
    c.telemetry.writeSpan("short", start);
    // The span of 4 was too short for the call before; the third argument sends it in spite of the
    // threshold. Its delta is 4, counted from the preamble, because the dropped span left the last
    // record's time alone.
    c.telemetry.writeSpan("forced", start, true);
    c.clock.micros += 10;
    // Measured from the old start, the span is 4 + 10 = 14, while the delta counts only the 10
    // since the forced record.
    c.telemetry.writeSpan("long", start);
    c.clock.micros += 6;
    c.telemetry.writeTime("mark");
    c.clock.micros += 1;
    // A start set 30 back gives span=30, though only 1 microsecond has passed since the mark: span
    // and delta are independent.
    c.telemetry.writeSpanUint("valued", c.telemetry.now() - 30, 42);
    EXPECT_EQ(c.newRecords(),
        (std::vector<std::string> {"{.span name=forced span=4 delta=4}", "{.span name=long span=14 delta=10}",
            "{.time name=mark delta=6}", "{.spanValue name=valued span=30 delta=1 value=42}"}));
}

TEST(TelemetryConnection, FlushesOncePerIntervalUnlessTheToolAskedForASmallBlock)
{
    Connection c;
    c.telemetry.start(true);
    c.newRecords();
    c.transport.transmit = 0;
    // Empty output, within the interval: nothing, not even the send time.
    c.clock.millis += 10;
    c.telemetry.tick();
    // Passing true leaves held bytes where they are, so this sees only what the ticks sent. That
    // is why the record written next stays out of sight until the interval is over.
    EXPECT_TRUE(c.newRecords(true).empty());
    c.telemetry.writeBool("held", true);
    c.telemetry.tick();
    EXPECT_TRUE(c.newRecords(true).empty());
    // A second later the block goes, with the time spent sending first.
    c.transport.transmit = 77;
    c.clock.millis += 1000;
    c.telemetry.tick();
    EXPECT_EQ(c.newRecords(true),
        (std::vector<std::string> {"{.value name=held value=true}", "{.value name=.tlm.txtime value=77}"}));
    // Nothing was spent since: no ".tlm.txtime".
    c.clock.millis += 1000;
    c.telemetry.writeBool("next", true);
    c.telemetry.tick();
    EXPECT_EQ(c.newRecords(true), (std::vector<std::string> {"{.value name=next value=true}"}));
}

// Received bytes are only stored; the commands in them run at the next tick, in the order they
// came. The two requests make the connection eager, with a small block and no span threshold, and
// the rest of the test shows the effect of both.
TEST(TelemetryConnection, TheToolsCommandsAreReadAtTheTick)
{
    Connection c;
    c.telemetry.start(true);
    // Both requests are written over one context, so the second may refer back to traits and
    // strings of the first, as in a real stream. They arrive together and must be read in order.
    Amf3OwnedContext toolContext;
    BytesWriter tool(&toolContext);
    ToolRequest small(".bufferLength.set", oneElementArray([](Amf3Writer& w) { w.writeInt(10); }), 3);
    tool.writeObject(&small);
    ToolRequest threshold(".spanThreshold.set", oneElementArray([](Amf3Writer& w) { w.writeInt(0); }), 3);
    tool.writeObject(&threshold);
    c.newRecords();
    c.telemetry.onDataReceived(tool.bytes.data(), tool.bytes.size());
    c.telemetry.tick();
    // The tool asked for 10 and got the lower limit.
    EXPECT_EQ(c.telemetry.getBufferLength(), 256u);
    EXPECT_EQ(c.telemetry.spanThreshold(), 0u);
    // A block of at most 256 bytes: every tick with bytes held flushes; with
    // the threshold at 0 even the commands' own empty span goes out.
    EXPECT_EQ(c.newRecords(true), (std::vector<std::string> {"{.response result=true error=null id=3}",
                                      "{.response result=true error=null id=3}",
                                      "{.span name=.tlm.commandtime span=0 delta=0}"}));
    // The clock has not moved, so the span is 0. That is not below a threshold of 0, and it is
    // written.
    c.telemetry.writeSpan("zero", c.telemetry.now());
    c.telemetry.tick();
    // The tick writes its own span even when no command has arrived.
    EXPECT_EQ(c.newRecords(true), (std::vector<std::string> {"{.span name=zero span=0 delta=0}",
                                      "{.span name=.tlm.commandtime span=0 delta=0}"}));
}

TEST(TelemetryConnection, AWriteDuringARecordIsDroppedAndALostLinkStopsForGood)
{
    Connection c;
    c.telemetry.start(true);
    c.newRecords();
    // A record that writes to its own connection while it is being encoded. Were the inner record
    // let through, its bytes would land in the middle of the outer one and spoil the stream.
    struct Nested final : Amf3RecordObject {
        const Amf3Traits* traits() const override
        {
            // The traits are static, so the returned pointer stays valid and every call gives the
            // same object.
            static const Amf3StaticTraits traits("nested", {"inner"});
            return &traits;
        }
        void writeSealedMembers(Amf3Writer& w) override
        {
            telemetry->writeBool("inner", true);
            // The traits name one member, so exactly one value has to be written here.
            w.writeInt(1);
        }
        Telemetry* telemetry;
    } nested;
    nested.telemetry = &c.telemetry;
    c.telemetry.writeMetric("outer", nested);
    EXPECT_EQ(c.newRecords(), (std::vector<std::string> {"{.value name=outer value={nested inner=1}}"}));

    c.transport.lose();
    EXPECT_FALSE(c.telemetry.isConnected());
    EXPECT_EQ(c.transport.closes, 1);
    // The count of sent bytes is taken after the loss; the write, the tick and the flush that
    // follow must not add to it.
    const size_t before = c.transport.sent.size();
    EXPECT_EQ(c.transport.closes, 1);
    c.telemetry.writeBool("after", true);
    c.telemetry.tick();
    c.telemetry.flush();
    EXPECT_EQ(c.transport.sent.size(), before);
    EXPECT_FALSE(c.telemetry.isActive());
}

// A span is written when its object goes out of scope, so the inner one comes first. It ends 30
// microseconds after the preamble, having lasted 20; the outer one ends 5 later, having lasted 10
// + 20 + 5 = 35.
TEST(TelemetryConnection, TheCoresSpansNestPerConnection)
{
    Connection c;
    c.telemetry.start(true);
    c.newRecords();
    qorex::Telemetry& sink = c.telemetry;
    {
        qorex::TelemetrySpan outer(&sink, "outer");
        c.clock.micros += 10;
        {
            qorex::TelemetrySpan inner(&sink, "inner");
            c.clock.micros += 20;
        }
        c.clock.micros += 5;
    }
    // The length rules, not the terminator: 3 characters of "abcdef" are sent.
    sink.writeText("text", "abcdef", 3);
    sink.writeValue("count", 12);
    EXPECT_EQ(c.newRecords(),
        (std::vector<std::string> {"{.span name=inner span=20 delta=30}", "{.span name=outer span=35 delta=5}",
            "{.value name=text value=abc}", "{.value name=count value=12}"}));
}

} // namespace
} // namespace services::telemetry::test
