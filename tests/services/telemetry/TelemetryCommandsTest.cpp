// The tool's requests as they arrive, their dispatch, the built-in
// commands and the answer bytes.

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/buffers/TelemetryInputBuffer.h"
#include "services/telemetry/commands/MetricFilter.h"
#include "services/telemetry/commands/TelemetryCommands.h"
#include "tests/services/telemetry/Amf3TestSupport.h"
#include "tests/services/telemetry/ToolRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace services::telemetry::test {
namespace {

// The connection's side of the commands, over a real filter.
struct Controls final : TelemetryControls {
    void enableMetric(std::string_view name, bool enabled) override { filter.setEnabled(name, enabled); }
    bool isMetricEnabled(std::string_view name) override { return filter.isEnabled(name); }
    uint32_t bufferLength() override { return length; }
    // The clamp gives the setter tests their numbers: a request for 10 is stored as 256, one for
    // 300 stays 300.
    void setBufferLength(uint32_t requested) override { length = std::clamp<uint32_t>(requested, 256, 1048576); }
    void setSpanThreshold(uint32_t microseconds) override { threshold = microseconds; }
    MetricFilter filter;
    // This start value and the threshold below are what the tests expect to find unchanged after a
    // refused setter.
    uint32_t length = 1024;
    uint32_t threshold = 5;
};

// Answers written as the connection writes them: one context, traits inline
// the first time.
struct Responder final : TelemetryResponder {
    // The context is declared before the writer, so it is complete when the writer takes its
    // address and outlives it. It lasts as long as the responder, which lets later answers refer
    // back to traits sent in the first.
    Responder() : writer(&context) { }
    void sendResponse(TelemetryResponse& response) override
    {
        writer.writeObject(&response);
        ++answers;
    }
    Amf3OwnedContext context;
    BytesWriter writer;
    int answers = 0;
};

// One player-side connection with its parts wired by hand. The order of the members matters: the
// context takes the registry's address, the input buffer takes the context's, and the built-in
// commands work on the controls, so each of these is declared after what it refers to.
class Connection {
public:
    Connection()
        : m_context(new Amf3WriterTables, new Amf3ReaderTables, &m_registry)
        , m_input(&m_context, nullptr)
    {
        // This has to come before the first send(), which expects the object read from the ring to
        // be a TelemetryRequest.
        registerRequestClass(m_registry);
        m_builtins.registerAll(m_commands);
    }
    ~Connection()
    {
        // The constructor allocates both tables and hands the context bare pointers; this
        // destructor is where they are freed.
        delete m_context.writerTables;
        delete m_context.readerTables;
    }

    // Sends the request through the tool's encoding and the input ring,
    // then dispatches what arrives.
    void send(ToolRequest& request)
    {
        // A fresh context per request keeps the encodings independent: no request refers back to
        // strings or traits of an earlier one.
        Amf3OwnedContext toolContext;
        BytesWriter tool(&toolContext);
        tool.writeObject(&request);
        m_input.append(tool.bytes.data(), tool.bytes.size());
        Amf3Object* command = nullptr;
        // A failed ASSERT leaves only send(), not the test that called it, so the caller's own
        // expectations still run afterwards.
        ASSERT_TRUE(m_input.readCommand(command));
        auto* read = dynamic_cast<TelemetryRequest*>(command);
        ASSERT_NE(read, nullptr);
        m_commands.dispatchCommand({read, &responder});
        // The dispatched command holds the bare request pointer, so the reference is given back
        // only once the dispatch has returned.
        command->release();
    }

