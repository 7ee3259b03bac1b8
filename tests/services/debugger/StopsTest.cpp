// Stops over loopback: a debugging core runs the lab program on this
// thread while the test debugger, on its own, answers each stop the way a
// debugger's user would. Breakpoints and their answers, the stop and call
// stack messages, frames, values and variable writes inside a stop,
// stepping, the break reason, the tool's halt and fault stops.

#include "player/vm/debugger/VmDebuggerAgent.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/player/vm/debugger/LabProgram.h"
#include "tests/services/debugger/TestDebugger.h"
#include "tests/services/debugger/TestDbgclient.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/atoms/Atom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace services::debugger {
namespace {

using testing::Debugger;
using testing::fieldText;
using testing::Host;

constexpr uint32_t kNone = 0xFFFFFFFF;

uint32_t packed(uint32_t module, uint32_t line) { return line << 16 | module; }

// A variable record's name and value text (numbers and strings travel as text).
struct Variable {
    std::string name;
    uint64_t type;
    std::string text;
    uint64_t number;   // a boolean's byte, an object's id
};

std::vector<Variable> variablesOf(const Message& m, size_t groupField)
{
    std::vector<Variable> out;
    if (groupField >= m.fields.size())
        return out;
    for (const Record& r : m.fields[groupField].records)
        out.push_back({ r.size() > 1 ? r[1].text : "", r.size() > 2 ? r[2].number : 99, r.size() > 4 ? r[4].text : "",
                        r.size() > 4 ? r[4].number : 0 });
    return out;
}

const Variable* find(const std::vector<Variable>& vars, const std::string& name)
{
    for (const Variable& v : vars)
        if (v.name == name)
            return &v;
    return nullptr;
}

// The debugger's side of the stops, on its own thread: each stop (16, then
// its 27) runs the next handler; a stop beyond them is counted and
// continued, so the script never waits on a test that went wrong.
class StopServer {
public:
    using Handler = std::function<void(Debugger&, const Message& stop, const Message& stack)>;

    StopServer(Debugger& debugger, std::vector<Handler> handlers)
        : m_debugger(debugger)
        , m_handlers(std::move(handlers))
        , m_thread([this] { run(); })
    {
    }
    ~StopServer() { finish(); }
    // Ends the thread once the script is back; the messages it saw besides stops.
    std::vector<Message> finish()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_others;
    }
    size_t served() const { return m_served; }
    int extraStops() const { return m_extra; }

private:
    void run()
    {
        while (!m_done) {
            const Message m = m_debugger.next({}, 50);
            if (m.type == 999)
                continue;
            if (m.type == 998)
                return;
            if (m.type != 16) {
                m_others.push_back(m);
                continue;
            }
            const Message stack = m_debugger.next();
            EXPECT_EQ(stack.type, 27u);
            if (m_served < m_handlers.size()) {
                m_handlers[m_served++](m_debugger, m, stack);
            } else {
                ++m_extra;
                m_debugger.send(15, {});
            }
        }
    }

