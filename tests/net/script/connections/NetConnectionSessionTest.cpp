// Legacy NetConnection objects driven from C++ through the class's natives
// (row 2100), against the test peers' RTMP server (which sends commands
// written by amf.py and describes what the client sent with it) and
// against Debian's ffmpeg listening as an RTMP server.

#include "net/script/connections/ConnectUrl.h"
#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/NetConnectionSession.h"
#include "net/script/connections/RemotingRequestBatch.h"

#include "base/Clock.h"
#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ValueConversions.h"
#include "tests/gc/collector/CollectorTestSupport.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"
#include "tests/net/script/connections/LegacyConnectionWorld.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace coreplayer;
using legacy::ScriptAtom;
using legacy::ScriptObject;
using rtmptest::RtmpServer;
using connectiontest::kMovieUrl;
using connectiontest::Recorder;
using connectiontest::World;

std::string rtmpUrl(int32_t port, const std::string& app) { return "rtmp://127.0.0.1:" + std::to_string(port) + "/" + app; }

// The "command ..." lines of a server log, without the prefix.
std::vector<std::string> commands(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log) {
        if (line.rfind("command ", 0) == 0)
            out.push_back(line.substr(8));
    }
    return out;
}

const std::string kSuccessReply
    = R"(["_result", 1, {"t": "object", "m": {"fmsVer": "test", "capabilities": 31}},
         {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success"}}])";

TEST(ConnectUrl, ResolvesAgainstTheMovie)
{
    struct Case {
        const char* connect;
        const char* movie;
        const char* expect;   // null: fails
    };
    const Case cases[] = {
        {"rtmp://server/app", "http://host.test/dir/m.swf", "rtmp://server/app"},
        {"rtmp:/app", "http://host.test/dir/m.swf", "rtmp://host.test/app"},
        {"rtmp:/app", "file:///home/user/m.swf", "rtmp://localhost/app"},
        {"rtmp::1936/app/x", "http://host.test/dir/m.swf", "rtmp://host.test:1936/app/x"},
        {"RTMPT:/app", "http://host.test/dir/m.swf", "RTMPT://host.test/app"},
        {"rtmp:app", "http://host.test/dir/m.swf", nullptr},
        {"rtmfp:group", "http://host.test/dir/m.swf", nullptr},
        {"gateway.php", "http://host.test/dir/m.swf", "http://host.test/dir/gateway.php"},
        {"gateway.php", "file:///home/user/m.swf", nullptr},
        {"http:", "http://host.test/dir/m.swf", nullptr},
        {"https://secure.test/gw", "file:///home/user/m.swf", "https://secure.test/gw"},
    };
    for (const Case& c : cases) {
        std::string url = c.connect;
        const bool resolved = resolveConnectUrl(url, c.movie);
        EXPECT_EQ(resolved, c.expect != nullptr) << c.connect << " from " << c.movie;
        if (c.expect)
            EXPECT_EQ(url, c.expect) << c.connect << " from " << c.movie;
        else
            EXPECT_EQ(url, c.connect) << "unchanged on failure";
    }
    EXPECT_TRUE(isPlainRtmpScheme("rtmfp:"));
    EXPECT_TRUE(isBareRtmfp("RTMFP:"));
    EXPECT_FALSE(isPlainRtmpScheme("RTMPE://h/a"));
    EXPECT_FALSE(isPlainRtmpScheme("rtmpte:/a"));
    EXPECT_EQ(connectProtocolOf("RtMpS://h/a"), ConnectProtocol::Rtmps);
    EXPECT_EQ(connectProtocolOf("ftp://h/a"), ConnectProtocol::Remoting);
}

// Connects refused before anything starts answer false and report Failed.
TEST(LegacyNetConnection, RefusedConnects)
{
    World w;
    const std::vector<ScriptAtom> refused = {
        ScriptAtom::object(w.heap.makeObject()), w.text(""), w.text("rtmpe://127.0.0.1/app"), w.text("RTMPE://127.0.0.1/app"),
        w.text("rtmp:app"), w.text("vavezizuru://x/y"),
    };
    for (const ScriptAtom& url : refused) {
        ScriptObject* connection = w.newConnection();
        w.recorder.lines.clear();
        const ScriptAtom result = w.call(connection, "connect", {url});
        EXPECT_TRUE(result.isBoolean() && !result.booleanValue()) << legacy::atomToCString(url);
        EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Failed error"}))
            << legacy::atomToCString(url);
        EXPECT_EQ(LegacyNetConnectionClass::sessionOf(connection), nullptr);
    }
    EXPECT_EQ(w.list.size(), 0u);
    // An error no onStatus of the object handled goes to System.onStatus.
    ScriptObject* silent = legacy::constructGlobalByName(w.heap, "NetConnection", w.heap.makeObject());
    w.recorder.install(w.heap.global()->getMember("System").objectValue(), "onStatus", 0);
    w.recorder.lines.clear();
    w.call(silent, "connect", {w.text("")});
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Failed error"}));
    // No argument: nothing at all.
    ScriptObject* connection = w.newConnection();
    w.recorder.lines.clear();
    EXPECT_TRUE(w.call(connection, "connect", {}).isUndefined());
    EXPECT_TRUE(w.recorder.lines.empty());
}

TEST(LegacyNetConnection, NullConnectionLivesWhileItsObjectIsAttached)
{
    World w;
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {ScriptAtom::null()}).booleanValue());
    EXPECT_TRUE(w.connected(connection));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status"}));
    // Two codes the transport queued in one tick, in order, level "status".
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    session->queueStatusCode("NetConnection.Connect.ProxyAuthFailed");
    session->queueStatusCode("NetConnection.Connect.NetworkChange");
    w.list.serviceConnections();
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status",
                                    "onStatus NetConnection.Connect.ProxyAuthFailed status",
                                    "onStatus NetConnection.Connect.NetworkChange status"}));
    w.call(connection, "close", {});
    EXPECT_FALSE(w.connected(connection));
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetConnection.Connect.Closed status");
    EXPECT_TRUE(connection->getMember("uri").isUndefined());
    EXPECT_EQ(w.list.size(), 1u);
    w.list.serviceConnections();
    EXPECT_EQ(w.list.size(), 0u) << "gone at the next tick";
    EXPECT_EQ(w.recorder.lines.size(), 4u);

    // One whose object is collected goes at the next tick, silently.
    ScriptObject* dropped = w.newConnection();
    EXPECT_TRUE(w.call(dropped, "connect", {ScriptAtom()}).booleanValue());
    EXPECT_EQ(w.list.size(), 1u);
    dropped->destroyNativeData();
    w.list.serviceConnections();
    EXPECT_EQ(w.list.size(), 0u);
    EXPECT_EQ(w.recorder.lines.size(), 5u) << "only the second Success";
}

