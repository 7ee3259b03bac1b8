// The connection's output block and input ring.

#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/buffers/TelemetryInputBuffer.h"
#include "services/telemetry/buffers/TelemetryOutputBuffer.h"
#include "tests/services/telemetry/Amf3TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace services::telemetry::test {
namespace {

using namespace amf3;

// Keeps each send as its own copy, so a test can see both the bytes and where the output was
// split.
class RecordingSink final : public TelemetryOutputSink {
public:
    void sendBytes(const uint8_t* bytes, size_t length) override { sends.emplace_back(bytes, bytes + length); }
    std::vector<Bytes> sends;
};

// What processCommands does with each notice: read every whole command.
class CommandReader final : public TelemetryInputListener {
public:
    void onInputAvailable() override { drain(); }
    // Stops at the first command that is not whole yet and leaves its bytes for the next call.
    // Without an input it does nothing.
    void drain()
    {
        Amf3Object* command = nullptr;
        while (input && !input->isBroken() && input->available() && input->readCommand(command)) {
            // The stored value keeps the object alive past the release, which gives up the
            // reference readCommand handed over.
            commands.push_back(Amf3Value::object(command));
            command->release();
        }
    }
    TelemetryInputBuffer* input = nullptr;
    std::vector<Amf3Value> commands;
};

Bytes filled(size_t n, uint8_t b) { return Bytes(n, b); }

// A request as the tool sends it: {method, params, id}.
struct Request final : Amf3RecordObject {
    // One traits object serves all requests; writeSealedMembers must write its values in the order
    // of these names.
    static const Amf3Traits& staticTraits()
    {
        static const Amf3StaticTraits traits(".request", {"method", "params", "id"});
        return traits;
    }
    const Amf3Traits* traits() const override { return &staticTraits(); }
    void writeSealedMembers(Amf3Writer& w) override
    {
        w.writeString(method);
        w.writeString(params);
        w.writeInt(7);
    }
    const char* method = nullptr;
    std::string params;
};

TEST(TelemetryOutputBuffer, SendsOnlyWhatDoesNotFitInOrder)
{
    struct Case {
        size_t second;
        std::vector<size_t> sends;
        uint32_t used;
    };
    // The block holds 1024 bytes. 1000 + 100 do not fit, so the 1000 are sent and the 100 kept;
    // 2000 exceed the whole block and go straight out after them; 1000 + 24 fill it exactly and
    // nothing is sent.
    const Case cases[] = {
        {100, {1000}, 100},
        {2000, {1000, 2000}, 0},
        {24, {}, 1024},
    };
    for (const Case& c : cases) {
        Amf3OwnedContext context;
        RecordingSink sink;
        TelemetryOutputBuffer out(&context, &sink);
        EXPECT_EQ(out.capacity(), 1024u);
        const Bytes first = filled(1000, 1), second = filled(c.second, 2);
        out.write(first.data(), first.size());
        out.write(second.data(), second.size());
        std::vector<size_t> sizes;
        for (const Bytes& s : sink.sends)
            sizes.push_back(s.size());
        EXPECT_EQ(sizes, c.sends) << c.second;
        EXPECT_EQ(out.used(), c.used) << c.second;
        if (!sink.sends.empty()) {
            EXPECT_EQ(sink.sends[0][0], 1);
        }
    }
}

TEST(TelemetryOutputBuffer, SetLengthClampsAndFlushesOnShrink)
{
    struct Case {
        uint32_t held;
        uint32_t length;
        uint32_t capacity;
        size_t sends;
        uint32_t used;
    };
    // Lengths are held between 256 and 1048576. A shrink sends only when the held bytes no longer
    // fit: 300 do not go into 256, while 100 stay in place.
    const Case cases[] = {
        {0, 10, 256, 0, 0},
        {0, 2000000, 1048576, 0, 0},
        {300, 256, 256, 1, 0},
        {100, 256, 256, 0, 100},
        {300, 4096, 4096, 0, 300},
    };
    for (const Case& c : cases) {
        Amf3OwnedContext context;
        RecordingSink sink;
        TelemetryOutputBuffer out(&context, &sink);
        const Bytes held = filled(c.held, 7);
        out.write(held.data(), held.size());
        out.setLength(c.length);
        EXPECT_EQ(out.capacity(), c.capacity) << c.length;
        EXPECT_EQ(out.requestedLength(), c.length);
        EXPECT_EQ(sink.sends.size(), c.sends) << c.held << " " << c.length;
        EXPECT_EQ(out.used(), c.used);
        // Whether the bytes went out on the shrink or only now, the last send must be exactly what
        // was written.
        out.flush();
        if (c.held) {
            EXPECT_EQ(sink.sends.back(), held);
        }
    }
}

TEST(TelemetryOutputBuffer, ObjectReferencesEndWithEachTopLevelValue)
{
    Amf3OwnedContext context;
    RecordingSink sink;
    TelemetryOutputBuffer out(&context, &sink);
    Amf3Value date = Amf3Value::object(new Amf3Date(5));
    out.writeValue(date);
    out.writeValue(date);
    out.writeString("abc");
    out.writeString("abc");
    out.flush();
    ASSERT_EQ(sink.sends.size(), 1u);
    // The date appears twice in full, while the second "abc" is only the reference 06 00: strings
    // are remembered across values, objects are not.
    EXPECT_EQ(hexOf(sink.sends[0]), "08 01 40 14 00 00 00 00 00 00 08 01 40 14 00 00 00 00 00 00 06 07 61 62 63 06 00");
}

class TelemetryInputBufferTest : public ::testing::Test {
protected:
    void SetUp() override { m_listener.input = &m_input; }

