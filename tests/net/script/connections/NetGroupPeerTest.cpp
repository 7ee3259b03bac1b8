// NetGroups on two script-VM connections to the Python RTMFP server on
// loopback: the second member names the first as its bootstrap peer, the
// server introduces them, and each side hears the group's events as
// netStatus events of its NetGroup, in order; the commands with a group
// and once it has closed.

#include "tests/net/script/connections/ConnectRun.h"

#include "net/realtime/rtmfp/engine/GroupSpecifier.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupReplication.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/script/connections/BoundNetConnectionSession.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "media/capture/devices/PlatformCamera.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "media/stream/core/NetStreamCore.h"
#include "scriptblocks/player/classes/Camera.h"
#include "tests/net/realtime/peers/TestPeer.h"
#include "tests/net/script/connections/CameraBars.h"
#include "tests/net/script/connections/PictureDisplay.h"

#include <algorithm>

namespace coreplayer::test {
namespace {

using media::stream::NetStreamCore;

// The connection tests' player with the program that makes groups and
// specifiers too.
class GroupRun : public ConnectRun {
public:
    ::testing::AssertionResult startGroups()
    {
        nets.emplace(*bound.player(), bound.core()->legacyGlobals(), "http://example.test/movies/m.qvx");
        return bound.load(kProgram, true);
    }
    // The specifier of group "room" with routing, posting and object
    // replication, from GroupSpecifier's own code; with a bootstrap peer
    // when one is given.
    std::string roomSpecifier(const std::string& bootstrap = std::string())
    {
        Atom spec = bound.call("specifier", {text("room")});
        for (const char* flag : {"routingEnabled", "postingEnabled", "objectReplicationEnabled"})
            put(spec, flag, kTrueAtom);
        if (!bootstrap.empty())
            call(spec, "addBootstrapPeer", {text(bootstrap.c_str())});
        return call(spec, "groupspecWithAuthorizations");
    }
    // Each logged event of 'target' as "code" and its info's fields named
    // (the texts logged between the events skipped).
    std::vector<std::string> heardBy(Atom target, const std::vector<const char*>& fields = {})
    {
        std::vector<std::string> out;
        for (int i = 0; i < events(); ++i) {
            Atom item = event(i);
            if (!qorex::isObjectAtom(item) || bound.call("get", {item, text("target")}) != target)
                continue;
            Atom info = bound.call("get", {item, text("info")});
            std::string line = get(info, "code");
            for (const char* field : fields) {
                const std::string value = get(info, field);
                if (value != "undefined")
                    line += std::string(" ") + field + "=" + value;
            }
            out.push_back(line);
        }
        return out;
    }
    // The place in the whole log of the first event of 'target' with 'code'; -1 for none.
    int placeOf(Atom target, const std::string& code)
    {
        for (int i = 0; i < events(); ++i) {
            Atom item = event(i);
            if (bound.call("get", {item, text("target")}) == target && get(bound.call("get", {item, text("info")}), "code") == code)
                return i;
        }
        return -1;
    }
    // The specifier of multicast group "cast", from GroupSpecifier's own
    // code; with a bootstrap peer when one is given.
    std::string castSpecifier(const std::string& bootstrap)
    {
        Atom spec = bound.call("specifier", {text("cast")});
        put(spec, "multicastEnabled", kTrueAtom);
        if (!bootstrap.empty())
            call(spec, "addBootstrapPeer", {text(bootstrap.c_str())});
        return call(spec, "groupspecWithAuthorizations");
    }
    // new NetStream(connection, peer), its netStatus events logged.
    Atom streamFor(Atom connection, const std::string& peer)
    {
        ClassClosure* cls = bound.toplevel()->playerClass(scriptblocks::player::classes::NetStream::id);
        Atom argv[] = {cls->atom(), connection, text(peer.c_str())};
        Atom made = cls->construct(2, argv);
        bound.call("listen", {made, text("netStatus")});
        return made;
    }
    // Both connections closed and their adapters stopped (the peers'
    // session between the two may wait out its close time-out, about 20 s,
    // when one side has gone first).
    void closeBoth(Atom c1, Atom c2)
    {
        for (Atom c : {c1, c2})
            EXPECT_EQ(call(c, "close"), "undefined");
        EXPECT_TRUE(qx::test::waitFor([&] {
            list().serviceConnections();
            return list().size() == 0 && list().retiredCount() == 0;
        }, qx::test::Milliseconds(40000), "the adapters stopped"));
        stop();
    }
    static RtmfpConnection& adapterOf(Atom c) { return connectionOf(c)->session()->peerSession()->adapter(); }
    // One connection to the server, its netStatus events logged, once its
    // peer session is connected (undefined when it never is).
    Atom connectedOne(const peertest::TestPeer& server)
    {
        const std::string url = "rtmfp://127.0.0.1:" + std::to_string(server.port()) + "/live";
        Atom c = bound.call("connection");
        bound.call("listen", {c, text("netStatus")});
        EXPECT_EQ(call(c, "connect", {text(url.c_str())}), "undefined");
        return tickUntil([&] { return connectionOf(c)->hasConnectedPeerSession(); }, "the connection") ? c : kUndefinedAtom;
    }
    // Closes a lone connection and waits for its adapter to stop.
    void closeAlone(Atom c)
    {
        EXPECT_EQ(call(c, "close"), "undefined");
        EXPECT_TRUE(tickUntil([&] { return list().size() == 0 && list().retiredCount() == 0; }, "the adapter stopped"));
        stop();
    }
    // Two connections to the server, their netStatus events logged; true
    // once both peer sessions are connected.
    bool connectTwo(const peertest::TestPeer& server, Atom& c1, Atom& c2)
    {
        const std::string url = "rtmfp://127.0.0.1:" + std::to_string(server.port()) + "/live";
        c1 = bound.call("connection");
        c2 = bound.call("connection");
        for (Atom c : {c1, c2}) {
            bound.call("listen", {c, text("netStatus")});
            EXPECT_EQ(call(c, "connect", {text(url.c_str())}), "undefined");
        }
        return tickUntil([&] { return connectionOf(c1)->hasConnectedPeerSession() && connectionOf(c2)->hasConnectedPeerSession(); },
            "both connections");
    }
};

std::string pythonHex(const std::string& expression)
{
    const qx::test::ToolRun run = qx::test::runShell("/usr/bin/python3 -c \"import hashlib; print(" + expression + ")\"");
    EXPECT_TRUE(run.succeeded()) << run.output;
    std::string out = run.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

int indexOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return int(i);
    return -1;
}

TEST(NetGroupPeer, TwoConnectionsJoinOneGroupAndHearItsEventsInOrder)
{
    peertest::TestPeer server("rtmfp_server.py", "group", {"--bound", "60"});
    ASSERT_TRUE(server.ready());
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.startGroups());
        Atom c1 = kUndefinedAtom, c2 = kUndefinedAtom;
        ASSERT_TRUE(run.connectTwo(server, c1, c2));
        const std::string first = run.get(c1, "nearID");
        const std::string second = run.get(c2, "nearID");