// A listener's connect or close on its own connection does nothing.
TEST(LegacyNetConnection, NoConnectOrCloseWhileAStatusIsDelivered)
{
    World w;
    ScriptObject* connection = w.newConnection();
    w.recorder.install(connection, "onStatus", 3);
    EXPECT_TRUE(w.call(connection, "connect", {ScriptAtom::null()}).booleanValue());
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status", "connect undefined",
                                    "close undefined"}));
    EXPECT_NE(session, nullptr);
    EXPECT_TRUE(w.connected(connection));
    EXPECT_EQ(w.list.size(), 1u);
    // Outside the listener close works.
    w.recorder.install(connection, "onStatus", 0);
    w.call(connection, "close", {});
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetConnection.Connect.Closed status");
}

// The connect object in its order, the extra arguments after it, the
// server's Success delivered as it came, then the ids of calls: 0 without
// a responder, 2 and 3 with one.
TEST(LegacyNetConnection, ConnectsAndCallsAgainstTheServer)
{
    World w;
    RtmpServer server("server", {"--describe", "--until-commands", "4", "--commands", "[" + kSuccessReply + "]"});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    const std::string url = rtmpUrl(server.port(), "app/inst");
    EXPECT_TRUE(w.call(connection, "connect", {w.text(url), w.text("extra"), w.heap.number(1)}).booleanValue());
    EXPECT_EQ(legacy::atomToCString(connection->getMember("uri")), url);
    EXPECT_FALSE(w.connected(connection));
    ASSERT_TRUE(w.tickUntil([&] { return !w.recorder.lines.empty(); }, "the connect reply"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status"}));
    EXPECT_TRUE(w.connected(connection));
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->capabilities(), 31u);

    ScriptObject* responder = w.heap.makeObject();
    w.call(connection, "call", {w.text("sum"), ScriptAtom::null(), w.heap.number(4)});
    w.call(connection, "call", {w.text("first"), ScriptAtom::object(responder)});
    w.call(connection, "call", {w.text("second"), ScriptAtom::object(responder), w.text("a")});
    EXPECT_EQ(session->pendingCallCount(), 2u);
    EXPECT_EQ(w.call(connection, "protocol", {}).stringValue(), "rtmp");
    EXPECT_EQ(w.call(connection, "connectedProxyType", {}).stringValue(), "none");
    EXPECT_FALSE(w.call(connection, "usingTLS", {}).booleanValue());
    // The server ends the connection once the fourth command is in: a
    // connected connection that loses its transport reports Closed and goes.
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the lost transport"));
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetConnection.Connect.Closed status");
    EXPECT_FALSE(w.connected(connection));
    EXPECT_EQ(LegacyNetConnectionClass::sessionOf(connection), nullptr);

    const std::vector<std::string> sent = commands(server.finish());
    ASSERT_EQ(sent.size(), 4u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0],
        "\"connect\" 1 {app=\"app/inst\",zolvoVer=\"IOS 21,0,0,157\",qvxUrl=\"http://example.test/movies/m.swf\",tcUrl=\"" + url
            + "\",zpad=false,capabilities=232,audioCodecs=2551,videoCodecs=124,videoFunction=1,pageUrl=undefined} \"extra\" 1");
    EXPECT_EQ(sent[1], "\"sum\" 0 null 4");
    EXPECT_EQ(sent[2], "\"first\" 2 null");
    EXPECT_EQ(sent[3], "\"second\" 3 null \"a\"");
}

// A Success reply announcing AMF3 fails a legacy connection: Failed with
// "objectEncoding error", no Closed event then or later.
TEST(LegacyNetConnection, ObjectEncodingThreeFailsALegacyConnection)
{
    World w;
    const std::string reply = R"([["_result", 1, null, {"t": "object", "m": {"level": "status",
        "code": "NetConnection.Connect.Success", "objectEncoding": 3}}]])";
    RtmpServer server("server", {"--commands", reply});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port(), "app"))}).booleanValue());
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the connection to end"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Failed error objectEncoding error"}));
    EXPECT_FALSE(w.connected(connection));
    EXPECT_TRUE(connection->getMember("uri").isUndefined());
    w.list.serviceConnections();
    EXPECT_EQ(w.recorder.lines.size(), 1u);
}

