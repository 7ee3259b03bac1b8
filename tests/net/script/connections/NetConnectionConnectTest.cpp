// NetConnection's connect as movie code sees it: the checks made before
// the legacy class runs, the errors of connect, proxyType and
// maxPeerConnections, statuses as netStatus events, and whole connections
// against the test peers' RTMP server (commands written by amf.py, what the
// client sent described by it) and against Debian's ffmpeg listening.

#include "tests/net/script/connections/ConnectRun.h"

#include "net/script/connections/BoundNetConnectionSession.h"
#include "net/script/connections/RemotingEnvelope.h"
#include "net/script/connections/RemotingRequestBatch.h"
#include "legacy/objects/ValueConversions.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "scriptblocks/player/ids/SecurityPrivilegeIds.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "tests/net/realtime/peers/TestPeer.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"
#include "tests/net/script/connections/RtmfpPeerOwner.h"
#include "vm/core/telemetry/Telemetry.h"
#include "gc/barriers/GCWeakRef.h"
#include "gc/roots/GCRoot.h"
#include "tests/support/StackScrub.h"

#include <optional>

namespace coreplayer::test {
namespace {

using rtmptest::RtmpServer;

// What connect refuses before the class runs, and what it answers after.
TEST(NetConnectionConnect, ChecksAndErrors)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        NetConnectionObject* connection = run.connectionOf(c);
        // The peer made with the object: a legacy NetConnection (kind 15) with its content type.
        ASSERT_NE(connection->peer(), nullptr);
        EXPECT_EQ(connection->peer()->kind(), NetConnectionSession::kLegacyKind);
        EXPECT_EQ(connection->nativeClassId(), 2100);
        EXPECT_EQ(legacy::atomToCString(connection->peer()->getMember("contentType")), "application/x-fcs");
        EXPECT_EQ(run.get(c, "connected"), "false");
        EXPECT_EQ(run.get(c, "uri"), "null");
        EXPECT_EQ(run.get(c, "protocol"), "ArgumentError #2126");

        // Refused before anything is made or sent.
        const struct {
            Atom command;
            const char* outcome;
        } refused[] = {
            {run.text("vavezizuru:x"), "SecurityError #2157"},
            {run.text("VAVEZIZURU://host/app"), "SecurityError #2157"},
            {run.text("rtmp:app"), "ArgumentError #2004"},
            {run.text("rtmfp:group"), "ArgumentError #2004"},
            {run.text("http:"), "ArgumentError #2004"},
        };
        for (const auto& k : refused) {
            EXPECT_EQ(run.call(c, "connect", {k.command}), k.outcome) << run.show(k.command);
            EXPECT_EQ(run.list().size(), 0u) << run.show(k.command);
        }
        // The class's own refusals: Failed on the object, then 2129.
        EXPECT_EQ(run.raisedClass(c, "connect", {run.text("rtmpe://127.0.0.1/app")}), "IOError #2129");
        EXPECT_EQ(run.logged(), ConnectRun::Lines {"NetConnection.Connect.Failed error"});
        EXPECT_EQ(run.list().size(), 0u);

        // The route and the peer limit live on the peer.
        const struct {
            const char* property;
            Atom value;
            const char* outcome;
            const char* after;
        } sets[] = {
            {"proxyType", kUndefinedAtom, nullptr, "none"},
            {"proxyType", run.text("HTTP"), "undefined", "HTTP"},
            {"proxyType", kNullObjectAtom, "TypeError #2007", "HTTP"},
            {"proxyType", run.text("anything"), "undefined", "anything"},
            {"maxPeerConnections", kUndefinedAtom, nullptr, "8"},
            {"maxPeerConnections", run.number(3), "undefined", "3"},
            {"maxPeerConnections", run.number(0), "undefined", "0"},
        };
        for (const auto& k : sets) {
            if (k.outcome) {
                EXPECT_EQ(run.put(c, k.property, k.value), k.outcome) << k.property << " " << run.show(k.value);
            }
            EXPECT_EQ(run.get(c, k.property), k.after) << k.property;
        }
        EXPECT_EQ(legacy::atomToCString(connection->peer()->getMember("proxyType")), "anything");
        ASSERT_EQ(run.put(c, "proxyType", run.text("none")), "undefined");

