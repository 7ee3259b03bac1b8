// Legacy NetConnection objects on a remoting gateway over HTTP: the calls
// of one tick go as one POST through the player's URL requests, and the
// gateway's answers reach responders, the connection and System. The
// gateway (remoting_gateway.py) runs on loopback and reads and writes the
// envelopes from the published AMF0 format; it logs every request it got.

#include "net/script/connections/HttpRemotingBatch.h"
#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/NetConnectionSession.h"

#include "base/Clock.h"
#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/platform/TestPlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "tests/net/script/RecordingHandler.h"
#include "tests/player/display/legacyclip/ClipMovie.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Lines = std::vector<std::string>;

// An info object as its code and level, an array as its elements, anything
// else as its text.
std::string describeValue(const ScriptAtom& value, legacy::ScriptHeap& heap)
{
    // A plain string or number has no object, so each member lookup below is guarded by this
    // pointer. The info-object check comes before the array check, so an object with both a code
    // and a length prints as code and level.
    ScriptObject* info = value.objectValue();
    if (info && !info->getMember("code").isUndefined())
        return legacy::atomToCString(info->getMember("code"), heap.rules()) + " " + legacy::atomToCString(info->getMember("level"), heap.rules());
    // Strings leave here as their own text, because they carry no object. Objects with neither a
    // code nor a length do too.
    if (!info || info->getMember("length").isUndefined())
        return legacy::atomToCString(value, heap.rules());
    std::string out;
    const double length = legacy::atomToNumber(info->getMember("length"), heap.rules());
    // Elements are read by their decimal names and joined with commas, so an array of 1, 2, 3
    // gives "1,2,3". A length of 0 or NaN runs no round and gives the empty string.
    for (int i = 0; i < length; ++i)
        out += std::string(i ? "," : "") + legacy::atomToCString(info->getMember(std::to_string(i)), heap.rules());
    return out;
}

// Runs a player, its legacy natives and a NetConnection list against a real gateway process. A
// test makes script calls, lets settle() carry them through the list, the request queue and the
// streams, then compares two records: recorder.lines for what the script heard and served() for
// what the gateway got.
class RemotingHttp : public ::testing::Test {
protected:
    RemotingHttp()
        : f(8)
        , natives(path, random)
    {
    }

    void SetUp() override
    {
        control = qx::test::temporaryPath("remoting-gateway");
        std::filesystem::create_directories(control);
        // The server picks the port and hands it to this function, which passes it to the gateway
        // on its command line with the folder for its log.
        server = std::make_unique<qx::test::LoopbackServer>([&](uint16_t port) {
            return qx::test::ChildOptions {.argv = {"python3", REMOTING_GATEWAY, std::to_string(port), control}};
        });
        // Port 0 means the gateway did not come up. Every URL below is built from the port, so
        // setup stops here.
        ASSERT_NE(server->port(), 0);
        base = "http://127.0.0.1:" + std::to_string(server->port());
        root = f.load(clipMovie(8));
        ASSERT_TRUE(root);
        player().requests().setStreamMovieFactory(&streams);
        // The movie's URL shares scheme, host and port with the gateway, so calls to base need no
        // policy file. The test that connects through "localhost" relies on this contrast.
        context = player().security().securityContexts().makeContext(base + "/movie.qvx", SandboxType::Remote, 8);
        player().security().setCurrentSecurityContext(context);
        heap().setContentVersion(8);
        list.setRemotingFactory(httpRemotingFactory(player()));
        natives.table().bind(2100, netConnections);
        // Every library error becomes a failure of its own, so one run lists them all instead of
        // stopping at the first.
        for (const legacy::LibraryError& e : natives.makeGlobalObjects(heap()))
            ADD_FAILURE() << "library line " << e.line << ": " << e.message;
        // Read only after the global objects are made, and checked for null before the recorder
        // installs a handler on it.
        system = heap().global()->getMember("System").objectValue();
        ASSERT_NE(system, nullptr);
        recorder.install(system, "onStatus", "system");
    }
    void TearDown() override
    {
        // The connections end first, while the player still has its context and stream factory.
        // The factory pointer must then be cleared because it points at the member streams, which
        // is destroyed before f and the player in it.
        list.shutdown();
        player().security().setCurrentSecurityContext(nullptr);
        player().requests().setStreamMovieFactory(nullptr);
    }