// Proxy discovery as the object's members ask for it: a zone starts it,
// the node it finds carries the connection (with the connect command made
// for a node), and once connected "zpadInfo" names the node with the other
// items of its answer. The discovery request carries the zone and the
// object's "uri". Without a zone there is neither discovery nor
// "zpadInfo", and a new connect removes the one left from before.
TEST(LegacyNetConnection, DiscoveredNodeBecomesZpadInfo)
{
    qnet::RtmpConnection::Settings transport;
    transport.discovery = {"127.0.0.1", "::1"};
    World w(transport);
    RtmpServer server("edge", {"--describe", "--accepts", "2", "--commands", "[" + kSuccessReply + "]"});
    ASSERT_TRUE(server.ready());
    rtmptest::ZpadNodePeer node("node", {"2|" + std::string(qnet::kZpadBanner) + "|5|tag=zpadresp;proxyinfo=127.0.0.1:"
                                             + std::to_string(server.port()) + ";affinity=1;region=west;tier=edge"});
    ASSERT_TRUE(node.ready());
    ScriptObject* connection = w.newConnection();
    connection->setMemberByName("zpadZone", w.heap.number(4));
    connection->setMemberByName("zpadPort", w.heap.number(node.udpPort()));
    connection->setMemberByName("zpadWait", w.heap.number(500));
    // Not this machine's name, so discovery runs; nothing listens there,
    // so only the node leads to the server.
    const std::string url = "rtmp://127.0.0.2:" + std::to_string(rtmptest::closedPort()) + "/app";
    EXPECT_TRUE(w.call(connection, "connect", {w.text(url)}).booleanValue());
    ASSERT_TRUE(w.tickUntil([&] { return !w.recorder.lines.empty(); }, "the connect reply"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status"}));
    const ScriptAtom info = connection->getMember("zpadInfo");
    ASSERT_TRUE(info.isObject());
    const auto member = [&](const char* name) { return legacy::atomToCString(info.objectValue()->getMember(name), w.heap.rules()); };
    EXPECT_EQ(member("ip"), "127.0.0.1");
    EXPECT_TRUE(info.objectValue()->getMember("port").isNumber());
    EXPECT_EQ(member("port"), std::to_string(server.port()));
    EXPECT_EQ(member("region"), "west");
    EXPECT_EQ(member("tier"), "edge");
    EXPECT_EQ(member("affinity"), "undefined") << "the node's own fields are not extra items";
    int requests = 0;
    for (const std::string& line : node.finish())
        requests += line.rfind("request ", 0) == 0 && line.find(";zone=4;uri=" + url) != std::string::npos;
    EXPECT_EQ(requests, 2) << "one request on each loopback target";

    // Again without a zone, straight to the server: the old zpadInfo goes.
    connection->setMemberByName("zpadZone", w.heap.number(-1));
    w.recorder.lines.clear();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port(), "app"))}).booleanValue());
    EXPECT_TRUE(connection->getMember("zpadInfo").isUndefined());
    const std::string success = "onStatus NetConnection.Connect.Success status";
    ASSERT_TRUE(w.tickUntil([&] { return !w.recorder.lines.empty() && w.recorder.lines.back() == success; }, "the second connect reply"));
    EXPECT_TRUE(connection->getMember("zpadInfo").isUndefined());
    w.call(connection, "close", {});
    const std::vector<std::string> sent = commands(server.finish());
    ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(sent);
    EXPECT_NE(sent[0].find("zpad=true"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("zpad=false"), std::string::npos) << sent[1];
}

// The server's answer to the connect command, one tick after it came.
TEST(LegacyNetConnection, ConnectReplies)
{
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::string> heard;
        bool connected;
    };
    const Case cases[] = {
        {"success", kSuccessReply, {"onStatus NetConnection.Connect.Success status"}, true},
        {"refused", R"(["_error", 1, null, {"t": "object", "m": {"level": "error", "code": "NetConnection.Connect.Rejected"}}])",
            {"onStatus NetConnection.Connect.Rejected error"}, false},
        {"encoding 0 is AMF0", R"(["_result", 1, null, {"t": "object", "m": {"level": "status",
            "code": "NetConnection.Connect.Success", "objectEncoding": 0}}])", {"onStatus NetConnection.Connect.Success status"}, true},
        // An info that is not an object: the reply is dropped, though
        // "isConnected" was set before the info was read.
        {"info not an object", R"(["_result", 1, null, "text"])", {}, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // A name of its own: the port file goes by the name.
        RtmpServer server("server" + std::to_string(index++), {"--commands", "[" + c.reply + "]"});
        ASSERT_TRUE(server.ready());
        ScriptObject* connection = w.newConnection();
        EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port(), "app"))}).booleanValue());
        NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(qx::test::waitFor([&] { return session->incomingCount() == 1; }, qx::test::Milliseconds(10000), "the reply"));
        w.list.serviceConnections();
        EXPECT_EQ(w.recorder.lines, c.heard);
        EXPECT_EQ(w.connected(connection), c.connected);
        w.call(connection, "close", {});
    }
}

// Capability 0x20: a script close detaches the object after its Closed
// event; the session reports nothing more and goes at its tick.
TEST(LegacyNetConnection, CapabilityKeepingStreamsDetachesOnClose)
{
    World w;
    const std::string reply = R"([["_result", 1, {"t": "object", "m": {"capabilities": 32}},
        {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success"}}]])";
    RtmpServer server("server", {"--commands", reply});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port(), "app"))}).booleanValue());
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(w.tickUntil([&] { return w.connected(connection); }, "the connect reply"));
    EXPECT_TRUE(session->keepsStreamsOnClose());
    w.call(connection, "close", {});
    EXPECT_EQ(LegacyNetConnectionClass::sessionOf(connection), nullptr);
    EXPECT_EQ(session->scriptObject(), nullptr);
    w.list.serviceConnections();
    EXPECT_EQ(w.list.size(), 0u);
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status",
                                    "onStatus NetConnection.Connect.Closed status"}));
}