        // A null connection: Success at once as a netStatus event, then Closed.
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        EXPECT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
        EXPECT_EQ(run.get(c, "connected"), "true");
        EXPECT_EQ(run.get(c, "uri"), "null");
        EXPECT_EQ(run.put(c, "objectEncoding", run.number(0)), "ReferenceError #1074");
        ASSERT_EQ(run.list().size(), 1u);
        EXPECT_NE(connection->session(), nullptr);
        EXPECT_EQ(run.call(c, "close"), "undefined");
        EXPECT_EQ(run.get(c, "connected"), "false");
        EXPECT_EQ(connection->session(), nullptr) << "let go at close";
        EXPECT_EQ(run.logged(), (ConnectRun::Lines {"NetConnection.Connect.Success status", "NetConnection.Connect.Closed status"}));
        run.list().serviceConnections();
        EXPECT_EQ(run.list().size(), 0u);

        // connect from its own netStatus listener: IOError 2132, the first connection kept.
        Atom d = run.bound.call("connection");
        run.bound.call("listen", {d, run.text("netStatus")});
        Atom reconnect = run.bound.globalProperty("reconnect");
        run.bound.call("call2", {d, run.text("addEventListener"), run.text("netStatus"), reconnect});
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        EXPECT_EQ(run.call(d, "connect", {kNullObjectAtom}), "undefined");
        EXPECT_EQ(run.logged(), (ConnectRun::Lines {"NetConnection.Connect.Success status", "2132"}));
        EXPECT_EQ(run.raisedClass(d, "connect", {run.text("vavezizuru:x")}), "SecurityError #2157");
        EXPECT_EQ(run.get(d, "connected"), "true");
        EXPECT_EQ(run.list().size(), 1u);
        EXPECT_EQ(run.call(d, "close"), "undefined");

        // Without a peer (a dropped connection) its members are refused.
        Atom e = run.bound.call("connection");
        run.connectionOf(e)->releasePeer();
        for (const char* name : {"connected", "uri", "proxyType", "maxPeerConnections"})
            EXPECT_EQ(run.get(e, name), name == std::string("uri") ? "null" : "Error #2158") << name;
        EXPECT_EQ(run.call(e, "connect", {kNullObjectAtom}), "Error #2158");
        EXPECT_EQ(run.put(e, "objectEncoding", run.number(1)), "ArgumentError #2008") << "checked before the peer";
        EXPECT_EQ(run.put(e, "objectEncoding", run.number(0)), "Error #2158");
        run.stop();
    });
}

// One connection of movie code to the test server sending 'commands': a
// client with onServer, encoding 0, connect with an extra argument, a call
// with a Responder and one without, ticks until the connection has ended.
// The events logged, and the commands the server received.
struct ServerRun {
    std::vector<std::string> events;
    std::vector<std::string> sent;
    std::string url;
};

ServerRun connectToServer(const std::string& name, const std::string& commands, std::vector<std::string> options)
{
    options.insert(options.end(), {"--describe", "--commands", commands});
    RtmpServer server(name, options);
    ServerRun out;
    EXPECT_TRUE(server.ready());
    if (!server.ready())
        return out;
    out.url = rtmpUrl(server.port(), "app");
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        OxmObject* client = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        client->setAtomProperty(run.core()->strings().internConstantString("onServer")->toAtom(), run.bound.globalProperty("heard"));
        ASSERT_EQ(run.put(c, "client", client->atom()), "undefined");
        ASSERT_EQ(run.put(c, "objectEncoding", run.number(0)), "undefined");
        EXPECT_EQ(run.call(c, "connect", {run.text(out.url.c_str()), run.text("extra")}), "undefined");
        EXPECT_EQ(run.get(c, "uri"), out.url);
        EXPECT_EQ(run.call(c, "call", {run.text("echo"), run.bound.call("responder"), run.text("x")}), "undefined");
        EXPECT_EQ(run.call(c, "call", {run.text("quiet"), kNullObjectAtom}), "undefined");
        EXPECT_TRUE(run.tickUntil([&] { return run.list().size() == 0; }, "the connection to end"));
        out.events = run.logged();
        EXPECT_EQ(run.get(c, "connected"), "false");
        run.stop();
    });
    out.sent = clientCommands(server.finish());
    return out;
}

