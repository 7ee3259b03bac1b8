// zolvo.profiler::Telemetry as movie code sees it: through the player
// probe's evaluator without telemetry, and over a connection kept in memory
// attached to the probe's core (the session attaches its link the same
// way), whose records and answers are read back as the tool reads them.

#include "services/telemetry/connection/TelemetryConfig.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "services/telemetry/sampler/TelemetrySampler.h"
#include "services/telemetry/script/TelemetryScriptHost.h"
#include "tests/services/telemetry/TelemetryTestLink.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "tools/tvxprobe/Prober.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services::telemetry::test {
namespace {

using qorex::tvxprobe::PlayerProbe;
using qorex::tvxprobe::Prober;
using Kind = qorex::tvxrun::Outcome::Kind;
using qorex::tvxprobe::test::expectOutcomes;

// Calls the Telemetry class's register/unregister statics through their
// bindings with a global function of the library as the handler; the
// answer's text, or the escaping error's id.
struct ScriptSide {
    // Both pointers come from the prober, so a ScriptSide is usable only while that prober lives.
    // In the tests the prober is declared first and is therefore destroyed last.
    explicit ScriptSide(Prober& prober) : top(prober.playerToplevel()), core(top->core()) { }

    qorex::Atom definition(const char* name)
    {
        return top->getDefinitionInCurrentDomain(core->strings().internConstantString(name));
    }
    qorex::String* string(const char* text) { return core->strings().newStringUTF8(text); }

    // Runs one static of the class the way a script call would and flattens both ways out into
    // text: the result converted to a string, or "error " and the id. A refused name thus reads
    // "error 2004", while a plain refusal reads "false". makeArguments may return at most two
    // atoms, because argv below has room for the class and two more.
    std::string call(const char* method, const std::function<std::vector<qorex::Atom>()>& makeArguments)
    {
        // Stands outside the try block because the catch handler needs it to begin the catch.
        qorex::ExceptionFrame frame(core);
        // As the movie's code, whose domain the names are found in.
        qorex::MethodFrame movieCode;
        movieCode.enter(core, top->domainEnvironment()->asCodeContext());
        try {
            // The class is looked up again on each call; it serves both as the object that owns
            // the static and as the receiver in argv[0].
            const qorex::Atom cls = definition("zolvo.profiler.Telemetry");
            // On the stack, where the collector sees them.
            qorex::Atom argv[3] = {cls, qorex::kUndefinedAtom, qorex::kUndefinedAtom};
            // The arguments are built here and not by the caller, because a builder may look up a
            // definition, which needs the movie's frame entered. An error thrown while building
            // them is also reported as text.
            const std::vector<qorex::Atom> arguments = makeArguments();
            std::copy(arguments.begin(), arguments.end(), argv + 1);
            const qorex::Atom function = top->getPublicProperty(cls, core->strings().internConstantString(method));
            // The count leaves out the receiver. Registering "enc" fills argv with the class, the
            // name and the function and passes 2; unregistering passes 1 and the last slot stays
            // undefined.
            const qorex::Atom result = qorex::atomPointer<qorex::OxmObject>(function)->call(int32_t(arguments.size()), argv);
            // The answer is turned into text while the movie's frame is still entered, and a
            // conversion that throws is reported like an error of the call itself.
            qorex::StringUtf8Copy text(core->atomToString(result));
            movieCode.exit(core);
            return std::string(text.data(), size_t(text.length()));
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            return "error " + std::to_string(core->errors().pendingException()->errorId());
        }
    }
    // A null name is passed as the null string atom, so the tests can tell a missing name from a
    // malformed one. The handler is found by its global name, for example "encodeURI".
    std::string registerHandler(const char* name, const char* function)
    {
        return call("registerCommandHandler", [&] {
            return std::vector<qorex::Atom> {name ? string(name)->toAtom() : qorex::kNullStringAtom, definition(function)};
        });
    }
    // Passes the name alone; a null pointer becomes the null string atom, as in registerHandler.
    std::string unregisterHandler(const char* name)
    {
        return call("unregisterCommandHandler", [&] {
            return std::vector<qorex::Atom> {name ? string(name)->toAtom() : qorex::kNullStringAtom};
        });
    }