    Debugger& m_debugger;
    std::vector<Handler> m_handlers;
    std::vector<Message> m_others;
    size_t m_served = 0;
    int m_extra = 0;
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

// Reads messages up to one of 'type' (what came before it is dropped).
Message until(Debugger& debugger, uint32_t type, const std::function<void()>& pump = {})
{
    for (;;) {
        Message m = debugger.next(pump);
        if (m.type == type || m.type >= 998)
            return m;
    }
}

class Stops : public ::testing::Test {
protected:
    void SetUp() override
    {
        connect(debugger.port());
        ASSERT_TRUE(debugger.accept());
        ASSERT_EQ(debugger.typesUntil(15).back(), 15u);
    }
    // The lab program's modules are known before the player connects to 'port'.
    void connect(uint16_t port)
    {
        host.settings.localhost = false;
        host.settings.machine = "127.0.0.1";
        host.core = bound.core();
        host.time = &bound.player()->scriptTime();
        agent = std::make_shared<coreplayer::PlayerDebuggerAgent>();
        player = std::make_unique<PlayerDebugger>(host, agent, true, port, "127.0.0.1");
        bound.enter([&] { ASSERT_TRUE(bound.load(coreplayer::test::kLabProgram)); });
        player->allowHostConnect();
        player->setPassword("pw");
        ASSERT_TRUE(player->isConnected());
    }
    coreplayer::VmDebuggerAgent* vm() { return static_cast<coreplayer::VmDebuggerAgent*>(bound.core()->debugger()); }
    void pump() { player->processEvents(); }
    // Sends a request and reads its answer, the player handling it here.
    Message ask(uint32_t type, Record fields, uint32_t answer)
    {
        debugger.send(type, std::move(fields));
        return until(debugger, answer, [&] { pump(); });
    }
    void setOption(const std::string& name, const std::string& value)
    {
        const Message answer = ask(28, { Field::ofText(name), Field::ofText(value) }, 32);
        EXPECT_EQ(fieldText(answer, 1), value == "on" ? "true" : value);
    }
    double sum(double a, double b)
    {
        double result = 0;
        bound.enter([&] {
            const qorex::Atom args[] = { bound.core()->doubleToAtom(a), bound.core()->doubleToAtom(b) };
            result = qorex::numberAtomValue(bound.call("sum", { args[0], args[1] }));
        });
        return result;
    }
    void helper()
    {
        bound.enter([&] { bound.call("helper"); });
    }