        const std::string spec = run.roomSpecifier();
        Atom g1 = kUndefinedAtom, g2 = kUndefinedAtom;
        ASSERT_EQ(run.make("group", {c1, run.text(spec.c_str())}, &g1), "[object NetGroup]");
        const std::string spec2 = run.roomSpecifier(first);
        ASSERT_NE(spec2, spec);
        ASSERT_EQ(run.make("group", {c2, run.text(spec2.c_str())}, &g2), "[object NetGroup]");
        for (Atom g : {g1, g2})
            run.bound.call("listen", {g, run.text("netStatus")});
        ASSERT_TRUE(run.tickUntil([&] { return run.get(g1, "neighborCount") == "1" && run.get(g2, "neighborCount") == "1"; }, "the neighbours"));
        run.tickUntil([&] { return run.heardBy(g1).size() >= 1 && run.heardBy(g2).size() >= 1; }, "the neighbour events");

        // The join's status on the connection names the group; then the
        // neighbour, whose address is SHA-256 of 0x21 0x0f and its fingerprint.
        const std::vector<std::string> onC2 = run.heardBy(c2);
        ASSERT_GE(onC2.size(), 2u) << ::testing::PrintToString(onC2);
        EXPECT_EQ(onC2[0], "NetConnection.Connect.Success");
        EXPECT_EQ(onC2[1], "NetGroup.Connect.Success");
        const std::string firstAddress = pythonHex("hashlib.sha256(bytes.fromhex('210f" + first + "')).hexdigest()");
        const std::string secondAddress = pythonHex("hashlib.sha256(bytes.fromhex('210f" + second + "')).hexdigest()");
        EXPECT_EQ(run.heardBy(g2, {"neighbor", "peerID"}), (std::vector<std::string> {"NetGroup.Neighbor.Connect neighbor=" + firstAddress
            + " peerID=" + first}));
        EXPECT_EQ(run.heardBy(g1, {"neighbor", "peerID"}), (std::vector<std::string> {"NetGroup.Neighbor.Connect neighbor=" + secondAddress
            + " peerID=" + second}));
        EXPECT_EQ(run.call(g1, "convertPeerIDToGroupAddress", {run.text(second.c_str())}), secondAddress);
        for (auto [c, g] : {std::pair {c1, g1}, std::pair {c2, g2}}) {
            const int joined = run.placeOf(c, "NetGroup.Connect.Success");
            EXPECT_GE(joined, 0);
            EXPECT_GT(run.placeOf(g, "NetGroup.Neighbor.Connect"), joined);
        }

        // A post: its ID is SHA-256 of the message's AMF0 bytes, here and there.
        const std::string id = run.call(g1, "post", {run.text("hello group")});
        EXPECT_EQ(id, pythonHex("hashlib.sha256(b'\\\\x02\\\\x00\\\\x0bhello group').hexdigest()"));
        EXPECT_EQ(run.call(g1, "post", {run.text("hello group")}), id);
        ASSERT_TRUE(run.tickUntil([&] { return indexOf(run.heardBy(g2), "NetGroup.Posting.Notify") >= 0; }, "the post"));
        const std::vector<std::string> posted = run.heardBy(g2, {"message", "messageID"});
        EXPECT_EQ(posted[size_t(indexOf(posted, "NetGroup.Posting.Notify"))], "NetGroup.Posting.Notify message=hello group messageID=" + id);