// Replies by transaction id, the server's own calls and their answers.
TEST(LegacyNetConnection, RepliesAndServerCalls)
{
    World w;
    const std::string script = "[" + kSuccessReply + R"(,
        ["_result", 2, null, "two"],
        ["_error", 3, null, {"t": "object", "m": {"level": "error", "code": "Call.Refused"}}],
        ["_result", 5, null, "nobody"],
        ["_result", 2, null, "again"],
        ["unknownMethod", 7, null, 1],
        ["unknownQuiet", 0, null],
        ["greet", 8, null, "hi"],
        ["onStatus", 0, null, {"t": "object", "m": {"level": "status", "code": "Server.Said"}}]])";
    // connect, the two calls, the answers to 7 and 8.
    RtmpServer server("server", {"--describe", "--until-commands", "5", "--commands", script});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    w.recorder.install(connection, "greet", 2);
    // Responder 2 answers results; responder 3 has no onStatus, so its
    // error goes to the connection.
    ScriptObject* withResult = w.heap.makeObject();
    w.recorder.install(withResult, "onResult", 1);
    ScriptObject* withoutStatus = w.heap.makeObject();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port(), "app"))}).booleanValue());
    w.call(connection, "call", {w.text("two"), ScriptAtom::object(withResult)});
    w.call(connection, "call", {w.text("three"), ScriptAtom::object(withoutStatus)});
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() >= 5; }, "the server's commands"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {
                                    "onStatus NetConnection.Connect.Success status",
                                    "onResult two",
                                    "onStatus Call.Refused error",
                                    "client hi",
                                    "onStatus Server.Said status",
                                }));
    EXPECT_EQ(session->pendingCallCount(), 0u);
    EXPECT_EQ(session->nextTransactionId(), 4u);
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the server to end the connection"));
    const std::vector<std::string> sent = commands(server.finish());
    ASSERT_EQ(sent.size(), 5u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[3], "\"_error\" 7 null {code=\"NetConnection.Call.Failed\",level=\"error\"}");
    EXPECT_EQ(sent[4], "\"_result\" 8 null \"answered\"");
}

// A server call whose name is a target path runs the function the last
// part names on the object the rest names (from the connection, or from
// the root with a leading "/"); nothing before the last "/", or a path that
// names nothing, runs nothing and is answered "_error".
TEST(LegacyNetConnection, ServerCallsToTargetPaths)
{
    World w;
    const std::string script = "[" + kSuccessReply + R"(,
        ["a/greet", 9, null, "x"],
        ["/top/greet", 10, null, "y"],
        ["/greet", 11, null, "z"],
        ["none/greet", 12, null, "w"],
        ["a/missing", 13, null]])";
    // connect and the five answers.
    RtmpServer server("server", {"--describe", "--until-commands", "6", "--commands", script});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    ScriptObject* a = w.heap.makeObject();
    ScriptObject* top = w.heap.makeObject();
    w.recorder.install(a, "greet", 2);
    w.recorder.install(top, "greet", 2);
    w.recorder.install(connection, "greet", 1);   // never asked: paths do not fall back to the connection
    std::vector<std::string> asked;
    w.list.setTargetResolver([&](ScriptObject* from, std::string_view path) -> ScriptObject* {
        EXPECT_EQ(from, connection);
        asked.emplace_back(path);
        return path == "a" ? a : path == "/top" ? top : nullptr;
    });
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port(), "app"))}).booleanValue());
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the server to end the connection"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status", "client x", "client y",
                                    "onStatus NetConnection.Connect.Closed status"}));
    EXPECT_EQ(asked, (std::vector<std::string> {"a", "/top", "none", "a"}));
    const std::vector<std::string> sent = commands(server.finish());
    ASSERT_EQ(sent.size(), 6u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[1], "\"_result\" 9 null \"answered\"");
    EXPECT_EQ(sent[2], "\"_result\" 10 null \"answered\"");
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(sent[i], "\"_error\" " + std::to_string(8 + i) + " null {code=\"NetConnection.Call.Failed\",level=\"error\"}");
}

// At most 16 commands a tick, in order; a malformed command ends its tick.
TEST(LegacyNetConnection, CommandsPerTickAndMalformedOnes)
{
    World w;
    std::string script = "[" + kSuccessReply;
    for (int i = 1; i < 40; ++i)
        script += R"(, ["onStatus", 0, null, {"t": "object", "m": {"level": "status", "code": "S)" + std::to_string(i) + "\"}}]";
    // A name that is not a string, then one more.
    script += R"(, [5, 0, null], ["onStatus", 0, null, {"t": "object", "m": {"level": "status", "code": "After"}}]])";
    RtmpServer server("server", {"--commands", script});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port(), "app"))}).booleanValue());
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(qx::test::waitFor([&] { return session->incomingCount() == 42; }, qx::test::Milliseconds(10000), "42 commands"));
    // Tick 3 has room for all ten that are left, but stops at the bad one.
    const std::vector<size_t> heard = {16, 32, 40, 41, 41};
    for (size_t tick = 0; tick < heard.size(); ++tick) {
        w.list.serviceConnections();
        EXPECT_EQ(w.recorder.lines.size(), heard[tick]) << "tick " << tick;
    }
    ASSERT_EQ(w.recorder.lines.size(), 41u);
    EXPECT_EQ(w.recorder.lines[0], "onStatus NetConnection.Connect.Success status");
    for (int i = 1; i < 40; ++i)
        EXPECT_EQ(w.recorder.lines[size_t(i)], "onStatus S" + std::to_string(i) + " status");
    EXPECT_EQ(w.recorder.lines[40], "onStatus After status");
    w.call(connection, "close", {});
}