// A whole connection: Success, a Responder's result, a server call the
// client takes, and a server "close" the client lacks, taken by the
// connection itself. Two runs log the same.
TEST(NetConnectionConnect, AServerCloseReachesTheConnectionPastItsClient)
{
    const std::string commands = "[" + kSuccessZero + R"(, ["_result", 2, null, 42], ["onServer", 0, null, "hi"], ["close", 0, null]])";
    const ServerRun first = connectToServer("first", commands, {});
    const ServerRun second = connectToServer("second", commands, {});
    EXPECT_EQ(first.events, (ConnectRun::Lines {"NetConnection.Connect.Success status", "42", "hi", "NetConnection.Connect.Closed status"}));
    EXPECT_EQ(first.events, second.events);
}

// What the client sends: the connect object in order with the encoding,
// the extra argument after it, the calls' ids, and the "_error" for a
// server call nobody takes. The server ends the connection once the fourth
// command is in (calls made before the connect reply wait for it, and a
// close would not let them out).
TEST(NetConnectionConnect, WhatTheServerReceives)
{
    const std::string commands = "[" + kSuccessZero + R"(, ["_result", 2, null, 42], ["unknown", 7, null]])";
    const ServerRun run = connectToServer("server", commands, {"--until-commands", "4"});
    EXPECT_EQ(run.events, (ConnectRun::Lines {"NetConnection.Connect.Success status", "42", "NetConnection.Connect.Closed status"}));
    ASSERT_EQ(run.sent.size(), 4u) << ::testing::PrintToString(run.sent);
    EXPECT_EQ(run.sent[0], "\"connect\" 1 {app=\"app\",zolvoVer=\"IOS 21,0,0,157\",qvxUrl=\"http://example.test/movies/m.qvx\",tcUrl=\""
                               + run.url + "\",zpad=false,capabilities=232,audioCodecs=2551,videoCodecs=124,videoFunction=1,pageUrl=undefined,"
                                           "objectEncoding=0} \"extra\"");
    EXPECT_EQ(run.sent[1], "\"echo\" 2 null \"x\"");
    EXPECT_EQ(run.sent[2], "\"quiet\" 0 null");
    EXPECT_EQ(run.sent[3], "\"_error\" 7 null {code=\"NetConnection.Call.Failed\",level=\"error\"}");
}

// An AMF3 connection whose server announces no encoding fails: Failed
// with "objectEncoding error", no Closed.
TEST(NetConnectionConnect, AServerWithoutTheEncodingFailsAnAmf3Connection)
{
    const std::string reply = R"([["_result", 1, null, {"t": "object", "m": {"level": "status",
        "code": "NetConnection.Connect.Success"}}]])";
    RtmpServer server("server", {"--commands", reply});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        EXPECT_EQ(run.get(c, "objectEncoding"), "3");
        EXPECT_EQ(run.call(c, "connect", {run.text(rtmpUrl(server.port(), "app").c_str())}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.list().size() == 0; }, "the connection to end"));
        run.list().serviceConnections();
        EXPECT_EQ(run.logged(), ConnectRun::Lines {"NetConnection.Connect.Failed error objectEncoding error"});
        EXPECT_EQ(run.get(c, "connected"), "false");
        EXPECT_EQ(run.get(c, "objectEncoding"), "3");
        run.stop();
    });
    server.finish();
}