        // Routed: to the other member's address, and to all neighbours.
        EXPECT_EQ(run.call(g1, "sendToNearest", {run.text("routed"), run.text(secondAddress.c_str())}), "sent");
        EXPECT_EQ(run.call(g1, "sendToAllNeighbors", {run.text("to all")}), "sent");
        ASSERT_TRUE(run.tickUntil([&] {
            const std::vector<std::string> lines = run.heardBy(g2);
            return std::count(lines.begin(), lines.end(), "NetGroup.SendTo.Notify") == 2;
        }, "the routed messages"));
        std::vector<std::string> routed;
        for (const std::string& line : run.heardBy(g2, {"message", "from", "fromLocal"}))
            if (line.rfind("NetGroup.SendTo.Notify", 0) == 0)
                routed.push_back(line);
        EXPECT_EQ(routed, (std::vector<std::string> {"NetGroup.SendTo.Notify message=routed from=" + firstAddress + " fromLocal=false",
            "NetGroup.SendTo.Notify message=to all from=" + firstAddress + " fromLocal=false"}));
        // One to its own address is delivered here.
        EXPECT_EQ(run.call(g1, "sendToNearest", {run.text("mine"), run.text(firstAddress.c_str())}), "sent");
        run.tickUntil([&] { return indexOf(run.heardBy(g1), "NetGroup.SendTo.Notify") >= 0; }, "the local delivery");
        const std::vector<std::string> local = run.heardBy(g1, {"message", "fromLocal"});
        ASSERT_GE(indexOf(local, "NetGroup.SendTo.Notify"), 0);
        EXPECT_EQ(local[size_t(indexOf(local, "NetGroup.SendTo.Notify"))], "NetGroup.SendTo.Notify message=mine fromLocal=true");

        // Replication: the fetch goes, the holder hears the request and
        // answers it, then the result arrives.
        EXPECT_EQ(run.call(g1, "addHaveObjects", {run.number(0), run.number(0)}), "undefined");
        EXPECT_EQ(run.call(g2, "addWantObjects", {run.number(0), run.number(0)}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return indexOf(run.heardBy(g1), "NetGroup.Replication.Request") >= 0; }, "the request"));
        const std::vector<std::string> asked = run.heardBy(g1, {"index", "requestID"});
        const std::string request = asked[size_t(indexOf(asked, "NetGroup.Replication.Request"))];
        ASSERT_EQ(request.rfind("NetGroup.Replication.Request index=0 requestID=", 0), 0u) << request;
        const double requestID = std::stod(request.substr(request.find("requestID=") + 10));
        EXPECT_EQ(run.call(g1, "writeRequestedObject", {run.number(requestID), run.text("object zero")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return indexOf(run.heardBy(g2), "NetGroup.Replication.Fetch.Result") >= 0; }, "the object"));
        const std::vector<std::string> fetched = run.heardBy(g2, {"index", "object"});
        const int send = indexOf(fetched, "NetGroup.Replication.Fetch.SendNotify index=0");
        const int result = indexOf(fetched, "NetGroup.Replication.Fetch.Result index=0 object=object zero");
        EXPECT_GE(send, 0) << ::testing::PrintToString(fetched);
        EXPECT_GT(result, send) << ::testing::PrintToString(fetched);
        // Across both groups: the fetch goes, the holder is asked, the object comes.
        const int requested = run.placeOf(g1, "NetGroup.Replication.Request");
        EXPECT_LT(run.placeOf(g2, "NetGroup.Replication.Fetch.SendNotify"), requested);
        EXPECT_LT(requested, run.placeOf(g2, "NetGroup.Replication.Fetch.Result"));