    // Must stay declared before core: members are initialised in the order of declaration, and
    // core is read through top.
    coreplayer::PlayerToplevel* top;
    qorex::OxmCore* core;
};

// A request whose params are one string, as the tool sends it.
struct Ask {
    const char* method;
    const char* parameter;
    // Comes back in the answer as "id=1", which ties each answer to its request.
    int32_t id;
};

// The base class holds the clock, the transport and the telemetry, so they are built before the
// player that refers to them and destroyed after it. The prober passed in must outlive this
// object, since the destructor still uses its core.
struct AttachedTelemetry : Connection {
    explicit AttachedTelemetry(Prober& prober) : core(prober.playerToplevel()->core())
    {
        // The telemetry is started before the player is built on it; this is why player is an
        // optional, filled in the constructor's body and not in the initialiser list.
        telemetry.start(true);
        player.emplace(telemetry, config, PlayerDescription {}, nullptr, [] { return PlayerTelemetry::processReading(nullptr); });
        TelemetryScriptHost::attach(core, telemetry, transport, *player);
        // Drops what starting and attaching sent, so a test's first newRecords() shows only what
        // the test itself caused.
        newRecords();
    }
    // The body runs before the members are destroyed, so the host is detached from the core while
    // the player and the telemetry it was given still exist.
    ~AttachedTelemetry() { TelemetryScriptHost::detach(core); }

    // The tool's requests, read and answered at the next tick.
    std::vector<std::string> ask(const std::vector<Ask>& asks)
    {
        // All requests of one call are written by one writer and arrive as a single block, so a
        // test can check that a failing request does not swallow the one behind it.
        Amf3OwnedContext toolContext;
        BytesWriter tool(&toolContext);
        for (const Ask& ask : asks) {
            const char* parameter = ask.parameter;
            ToolRequest request(ask.method, oneElementArray([parameter](Amf3Writer& w) { w.writeString(parameter); }), ask.id);
            tool.writeObject(&request);
        }
        // Receiving and processing are separate steps; the answers are collected only after
        // processCommands() has run.
        telemetry.onDataReceived(tool.bytes.data(), tool.bytes.size());
        telemetry.processCommands();
        std::vector<std::string> answers;
        // Keeps the lines that begin with "{.response" in the order sent. Other records of the
        // same tick are dropped, and since newRecords() advances its mark, a later call does not
        // see them either.
        for (const std::string& line : newRecords())
            if (line.rfind("{.response", 0) == 0)
                answers.push_back(line);
        return answers;
    }