    // The cast is unchecked: it holds only as long as the runner fixture builds a TestPlayer.
    TestPlayer& player() { return static_cast<TestPlayer&>(*f.tree.player); }
    legacy::ScriptHeap& heap() { return player().legacyHeap(); }
    ScriptAtom s(const std::string& text) { return heap().string(text); }
    ScriptAtom number(double value)
    {
        ScriptAtom atom;
        atom.setNumber(heap(), value);
        return atom;
    }
    // A call that fails is recorded under the method's name and the test goes on, so the returned
    // atom may then be the default one.
    ScriptAtom call(ScriptObject* object, const char* method, std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(object, method, args, result)) << method;
        return result;
    }
    // A NetConnection connected to the gateway's 'path', its onStatus and
    // "serverSays" recorded.
    ScriptObject* connection(const std::string& gatewayPath)
    {
        // The handlers go on before connect, so a status raised during connect would be recorded
        // as well. The exact line lists in the tests therefore also show that connecting reports
        // nothing.
        ScriptObject* made = legacy::constructGlobalByName(heap(), "NetConnection", heap().makeObject());
        recorder.install(made, "onStatus", "connection");
        recorder.install(made, "serverSays", "serverSays");
        EXPECT_TRUE(call(made, "connect", {s(base + gatewayPath)}).booleanValue());
        return made;
    }
    // A responder whose onResult is recorded as 'label' (and its onStatus
    // too unless 'withStatus' is false).
    ScriptObject* responder(const std::string& label, bool withStatus = true)
    {
        ScriptObject* made = heap().makeObject();
        recorder.install(made, "onResult", label + ".onResult");
        if (withStatus)
            recorder.install(made, "onStatus", label + ".onStatus");
        return made;
    }
    HttpRemotingBatch* batchOf(ScriptObject* connection)
    {
        // Null when the object has no session, and also when the session's batch is of another
        // kind than the HTTP one.
        auto* session = static_cast<NetConnectionSession*>(connection->nativeData());
        return session ? dynamic_cast<HttpRemotingBatch*>(session->remotingBatch()) : nullptr;
    }

    // One player tick: the connections' frame service, then the request
    // queue and the streams.
    void tick()
    {
        // The order lets a call travel in the tick that follows it: servicing turns the waiting
        // calls into a request, which DoURLRequests can then take from the queue.
        list.serviceConnections();
        player().requests().DoURLRequests(false);
        player().tick();
        player().requests().drainLoaderStreams(false);
    }
    // Ticks until nothing is queued or streaming (bounded: the transfers
    // run on the loader thread).
    void settle()
    {
        // Each round ticks before it checks. Calls just made still wait in their batch, where none
        // of the three counts sees them, so checking first could return before anything was sent.
        // With the sleep, the limit is at least 20 seconds.
        for (int waits = 0; waits < 20000; ++waits) {
            tick();
            if (player().requests().queuedURLRequests() == 0 && player().requests().activeStreamCount() == 0
                && streams.activeResponses() == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the requests did not end";
    }
    // The gateway's log.
    Lines served() const
    {
        // If the log does not exist, the stream fails to open and the result is empty. Tests use
        // that to show that no request arrived.
        Lines lines;
        std::ifstream in(std::filesystem::path(control) / "requests.txt");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void forgetServed() { std::filesystem::remove(std::filesystem::path(control) / "requests.txt"); }

    // Members are built in this order and destroyed in reverse. f comes first because heap(), and
    // so the recorder, reach through it to the player; path and random precede natives, which is
    // constructed from them.
    RunnerFixture f;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
    NetConnectionList list {base::Clock::system()};
    // The facts are made when asked for, not here: base is still empty at construction and gets
    // its value in SetUp.
    LegacyNetConnectionClass netConnections {list, [this] { return ConnectFacts {.movieUrl = base + "/movie.qvx", .versionText = "IOS 21,0,0,157", .pageUrl = {}}; }};
    RemotingResponseStreams streams;
    RecordingHandler recorder {heap(), [this](const ScriptAtom& value) { return describeValue(value, heap()); }};
    ScriptObject* system = nullptr;
    std::string control;
    std::unique_ptr<qx::test::LoopbackServer> server;
    std::string base;
    ScriptPlayer* root = nullptr;
    SecurityContext* context = nullptr;
};

TEST_F(RemotingHttp, TheCallsOfOneTickGoAsOnePostAndTheirResultsReachTheResponders)
{
    ScriptObject* nc = connection("/gateway");
    call(nc, "addHeader", {s("Credentials"), ScriptAtom::boolean(true), s("secret")});
    call(nc, "call", {s("echo"), ScriptAtom::object(responder("first")), number(1), number(2), number(3)});
    call(nc, "call", {s("notify"), ScriptAtom::null(), s("x")});
    call(nc, "call", {s("echo"), ScriptAtom::object(responder("second")), s("b")});
    HttpRemotingBatch* batch = batchOf(nc);
    ASSERT_NE(batch, nullptr);
    // Until the list is serviced the calls are only gathered, so no response is due. Afterwards
    // the count is 1, not 3, because the three calls share one POST.
    EXPECT_EQ(batch->pendingResponses(), 0u);
    list.serviceConnections();
    EXPECT_EQ(batch->pendingResponses(), 1u);
    settle();
    // The number before each value is its AMF0 size. An array takes 5 bytes plus its elements and
    // a number takes 9, so [1,2,3] is 5 + 27 = 32. A string takes 3 plus its text: "secret" is 9,
    // and ["x"] is 5 + 4 = 9. The call without a responder has a bare "/" and uses up no number,
    // so the next one is /2.
    EXPECT_EQ(served(),
        (Lines {"> POST /gateway application/x-amf", "version 0", "header Credentials 1 9 \"secret\"",
            "body echo /1 32 [1,2,3]", "body notify / 9 [\"x\"]", "body echo /2 9 [\"b\"]", "end"}));
    // The arguments arrive as the one value of onResult, in their order;
    // the call without a responder answers nobody.
    EXPECT_EQ(recorder.lines, (Lines {"first.onResult 1,2,3", "second.onResult b"}));
    EXPECT_EQ(batch->pendingResponses(), 0u);
    auto* session = static_cast<NetConnectionSession*>(nc->nativeData());
    EXPECT_EQ(session->pendingCallCount(), 0u);
    // A tick with no call sends nothing; the header goes with the next call.
    forgetServed();
    settle();
    EXPECT_TRUE(served().empty());
    call(nc, "call", {s("echo"), ScriptAtom::null()});
    settle();
    EXPECT_EQ(served(), (Lines {"> POST /gateway application/x-amf", "version 0", "header Credentials 1 9 \"secret\"",
                            "body echo / 5 []", "end"}));
}

TEST_F(RemotingHttp, EachKindOfAnswerReachesItsReceiver)
{
    struct Case {
        const char* what;
        const char* path;
        const char* method;
        bool responderHasStatus;
        // The recorder's complete lines in order, so an extra or misplaced callback fails the case
        // too.
        Lines heard;
        // Calls the session still holds at the end. It is 1 where the answer could not be used,
        // since nothing then matched the call to its responder.
        size_t pendingCalls;
    };
    const Case cases[] = {
        {"a result", "/gateway", "echo", true, {"r.onResult 7"}, 0},
        {"an error status goes to the responder", "/gateway", "fail", true, {"r.onStatus Gateway.Failed error"}, 0},
        {"without a responder method it falls back to the connection", "/gateway", "fail", false,
            {"connection Gateway.Failed error"}, 0},
        {"a plain status nobody takes is dropped", "/gateway", "status", false, {}, 0},
        {"a header calls the connection's method", "/header", "echo", true, {"serverSays hello", "r.onResult 7"}, 0},
        {"a newer version", "/version3", "echo", true, {"connection NetConnection.Call.BadVersion error"}, 1},
        {"a body cut short", "/truncated", "echo", true, {"connection Client.Data.UnderFlow error"}, 1},
        {"a header nobody understood", "/must", "echo", true, {"connection Client.Header.MustUnderstand error"}, 1},
        {"fewer than seven bytes are no response", "/short", "echo", true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is shared by all cases, and closing the previous connection added a Closed
        // status to it.
        recorder.lines.clear();
        ScriptObject* nc = connection(c.path);
        call(nc, "call", {s(c.method), ScriptAtom::object(responder("r", c.responderHasStatus)), number(7)});
        settle();
        EXPECT_EQ(recorder.lines, c.heard);
        auto* session = static_cast<NetConnectionSession*>(nc->nativeData());
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->pendingCallCount(), c.pendingCalls);
        // The batch counts HTTP responses, not answered calls, so it is back at 0 even where the
        // session keeps its call.
        EXPECT_EQ(batchOf(nc)->pendingResponses(), 0u);
        call(nc, "close", {});
    }
}

TEST_F(RemotingHttp, AnErrorNobodyTakesGoesToSystem)
{
    // Built without connection(), which would install an onStatus. With neither the responder nor
    // the connection taking the error, System.onStatus is the last receiver.
    ScriptObject* nc = legacy::constructGlobalByName(heap(), "NetConnection", heap().makeObject());
    EXPECT_TRUE(call(nc, "connect", {s(base + "/gateway")}).booleanValue());
    call(nc, "call", {s("fail"), ScriptAtom::object(responder("r", false))});
    settle();
    EXPECT_EQ(recorder.lines, (Lines {"system Gateway.Failed error"}));
}

TEST_F(RemotingHttp, CloseSendsWhatWaitsAndTheConnectionEndsAfterItsLastResponse)
{
    ScriptObject* nc = connection("/slow");
    call(nc, "call", {s("echo"), ScriptAtom::object(responder("r")), number(5)});
    HttpRemotingBatch* batch = batchOf(nc);
    ASSERT_NE(batch, nullptr);
    call(nc, "close", {});
    EXPECT_TRUE(batch->isClosed());
    // No tick has run since the call, so this pending response shows that close itself made the
    // request.
    EXPECT_EQ(batch->pendingResponses(), 1u);
    // Calls after close are not taken.
    call(nc, "call", {s("echo"), ScriptAtom::object(responder("late")), number(6)});
    list.serviceConnections();
    // Servicing a closed connection keeps it in the list while a response is due. Dropping it here
    // would lose the answer for "r".
    EXPECT_EQ(list.size(), 1u);
    settle();
    // The response of the request sent at close still reaches its responder.
    EXPECT_EQ(recorder.lines, (Lines {"connection NetConnection.Connect.Closed status", "r.onResult 5"}));
    EXPECT_EQ(served(), (Lines {"> POST /slow application/x-amf", "version 0", "body echo /1 14 [5]", "end"}));
    list.serviceConnections();
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(RemotingHttp, AGatewayOfAnotherOriginWithoutPermissionIsProhibited)
{
    // The same server by another host name: another origin, whose policy
    // file the gateway does not serve.
    ScriptObject* nc = legacy::constructGlobalByName(heap(), "NetConnection", heap().makeObject());
    recorder.install(nc, "onStatus", "connection");
    // connect still returns true: the refusal shows up only once a call is to be sent, as a status
    // on the connection.
    EXPECT_TRUE(call(nc, "connect", {s("http://localhost:" + std::to_string(server->port()) + "/gateway")}).booleanValue());
    call(nc, "call", {s("echo"), ScriptAtom::object(responder("r")), number(1)});
    HttpRemotingBatch* batch = batchOf(nc);
    ASSERT_NE(batch, nullptr);
    settle();
    EXPECT_EQ(recorder.lines, (Lines {"connection NetConnection.Call.Prohibited error"}));
    EXPECT_TRUE(served().empty());
    EXPECT_EQ(batch->pendingResponses(), 0u);
    // The batch is done with its request, but no answer ever named the call, so the session still
    // holds it and "r" hears nothing.
    EXPECT_EQ(static_cast<NetConnectionSession*>(nc->nativeData())->pendingCallCount(), 1u);
}

} // namespace
} // namespace coreplayer::test