        // The command table with a group.
        EXPECT_EQ(run.call(g1, "sendToNeighbor", {run.text("m"), run.text("x")}), "error");
        EXPECT_EQ(run.get(g1, "replicationStrategy"), "lowestFirst");
        EXPECT_EQ(run.put(g1, "replicationStrategy", run.text("rarestFirst")), "undefined");
        EXPECT_EQ(run.put(g1, "replicationStrategy", run.text("bogus")), "undefined");
        EXPECT_EQ(run.get(g1, "replicationStrategy"), "rarestFirst");
        EXPECT_EQ(run.get(g1, "receiveMode"), "exact");
        EXPECT_EQ(run.put(g1, "receiveMode", run.text("nearest")), "undefined");
        EXPECT_EQ(run.put(g1, "receiveMode", run.text("bogus")), "undefined");
        EXPECT_EQ(run.get(g1, "receiveMode"), "nearest");
        EXPECT_EQ(run.call(g1, "addHaveObjects", {run.number(2.9), run.number(5.2)}), "undefined");
        GroupSpecifier parsed;
        GroupSpecifier::Bytes name;
        ASSERT_TRUE(GroupSpecifier::parse(spec, parsed) && parsed.groupName(name));
        std::string have;
        run.adapterOf(c1).callOnRtmfpThread([&] {
            RtmfpGroup* group = run.adapterOf(c1).engine()->group(name);
            const RtmfpRangeSet& set = group->core()->replication()->haveSet();
            for (uint64_t i = 0; i < 8; ++i)
                have += set.contains(i) ? '1' : '0';
        });
        EXPECT_EQ(have, "10111100");
        EXPECT_EQ(run.call(g1, "addNeighbor", {run.text(second.substr(1).c_str())}), "false");
        EXPECT_EQ(run.call(g1, "addNeighbor", {run.text("zz")}), "false");
        EXPECT_EQ(run.call(g1, "addNeighbor", {run.text(second.c_str())}), "true");
        EXPECT_EQ(run.call(g1, "addMemberHint", {run.text(second.c_str())}), "true");
        EXPECT_EQ(run.get(g1, "estimatedMemberCount") != "0", true);
        EXPECT_EQ(run.get(g1, "localCoverageFrom").size(), 64u);
        // The rates of what went out: posts, routed messages, the object.
        Atom info = run.bound.call("get", {g1, run.text("info")});
        for (const char* rate : {"postingSendDataBytesPerSecond", "routingSendBytesPerSecond", "objectReplicationSendBytesPerSecond"})
            EXPECT_GT(std::stod(run.get(info, rate)), 0) << rate;

        // B leaves: A hears the neighbour go; once closed B's group answers
        // every command with its empty value.
        EXPECT_EQ(run.call(g2, "close"), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return indexOf(run.heardBy(g1), "NetGroup.Neighbor.Disconnect") >= 0; }, "the neighbour gone"));
        EXPECT_EQ(run.call(g2, "post", {run.text("x")}), "null");
        EXPECT_EQ(run.call(g2, "sendToNeighbor", {run.text("x"), run.text("allNeighbors")}), "null");
        EXPECT_EQ(run.call(g2, "sendToNeighbor", {run.text("x"), run.text("bogus")}), "error");
        EXPECT_EQ(run.get(g2, "neighborCount"), "0");
        EXPECT_EQ(run.get(g2, "estimatedMemberCount"), "0");
        EXPECT_EQ(run.get(g2, "localCoverageFrom"), "");
        EXPECT_EQ(run.get(g2, "replicationStrategy"), "error");
        EXPECT_EQ(run.call(g2, "addNeighbor", {run.text(first.c_str())}), "false");

        run.closeBoth(c1, c2);
    });
    const std::vector<std::string> log = server.finish();
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("introduce ", 0) == 0; }), log.end());
}

// A group with serverChannelEnabled opens a group control flow in the
// server's session and sends it 0x01 and the group's address as option
// 0x15 (the test server logs the flow's metadata and the message: its type
// byte, then what follows the four bytes it takes as a timestamp).
TEST(NetGroupPeer, TheServerChannelTellsTheServerTheGroupsAddress)
{
    peertest::TestPeer server("rtmfp_server.py", "channel", {"--bound", "30"});
    ASSERT_TRUE(server.ready());
    GroupRun run;
    std::string spec;
    run.bound.enter([&] {
        ASSERT_TRUE(run.startGroups());
        const Atom c = run.connectedOne(server);
        ASSERT_NE(c, kUndefinedAtom);
        Atom s = run.bound.call("specifier", {run.text("channel")});
        run.put(s, "serverChannelEnabled", kTrueAtom);
        spec = run.call(s, "groupspecWithAuthorizations");
        Atom g = kUndefinedAtom;
        ASSERT_EQ(run.make("group", {c, run.text(spec.c_str())}, &g), "[object NetGroup]");
        ASSERT_TRUE(run.tickUntil([&] { return indexOf(run.heardBy(c), "NetGroup.Connect.Success") >= 0; }, "the join"));
        GroupSpecifier parsed;
        GroupSpecifier::Bytes name;
        ASSERT_TRUE(GroupSpecifier::parse(spec, parsed) && parsed.groupName(name));
        // Open, and its message taken by the server (its first fragment acknowledged).
        auto delivered = [&] {
            bool done = false;
            run.adapterOf(c).callOnRtmfpThread([&] {
                RtmfpSendFlow* flow = run.adapterOf(c).engine()->group(name)->serverChannel();
                done = flow && flow->optionsAcknowledged();
            });
            return done;
        };
        EXPECT_TRUE(run.tickUntil(delivered, "the server channel's message"));
        run.closeAlone(c);
    });
    GroupSpecifier parsed;
    uint8_t address[32];
    ASSERT_TRUE(GroupSpecifier::parse(spec, parsed) && parsed.groupAddress(address));
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : address) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    const std::vector<std::string> log = server.finish();
    const std::string all = ::testing::PrintToString(log);
    // "GC" as the flow's signature.
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("flow ", 0) == 0 && l.find("4743") != std::string::npos; }),
        log.end()) << all;
    // 01 | 21 15 a0 ... a31, read by the server as a group channel naming
    // the whole address.
    EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) {
        return l.rfind("channel ", 0) == 0 && l.size() > 64 && l.substr(l.size() - 65) == " " + hex;
    }), log.end()) << all << " " << hex;
}