// What a collection leaves, with nothing on the stack counted: a connected
// connection nothing else refers to stays (its session holds it), and so
// does the Responder of a call waiting for its reply; a connection and a
// Responder nobody refers to go. The reply then reaches the Responder that
// was kept, which goes with the next collection, nothing waiting with it.
TEST(NetConnectionConnect, ACollectionKeepsWhatTheSessionAndItsCallsHold)
{
    RtmpServer server("server",
        {"--commands", "[" + kSuccessZero + "]", "--replies", R"({"two": [[20, ["_result", "$tx", null, "two"]]]})"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        KKgc::GC* gc = run.core()->gc();
        // Weak references to: the connected connection, a connection nobody
        // holds, the waiting Responder, a Responder nobody holds.
        const void* refs[4] = {};
        KKgc::GCRoot root(gc, refs, sizeof refs);
        const auto object = [&](int i) { return static_cast<KKgc::GCWeakRef*>(const_cast<void*>(refs[i]))->get(); };
        const auto connection = [&] { return static_cast<OxmObject*>(object(0))->atom(); };
        const auto collectThrice = [&] {
            for (int i = 0; i < 3; ++i) {
                test_support::clearStackBelow();
                gc->collect(KKgc::CollectOptions::kSkipStackScan);
            }
        };
        [&]() __attribute__((noinline)) {
            Atom c = run.bound.call("connection");
            refs[0] = gc->getWeakRef(atomPointer<OxmObject>(c));
            ASSERT_EQ(run.put(c, "objectEncoding", run.number(0)), "undefined");
            EXPECT_EQ(run.call(c, "connect", {run.text(rtmpUrl(server.port(), "app").c_str())}), "undefined");
        }();
        ASSERT_TRUE(run.tickUntil([&] { return run.get(connection(), "connected") == "true"; }, "the connect reply"));
        [&]() __attribute__((noinline)) {
            Atom waiting = run.bound.call("responder");
            refs[2] = gc->getWeakRef(atomPointer<OxmObject>(waiting));
            EXPECT_EQ(run.call(connection(), "call", {run.text("two"), waiting}), "undefined");
            refs[1] = gc->getWeakRef(atomPointer<OxmObject>(run.bound.call("connection")));
            refs[3] = gc->getWeakRef(atomPointer<OxmObject>(run.bound.call("responder")));
        }();
        collectThrice();
        ASSERT_NE(object(0), nullptr) << "the connected connection";
        EXPECT_EQ(object(1), nullptr) << "a connection nobody holds";
        ASSERT_NE(object(2), nullptr) << "the Responder of the waiting call";
        EXPECT_EQ(object(3), nullptr) << "a Responder nobody holds";

        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 1; }, "the reply"));
        EXPECT_EQ(run.logged(), ConnectRun::Lines {"two"});
        collectThrice();
        EXPECT_EQ(object(2), nullptr) << "answered, nothing holds it";
        ASSERT_NE(object(0), nullptr);
        EXPECT_EQ(run.get(connection(), "connected"), "true");
        EXPECT_EQ(run.call(connection(), "close"), "undefined");
        run.stop();
    });
    server.finish();
}

// An independent server: ffmpeg listening for a publisher answers the
// connect and a createStream call through a Responder.
TEST(NetConnectionConnect, FfmpegAnswersThroughAResponder)
{
    const int32_t port = rtmptest::closedPort();
    const std::string url = rtmpUrl(port, "live/s");
    qx::test::ChildProcess ffmpeg(qx::test::ChildOptions {.argv = {"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-listen", "1",
                                                              "-timeout", "20", "-i", url, "-f", "null", "-"}});
    ASSERT_TRUE(ffmpeg.started());
    ASSERT_TRUE(ffmpeg.waitUntil([&] { return rtmptest::listening(port); }, qx::test::Milliseconds(10000), "ffmpeg to listen"));
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        ASSERT_EQ(run.put(c, "objectEncoding", run.number(0)), "undefined");
        EXPECT_EQ(run.call(c, "connect", {run.text(url.c_str())}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 1; }, "ffmpeg's connect reply"));
        EXPECT_EQ(run.logged()[0].rfind("NetConnection.Connect.Success status", 0), 0u) << run.logged()[0];
        EXPECT_EQ(run.call(c, "call", {run.text("createStream"), run.bound.call("responder")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 2; }, "the createStream reply"));
        const std::string id = run.logged()[1];
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << "a stream id: " << id;
        EXPECT_EQ(run.call(c, "close"), "undefined");
        run.stop();
    });
    ffmpeg.stop();
}