    // The bytes of 'values' written as a tool would (its own tables).
    Bytes toolBytes(const std::function<void(Amf3Writer&)>& write)
    {
        BytesWriter writer(&m_tool);
        write(writer);
        return writer.bytes;
    }
    static void request(Amf3Writer& w, const char* method, const std::string& params = "")
    {
        Request r;
        r.method = method;
        r.params = params;
        w.writeObject(&r);
    }

    Amf3OwnedContext m_tool;
    Amf3OwnedContext m_context;
    CommandReader m_listener;
    // Declared last because it takes the addresses of the context and the listener, which have to
    // outlive it.
    TelemetryInputBuffer m_input {&m_context, &m_listener};
};

TEST_F(TelemetryInputBufferTest, SplitRequestIsReadOnceWhole)
{
    const Bytes bytes = toolBytes([](Amf3Writer& w) { request(w, "start"); });
    // Cuts at every inner position, so neither half is empty.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        // A fresh context for each cut, since strings remembered from the one before would change
        // the count below.
        Amf3OwnedContext context;
        CommandReader listener;
        TelemetryInputBuffer input(&context, &listener);
        listener.input = &input;
        input.append(bytes.data(), cut);
        listener.drain();
        // The half must give no command and leave no trace: strings remembered from it could raise
        // the count below or shift later references.
        EXPECT_TRUE(listener.commands.empty()) << cut;
        input.append(bytes.data() + cut, bytes.size() - cut);
        listener.drain();
        ASSERT_EQ(listener.commands.size(), 1u) << cut;
        // ".request", "method", "params", "id", "start", "": five strings.
        EXPECT_EQ(context.readerTables->stringCount(), 5u) << cut;
        EXPECT_EQ(context.readerTables->objectCount(), 0u);
        EXPECT_FALSE(input.isBroken());
        const auto* object = static_cast<Amf3AnonymousObject*>(listener.commands[0].asObject());
        EXPECT_EQ(object->sealedValue(0).asString(), "start");
    }
}

TEST_F(TelemetryInputBufferTest, RingGrowsWhileALargeRequestArrives)
{
    // 2950 characters and the names need more than 2048 bytes, so the ring doubles twice, from
    // 1024 to 4096.
    const Bytes bytes = toolBytes([](Amf3Writer& w) { request(w, "big", std::string(2950, 'x')); });
    ASSERT_GT(bytes.size(), 2048u);
    ASSERT_LT(bytes.size(), 4096u);
    EXPECT_EQ(m_input.capacity(), 1024u);
    m_input.append(bytes.data(), bytes.size());
    EXPECT_EQ(m_input.capacity(), 4096u);
    EXPECT_TRUE(m_listener.commands.empty());
    m_listener.drain();
    ASSERT_EQ(m_listener.commands.size(), 1u);
    EXPECT_FALSE(m_input.isBroken());
}

TEST_F(TelemetryInputBufferTest, NonObjectValuesAreDropped)
{
    // Integers on both sides of the request show that dropping works before and after a command.
    Bytes bytes = toolBytes([](Amf3Writer& w) {
        w.writeInt(5);
        request(w, "a");
        w.writeInt(6);
    });
    m_input.append(bytes.data(), bytes.size());
    m_listener.drain();
    EXPECT_EQ(m_listener.commands.size(), 1u);
    EXPECT_EQ(m_input.available(), 0u);
    Amf3Object* none = nullptr;
    // Reading from an empty ring fails but is not an error, so the input stays usable.
    EXPECT_FALSE(m_input.readCommand(none));
    EXPECT_FALSE(m_input.isBroken());
}

TEST_F(TelemetryInputBufferTest, BadDataAndHugeAnnouncementsBreakTheInput)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // 0A 02 refers to object 1 while none has been read; the others announce lengths too large to
    // accept.
    const Case cases[] = {
        {"object never sent", hex("0A 02")},
        // The longest string a U29 announces, 2^28 - 1 bytes: past the ring's cap.
        {"huge string", hex("06 FF FF FF FF")},
        // 2^28 - 1 doubles: 2^31 bytes.
        {"huge vector", hex("0F FF FF FF FF 00")},
        {"huge dictionary", hex("11 FF FF FF FF 00")},
    };
    for (const Case& c : cases) {
        Amf3OwnedContext context;
        TelemetryInputBuffer input(&context, nullptr);
        input.append(c.bytes.data(), c.bytes.size());
        Amf3Object* command = nullptr;
        EXPECT_FALSE(input.readCommand(command)) << c.name;
        EXPECT_TRUE(input.isBroken()) << c.name;
        // The announced length is turned down before the ring grows for it.
        EXPECT_EQ(input.capacity(), 1024u) << c.name;
    }
}

TEST_F(TelemetryInputBufferTest, ValuesPastTheCapBreakTheInput)
{
    // An array of 2^23 two-byte integers: each announced size is within the
    // cap, the whole is not; the ring doubles up to the cap, then breaks.
    const Bytes header = hex("09 84 80 80 01 01");
    Bytes chunk;
    for (int i = 0; i < (1 << 15); ++i)
        chunk.insert(chunk.end(), {kInteger, 0x01});
    m_input.append(header.data(), header.size());
    // Each chunk is 64 KiB, so 256 would complete the 16 MiB array; the limit of 300 only keeps
    // the loop finite should the input not break.
    for (int i = 0; i < 300 && !m_input.isBroken(); ++i)
        m_input.append(chunk.data(), chunk.size());
    EXPECT_TRUE(m_input.isBroken());
    EXPECT_EQ(m_input.capacity(), TelemetryInputBuffer::kMaxRingLength);
    EXPECT_TRUE(m_listener.commands.empty());
}

} // namespace
} // namespace services::telemetry::test