    coreplayer::test::PlayerFixture fixture;
    coreplayer::test::BoundPlayer bound { fixture, { .debugging = true } };
    Debugger debugger;
    Host host;
    std::shared_ptr<coreplayer::PlayerDebuggerAgent> agent;
    std::unique_ptr<PlayerDebugger> player;
};

TEST_F(Stops, BreakpointsAreAnsweredWithWhereTheyStandAndARefusalOnlyWhenAskedFor)
{
    // Placed: 19 with the location. The count word is ignored: one location is read.
    Message placed = ask(17, { Field::of(3), Field::of(packed(1, 11)) }, 19);
    ASSERT_EQ(placed.fields[0].records.size(), 1u);
    EXPECT_EQ(placed.fields[0].records[0][0].number, packed(1, 11));
    // Refused (a line without code, a module that does not exist): no
    // answer, then with "notify_on_failure" an empty 19.
    debugger.send(17, { Field::of(1), Field::of(packed(1, 99)) });
    debugger.send(17, { Field::of(1), Field::of(packed(77, 11)) });
    debugger.send(27, { Field::ofText("notify_on_failure") });
    EXPECT_EQ(debugger.next([&] { pump(); }).type, 32u) << "no answer to a refusal";
    setOption("notify_on_failure", "on");
    for (uint32_t location : { packed(1, 99), packed(77, 11) }) {
        Message refused = ask(17, { Field::of(1), Field::of(location) }, 19);
        EXPECT_TRUE(refused.fields[0].records.empty()) << location;
    }
    // 18 removes one, 19 all: the script then runs without a stop.
    ask(17, { Field::of(1), Field::of(packed(1, 31)) }, 19);
    debugger.send(18, { Field::of(1), Field::of(packed(1, 11)) });
    debugger.send(19, {});
    ask(27, { Field::ofText("trace") }, 32);
    StopServer server(debugger, {});
    EXPECT_EQ(sum(1, 2), 6);
    helper();
    server.finish();
    EXPECT_EQ(server.extraStops(), 0);
}

TEST_F(Stops, AStopReportsWhereItIsServesFramesAndValuesAndStepsOn)
{
    ask(17, { Field::of(1), Field::of(packed(1, 11)) }, 19);
    struct Write {
        const char* type;
        const char* text;
        const char* shown;
    };
    const std::vector<Write> writes { { "number", "xyz", "0:NaN" }, { "STRING", "abc", "2:abc" },
                                      { "Boolean", "TRUE", "1:1" }, { "Number", "10", "0:10" } };
    std::vector<Variable> frame;
    std::vector<std::string> shown;
    Message missing, reason, value, stepReason;
    std::vector<Message> firstStop;
    StopServer server(debugger, {
        [&](Debugger& d, const Message& stop, const Message& stack) {
            firstStop = { stop, stack };
            d.send(35, {});
            reason = d.next();
            d.send(26, { Field::of(0) });
            const Message f = d.next();
            EXPECT_EQ(f.type, 31u);
            frame = variablesOf(f, 2);
            d.send(26, { Field::of(7) });
            missing = d.next();
            // The running total takes new values (type names in any case; a
            // number that does not parse is NaN); the frame shows each. A
            // get of frame 0's receiver answers one record.
            for (const Write& w : writes) {
                d.send(11, { Field::of(0), Field::ofText("total"), Field::ofText(w.type), Field::ofText(w.text) });
                d.send(26, { Field::of(0) });
                const std::vector<Variable> after = variablesOf(d.next(), 2);
                const Variable* total = find(after, "total");
                shown.push_back(!total ? "<none>"
                                       : std::to_string(total->type) + ":"
                                           + (total->type == 1 ? std::to_string(total->number) : total->text));
            }
            d.send(25, { Field::of(0), Field::ofText("this"), Field::of(0) });
            value = d.next();
            d.send(15, {});
            EXPECT_EQ(d.next().type, 17u);
        },
        [&](Debugger& d, const Message& stop, const Message&) {
            // The second pass: the breakpoint goes, and a step over stops on line 12.
            EXPECT_EQ(stop.fields[0].number, packed(1, 11));
            d.send(18, { Field::of(1), Field::of(packed(1, 11)) });
            d.send(20, {});
            EXPECT_EQ(d.next().type, 17u);
        },
        [&](Debugger& d, const Message& stop, const Message&) {
            EXPECT_EQ(stop.fields[0].number, packed(1, 12));
            d.send(35, {});
            stepReason = d.next();
            d.send(15, {});
            EXPECT_EQ(d.next().type, 17u);
        },
    });
    // 10 + 1.5 after the first pass's write, then two more passes.
    EXPECT_EQ(sum(2, 1.5), 14.5);
    server.finish();
    EXPECT_EQ(server.served(), 3u);
    EXPECT_EQ(server.extraStops(), 0);

    ASSERT_EQ(firstStop.size(), 2u);
    const Message& stop = firstStop[0];
    EXPECT_EQ(stop.fields[0].number, packed(1, 11));
    EXPECT_NE(stop.fields[1].number, 0u);
    EXPECT_NE(stop.fields[1].number, kNone) << "the receiver, the script's global, has an id";
    EXPECT_EQ(fieldText(stop, 2), "global/sum");
    const Message& stack = firstStop[1];
    EXPECT_EQ(stack.fields[0].number, packed(1, 11));
    ASSERT_EQ(stack.fields[1].records.size(), 1u);
    EXPECT_EQ(stack.fields[1].records[0][0].number, packed(1, 11));
    EXPECT_EQ(stack.fields[1].records[0][2].text, "global/sum");

    ASSERT_EQ(reason.type, 40u);
    EXPECT_EQ(reason.fields[0].number, 1u) << "a breakpoint";
    EXPECT_EQ(reason.fields[2].number, kNone);
    ASSERT_NE(find(frame, "total"), nullptr);
    EXPECT_EQ(find(frame, "total")->text, "0");
    ASSERT_NE(find(frame, "b"), nullptr);
    EXPECT_EQ(find(frame, "b")->text, "1.5");
    ASSERT_EQ(missing.type, 31u);
    EXPECT_EQ(missing.fields.size(), 1u) << "a frame beyond the chain is -1 alone";
    EXPECT_EQ(missing.fields[0].number, kNone);
    ASSERT_EQ(value.type, 30u) << fieldText(value, 1);
    std::vector<Variable> read = variablesOf(value, 0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "this");
    EXPECT_EQ(read[0].type, 3u);
    ASSERT_EQ(shown.size(), writes.size());
    for (size_t i = 0; i < writes.size(); ++i)
        EXPECT_EQ(shown[i], writes[i].shown) << writes[i].type << " " << writes[i].text;
    ASSERT_EQ(stepReason.type, 40u);
    EXPECT_EQ(stepReason.fields[0].number, 5u) << "a step finished";

    // Running again, the reason is none and a step asks nothing.
    debugger.send(20, {});
    EXPECT_EQ(ask(35, {}, 40).fields[0].number, 0u);
}

TEST_F(Stops, AHaltAndAFaultStopAtTheNextLineWithTheirReasonsButNotInsideAnEvaluation)
{
    struct Case {
        const char* what;
        std::function<void()> cause;
        uint64_t reason;
    };
    const std::vector<Case> cases {
        { "halt", [&] {
              debugger.send(16, {});
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (player->breakReason() != 4 && std::chrono::steady_clock::now() < deadline)
                  pump();
          }, 4 },
        { "halt still queued as the script runs", [&] {
              debugger.send(16, {});
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              const DebuggerEventQueue* queue = agent->queueOf(player->playerId());
              while (!queue->holdsMessage(16) && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::yield();
          }, 4 },
        { "call-depth limit", [&] {
              player->sendEvent(1, "");
              EXPECT_EQ(debugger.next().type, 7u);
          }, 3 },
        { "prototype-chain limit", [&] {
              player->sendEvent(3, "");
              EXPECT_EQ(debugger.next().type, 9u);
          }, 3 },
        { "URL failure", [&] {
              player->sendEvent(4, "http://127.0.0.1:1/missing.xml");
              const Message failed = debugger.next();
              EXPECT_EQ(failed.type, 24u);
              EXPECT_EQ(fieldText(failed, 0), "http://127.0.0.1:1/missing.xml");
          }, 3 },
    };
    setOption("break_on_fault", "on");
    for (const Case& c : cases) {
        c.cause();
        uint64_t reason = 99;
        uint64_t line = 0;
        StopServer server(debugger, { [&](Debugger& d, const Message& stop, const Message&) {
            line = stop.fields[0].number >> 16;
            d.send(35, {});
            reason = d.next().fields[0].number;
            d.send(15, {});
        } });
        helper();
        server.finish();
        EXPECT_EQ(server.served(), 1u) << c.what;
        // The method's first line.
        EXPECT_EQ(line, 30u) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }

    // Inside a stop the tool's own write throws (a Number into a Date
    // slot): the exception is reported, and the script does not stop again.
    ask(17, { Field::of(1), Field::of(packed(1, 21)) }, 19);
    StopServer server(debugger, { [&](Debugger& d, const Message&, const Message& stack) {
        d.send(26, { Field::of(0) });
        const Message frame = d.next();
        EXPECT_EQ(frame.type, 31u);
        uint32_t h = 0;
        for (const Record& r : frame.fields.size() > 2 ? frame.fields[2].records : std::vector<Record>())
            if (r.size() > 4 && r[1].text == "h")
                h = uint32_t(r[4].number);
        EXPECT_NE(h, 0u);
        d.send(11, { Field::of(h), Field::ofText("when"), Field::ofText("Number"), Field::ofText("3") });
        d.send(15, {});
    } });
    bound.enter([&] { bound.call("visit", { bound.call("make") }); });
    server.finish();
    EXPECT_EQ(server.served(), 1u);
    EXPECT_EQ(server.extraStops(), 0) << "the fault inside the evaluation did not stop";
    EXPECT_EQ(ask(35, {}, 40).fields[0].number, 0u);
}

// A value record as message 54 carries it: the name, type, flags and the
// value's text.
struct CallAnswer {
    std::string name;
    uint16_t type = 99;
    uint32_t flags = 0;
    std::string text;
};

CallAnswer callAnswerOf(const Message& m)
{
    CallAnswer answer;
    if (m.type != 54 || m.fields.empty())
        return answer;
    const std::vector<uint8_t>& b = m.fields[0].raw;
    size_t at = 4;
    const auto string = [&] {
        std::string out;
        while (at < b.size() && b[at])
            out += char(b[at++]);
        ++at;
        return out;
    };
    answer.name = string();
    if (at + 6 > b.size())
        return answer;
    answer.type = uint16_t(b[at] | b[at + 1] << 8);
    answer.flags = uint32_t(b[at + 2] | b[at + 3] << 8 | b[at + 4] << 16 | uint32_t(b[at + 5]) << 24);
    at += 6;
    answer.text = string();
    return answer;
}

TEST_F(Stops, ACallRequestCallsTheFunctionFromTheStopAndAThrowIsItsAnswer)
{
    ask(17, { Field::of(1), Field::of(packed(1, 11)) }, 19);
    const auto call = [](Debugger& d, const char* name, std::vector<Record> arguments) {
        d.send(48, { Field::of(0), Field::of(0), Field::ofText("null"), Field::ofText(""), Field::ofText(name),
                     Field::ofRecords(std::move(arguments)) });
        return until(d, 54);
    };
    std::vector<CallAnswer> answers;
    StopServer server(debugger, {
        [&](Debugger& d, const Message&, const Message&) {
            // The breakpoint goes first: the call runs the stopped function again.
            d.send(18, { Field::of(1), Field::of(packed(1, 11)) });
            answers.push_back(callAnswerOf(call(d, "sum", { { Field::ofText("Number"), Field::ofText("2") },
                                                            { Field::ofText("Number"), Field::ofText("3") } })));
            answers.push_back(callAnswerOf(call(d, "fail", {})));
            answers.push_back(callAnswerOf(call(d, "noSuchFunction", {})));
            d.send(15, {});
            EXPECT_EQ(until(d, 17).type, 17u);
        },
    });
    EXPECT_EQ(sum(2, 1.5), 4.5);
    server.finish();
    EXPECT_EQ(server.served(), 1u);
    EXPECT_EQ(server.extraStops(), 0);
    ASSERT_EQ(answers.size(), 3u);
    // sum(2, 3) adds 3 three times.
    EXPECT_EQ(answers[0].name, "sum");
    EXPECT_EQ(answers[0].type, 0u);
    EXPECT_EQ(answers[0].flags, 0u);
    EXPECT_EQ(answers[0].text, "9");
    // A throw: the thrown-value flag and its text.
    EXPECT_EQ(answers[1].name, "fail");
    EXPECT_EQ(answers[1].flags, 0x40000u);
    EXPECT_EQ(answers[1].text, "boom");
    EXPECT_EQ(answers[2].name, "noSuchFunction");
    // A name nothing resolves leaves the null target: the call's TypeError.
    EXPECT_EQ(answers[2].flags, 0x40000u);
    EXPECT_NE(answers[2].text.find("1009"), std::string::npos) << answers[2].text;
}

TEST_F(Stops, TheInformationRequestsAnswerFromTheCoreAndTheHost)
{
    // 40: a module's functions by name (their debugging numbers are 0, so a
    // line selector matches none); a module nobody holds lists none.
    const Message functions = ask(40, { Field::of(1), Field::of(0) }, 45);
    ASSERT_EQ(functions.fields.size(), 2u);
    EXPECT_EQ(functions.fields[0].number, 1u);
    std::vector<std::string> names;
    for (const Record& entry : functions.fields[1].records) {
        ASSERT_EQ(entry.size(), 4u);
        EXPECT_EQ(entry[0].number + entry[1].number + entry[2].number, 0u);
        names.push_back(entry[3].text);
    }
    for (const char* name : { "sum", "visit", "helper", "fail" })
        EXPECT_NE(std::find_if(names.begin(), names.end(), [&](const std::string& n) { return n.find(name) != std::string::npos; }), names.end())
            << name;
    struct Listing {
        uint32_t module;
        uint32_t selector;
    };
    for (const Listing l : { Listing { 1, 10 }, Listing { 999, 0 }, Listing { 0, 0 } }) {
        const Message none = ask(40, { Field::of(l.module), Field::of(l.selector) }, 45);
        ASSERT_EQ(none.fields.size(), 2u) << l.module;
        EXPECT_EQ(none.fields[0].number, l.module);
        EXPECT_TRUE(none.fields[1].records.empty()) << l.module << " " << l.selector;
    }

    // 51: the core passes every exception to the debugger while it is on.
    for (const bool on : { true, false }) {
        const Message state = ask(51, { Field::of(on ? 1 : 0) }, 56);
        EXPECT_EQ(state.fields.at(0).number, on ? 1u : 0u);
        EXPECT_EQ(bound.core()->errors().passAllExceptionsToDebugger(), on);
    }

    // 36 and 37: no action bytes to give or take.
    for (const Message& none : { ask(36, { Field::of(3), Field::of(0), Field::of(0), Field::of(0) }, 41),
                                 ask(37, { Field::of(2), Field::of(0), Field::of(0), Field::ofRaw({ 1, 2, 3 }) }, 41) }) {
        ASSERT_EQ(none.fields.size(), 4u);
        EXPECT_GT(none.fields[0].number, 1u);
        EXPECT_EQ(none.fields[1].number + none.fields[2].number + none.fields[3].number, 0u);
    }

    // 39: the host's constant pool, one string record an entry.
    host.pool = { "first", "x" };
    const Message pool = ask(39, { Field::of(5) }, 43);
    ASSERT_EQ(pool.fields.size(), 2u);
    EXPECT_EQ(pool.fields[0].number, 5u);
    ASSERT_EQ(pool.fields[1].records.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Record& entry = pool.fields[1].records[i];
        ASSERT_EQ(entry.size(), 5u);
        EXPECT_EQ(entry[0].number, i);
        EXPECT_EQ(entry[1].text, "cp");
        EXPECT_EQ(entry[2].number, 2u);
        EXPECT_EQ(entry[4].text, host.pool[i]);
    }
}

// The repository's test debugger (tools/debugger/dbgclient.py) as the
// tool: it sets the breakpoint when asked for breakpoints, and at the stop
// reads the frame and the reason, clears the breakpoint and continues.
class StopsWithTheTestDebugger : public Stops {
protected:
    void SetUp() override { }
};

TEST_F(StopsWithTheTestDebugger, SetsABreakpointReadsTheStopAndContinues)
{
    const std::string where = std::to_string(packed(1, 11));
    testing::Dbgclient dbgclient(QX_DBGCLIENT, { "--after", "15", "17 1 " + where, "--after", "16", "26 0",
                                                "--after", "16", "35", "--after", "16", "18 1 " + where,
                                                "--after", "16", "15", "--until", "17", "--seconds", "60" });
    qx::test::ChildProcess& client = dbgclient.child();
    const uint16_t port = dbgclient.port();
    ASSERT_NE(port, 0);
    connect(port);
    ASSERT_TRUE(client.waitUntil([&] {
        player->processEvents();
        return vm()->moduleSource(1)->hasBreakpoint(11);
    }, std::chrono::seconds(30), "the breakpoint")) << client.output();
    // One stop: the tool clears the breakpoint before it continues.
    EXPECT_EQ(sum(2, 1.5), 4.5);
    ASSERT_TRUE(client.waitForExit(std::chrono::seconds(30))) << client.failure();
    EXPECT_EQ(client.status(), 0) << client.output();
    const std::string& out = client.output();
    for (const std::string& line : { R"({"type": 19, "fields": [[[)" + where + "]]]",
                                     R"({"type": 16, "fields": [)" + where + ", ",
                                     R"({"type": 27, "fields": [)" + where + ", [[" + where + ", " + where
                                         + R"(, "global/sum"]]])",
                                     std::string(R"({"type": 31, "fields": [0, 0, [[)"),
                                     // (the test debugger shows an i32 as its 32 bits)
                                     std::string(R"({"type": 40, "fields": [1, 0, 4294967295, 4294967295, )"
                                                 R"(4294967295])"),
                                     std::string(R"({"type": 17, "fields": [])") })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find(R"("total", 0, 0, "0")"), std::string::npos) << out;
    EXPECT_EQ(out.find(R"({"type": 16)"), out.rfind(R"({"type": 16)")) << "one stop";
}

} // namespace
} // namespace services::debugger