TEST(LegacyNetConnection, ATransportThatFailsReportsFailed)
{
    World w;
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(rtmptest::closedPort(), "app"))}).booleanValue());
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the failed route"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Failed error"}));
    EXPECT_FALSE(w.connected(connection));
}

// The script object goes (its payload destructor runs, as the heap's
// collection runs it): the transport closes, no event follows.
TEST(LegacyNetConnection, ACollectedObjectClosesItsTransportSilently)
{
    World w;
    RtmpServer server("server", {"--commands", "[" + kSuccessReply + "]"});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port(), "app"))}).booleanValue());
    ASSERT_TRUE(w.tickUntil([&] { return w.connected(connection); }, "the connect reply"));
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    const size_t heard = w.recorder.lines.size();
    connection->destroyNativeData();
    EXPECT_FALSE(session->transport()->isOpen());
    w.list.serviceConnections();
    EXPECT_EQ(w.list.size(), 0u);
    EXPECT_EQ(w.recorder.lines.size(), heard);
    EXPECT_TRUE(w.list.shutdown());
    EXPECT_EQ(w.list.retiredCount(), 0u);
}

// On a collecting heap, with nothing on the stack naming them: a
// connection object nobody refers to goes with the collection (its
// transport closed, no event then or at the next tick), and so does a
// Responder no call waits with; a pending call's Responder stays until its
// reply has run, then goes too. The connection a script still refers to
// keeps working.
TEST(LegacyNetConnection, ACollectionTakesWhatNoCallOrScriptHolds)
{
    KKgc::test::TestCollector collector;
    World w({}, collector.get());
    const auto collectThrice = [&] {
        for (int i = 0; i < 3; ++i) {
            KKgc::test::clearStackBelow();
            collector->collect(KKgc::CollectOptions::kSkipStackScan);
        }
    };
    RtmpServer dropped("dropped", {"--commands", "[" + kSuccessReply + "]"});
    RtmpServer kept("kept", {"--commands", "[" + kSuccessReply + R"(, ["_result", 2, null, "two"]])"});
    ASSERT_TRUE(dropped.ready());
    ASSERT_TRUE(kept.ready());

    // Connected, then referred to by nothing.
    struct Made {
        legacy::ScriptObjectHandle* object;
        NetConnectionSession* session;
    };
    const Made lost = [&]() __attribute__((noinline)) {
        ScriptObject* connection = w.newConnection();
        EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(dropped.port(), "app"))}).booleanValue());
        return Made {connection->getHandle(), LegacyNetConnectionClass::sessionOf(connection)};
    }();
    ASSERT_NE(lost.session, nullptr);
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() == 1; }, "the connect reply"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status"}));

    // The connection a script holds, a call with a Responder, and a
    // Responder given to nobody; the replies wait unread for the next tick.
    legacy::ScriptObjectRoot held(w.newConnection());
    EXPECT_TRUE(w.call(held.get(), "connect", {w.text(rtmpUrl(kept.port(), "app"))}).booleanValue());
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(held.get());
    ASSERT_NE(session, nullptr);
    struct Responders {
        legacy::ScriptObjectHandle* waiting;
        legacy::ScriptObjectHandle* unused;
    };
    const Responders responders = [&]() __attribute__((noinline)) {
        ScriptObject* waiting = w.heap.makeObject();
        w.recorder.install(waiting, "onResult", 1);
        w.call(held.get(), "call", {w.text("two"), ScriptAtom::object(waiting)});
        ScriptObject* unused = w.heap.makeObject();
        w.recorder.install(unused, "onResult", 1);
        return Responders {waiting->getHandle(), unused->getHandle()};
    }();
    ASSERT_TRUE(qx::test::waitFor([&] { return session->incomingCount() == 2; }, qx::test::Milliseconds(10000), "both replies"));

    collectThrice();
    EXPECT_EQ(lost.object->resolve(), nullptr) << "a connection nobody refers to";
    ASSERT_TRUE(w.list.contains(lost.session));
    EXPECT_FALSE(lost.session->transport()->isOpen()) << "closed by the collection";
    EXPECT_EQ(responders.unused->resolve(), nullptr) << "a Responder no call waits with";
    EXPECT_NE(responders.waiting->resolve(), nullptr) << "a pending call's Responder";
    EXPECT_EQ(session->pendingCallCount(), 1u);

    // The reply reaches the Responder the call kept; the lost connection
    // goes in the same tick without a word.
    w.list.serviceConnections();
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status",
                                    "onStatus NetConnection.Connect.Success status", "onResult two"}));
    EXPECT_FALSE(w.list.contains(lost.session));
    EXPECT_EQ(w.list.size(), 1u);
    EXPECT_EQ(session->pendingCallCount(), 0u);
    collectThrice();
    EXPECT_EQ(responders.waiting->resolve(), nullptr) << "answered, nothing holds it";
    EXPECT_TRUE(w.connected(held.get()));
    w.list.serviceConnections();
    EXPECT_EQ(w.recorder.lines.size(), 3u);
    w.call(held.get(), "close", {});
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetConnection.Connect.Closed status");
}

