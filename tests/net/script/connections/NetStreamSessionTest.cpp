// Legacy NetStream objects (class 2101) over a legacy NetConnection
// session, against the test peers' RTMP server: the commands a stream
// sends (createStream, play, publish, closeStream), its data messages, and
// what the server sends on the stream's id.

#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/LegacyNetStreamClass.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/NetConnectionSession.h"
#include "net/script/connections/SessionStreamLink.h"

#include "base/Clock.h"
#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/core/NetStreamCore.h"
#include "tests/media/stream/core/ClientMethods.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"
#include "tests/net/script/connections/LegacyConnectionWorld.h"
#include "tests/net/script/connections/LegacyStreamWorld.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace coreplayer;
using legacy::ScriptAtom;
using legacy::ScriptObject;
using media::stream::NetStreamCore;
using rtmptest::RtmpServer;
using connectiontest::linesOf;
using connectiontest::rtmpUrl;
using connectiontest::StreamWorld;

const std::string kReplies = R"([["_result", 1, {"t": "object", "m": {"fmsVer": "test", "capabilities": 31}},
    {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success"}}],
    ["_result", 2, null, 1], ["_result", 3, null, 2]])";

TEST(LegacyNetStream, PlaysPublishesAndClosesOnTheServer)
{
    StreamWorld w;
    // On stream 1, before the client knows it: a status, a data message, a
    // call of the client and a reserved name.
    const std::string onStream = R"([[20, 1, ["onStatus", 0, null, {"t": "object", "m": {"code": "NetStream.Play.Start", "level": "status"}}]],
        [18, 1, ["onMetaData", {"t": "ecma", "length": 0, "m": {"width": 320, "height": 240}}]],
        [20, 1, ["onCuePoint", 0, null, "cue"]], [18, 1, ["play", "x"]]])";
    RtmpServer server("server", {"--describe", "--until-commands", "7", "--commands", kReplies, "--stream-messages", onStream});
    ASSERT_TRUE(server.ready());
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port()))}).booleanValue());
    ScriptObject* player = w.newStream(connection);
    ScriptObject* publisher = w.newStream(connection);
    ASSERT_NE(NetStreamCore::of(player), nullptr);
    ASSERT_NE(NetStreamCore::of(publisher), nullptr);
    for (const char* name : {"onStatus", "onMetaData", "onCuePoint", "play"})
        w.recorder.install(player, name);
    w.call(player, "setBufferTime", {w.heap.number(3)});
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->streamLink().streamCount(), 2u);
    ASSERT_TRUE(w.tickUntil([&] { return NetStreamCore::of(publisher)->streamIdBound(); }, "both stream ids"));
    EXPECT_EQ(NetStreamCore::of(player)->streamId(), 1u);
    EXPECT_EQ(NetStreamCore::of(publisher)->streamId(), 2u);
    // The buffered stream's data waits for its playback position; the
    // commands do not.
    NetStreamCore::of(player)->playState().streamTime = 1;
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() >= 4; }, "the stream's messages"));
    EXPECT_EQ(w.recorder.lines, (std::vector<std::string> {"onStatus NetConnection.Connect.Success", "onStatus NetStream.Play.Start",
                                    "onCuePoint cue", "onMetaData object"}));
    EXPECT_EQ(NetStreamCore::of(player)->videoWidth(), 320);

    // The client's "play" caught the data message of that name (none came);
    // now the prototype's play is the stream's again.
    player->deleteVariable("play");
    w.call(player, "play", {w.text("clip"), w.heap.number(0)});
    w.call(publisher, "publish", {w.text("live"), w.text("live")});
    ScriptObject* info = w.heap.makeObject();
    legacy::ScriptObjectRoot hold(info);
    info->setMemberByName("width", w.heap.number(640));
    w.call(publisher, "send", {w.text("@setDataFrame"), w.text("onMetaData"), ScriptAtom::object(info)});
    w.call(publisher, "close");
    w.call(player, "close");
    ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the server to end the connection"));
    EXPECT_EQ(NetStreamCore::of(player)->connection(), nullptr);

    const std::vector<std::string> log = server.finish();
    const std::vector<std::string> commands = linesOf(log, "command ");
    ASSERT_EQ(commands.size(), 7u) << ::testing::PrintToString(log);
    std::vector<std::string> asked;
    for (const std::string& command : commands)
        if (command.rfind("\"createStream\"", 0) == 0)
            asked.push_back(command);
    EXPECT_EQ(asked, (std::vector<std::string> {"\"createStream\" 2 null", "\"createStream\" 3 null"}));
    // Each stream's own messages keep their order; the writer interleaves
    // the streams' channels.
    EXPECT_EQ(linesOf(log, "stream 1 "), (std::vector<std::string> {"20 \"play\" 0 null \"clip\" 0", "20 \"closeStream\" 0 null"}));
    EXPECT_EQ(linesOf(log, "stream 2 "), (std::vector<std::string> {
        "20 \"publish\" 0 null \"live\" \"live\"",
        "18 \"@setDataFrame\" \"onMetaData\" {width=640}",
        "20 \"closeStream\" 0 null",
    }));
    // SetBufferLength for stream 1 and 3000 ms, on the control stream.
    bool control = false;
    for (const std::string& line : linesOf(log, "message "))
        control = control || (line.find(" 4 0 ") != std::string::npos && line.find("0003000000010000" "0bb8") != std::string::npos);
    EXPECT_TRUE(control) << ::testing::PrintToString(log);
}

// A stream of a connection made with connect(null) sends nothing and asks
// for no stream; one made of anything but a NetConnection has no core.
TEST(LegacyNetStream, NullConnectionsAndBadArguments)
{
    StreamWorld w;
    ScriptObject* connection = w.newConnection();
    EXPECT_TRUE(w.call(connection, "connect", {ScriptAtom::null()}).booleanValue());
    ScriptObject* stream = w.newStream(connection);
    NetStreamCore* core = NetStreamCore::of(stream);
    ASSERT_NE(core, nullptr);
    w.call(stream, "setBufferTime", {w.heap.number(1)});
    EXPECT_EQ(core->bufferTime(), 2000u);
    w.call(stream, "play", {w.text("clip.kmx")});
    EXPECT_EQ(NetConnectionSession::kLegacyKind, connection->kind());
    EXPECT_EQ(LegacyNetConnectionClass::sessionOf(connection)->pendingCallCount(), 0u);

    ScriptObject* plain = w.heap.makeObject();
    legacy::ScriptObjectRoot hold(plain);
    EXPECT_EQ(NetStreamCore::of(w.newStream(plain)), nullptr);
    ScriptObject* unconnected = w.newConnection();
    EXPECT_EQ(NetStreamCore::of(w.newStream(unconnected)), nullptr);
}

} // namespace