    qorex::OxmCore* core;
    TelemetryConfig config;
    std::optional<PlayerTelemetry> player;
};

TEST(TelemetryScript, WithoutTelemetryTheGettersAnswerZeroAndTheSendersNothing)
{
    Prober prober {PlayerProbe {false, 0}};
    // No telemetry is attached to this probe's core. The names ".x" and null, which raise error
    // 2004 once metrics can go out, pass without an error here, and unregistering answers true
    // even for null.
    expectOutcomes(prober, {
        {"zolvo.profiler.Telemetry.spanMarker", Kind::Returned, "0"},
        {"zolvo.profiler.Telemetry.connected", Kind::Returned, "false"},
        // The names are checked only once something would be sent.
        {"zolvo.profiler.Telemetry.sendMetric(\".x\", 1)", Kind::Returned, "undefined"},
        {"zolvo.profiler.Telemetry.sendMetric(null, 1)", Kind::Returned, "undefined"},
        {"zolvo.profiler.Telemetry.sendSpanMetric(\".x\", 0, 1)", Kind::Returned, "undefined"},
        {"zolvo.profiler.Telemetry.registerCommandHandler(\"a\", null)", Kind::Returned, "false"},
        {"zolvo.profiler.Telemetry.unregisterCommandHandler(\"a\")", Kind::Returned, "true"},
        {"zolvo.profiler.Telemetry.unregisterCommandHandler(null)", Kind::Returned, "true"},
        {"new zolvo.profiler.Telemetry()", Kind::Returned, "[object Telemetry]"},
    });
    ScriptSide script(prober);
    // A real function is passed here, so the "false" cannot be blamed on the null handler used in
    // the list above.
    EXPECT_EQ(script.registerHandler("a", "encodeURI"), "false");
    EXPECT_EQ(script.registerHandler(".a", "encodeURI"), "false");
}

TEST(TelemetryScript, MetricsAndSpansGoOutOnlyOnceDetailedMetricsStarted)
{
    Prober prober {PlayerProbe {false, 0}};
    AttachedTelemetry t(prober);
    // The manual clock stood still since the start, so the marker below is exactly the 250 µs
    // added here: 1000250 - 1000000.
    t.clock.micros += 250;
    // The connection counts as started before its socket reports success.
    t.transport.socketConnected = false;
    expectOutcomes(prober, {
        {"zolvo.profiler.Telemetry.spanMarker", Kind::Returned, "250"},
        {"zolvo.profiler.Telemetry.connected", Kind::Returned, "false"},
        {"zolvo.profiler.Telemetry.sendMetric(\".x\", 1)", Kind::Returned, "undefined"},
        {"zolvo.profiler.Telemetry.sendMetric(\"early\", 1)", Kind::Returned, "undefined"},
    });
    t.transport.socketConnected = true;
    EXPECT_EQ(prober.evaluate("zolvo.profiler.Telemetry.connected").text, "true");
    // The valid name "early" left nothing behind either: metrics sent before the detailed ones are
    // enabled are dropped, not kept for later.
    EXPECT_TRUE(t.newRecords().empty());

    t.player->enableDetailedMetrics(nullptr);
    // Discards whatever enabling the metrics sent, so that the exact comparison below covers the
    // custom metrics alone.
    t.newRecords();
    expectOutcomes(prober, {
        {"zolvo.profiler.Telemetry.sendMetric(\".x\", 1)", Kind::Raised, "ArgumentError #2004"},
        {"zolvo.profiler.Telemetry.sendMetric(null, 1)", Kind::Raised, "ArgumentError #2004"},
        {"zolvo.profiler.Telemetry.sendSpanMetric(\".tlm\", 0)", Kind::Raised, "ArgumentError #2004"},
        {"zolvo.profiler.Telemetry.sendMetric(\"fps\", 60)", Kind::Returned, "undefined"},
        {"zolvo.profiler.Telemetry.sendMetric(\"who\", \"me\")", Kind::Returned, "undefined"},
    });
    // Each metric is preceded by a time record with the microseconds since the previous one. The
    // first carries the 250 added above, the second 0 because the clock did not move between the
    // calls. The three refused calls left neither a value nor a time record.
    EXPECT_EQ(t.newRecords(), (std::vector<std::string> {"{.time name=.tlm.custom.metric.time delta=250}",
                                  "{.value name=fps value=60}", "{.time name=.tlm.custom.metric.time delta=0}",
                                  "{.value name=who value=me}"}));

    // A span of 3 µs is below the default threshold of 5; one of 40 goes,
    // with its value or without.
    t.clock.micros += 3;
    // The second argument is the marker at which the span began: 253 - 250 gives 3.
    expectOutcomes(prober, {{"zolvo.profiler.Telemetry.sendSpanMetric(\"short\", 250)", Kind::Returned, "undefined"}});
    EXPECT_TRUE(t.newRecords().empty());
    // The clock now stands at 290 µs after the start, so a span begun at marker 250 lasts 290 -
    // 250 = 40.
    t.clock.micros += 37;
    expectOutcomes(prober, {
        {"zolvo.profiler.Telemetry.sendSpanMetric(\"load\", 250)", Kind::Returned, "undefined"},
        {"zolvo.profiler.Telemetry.sendSpanMetric(\"load\", 250, 7)", Kind::Returned, "undefined"},
        {"zolvo.profiler.Telemetry.sendSpanMetric(\"load\", 250, null)", Kind::Returned, "undefined"},
    });
    // A value turns the record into a ".spanValue"; an explicit null counts as no value, so the
    // third call gives the same kind of record as the first. Only parts of the lines are compared,
    // which leaves the other members open.
    const std::vector<std::string> spans = t.newRecords();
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_NE(spans[0].find("{.span name=load span=40"), std::string::npos) << spans[0];
    EXPECT_NE(spans[1].find("{.spanValue name=load"), std::string::npos) << spans[1];
    EXPECT_NE(spans[1].find("value=7"), std::string::npos) << spans[1];
    EXPECT_NE(spans[2].find("{.span name=load span=40"), std::string::npos) << spans[2];

    // Down: nothing is sent, and the name goes unchecked again.
    t.transport.lose();
    expectOutcomes(prober, {
        {"zolvo.profiler.Telemetry.spanMarker", Kind::Returned, "0"},
        {"zolvo.profiler.Telemetry.sendMetric(\".x\", 1)", Kind::Returned, "undefined"},
    });
}

TEST(TelemetryScript, WithAllocationTracesASpanIsFollowedByTheCallDepthEvenWhenTooShortToGo)
{
    Prober prober {PlayerProbe {false, 0}};
    AttachedTelemetry t(prober);
    // Attached before the spans are sent, since the depth records below depend on the sampler.
    // Without one the test has nothing to check, hence the ASSERT.
    ASSERT_NE(TelemetrySampler::attachTo(t.core), nullptr);
    t.player->enableDetailedMetrics(nullptr);
    t.newRecords();
    t.clock.micros += 3;
    // The evaluator calls the static from no running method (the depth
    // itself is counted in TelemetrySamplerTest).
    expectOutcomes(prober, {{"zolvo.profiler.Telemetry.sendSpanMetric(\"short\", 0)", Kind::Returned, "undefined"}});
    // The span of 3 µs is dropped under the threshold, yet its depth record goes out alone. The
    // two are decided separately.
    EXPECT_EQ(t.newRecords(), (std::vector<std::string> {"{.value name=.sampler.calldepth value=0}"}));
    // The clock is now at 43 µs and the marker is 0, so this span is long enough to be sent.
    t.clock.micros += 40;
    expectOutcomes(prober, {{"zolvo.profiler.Telemetry.sendSpanMetric(\"load\", 0, 7)", Kind::Returned, "undefined"}});
    const std::vector<std::string> sent = t.newRecords();
    // Ends the test on a wrong count, because both entries are indexed next. The order matters as
    // well: the span comes first, its depth second.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].rfind("{.spanValue name=load", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1], "{.value name=.sampler.calldepth value=0}");
}

TEST(TelemetryScript, CommandHandlersAnswerTheToolAndTheirErrorsStopAtTheAnswer)
{
    Prober prober {PlayerProbe {false, 0}};
    AttachedTelemetry t(prober);
    ScriptSide script(prober);
    // With telemetry attached the name is checked at once, even though detailed metrics are not
    // enabled yet. Sending a metric in that state checks nothing.
    EXPECT_EQ(script.registerHandler(".x", "encodeURI"), "error 2004");
    EXPECT_EQ(script.registerHandler(nullptr, "encodeURI"), "error 2004");
    EXPECT_EQ(script.registerHandler("enc", "encodeURI"), "true");
    // A name that is taken is refused and its first handler stays. The answer "a%20b" further down
    // proves it, because decodeURI would have returned "a b" unchanged.
    EXPECT_EQ(script.registerHandler("enc", "decodeURI"), "false");
    EXPECT_EQ(script.registerHandler("dec", "decodeURI"), "true");

    // Before the movie asked for detailed metrics no script command runs.
    EXPECT_EQ(t.ask({{"enc", "a b", 1}}), (std::vector<std::string> {"{.response result=null error={.error code=-2 "
                                                                       "message=Invalid method data=null} id=1}"}));
    // The handlers registered earlier become reachable without being registered again.
    t.player->enableDetailedMetrics(nullptr);
    // The params arrive as one Array argument; a throwing handler gives
    // its errorID and message, and the next request is still answered.
    const std::vector<std::string> answers = t.ask({{"dec", "%", 2}, {"enc", "a b", 3}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "{.response result=null error={.error code=1052 message=Error #1052 data=null} id=2}");
    EXPECT_NE(answers[0].find("id=2"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[1], "{.response result=a%20b error=null id=3}");
    // The error ended in the answer to request 2 and did not cost the connection.
    EXPECT_EQ(prober.evaluate("zolvo.profiler.Telemetry.connected").text, "true");

    EXPECT_EQ(script.unregisterHandler("enc"), "true");
    // Removing a name that is no longer there also answers true, so the result does not tell
    // whether a handler was removed.
    EXPECT_EQ(script.unregisterHandler("enc"), "true");
    // A removed handler gives the tool the same answer as a command that is not yet allowed: code
    // -2, with the request's own id.
    EXPECT_EQ(t.ask({{"enc", "a b", 4}}), (std::vector<std::string> {"{.response result=null error={.error code=-2 "
                                                                       "message=Invalid method data=null} id=4}"}));
    // The name is free again.
    EXPECT_EQ(script.registerHandler("enc", "encodeURI"), "true");
}

} // namespace
} // namespace services::telemetry::test