// Streams bound to a multicast group: one connection publishes "live"
// through its stream's group handle, the other's stream plays the name
// from the group and its client hears the published data in order. The
// window the publisher set (in seconds) travels with the stream and is
// what the player's handle reads back once attached.
TEST(NetGroupPeer, AGroupBoundStreamPlaysWhatAnotherPublishes)
{
    peertest::TestPeer server("rtmfp_server.py", "group", {"--bound", "60"});
    ASSERT_TRUE(server.ready());
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.startGroups());
        Atom c1 = kUndefinedAtom, c2 = kUndefinedAtom;
        ASSERT_TRUE(run.connectTwo(server, c1, c2));
        const std::string first = run.get(c1, "nearID");
        const std::string spec1 = run.castSpecifier("");
        const std::string spec2 = run.castSpecifier(first);
        auto stream = [&](Atom connection, const std::string& spec) { return run.streamFor(connection, spec); };
        Atom publisher = stream(c1, spec1);
        Atom player = stream(c2, spec2);
        auto heard = [&](Atom target) {
            std::vector<std::string> out;
            for (const std::string& line : run.heardBy(target, {"level", "description"}))
                out.push_back(line);
            return out;
        };

        // A name the group cannot publish, then the window given before
        // the publish, in seconds.
        EXPECT_EQ(run.call(publisher, "publish", {run.text("")}), "undefined");
        EXPECT_EQ(run.put(publisher, "multicastWindowDuration", run.number(4)), "undefined");
        EXPECT_EQ(run.call(publisher, "publish", {run.text("live")}), "undefined");
        EXPECT_EQ(heard(publisher), (std::vector<std::string> {"NetStream.Publish.BadName level=error",
            "NetStream.Publish.Start level=status description=live is now published."}));
        EXPECT_EQ(run.get(publisher, "multicastWindowDuration"), "4");

        OxmObject* client = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        client->setAtomProperty(run.core()->strings().internConstantString("onText")->toAtom(), run.bound.globalProperty("heard"));
        EXPECT_EQ(run.put(player, "client", client->atom()), "undefined");
        EXPECT_EQ(run.call(player, "play", {run.text("live")}), "undefined");
        EXPECT_EQ(heard(player), (std::vector<std::string> {"NetStream.Play.Reset level=status description=Playing and resetting live",
            "NetStream.Play.Start level=status description=Started playing live"}));
        // The members find each other through the group (the NetGroups
        // of the same specifiers show it).
        Atom g1 = kUndefinedAtom, g2 = kUndefinedAtom;
        ASSERT_EQ(run.make("group", {c1, run.text(spec1.c_str())}, &g1), "[object NetGroup]");
        ASSERT_EQ(run.make("group", {c2, run.text(spec2.c_str())}, &g2), "[object NetGroup]");
        ASSERT_TRUE(run.tickUntil([&] { return run.get(g1, "neighborCount") == "1" && run.get(g2, "neighborCount") == "1"; }, "the neighbours"));

        // Both streams have ids of their connections' own.
        EXPECT_NE(ConnectRun::streamOf(publisher)->streamCore()->streamId(), 0u);
        EXPECT_NE(ConnectRun::streamOf(player)->streamCore()->streamId(), 0u);

        // A player joins a live stream where it is: the publisher sends
        // until the player hears one, then three more, which arrive each
        // once and in order after it.
        auto lines = [&](const std::string& text) {
            const ConnectRun::Lines all = run.logged();
            return std::count(all.begin(), all.end(), text);
        };
        ASSERT_TRUE(run.tickUntil([&] {
            run.call(publisher, "send", {run.text("onText"), run.text("warm")});
            return lines("warm") > 0;
        }, "the first data")) << ::testing::PrintToString(run.logged());
        const std::vector<std::string> texts {"one", "two", "three"};
        for (const std::string& t : texts)
            EXPECT_EQ(run.call(publisher, "send", {run.text("onText"), run.text(t.c_str())}), "undefined");
        auto received = [&] {
            std::vector<std::string> out;
            for (const std::string& line : run.logged())
                if (line == "warm" || std::find(texts.begin(), texts.end(), line) != texts.end())
                    out.push_back(line);
            while (!out.empty() && out.front() == "warm")
                out.erase(out.begin());
            return out;
        };
        ASSERT_TRUE(run.tickUntil([&] { return received().size() >= texts.size(); }, "the published data")) << ::testing::PrintToString(run.logged());
        EXPECT_EQ(received(), texts);
        // The player's handle took the group stream with its first
        // message: the script heard the reset once, after the play's own
        // notices; the publisher heard none.
        ASSERT_TRUE(run.tickUntil([&] { return heard(player).size() >= 3; }, "the stream's reset"));
        EXPECT_EQ(heard(player), (std::vector<std::string> {"NetStream.Play.Reset level=status description=Playing and resetting live",
            "NetStream.Play.Start level=status description=Started playing live", "NetStream.MulticastStream.Reset level=status"}));
        EXPECT_EQ(heard(publisher).size(), 2u);
        // The player's handle took the stream's window.
        EXPECT_EQ(run.get(player, "multicastWindowDuration"), "4");
        // The statistics of the stream each handle uses: the player took
        // fragments from its peer (pushed or fetched), the publisher gave
        // them; a stream of no group has none.
        Atom playerInfo = run.bound.call("get", {player, run.text("multicastInfo")});
        Atom publisherInfo = run.bound.call("get", {publisher, run.text("multicastInfo")});
        ASSERT_NE(run.get(player, "multicastInfo"), "null");
        ASSERT_NE(run.get(publisher, "multicastInfo"), "null");
        const double fromPeers = std::stod(run.get(playerInfo, "fragmentsPushedFromPeers")) + std::stod(run.get(playerInfo, "fragmentsRequestedFromPeers"));
        const double toPeers = std::stod(run.get(publisherInfo, "fragmentsPushedToPeers")) + std::stod(run.get(publisherInfo, "fragmentsRequestedByPeers"));
        EXPECT_GE(fromPeers, 4) << "the warm-up and the three";
        EXPECT_GE(toPeers, fromPeers);
        EXPECT_GT(std::stod(run.get(playerInfo, "receiveDataBytesPerSecond")), 0);
        EXPECT_EQ(run.get(playerInfo, "fragmentsReceivedFromServer"), "0");
        Atom plain = stream(c1, "connectToVRN");
        EXPECT_EQ(run.get(plain, "multicastInfo"), "null");

        // The streams 'connection' was told of with 'code' and 'level'.
        auto toldOf = [&](Atom connection, const char* code, const char* level) {
            std::vector<Atom> out;
            for (int i = 0; i < run.events(); ++i) {
                Atom item = run.event(i);
                if (!qorex::isObjectAtom(item) || run.bound.call("get", {item, run.text("target")}) != connection)
                    continue;
                Atom info = run.bound.call("get", {item, run.text("info")});
                if (run.get(info, "code") == code && run.get(info, "level") == level)
                    out.push_back(run.bound.call("get", {info, run.text("stream")}));
            }
            return out;
        };
        // Each group stream joined its group as it was made, and its
        // connection was told; the peer stream of no group was not.
        EXPECT_EQ(toldOf(c1, "NetStream.Connect.Success", "status"), std::vector<Atom> {publisher});
        EXPECT_EQ(toldOf(c2, "NetStream.Connect.Success", "status"), std::vector<Atom> {player});
        // A stream of a group that cannot be joined (its specifier is
        // refused) is told on its connection, naming it, at the next
        // service; the streams of good specifiers were not.
        auto failures = [&](Atom connection) { return toldOf(connection, "NetStream.Connect.Failed", "error"); };
        EXPECT_TRUE(failures(c1).empty());
        Atom refused = stream(c1, "G:0100027f03");
        EXPECT_TRUE(failures(c1).empty()) << "posted, not told inside the constructor";
        ASSERT_TRUE(run.tickUntil([&] { return !failures(c1).empty(); }, "the failed connect"));
        EXPECT_EQ(failures(c1), std::vector<Atom> {refused});
        EXPECT_TRUE(failures(c2).empty());
        EXPECT_EQ(toldOf(c1, "NetStream.Connect.Success", "status"), std::vector<Atom> {publisher}) << "neither the plain nor the refused stream";

        run.closeBoth(c1, c2);
    });
    server.finish();
}