    Controls controls;
    Responder responder;

private:
    Amf3ClassRegistry m_registry;
    Amf3Context m_context;
    TelemetryInputBuffer m_input;
    CommandRegistry m_commands;
    BuiltinCommands m_builtins{controls};
};

// An empty params function stands for a request without parameters, and std::nullopt for one
// without an id, which is executed but not answered. Tests that don't look at the id get 1.
ToolRequest call(const char* method, std::function<void(Amf3Writer&)> params, std::optional<int32_t> id = 1)
{
    return ToolRequest(method, std::move(params), id);
}

// The lambda keeps the pointer, not the characters, and runs only when the request is encoded. The
// string must live until then, as the literals used here do.
auto text(const char* value)
{
    return [value](Amf3Writer& w) { w.writeString(value); };
}
auto integer(int32_t value)
{
    return [value](Amf3Writer& w) { w.writeInt(value); };
}
auto number(double value)
{
    return [value](Amf3Writer& w) { w.writeDouble(value); };
}

// Filter names work by dotted parts, and the deepest setting wins. With "a.b" disabled and "a.b.c"
// enabled, "a.b.c.d" is on through its nearer parent, "a.b.x" is off through "a.b", and "a.bc" is
// untouched because it is not a child of "a.b".
TEST(TelemetryCommands, MetricCommandsSteerTheFilter)
{
    Connection connection;
    auto disable = call(".metric.disable", oneElementArray(text("a.b")));
    connection.send(disable);
    // A single string in place of the array works alike.
    auto enableBare = call(".metric.enable", text("a.b.c"));
    connection.send(enableBare);
    EXPECT_FALSE(connection.controls.filter.isEnabled("a.b"));
    EXPECT_TRUE(connection.controls.filter.isEnabled("a.b.c.d"));
    EXPECT_TRUE(connection.controls.filter.isEnabled("a.bc"));

    Responder& answers = connection.responder;
    // Only the bytes are cleared. The writer's context still remembers the traits of the two
    // answers before, so the next one is the short form.
    answers.writer.bytes.clear();
    auto ask = call(".metric.isEnabled", oneElementArray(text("a.b.x")), 9);
    connection.send(ask);
    // {false, null, 9}; the ".response" traits went out with the first answer.
    EXPECT_EQ(hexOf(answers.writer.bytes), "0A 01 02 01 04 09");
}

// A setter refuses any parameter that is not an integer, even a whole double such as 300.0, and
// leaves the stored value alone. An integer out of range is no error: 10 is accepted and clamped
// to 256. The last two rows hold the metric commands to the same error answer when their name is
// missing or is not a string.
TEST(TelemetryCommands, SettersTakeOnlyIntegers)
{
    struct Case {
        const char* method;
        std::function<void(Amf3Writer&)> params;
        bool valid;
        uint32_t length;
        uint32_t threshold;
    };
    const Case cases[] = {
        {".bufferLength.set", oneElementArray(number(300.0)), false, 1024, 5},
        {".bufferLength.set", oneElementArray(integer(300)), true, 300, 5},
        {".bufferLength.set", oneElementArray(integer(10)), true, 256, 5},
        {".bufferLength.set", nullptr, false, 1024, 5},
        {".spanThreshold.set", oneElementArray(integer(0)), true, 1024, 0},
        {".spanThreshold.set", oneElementArray(text("7")), false, 1024, 5},
        {".metric.enable", oneElementArray(integer(3)), false, 1024, 5},
        {".metric.isEnabled", nullptr, false, 1024, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // A new connection for each row restores the defaults 1024 and 5, and makes its answer the
        // first one, with the traits inline.
        Connection connection;
        auto request = call(c.method, c.params, 4);
        connection.send(request);
        EXPECT_EQ(connection.controls.length, c.length);
        EXPECT_EQ(connection.controls.threshold, c.threshold);
        const std::string answer = hexOf(connection.responder.writer.bytes);
        // The first answer of a connection carries the ".response" traits:
        // its result byte comes after them.
        const std::string traits = "0A 33 13 2E 72 65 73 70 6F 6E 73 65 0D 72 65 73 75 6C 74 0B 65 72 72 6F 72 05 69 64 ";
        // rfind with position 0 tests for a prefix only. It is an ASSERT because the substr below
        // would throw on an answer shorter than the traits.
        ASSERT_EQ(answer.rfind(traits, 0), 0u) << answer;
        const std::string rest = answer.substr(traits.size());
        // A success is compared whole and ends with the request's id 4. An error is searched for
        // instead, since the error object's own traits stand between the null result and its code.
        if (c.valid)
            EXPECT_EQ(rest, "03 01 04 04");
        else
            EXPECT_NE(rest.find("04 FF FF FF FD 06 25"), std::string::npos) << rest;
    }
}

// An unknown method is an error only for a tool that can be told so: with an id it gets an answer,
// without one the request passes silently. Known commands without an id still take effect.
TEST(TelemetryCommands, AnswersGoOnlyToRequestsWithAnId)
{
    Connection connection;
    auto unknown = call(".no.such", nullptr, 5);
    connection.send(unknown);
    const std::string invalidMethod = "0A 33 13 2E 72 65 73 70 6F 6E 73 65 0D 72 65 73 75 6C 74 0B 65 72 72 6F 72 05 69 64 "
                                      "01 0A 33 0D 2E 65 72 72 6F 72 09 63 6F 64 65 0F 6D 65 73 73 61 67 65 09 64 61 74 61 "
                                      "04 FF FF FF FE 06 1D 49 6E 76 61 6C 69 64 20 6D 65 74 68 6F 64 01 04 05";
    EXPECT_EQ(hexOf(connection.responder.writer.bytes), invalidMethod);

    const int before = connection.responder.answers;
    // The three names cover an unknown command, one whose only purpose is its result, and one with
    // a side effect. Each gets the parameter "q", but only the last one acts on it, which the
    // filter shows further down.
    for (const char* method : {".no.such", ".bufferLength.get", ".metric.disable"}) {
        auto unanswered = call(method, oneElementArray(text("q")), std::nullopt);
        connection.send(unanswered);
    }
    // A request with neither method nor id must get through the dispatch without an answer too.
    auto noMethod = call(nullptr, nullptr, std::nullopt);
    connection.send(noMethod);
    EXPECT_EQ(connection.responder.answers, before);
    // Executed all the same.
    EXPECT_FALSE(connection.controls.filter.isEnabled("q"));

    auto length = call(".bufferLength.get", nullptr, 2);
    connection.responder.writer.bytes.clear();
    connection.send(length);
    // The length is Controls' default, as no setter ran here: 88 00 is 8 * 128 + 0 = 1024. The
    // traits are a reference again, although the bytes were cleared.
    EXPECT_EQ(hexOf(connection.responder.writer.bytes), "0A 01 04 88 00 01 04 02");
}

// A second registration under a taken name is refused and leaves no trace, so a single
// unregisterCommand() empties the registry.
TEST(TelemetryCommands, RegistryKeepsTheFirstHandlerOfAName)
{
    struct Declining final : TelemetryCommandHandler {
        bool handleCommand(const TelemetryCommand&) override
        {
            ++calls;
            return false;
        }
        int calls = 0;
    };
    Declining first, second;
    CommandRegistry registry;
    EXPECT_TRUE(registry.registerCommand(".x", &first));
    EXPECT_FALSE(registry.registerCommand(".x", &second));
    // This request was given no method name, so the dispatch finds no handler to call and both
    // counters stay at 0.
    TelemetryRequest request;
    Responder responder;
    registry.dispatchCommand({&request, &responder});
    EXPECT_EQ(first.calls + second.calls, 0);
    registry.unregisterCommand(".x");
    EXPECT_EQ(registry.count(), 0u);
}

} // namespace
} // namespace services::telemetry::test