// A reset waits for the retired transports' threads at most the list's
// bound. One held up past it (its route still waiting out a discovery the
// connection object asked to last twice the bound) is left on the list and
// reported; a later pass takes it once its thread has ended.
TEST(LegacyNetConnection, AResetLeavesATransportThatDoesNotStopInTime)
{
    qnet::RtmpConnection::Settings transport;
    transport.discovery = {"127.0.0.1", "::1"};
    World w(transport);
    ScriptObject* connection = w.newConnection();
    connection->setMemberByName("zpadZone", w.heap.number(4));
    connection->setMemberByName("zpadPort", w.heap.number(rtmptest::closedPort()));
    connection->setMemberByName("zpadWait", w.heap.number(2 * NetConnectionList::kReapBoundMs));
    // Not this machine's name, so discovery runs; nothing answers it.
    const std::string url = "rtmp://127.0.0.2:" + std::to_string(rtmptest::closedPort()) + "/app";
    EXPECT_TRUE(w.call(connection, "connect", {w.text(url)}).booleanValue());
    ASSERT_EQ(w.list.size(), 1u);
    EXPECT_FALSE(w.list.shutdown()) << "the reset reports the transport it could not wait for";
    EXPECT_EQ(w.list.size(), 0u);
    EXPECT_EQ(w.list.retiredCount(), 1u);
    EXPECT_TRUE(w.recorder.lines.empty()) << ::testing::PrintToString(w.recorder.lines);
    EXPECT_FALSE(w.connected(connection));
    ASSERT_TRUE(qx::test::waitFor([&] { return w.list.reapRetired(); }, qx::test::Milliseconds(20000), "the held-up transport"));
    EXPECT_EQ(w.list.retiredCount(), 0u);

    // A wait of weeks ends with its transport: the player's list goes (as
    // at exit) without waiting it out. The list goes on a thread of its
    // own, so a wait that does not end fails the test instead of hanging it.
    auto weeks = std::make_unique<World>(transport);
    ScriptObject* patient = weeks->newConnection();
    patient->setMemberByName("zpadZone", weeks->heap.number(4));
    patient->setMemberByName("zpadPort", weeks->heap.number(rtmptest::closedPort()));
    patient->setMemberByName("zpadWait", weeks->heap.number(2000000000));
    EXPECT_TRUE(weeks->call(patient, "connect", {weeks->text(url)}).booleanValue());
    EXPECT_FALSE(weeks->list.shutdown());
    auto gone = std::make_shared<std::atomic<bool>>(false);
    std::thread([world = std::move(weeks), gone]() mutable {
        world.reset();
        gone->store(true);
    }).detach();
    EXPECT_TRUE(qx::test::waitFor([&] { return gone->load(); }, qx::test::Milliseconds(20000), "the list with a weeks-long discovery wait"));
}

// A second connect on one object closes the first (its Closed event on
// the same object) before it starts the new one.
TEST(LegacyNetConnection, ASecondConnectClosesTheFirst)
{
    World w;
    RtmpServer server("server", {"--accepts", "2", "--commands", "[" + kSuccessReply + "]"});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    const std::string url = rtmpUrl(server.port(), "app");
    EXPECT_TRUE(w.call(connection, "connect", {w.text(url)}).booleanValue());
    ASSERT_TRUE(w.tickUntil([&] { return w.connected(connection); }, "the first connect reply"));
    NetConnectionSession* first = LegacyNetConnectionClass::sessionOf(connection);
    EXPECT_TRUE(w.call(connection, "connect", {w.text(url)}).booleanValue());
    EXPECT_NE(LegacyNetConnectionClass::sessionOf(connection), first);
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success status",
                                    "onStatus NetConnection.Connect.Closed status"}));
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() == 3; }, "the second connect reply"));
    EXPECT_EQ(w.recorder.lines[2], "onStatus NetConnection.Connect.Success status");
    EXPECT_EQ(w.list.size(), 1u) << "the first went at its tick";
}

// amf.py's text of the AMF0 values in 'bytes': "MARKER TEXT" for each.
std::string describedByPeer(const std::vector<uint8_t>& bytes)
{
    const std::string path = qx::test::temporaryPath("values.amf");
    qx::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    qx::test::ChildProcess describe(qx::test::ChildOptions {.argv = {"/usr/bin/python3", rtmptest::kPeers + "amf.py", "describe", path},
        .output = qx::test::ChildOutput::CaptureStandardOutput});
    EXPECT_TRUE(describe.waitForExit(qx::test::Milliseconds(20000)));
    std::string text = describe.output();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Records what a remoting connection hands its batch, one line each.
class RecordingBatch final : public RemotingBatch {
public:
    explicit RecordingBatch(std::vector<std::string>& log) : m_log(log) { }
    void addBody(const std::string& target, const std::string& response, std::vector<uint8_t> body) override
    {
        m_log.push_back("body " + target + " " + response + " " + describedByPeer(body));
    }
    void addHeader(const std::string& name, bool mustUnderstand, std::optional<std::vector<uint8_t>> value) override
    {
        m_log.push_back("header " + name + (value ? " " + std::to_string(mustUnderstand) + " " + describedByPeer(*value) : " removed"));
    }
    void close() override
    {
        m_closed = true;
        m_log.push_back("close");
    }
    bool isClosed() const override { return m_closed; }

private:
    std::vector<std::string>& m_log;
    bool m_closed = false;
};

// A remoting connection's calls and headers go to its batch; the first
// call with a responder answers to "/1".
TEST(LegacyNetConnection, RemotingCallsGoToTheBatch)
{
    World w;
    std::vector<std::string> log;
    w.list.setRemotingFactory([&](NetConnectionSession&, const std::string& url) {
        log.push_back("batch " + url);
        return std::make_unique<RecordingBatch>(log);
    });
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text("gateway.php")}).booleanValue());
    ScriptObject* responder = w.heap.makeObject();
    w.call(connection, "call", {w.text("svc.echo"), ScriptAtom::object(responder), w.heap.number(1), w.text("a")});
    w.call(connection, "call", {w.text("svc.ping"), ScriptAtom::null()});
    ScriptObject* credentials = w.heap.makeObject();
    credentials->setMemberByName("userid", w.text("u"));
    w.call(connection, "addHeader", {w.text("Credentials"), ScriptAtom::boolean(true), ScriptAtom::object(credentials)});
    w.call(connection, "addHeader", {w.text("Plain")});
    w.call(connection, "addHeader", {w.text("Credentials"), ScriptAtom::boolean(false), ScriptAtom()});
    w.call(connection, "addHeader", {w.heap.number(3)});
    w.call(connection, "call", {w.text("svc.again"), ScriptAtom::object(responder)});
    w.call(connection, "close", {});
    w.call(connection, "call", {w.text("svc.late"), ScriptAtom::null()});
    EXPECT_EQ(log, (std::vector<std::string> {
                       "batch http://example.test/movies/gateway.php",
                       "body svc.echo /1 10 [1,\"a\"]",
                       "body svc.ping / 10 []",
                       "header Credentials 1 3 {userid=\"u\"}",
                       "header Plain 0 5 null",
                       "header Credentials removed",
                       "body svc.again /2 10 []",
                       "close",
                   }));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Closed status"}));
}