// A multicast group that keeps the stream "live" whose id is 32 bytes of
// 'idByte' (two hex digits): the description is 0x21, option 1 (the id),
// option 8 (the name), the marker; kept as option 33 of the identity.
std::string keepingLive(const std::string& idByte)
{
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += idByte;
    return "G:0101" "2b21" "21" "2101" + id + "05086c697665" "00" "00";
}

// Runs 'call' on the adapter's thread with the group 'kept' names and its
// stream whose id is 32 bytes of 'idByte'; false when there is none.
template <typename Call>
bool onKeptStream(GroupRun& run, Atom c, const std::string& kept, uint8_t idByte, Call call)
{
    GroupSpecifier parsed;
    GroupSpecifier::Bytes name;
    if (!GroupSpecifier::parse(kept, parsed) || !parsed.groupName(name))
        return false;
    bool found = false;
    run.adapterOf(c).callOnRtmfpThread([&] {
        RtmfpGroup* group = run.adapterOf(c).engine()->group(name);
        if (MulticastSwarm* stream = group ? group->core()->findSwarm(GroupSpecifier::Bytes(32, idByte)) : nullptr) {
            found = true;
            call(group, stream);
        }
    });
    return found;
}

// The camera of a stream bound to a multicast group: its pictures go into
// the group on the publish clock, and the other member's stream that plays
// the name shows them in the order they were taken, each the camera's
// bars; the publisher counted the video it gave the group.
TEST(NetGroupPeer, AGroupPublishersCameraReachesTheOtherMembersPlayInOrder)
{
    constexpr int32_t kWidth = 160, kHeight = 120;   // the camera's default size
    constexpr size_t kPictures = 12;
    peertest::TestPeer server("rtmfp_server.py", "group-camera", {"--bound", "60"});
    ASSERT_TRUE(server.ready());
    GroupRun run;
    connectiontest::PictureDisplay display;
    uint32_t published = 0;   // the publish clock at the last tick
    int32_t captureWidth = 0;
    run.bound.enter([&] {
        ASSERT_TRUE(run.startGroups());
        Atom c1 = kUndefinedAtom, c2 = kUndefinedAtom;
        ASSERT_TRUE(run.connectTwo(server, c1, c2));
        const std::string spec1 = run.castSpecifier("");
        const std::string spec2 = run.castSpecifier(run.get(c1, "nearID"));
        Atom publisher = run.streamFor(c1, spec1);
        Atom player = run.streamFor(c2, spec2);
        NetStreamCore* publishing = ConnectRun::streamOf(publisher)->streamCore();
        NetStreamCore* playing = ConnectRun::streamOf(player)->streamCore();
        ASSERT_TRUE(publishing && playing);

        ClassClosure* cameraClass = run.bound.toplevel()->playerClass(scriptblocks::player::classes::Camera::id);
        Atom camera = run.bound.call("call0", {cameraClass->atom(), run.text("getCamera")});
        ASSERT_EQ(run.show(camera), "[object Camera]");
        // Every picture and at the best quality, so the bars come through sharp.
        EXPECT_EQ(run.call(camera, "setQuality", {run.number(0), run.number(100)}), "undefined");
        EXPECT_EQ(run.call(publisher, "attachCamera", {camera}), "undefined");
        EXPECT_EQ(run.call(publisher, "publish", {run.text("live")}), "undefined");
        EXPECT_EQ(run.heardBy(publisher), std::vector<std::string> {"NetStream.Publish.Start"});
        EXPECT_EQ(run.put(player, "bufferTime", run.number(0.2)), "undefined");
        playing->playing().attachDisplay(&display);
        EXPECT_EQ(run.call(player, "play", {run.text("live")}), "undefined");
        // The members find each other through the group.
        Atom g1 = kUndefinedAtom, g2 = kUndefinedAtom;
        ASSERT_EQ(run.make("group", {c1, run.text(spec1.c_str())}, &g1), "[object NetGroup]");
        ASSERT_EQ(run.make("group", {c2, run.text(spec2.c_str())}, &g2), "[object NetGroup]");
        ASSERT_TRUE(run.tickUntil([&] { return run.get(g1, "neighborCount") == "1" && run.get(g2, "neighborCount") == "1"; }, "the neighbours"));

        // The player's ticks: the clock moves on, the cameras are polled.
        CameraInstanceManager& cameras = CameraInstanceManager::of(*run.bound.player());
        ASSERT_TRUE(run.tickUntil([&] {
            run.fixture.clock.advanceMillis(20);
            cameras.pollAll();
            published = publishing->publishClock();
            return display.shown.size() >= kPictures;
        }, "the camera's pictures at the other member")) << display.shown.size();
        playing->playing().detachDisplay(&display);
        ASSERT_EQ(cameras.instances().size(), 1u);
        captureWidth = cameras.instances().front()->device().captureSize().width;
        EXPECT_GT(publishing->byteMeterCount(media::stream::KmxTag::kVideo), 0);
        EXPECT_GT(playing->byteMeterCount(media::stream::KmxTag::kVideo), 0);
        EXPECT_EQ(run.call(publisher, "attachCamera", {kNullObjectAtom}), "undefined");
        run.closeBoth(c1, c2);
    });
    server.finish();

    ASSERT_GE(display.shown.size(), kPictures);
    EXPECT_EQ(display.width, kWidth);
    EXPECT_EQ(display.height, kHeight);
    EXPECT_EQ(display.order.size(), display.shown.size()) << "each picture shown once";
    EXPECT_TRUE(std::is_sorted(display.order.begin(), display.order.end())) << ::testing::PrintToString(display.order);
    for (const auto& [time, planes] : display.shown) {
        // On the publish clock: from the publish to the last tick.
        EXPECT_LE(uint32_t(time), published);
        EXPECT_EQ(connectiontest::columnsOffTheBars(planes, kWidth, kHeight, captureWidth), 0) << "picture at " << time << " ms";
    }
}