// A gateway's response bodies reach the Responder of the call their target
// names only for "onResult" and "onStatus" written exactly; a body without
// a path goes to the client with its value.
TEST(NetConnectionConnect, RemotingResponsesReachResponders)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        run.list().setRemotingFactory([](NetConnectionSession&, const std::string&) { return std::make_unique<RemotingRequestBatch>(); });
        Atom c = run.listened();
        OxmObject* client = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        client->setAtomProperty(run.core()->strings().internConstantString("onServer")->toAtom(), run.bound.globalProperty("heard"));
        ASSERT_EQ(run.put(c, "client", client->atom()), "undefined");
        EXPECT_EQ(run.call(c, "connect", {run.text("gateway.php")}), "undefined");
        EXPECT_EQ(run.get(c, "uri"), "gateway.php");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(run.call(c, "call", {run.text("svc.m"), run.bound.call("responder")}), "undefined");
        BoundNetConnectionSession* session = run.connectionOf(c)->session();
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->pendingCallCount(), 4u);
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});

        const std::vector<uint8_t> three = {0x02, 0x00, 0x05, 't', 'h', 'r', 'e', 'e'};
        const struct {
            const char* target;
            const char* logged;   // null: nothing
            size_t pendingAfter;
        } cases[] = {
            {"/3/onResult", "three", 3},
            {"/2/onStatus", "status three", 2},
            {"/1/onstatus", nullptr, 1},   // the call is answered, nobody is called
            {"/4/onError", nullptr, 0},
            {"/9/onResult", nullptr, 0},
            {"onServer", "three", 0},
        };
        for (const auto& k : cases) {
            const std::vector<uint8_t> response = writeRemotingEnvelope(0, {}, {{k.target, "", three}});
            session->handleRemotingResponse(response.data(), response.size());
            EXPECT_EQ(run.logged(), k.logged ? ConnectRun::Lines {k.logged} : ConnectRun::Lines {}) << k.target;
            EXPECT_EQ(session->pendingCallCount(), k.pendingAfter) << k.target;
            run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        }
        EXPECT_EQ(run.call(c, "close"), "undefined");
        run.stop();
    });
}

// A stopping movie closes the connections its code made: Closed, as by
// close; a stop of another movie leaves them open.
TEST(NetConnectionConnect, AStoppedMovieClosesItsConnections)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        EXPECT_EQ(run.connectionOf(c)->creatorMovie(), &run.bound.movie());
        EXPECT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        int otherMovie = 0;
        run.list().closeConnectionsOfMovie(&otherMovie);
        EXPECT_EQ(run.get(c, "connected"), "true");
        EXPECT_TRUE(run.logged().empty());
        run.list().closeConnectionsOfMovie(&run.bound.movie());
        EXPECT_EQ(run.get(c, "connected"), "false");
        EXPECT_EQ(run.logged(), ConnectRun::Lines {"NetConnection.Connect.Closed status"});
        run.list().serviceConnections();
        EXPECT_EQ(run.list().size(), 0u);
        run.stop();
    });
}

// From inside an unload the close is only queued: nothing is called until
// the next frame service, which closes the connection once; a queued
// connection that the script closed and the service destroyed is not
// touched again.
TEST(NetConnectionConnect, AnUnloadingMovieQueuesTheCloseForTheFrameService)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        EXPECT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        run.list().queueCloseOfMovie(&run.bound.movie());
        run.list().queueCloseOfMovie(&run.bound.movie());
        EXPECT_EQ(run.list().queuedCloses(), 1u);
        EXPECT_EQ(run.get(c, "connected"), "true");
        EXPECT_TRUE(run.logged().empty());
        run.list().serviceConnections();
        EXPECT_EQ(run.get(c, "connected"), "false");
        EXPECT_EQ(run.logged(), ConnectRun::Lines {"NetConnection.Connect.Closed status"});
        EXPECT_EQ(run.list().queuedCloses(), 0u);

        // Queued, then gone before the service.
        EXPECT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
        run.list().queueCloseOfMovie(&run.bound.movie());
        EXPECT_EQ(run.list().queuedCloses(), 1u);
        run.list().destroy(run.connectionOf(c)->session());
        EXPECT_EQ(run.list().queuedCloses(), 0u);
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        run.list().serviceConnections();
        EXPECT_TRUE(run.logged().empty());
        run.stop();
    });
}

// The frame service runs a connected object's own core: statuses its
// groups queued arrive as netStatus events in order, once.
TEST(NetConnectionConnect, TheFrameServiceDeliversTheCoresStatuses)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        NetConnectionCore& core = run.connectionOf(c)->core();
        core.postStatus("NetGroup.Connect.Success", "status", 5);
        run.list().serviceConnections();
        EXPECT_TRUE(run.logged().empty()) << "no session, nobody runs the core";
        EXPECT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
        core.postStatus("NetGroup.Neighbor.Connect", "status", 5);
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        run.list().serviceConnections();
        EXPECT_EQ(run.logged(), (ConnectRun::Lines {"NetGroup.Connect.Success status", "NetGroup.Neighbor.Connect status"}));
        run.list().serviceConnections();
        EXPECT_EQ(run.logged().size(), 2u);
        EXPECT_EQ(run.call(c, "close"), "undefined");
        run.stop();
    });
}