// A gateway response written by the Python envelope writer (over amf.py)
// from its JSON form.
std::vector<uint8_t> gatewayResponse(const std::string& json)
{
    const std::string path = qx::test::temporaryPath("response.amf");
    qx::test::ChildProcess write(qx::test::ChildOptions {.argv = {"/usr/bin/python3",
        std::string(QX_SOURCE_DIR) + "/tests/net/script/connections/remoting_envelope.py", "write", json, path}});
    EXPECT_TRUE(write.waitForExit(qx::test::Milliseconds(20000)));
    const std::string bytes = qx::test::readFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Responses reach the responders of the calls they name, the methods the
// headers name and, for errors nobody takes, onStatus of the connection
// and then of System; answered calls leave the pending table.
TEST(LegacyNetConnection, RemotingResponsesReachTheirReceivers)
{
    struct Case {
        const char* what;
        const char* json;
        bool connectionStatus;   // the connection has an onStatus
        std::vector<std::string> lines;
        size_t pendingAfter;
    };
    const std::vector<Case> cases = {
        {"a result clears its call",
            R"({"version":0,"headers":[],"bodies":[["/3/onResult","null","three"]]})", true, {"onResult three"}, 2},
        {"a header calls the connection's method",
            R"({"version":0,"headers":[["client",false,"from header"]],"bodies":[]})", true, {"client from header"}, 3},
        {"an error status without a responder method falls back to the connection",
            R"({"version":0,"headers":[],"bodies":[["/3/onStatus","null",{"t":"object","m":{"level":"error","code":"E"}}]]})",
            true, {"onStatus E error"}, 2},
        {"then to System",
            R"({"version":0,"headers":[],"bodies":[["/3/onStatus","null",{"t":"object","m":{"level":"error","code":"E"}}]]})",
            false, {"system E error"}, 2},
        {"a status that is no error is not passed on",
            R"({"version":0,"headers":[],"bodies":[["/3/onStatus","null",{"t":"object","m":{"level":"status","code":"S"}}]]})",
            true, {}, 2},
        {"a plain method on the responder takes the elements as arguments",
            R"({"version":0,"headers":[],"bodies":[["/2/client","null",{"t":"strict","v":["a","b"]}]]})", true, {"client a"}, 2},
        {"a newer version", R"({"version":3,"headers":[],"bodies":[["/3/onResult","null",1]]})", true,
            {"onStatus NetConnection.Call.BadVersion error"}, 3},
        {"a truncated body",
            R"({"version":0,"headers":[],"bodies":[["/4/onResult","null",4],["/3/onResult","null","abcdef"]],"cut":3})", true,
            {"onResult 4", "onStatus Client.Data.UnderFlow error"}, 2},
        {"an unknown call and id 0 give up", R"({"version":0,"headers":[],"bodies":[["/9/onResult","null",1],["/0/onResult","null",1]]})",
            true, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.list.setRemotingFactory([](NetConnectionSession&, const std::string&) {
            static std::vector<std::string> ignored;
            return std::make_unique<RecordingBatch>(ignored);
        });
        ScriptObject* connection = legacy::constructGlobalByName(w.heap, "NetConnection", w.heap.makeObject());
        if (c.connectionStatus)
            w.recorder.install(connection, "onStatus", 0);
        w.recorder.install(connection, "client", 2);
        ScriptObject* system = w.heap.global()->getMember("System").objectValue();
        ASSERT_NE(system, nullptr);
        w.recorder.install(system, "onStatus", 4);
        ASSERT_TRUE(w.call(connection, "connect", {w.text("gateway.php")}).booleanValue());
        // Calls 1 to 4; the responder of 2 has a "client" method, the
        // others only onResult.
        std::vector<ScriptObject*> responders;
        for (int i = 0; i < 4; ++i) {
            ScriptObject* responder = w.heap.makeObject();
            w.recorder.install(responder, "onResult", 1);
            if (i == 1)
                w.recorder.install(responder, "client", 2);
            responders.push_back(responder);
            w.call(connection, "call", {w.text("svc.m"), ScriptAtom::object(responder)});
        }
        NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
        ASSERT_NE(session, nullptr);
        // Call 1 is answered before the case, so that the ids left are 2, 3, 4.
        const std::vector<uint8_t> first = gatewayResponse(R"({"version":0,"headers":[],"bodies":[["/1/onResult","null","one"]]})");
        session->handleRemotingResponse(first.data(), first.size());
        w.recorder.lines.clear();
        const std::vector<uint8_t> bytes = gatewayResponse(c.json);
        session->handleRemotingResponse(bytes.data(), bytes.size());
        EXPECT_EQ(w.recorder.lines, c.lines);
        EXPECT_EQ(session->pendingCallCount(), c.pendingAfter);
    }
}

// A response target's path names the object it resolves to from the
// connection; only a path that names nothing is read as a call's id.
TEST(LegacyNetConnection, RemotingTargetPathsNameObjectsBeforeCalls)
{
    World w;
    w.list.setRemotingFactory([](NetConnectionSession&, const std::string&) {
        static std::vector<std::string> ignored;
        return std::make_unique<RecordingBatch>(ignored);
    });
    ScriptObject* connection = w.newConnection();
    ScriptObject* answers = w.heap.makeObject();
    w.recorder.install(answers, "onResult", 1);
    std::vector<std::string> asked;
    w.list.setTargetResolver([&](ScriptObject* from, std::string_view path) -> ScriptObject* {
        EXPECT_EQ(from, connection);
        asked.emplace_back(path);
        return path == "/answers" ? answers : nullptr;
    });
    ASSERT_TRUE(w.call(connection, "connect", {w.text("gateway.php")}).booleanValue());
    for (int i = 0; i < 2; ++i) {
        ScriptObject* responder = w.heap.makeObject();
        w.recorder.install(responder, "onResult", 1);
        w.call(connection, "call", {w.text("svc.m"), ScriptAtom::object(responder)});
    }
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    const std::vector<uint8_t> bytes = gatewayResponse(
        R"({"version":0,"headers":[],"bodies":[["/answers/onResult","null","named"],["/1/onResult","null","one"]]})");
    session->handleRemotingResponse(bytes.data(), bytes.size());
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onResult named", "onResult one"}));
    EXPECT_EQ(asked, (std::vector<std::string> {"/answers", "/1"}));
    EXPECT_EQ(session->pendingCallCount(), 1u) << "call 2 still waits; the named object answered no call";
}

// A request envelope as the Python envelope reader describes it.
std::string describedRequest(const std::vector<uint8_t>& bytes)
{
    const std::string path = qx::test::temporaryPath("request.amf");
    qx::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    qx::test::ChildProcess describe(qx::test::ChildOptions {.argv = {"/usr/bin/python3",
        std::string(QX_SOURCE_DIR) + "/tests/net/script/connections/remoting_envelope.py", "describe", path},
        .output = qx::test::ChildOutput::CaptureStandardOutput});
    EXPECT_TRUE(describe.waitForExit(qx::test::Milliseconds(20000)));
    return describe.output();
}

// Three calls before the tick's send make one envelope; the headers go
// with every later request, the bodies only once.
TEST(LegacyNetConnection, RemotingCallsOfOneTickMakeOneRequest)
{
    World w;
    RemotingRequestBatch* batch = nullptr;
    w.list.setRemotingFactory([&](NetConnectionSession&, const std::string&) {
        auto made = std::make_unique<RemotingRequestBatch>();
        batch = made.get();
        return made;
    });
    ScriptObject* connection = w.newConnection();
    ASSERT_TRUE(w.call(connection, "connect", {w.text("gateway.php")}).booleanValue());
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->takeRequest(), std::nullopt);
    w.call(connection, "addHeader", {w.text("Credentials"), ScriptAtom::boolean(true), w.text("secret")});
    ScriptObject* responder = w.heap.makeObject();
    w.call(connection, "call", {w.text("svc.a"), ScriptAtom::object(responder), w.heap.number(1)});
    w.call(connection, "call", {w.text("svc.b"), ScriptAtom::null(), w.text("x")});
    w.call(connection, "call", {w.text("svc.c"), ScriptAtom::object(responder)});
    const std::optional<std::vector<uint8_t>> request = batch->takeRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(describedRequest(*request),
        "version 0\n"
        "header Credentials 1 9 \"secret\"\n"
        "body svc.a /1 14 [1]\n"
        "body svc.b / 9 [\"x\"]\n"
        "body svc.c /2 5 []\n"
        "end\n");
    EXPECT_EQ(batch->takeRequest(), std::nullopt);
    w.call(connection, "call", {w.text("svc.d"), ScriptAtom::null()});
    const std::optional<std::vector<uint8_t>> next = batch->takeRequest();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(describedRequest(*next), "version 0\nheader Credentials 1 9 \"secret\"\nbody svc.d / 5 []\nend\n");
}

// An independent server: ffmpeg listening for a publisher. connect
// reaches Success and createStream answers a stream id.
TEST(LegacyNetConnection, FfmpegAnswersConnectAndCreateStream)
{
    World w;
    const int32_t port = rtmptest::closedPort();
    const std::string url = rtmpUrl(port, "live/s");
    qx::test::ChildProcess ffmpeg(qx::test::ChildOptions {.argv = {"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error",
                                                              "-listen", "1", "-timeout", "20", "-i", url, "-f", "null", "-"}});
    ASSERT_TRUE(ffmpeg.started());
    ASSERT_TRUE(ffmpeg.waitUntil([&] { return rtmptest::listening(port); }, qx::test::Milliseconds(10000), "ffmpeg to listen"));
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(url)}).booleanValue());
    ASSERT_TRUE(w.tickUntil([&] { return !w.recorder.lines.empty(); }, "ffmpeg's connect reply"));
    // ffmpeg adds a description.
    EXPECT_EQ(w.recorder.lines[0].rfind("onStatus NetConnection.Connect.Success status", 0), 0u) << w.recorder.lines[0];
    ScriptObject* responder = w.heap.makeObject();
    w.recorder.install(responder, "onResult", 1);
    w.call(connection, "call", {w.text("createStream"), ScriptAtom::object(responder)});
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() >= 2; }, "the createStream reply"));
    const std::string& answer = w.recorder.lines[1];
    ASSERT_EQ(answer.rfind("onResult ", 0), 0u) << answer;
    const std::string id = answer.substr(9);
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << "a stream id: " << id;
    w.call(connection, "close", {});
    ffmpeg.stop();
}

} // namespace