// A group whose specifier keeps a stream: right after the join its
// NetGroup hears the stream's name published, and the stream stays in the
// group with no idle time; a twin group without it hears no stream.
TEST(NetGroupPeer, AKeptStreamIsPublishedToTheGroupAndKept)
{
    peertest::TestPeer server("rtmfp_server.py", "kept", {"--bound", "30"});
    ASSERT_TRUE(server.ready());
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.startGroups());
        const Atom c = run.connectedOne(server);
        ASSERT_NE(c, kUndefinedAtom);
        const std::string kept = keepingLive("ab");
        const std::string plain = "G:010100";
        Atom g1 = kUndefinedAtom, g2 = kUndefinedAtom;
        ASSERT_EQ(run.make("group", {c, run.text(kept.c_str())}, &g1), "[object NetGroup]");
        ASSERT_EQ(run.make("group", {c, run.text(plain.c_str())}, &g2), "[object NetGroup]");
        for (Atom g : {g1, g2})
            run.bound.call("listen", {g, run.text("netStatus")});
        ASSERT_TRUE(run.tickUntil([&] { return indexOf(run.heardBy(g1), "NetGroup.MulticastStream.PublishNotify") >= 0; }, "the kept stream"));
        EXPECT_EQ(run.heardBy(g1, {"name"}), std::vector<std::string> {"NetGroup.MulticastStream.PublishNotify name=live"});
        EXPECT_TRUE(run.heardBy(g2).empty()) << ::testing::PrintToString(run.heardBy(g2));

        uint32_t idle = 1;
        EXPECT_TRUE(onKeptStream(run, c, kept, 0xab, [&](RtmfpGroup*, MulticastSwarm* stream) { idle = stream->settings().idleTimeout; }));
        EXPECT_EQ(idle, 0u);
        run.closeAlone(c);
    });
    server.finish();
}