// The network spans the core's telemetry sink receives, in order.
class SpanLog final : public qorex::Telemetry {
public:
    bool isActive() const override { return true; }
    void writeText(const char*, const char*, int32_t) override { }
    void beginSpan(const char* label) override
    {
        if (std::string_view(label).starts_with(".network"))
            spans.push_back(label);
    }
    std::vector<std::string> spans;
};

// Each tick reports the frame service's spans: a server connection's
// shared-object messages, then its streams' media; a null connection's
// local playback.
TEST(NetConnectionConnect, TheFrameServiceReportsItsTelemetrySpans)
{
    RtmpServer server("server", {"--commands", "[" + kSuccessZero + "]"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        SpanLog log;
        run.core()->setTelemetry(&log);
        Atom local = run.listened();
        EXPECT_EQ(run.call(local, "connect", {kNullObjectAtom}), "undefined");
        run.list().serviceConnections();
        EXPECT_EQ(log.spans, std::vector<std::string> {".network.local"});

        Atom remote = run.listened();
        ASSERT_EQ(run.put(remote, "objectEncoding", run.number(0)), "undefined");
        EXPECT_EQ(run.call(remote, "connect", {run.text(rtmpUrl(server.port(), "app").c_str())}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.get(remote, "connected") == "true"; }, "the connect reply"));
        log.spans.clear();
        run.list().serviceConnections();
        // Newest first.
        EXPECT_EQ(log.spans, (std::vector<std::string> {".network.recieve.container", ".network.receive.media", ".network.local"}));
        run.core()->setTelemetry(nullptr);
        EXPECT_EQ(run.call(remote, "close"), "undefined");
        EXPECT_EQ(run.call(local, "close"), "undefined");
        run.stop();
    });
    server.finish();
}

// The NetStream class object keeps SecurityPrivilege.FILE_APPSTORE as the
// script reads it.
TEST(NetConnectionConnect, TheStreamClassKeepsTheAppstorePrivilege)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        auto* top = static_cast<PlayerToplevel*>(run.bound.toplevel());
        ClassClosure* privileges = top->playerClass(scriptblocks::player::classes::SecurityPrivilege::id);
        auto* streams = static_cast<NetStreamClass*>(top->playerClass(scriptblocks::player::classes::NetStream::id));
        ASSERT_NE(privileges, nullptr);
        ASSERT_NE(streams, nullptr);
        ASSERT_NE(streams->fileAppstorePrivilege(), nullptr);
        EXPECT_EQ(run.show(streams->fileAppstorePrivilege()->toAtom()), run.get(privileges->atom(), "FILE_APPSTORE"));
        EXPECT_EQ(run.show(streams->fileAppstorePrivilege()->toAtom()), "fileAppstore");
        run.stop();
    });
}

// A connection to "rtmfp:" runs a serverless peer-to-peer session: none
// before the connect; once Success is heard it is connected with its
// groups ready, so a NetStream on it takes a peer ID, which one on a null
// connection refuses.
TEST(NetConnectionConnect, AServerlessRtmfpConnectionHasAConnectedPeerSession)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        auto* top = static_cast<PlayerToplevel*>(run.bound.toplevel());
        ClassClosure* streams = top->playerClass(scriptblocks::player::classes::NetStream::id);
        const auto streamOn = [&](Atom connection, Atom peer) {
            return run.attempt([&] {
                Atom argv[3] = {streams->atom(), connection, peer};
                return streams->construct(2, argv);
            });
        };
        Atom local = run.listened();
        EXPECT_EQ(run.call(local, "connect", {kNullObjectAtom}), "undefined");
        EXPECT_FALSE(ConnectRun::connectionOf(local)->hasConnectedPeerSession());
        EXPECT_EQ(streamOn(local, run.text("0123")), "ArgumentError #2129");

        Atom c = run.listened();
        EXPECT_FALSE(ConnectRun::connectionOf(c)->hasConnectedPeerSession());
        EXPECT_EQ(run.call(c, "connect", {run.text("rtmfp:")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.logged().size() >= 2; }, "the serverless connect"));
        EXPECT_EQ(run.logged(), (ConnectRun::Lines {"NetConnection.Connect.Success status", "NetConnection.Connect.Success status"}));
        EXPECT_EQ(run.get(c, "connected"), "true");
        EXPECT_TRUE(ConnectRun::connectionOf(c)->hasConnectedPeerSession());
        EXPECT_EQ(run.get(c, "protocol"), "rtmfp");
        EXPECT_EQ(run.get(c, "nearID").size(), 64u) << run.get(c, "nearID");
        EXPECT_EQ(run.get(c, "farID"), "");
        EXPECT_EQ(streamOn(c, run.text("0123")), "[object NetStream]");
        EXPECT_EQ(streamOn(c, kNullObjectAtom), "ArgumentError #2129");
        EXPECT_EQ(run.call(c, "close"), "undefined");
        EXPECT_FALSE(ConnectRun::connectionOf(c)->hasConnectedPeerSession());
        run.stop();
    });
}