// A kept stream that goes (here: the group's step for a stream the core
// reports ended, run on the adapter's thread) reaches the script as UnpublishNotify with its name, after its
// PublishNotify. A NetGroup whose specifier the engine cannot read hears
// Connect.Failed on its connection and answers every command with its
// empty value: null for the posts, the sends and receiveMode, "" for the
// coverage, 0 for the counts, false for the peers, "error" for the
// strategy and for a send in an unknown mode.
TEST(NetGroupPeer, AKeptStreamGoingIsUnpublishedAndAFailedJoinAnswersEmpty)
{
    peertest::TestPeer server("rtmfp_server.py", "gone", {"--bound", "30"});
    ASSERT_TRUE(server.ready());
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.startGroups());
        const Atom c = run.connectedOne(server);
        ASSERT_NE(c, kUndefinedAtom);
        const std::string kept = keepingLive("cd");
        Atom g = kUndefinedAtom;
        ASSERT_EQ(run.make("group", {c, run.text(kept.c_str())}, &g), "[object NetGroup]");
        run.bound.call("listen", {g, run.text("netStatus")});
        ASSERT_TRUE(run.tickUntil([&] { return indexOf(run.heardBy(g), "NetGroup.MulticastStream.PublishNotify") >= 0; }, "the kept stream"));
        ASSERT_TRUE(onKeptStream(run, c, kept, 0xcd, [](RtmfpGroup* group, MulticastSwarm* stream) {
            // What the group does when the core reports the stream ended.
            group->streams().streamGone(stream);
            stream->close();
        }));
        ASSERT_TRUE(run.tickUntil([&] { return indexOf(run.heardBy(g), "NetGroup.MulticastStream.UnpublishNotify") >= 0; }, "the stream gone"));
        EXPECT_EQ(run.heardBy(g, {"name"}), (std::vector<std::string> {"NetGroup.MulticastStream.PublishNotify name=live",
                                                                        "NetGroup.MulticastStream.UnpublishNotify name=live"}));

        Atom failed = kUndefinedAtom;
        const int before = run.events();
        ASSERT_EQ(run.make("group", {c, run.text("G:zz")}, &failed), "[object NetGroup]");
        ASSERT_TRUE(run.tickUntil([&] {
            for (int i = before; i < run.events(); ++i)
                if (run.status(i, failed).find("NetGroup.Connect.Failed") != std::string::npos)
                    return true;
            return false;
        }, "the failed join"));
        const struct {
            const char* what;
            bool property;
            std::vector<Atom> args;
            const char* answer;
        } rows[] = {
            {"post", false, {run.text("x")}, "null"},
            {"sendToNearest", false, {run.text("x"), run.text("0a1b")}, "null"},
            {"sendToNeighbor", false, {run.text("x"), run.text("nextIncreasing")}, "null"},
            {"sendToNeighbor", false, {run.text("x"), run.text("bogus")}, "error"},
            {"sendToAllNeighbors", false, {run.text("x")}, "null"},
            {"addNeighbor", false, {run.text(run.adapterOf(c).engine()->ownPeerId().c_str())}, "false"},
            {"addMemberHint", false, {run.text(run.adapterOf(c).engine()->ownPeerId().c_str())}, "false"},
            {"receiveMode", true, {}, "null"},
            {"localCoverageFrom", true, {}, ""},
            {"localCoverageTo", true, {}, ""},
            {"neighborCount", true, {}, "0"},
            {"estimatedMemberCount", true, {}, "0"},
            {"replicationStrategy", true, {}, "error"},
        };
        for (const auto& row : rows)
            EXPECT_EQ(row.property ? run.get(failed, row.what) : run.call(failed, row.what, row.args), row.answer) << row.what;
        run.closeAlone(c);
    });
    server.finish();
}

} // namespace
} // namespace coreplayer::test