// A peer's stream flow that arrives under the limit (8, unset) gets a
// "LocalPublisher" NetStream of the connection: the flow is attached to a
// stream of its own (it stays open at the peer), the stream is listed in
// unconnectedPeerStreams, and "NetStream.Connect.Success" carries it.
TEST(NetConnectionConnect, APeerUnderTheLimitGetsAStreamOfItsOwn)
{
    peertest::TestPeer server("rtmfp_server.py", "peer-accepted", {"--bound", "30"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        const std::string url = "rtmfp://127.0.0.1:" + std::to_string(server.port()) + "/live";
        EXPECT_EQ(run.call(c, "connect", {run.text(url.c_str())}), "undefined");
        NetConnectionObject* object = ConnectRun::connectionOf(c);
        ASSERT_TRUE(run.tickUntil([&] { return object->hasConnectedPeerSession(); }, "the connection"));
        EXPECT_EQ(object->unconnectedPeerStreams()->getLength(), 0u);
        const std::string target = run.get(c, "nearID");

        connectiontest::PeerOwner owner;
        owner.connect = rtmfpcommand::command("connect", 1, {{"app", "live"}, {"tcUrl", url}});
        RtmfpConnection peer(&owner);
        ASSERT_EQ(peer.connect(url, "127.0.0.1", uint16_t(server.port())), 1);
        ASSERT_TRUE(qx::test::waitFor([&] { return owner.connected.load(); }, qx::test::Milliseconds(10000), "the peer's connect"));
        auto* record = new RtmfpStreamRecord;
        record->streamId = 5;
        record->farPeerId = target;
        ASSERT_TRUE(peer.openStreamFlows(record));

        ArrayObject* waiting = object->unconnectedPeerStreams();
        ASSERT_TRUE(run.tickUntil([&] { return waiting->getLength() == 1; }, "the peer taken up"));
        PeerSessionTransport& transport = *object->session()->peerSession();
        EXPECT_EQ(transport.adapter().peerStreams(), 1);
        EXPECT_EQ(transport.pendingPeerCount(), 0u);
        EXPECT_EQ(transport.refusedPeerCount(), 0);
        const Atom stream = waiting->getUintProperty(0);
        EXPECT_EQ(run.show(stream), "[object NetStream]");
        // The getter's copy lists it too, and the status names that stream.
        EXPECT_EQ(run.show(run.bound.call("get", {c, run.text("unconnectedPeerStreams")})), "[object NetStream]");
        const ConnectRun::Lines heard = run.logged();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), "NetStream.Connect.Success status");
        Atom info = run.bound.call("get", {run.event(run.events() - 1), run.text("info")});
        EXPECT_EQ(run.bound.call("get", {info, run.text("stream")}), stream);
        bool open = false;
        peer.callOnRtmfpThread([&] { open = record->flowCount() > 0; });
        EXPECT_TRUE(open);

        EXPECT_EQ(run.call(c, "close"), "undefined");
        peer.closeStream(record);
        record->release();
        peer.close();
        EXPECT_TRUE(run.tickUntil([&] { return run.list().size() == 0 && run.list().retiredCount() == 0; }, "the adapter stopped"));
        run.stop();
    });
    const std::vector<std::string> log = server.finish();
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("introduce ", 0) == 0; }), log.end());
}

} // namespace
} // namespace coreplayer::test
