// A script-VM NetStream as movie code sees it: its own stream core over
// the connection's session, against the test peers' RTMP server answering
// the stream's commands as they come (what the client sent described by
// amf.py), and the natives' checks on a progressive (null) connection.

#include "tests/net/script/connections/ConnectRun.h"

#include "legacy/objects/ValueConversions.h"
#include "legacy/script/OxmValueConversion.h"
#include "media/stream/core/NetStreamCore.h"
#include "media/stream/decode/MediaFormat.h"
#include "net/script/connections/OlderObjectConversion.h"
#include "net/script/connections/ScriptBoundNetStreamCore.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "scriptblocks/player/ids/NetStreamPlayOptionsIds.h"
#include "scriptblocks/player/ids/VideoStreamSettingsIds.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "vm/builtins/bytes/ByteArrayObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace coreplayer::test {
namespace {

using media::stream::NetStreamCore;
using rtmptest::RtmpServer;

// The client's commands on message stream 'id', as the server described them.
std::vector<std::string> streamCommands(const std::vector<std::string>& log, int id)
{
    const std::string prefix = "stream " + std::to_string(id) + " ";
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

// new NetStreamPlayOptions() with 'streamName' and 'transition' (null: left as made).
Atom playOptions(ConnectRun& run, const char* streamName, const char* transition)
{
    ClassClosure* cls = run.bound.toplevel()->playerClass(scriptblocks::player::classes::NetStreamPlayOptions::id);
    Atom argv[1] = {cls->atom()};
    Atom made = cls->construct(0, argv);
    if (streamName) {
        EXPECT_EQ(run.put(made, "streamName", run.text(streamName)), "undefined");
    }
    if (transition) {
        EXPECT_EQ(run.put(made, "transition", run.text(transition)), "undefined");
    }
    return made;
}

// An AMF0 data message: the name, then an object of one number member.
std::vector<uint8_t> dataMessage(const std::string& name, const std::string& member, double value)
{
    std::vector<uint8_t> out {0x02, 0x00, uint8_t(name.size())};
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), {0x03, 0x00, uint8_t(member.size())});
    out.insert(out.end(), member.begin(), member.end());
    out.push_back(0x00);
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(uint8_t(bits >> shift));
    out.insert(out.end(), {0x00, 0x00, 0x09});
    return out;
}

// A new ByteArray holding 'bytes'.
Atom byteArrayOf(ConnectRun& run, const std::vector<uint8_t>& bytes)
{
    auto* array = ByteArrayObject::create(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    for (uint8_t byte : bytes)
        array->writeByte(int32_t(byte));
    return array->atom();
}

// An AMF0 onStatus command of the stream: transaction 0, null, then
// {code, level "error"}.
std::vector<uint8_t> statusMessage(const std::string& code)
{
    std::vector<uint8_t> out {0x02, 0x00, 0x08};
    for (char ch : std::string("onStatus"))
        out.push_back(uint8_t(ch));
    out.insert(out.end(), {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x03});
    for (const auto& [member, value] : {std::pair<std::string, std::string> {"code", code}, {"level", "error"}}) {
        out.insert(out.end(), {0x00, uint8_t(member.size())});
        out.insert(out.end(), member.begin(), member.end());
        out.insert(out.end(), {0x02, 0x00, uint8_t(value.size())});
        out.insert(out.end(), value.begin(), value.end());
    }
    out.insert(out.end(), {0x00, 0x00, 0x09});
    return out;
}

// A new connection (AMF0) connected to 'server', its netStatus heard.
Atom connectedTo(ConnectRun& run, const RtmpServer& server)
{
    Atom c = run.listened();
    EXPECT_EQ(run.put(c, "objectEncoding", run.number(0)), "undefined");
    EXPECT_EQ(run.call(c, "connect", {run.text(rtmpUrl(server.port(), "app").c_str())}), "undefined");
    EXPECT_TRUE(run.tickUntil([&] { return run.events() >= 1; }, "the connect reply"));
    return c;
}

// The server's replies: the stream on request, then for the play a
// status, a data message, a call of the client and a data message of a
// reserved name.
const std::string kStreamReplies = R"({"createStream": [[20, ["_result", "$tx", null, 1]]],
    "echo": [[20, 0, ["_result", "$tx", null, "echoed"]]],
    "play": [[20, ["onStatus", 0, null, {"t": "object", "m": {"code": "NetStream.Play.Start", "level": "status"}}]],
             [18, ["onMetaData", {"t": "ecma", "length": 0, "m": {"width": 320}}]],
             [20, ["onCue", 0, null, "cue"]],
             [18, ["play", "x"]]]})";

// A stream of movie code over a server connection: the server's answer
// gives the core its id, the play's status is a netStatus event of the
// stream, its data and calls reach the client, the data also as a
// mediaTypeData event, and a reserved name reaches neither. What the
// stream sent is the server's to tell.
TEST(NetStreamConnect, AServerStreamReachesTheScriptObject)
{
    RtmpServer server("server", {"--describe", "--commands", "[" + kSuccessZero + "]", "--replies", kStreamReplies, "--until-commands", "6"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = connectedTo(run, server);
        ASSERT_EQ(run.events(), 1) << "the connect reply";
        Atom s = run.bound.call("stream", {c});
        NetStreamObject* stream = run.streamOf(s);
        ASSERT_NE(ScriptBoundNetStreamCore::boundOf(stream->peer()), nullptr);
        EXPECT_EQ(ScriptBoundNetStreamCore::boundOf(stream->peer())->scriptVmObject(), stream);
        for (const char* type : {"netStatus", "mediaTypeData"})
            run.bound.call("listen", {s, run.text(type)});
        OxmObject* client = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        for (const char* name : {"onMetaData", "onCue", "play"})
            client->setAtomProperty(run.core()->strings().internConstantString(name)->toAtom(), run.bound.globalProperty("heard"));
        ASSERT_EQ(run.put(s, "client", client->atom()), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return stream->streamCore()->streamIdBound(); }, "the stream's id"));
        EXPECT_EQ(stream->streamCore()->streamId(), 1u);
        EXPECT_EQ(stream->streamId(), 1);
        EXPECT_EQ(run.get(run.bound.call("get", {s, run.text("info")}), "resourceName"), "null") << "nothing played yet";

        EXPECT_EQ(run.call(s, "play", {run.text("clip"), run.number(1.5)}), "undefined");
        EXPECT_EQ(run.get(run.bound.call("get", {s, run.text("info")}), "resourceName"), "clip");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 5; }, "the play's replies"));
        run.list().serviceConnections();
        const ConnectRun::Lines heard = run.logged();
        ASSERT_EQ(heard.size(), 5u) << ::testing::PrintToString(heard);
        EXPECT_EQ(heard[1], "NetStream.Play.Start status");
        EXPECT_EQ(heard[2], "cue");
        // onMetaData's ECMA array arrives as an Array with the member.
        EXPECT_EQ(run.get(run.event(3), "width"), "320");
        EXPECT_EQ(run.show(run.event(4)).rfind("[NetDataEvent type=\"mediaTypeData\"", 0), 0u) << run.show(run.event(4));
        Atom info = run.bound.call("get", {run.event(4), run.text("info")});
        EXPECT_EQ(run.get(info, "handler"), "onMetaData");
        EXPECT_EQ(run.get(run.bound.call("get", {run.bound.call("get", {info, run.text("args")}), run.number(0)}), "width"), "320");
        EXPECT_EQ(stream->streamCore()->videoWidth(), 320);
        // play2 sends the options converted; without a streamName nothing.
        EXPECT_EQ(run.call(s, "play2", {playOptions(run, nullptr, "stop")}), "undefined");
        EXPECT_EQ(run.call(s, "play2", {playOptions(run, "next", "switch")}), "undefined");
        // A metadata preload is for progressive streams only: nothing is sent.
        EXPECT_EQ(run.call(s, "preloadEmbeddedData", {playOptions(run, "clip", nullptr)}), "Error #2037");
        EXPECT_FALSE(stream->streamCore()->preloading());
        // A call's responder hears the reply to the connection.
        run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
        EXPECT_EQ(run.call(s, "call", {s, run.text("echo"), run.bound.call("responder")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 1; }, "the echo's reply"));
        EXPECT_EQ(run.logged(), ConnectRun::Lines {"echoed"});
        EXPECT_EQ(run.call(s, "close"), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.list().size() == 0; }, "the server to end the connection"));
        run.stop();
    });
    const std::vector<std::string> log = server.finish();
    const std::vector<std::string> sent = clientCommands(log);
    ASSERT_GE(sent.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_EQ(sent[1], "\"createStream\" 2 null");
    EXPECT_EQ(streamCommands(log, 1), (std::vector<std::string> {
        "20 \"play\" 0 null \"clip\" 1500",
        // A switch's default offset: nothing buffered, time 0.
        "20 \"play2\" 0 null {streamName=\"next\",oldStreamName=null,start=-2,len=-1,offset=0,transition=\"switch\"}",
        "20 \"echo\" 3 null",
        "20 \"closeStream\" 0 null",
    })) << ::testing::PrintToString(log);
}

// The multicast properties by their reads: every one of them.
const char* const kMulticastProperties[] = {"multicastPushNeighborLimit", "multicastWindowDuration", "multicastRelayMarginDuration",
    "multicastAvailabilityUpdatePeriod", "multicastFetchPeriod", "multicastAvailabilitySendToAll"};

// The peer properties of a stream. On a server connection (no peer
// session) the multicast settings read 0 and take nothing, without error;
// sample access on a stream that plays is ArgumentError 2154, and once the
// connection is closed every one of them is 2126. On a serverless peer
// session a group stream's settings are clamped as they are stored (a
// window of -3 s is 0, 5000000 s the largest millisecond count, a push
// limit of 2.9 is 2) and a stream of no group reads 0; sample access needs
// a publisher.
TEST(NetStreamConnect, PeerAndMulticastProperties)
{
    RtmpServer server("server", {"--commands", "[" + kSuccessZero + "]", "--replies", R"({"createStream": [[20, ["_result", "$tx", null, 1]]]})"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = connectedTo(run, server);
        ASSERT_EQ(run.events(), 1) << "the connect reply";
        Atom s = run.bound.call("stream", {c});
        for (const char* name : kMulticastProperties) {
            EXPECT_EQ(run.put(s, name, run.number(8)), "undefined") << name;
            EXPECT_EQ(run.get(s, name), std::string(name) == "multicastAvailabilitySendToAll" ? "false" : "0") << name;
        }
        EXPECT_EQ(run.call(s, "play", {run.text("clip")}), "undefined");
        EXPECT_EQ(run.get(s, "audioSampleAccess"), "ArgumentError #2154");
        EXPECT_EQ(run.put(s, "videoSampleAccess", kTrueAtom), "ArgumentError #2154");
        EXPECT_EQ(run.call(c, "close"), "undefined");
        for (const char* name : {"audioSampleAccess", "videoSampleAccess", "multicastWindowDuration", "multicastAvailabilitySendToAll"})
            EXPECT_EQ(run.get(s, name), "ArgumentError #2126") << name;

        // A serverless peer session, a group stream and a peer stream.
        auto* top = static_cast<PlayerToplevel*>(run.bound.toplevel());
        ClassClosure* streams = top->playerClass(scriptblocks::player::classes::NetStream::id);
        const auto streamOn = [&](Atom connection, const char* peer) {
            Atom argv[3] = {streams->atom(), connection, run.text(peer)};
            return streams->construct(2, argv);
        };
        Atom p2p = run.listened();
        EXPECT_EQ(run.call(p2p, "connect", {run.text("rtmfp:")}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return ConnectRun::connectionOf(p2p)->hasConnectedPeerSession(); }, "the serverless connect"));
        Atom group = streamOn(p2p, "G:010107");
        Atom single = streamOn(p2p, "0123");
        const struct {
            const char* name;
            double value;
            const char* read;
        } settings[] = {
            {"multicastWindowDuration", -3, "0"},
            {"multicastWindowDuration", -1, "0"},
            {"multicastWindowDuration", 5000000, "4294967.295"},
            {"multicastWindowDuration", 8, "8"},
            {"multicastRelayMarginDuration", 0.0014, "0.001"},
            {"multicastFetchPeriod", std::nan(""), "0"},
            {"multicastPushNeighborLimit", 2.9, "2"},
            {"multicastPushNeighborLimit", -1, "0"},
            {"multicastPushNeighborLimit", 1e12, "4294967295"},
        };
        for (const auto& k : settings) {
            EXPECT_EQ(run.put(group, k.name, run.number(k.value)), "undefined");
            EXPECT_EQ(run.get(group, k.name), k.read) << k.name << " " << k.value;
        }
        EXPECT_EQ(run.put(group, "multicastAvailabilitySendToAll", kTrueAtom), "undefined");
        EXPECT_EQ(run.get(group, "multicastAvailabilitySendToAll"), "true");
        EXPECT_EQ(run.get(single, "multicastWindowDuration"), "0") << "a stream of no group";
        EXPECT_EQ(run.get(single, "multicastAvailabilitySendToAll"), "false");
        EXPECT_EQ(run.get(single, "audioSampleAccess"), "ArgumentError #2154") << "not publishing";
        // A stream that plays from a peer cannot publish; a direct publisher can.
        EXPECT_EQ(run.call(single, "publish", {run.text("mine")}), "undefined");
        EXPECT_EQ(run.get(single, "audioSampleAccess"), "ArgumentError #2154") << "its publish failed";
        Atom publisher = streamOn(p2p, "directConnections");
        EXPECT_EQ(run.get(publisher, "audioSampleAccess"), "ArgumentError #2154") << "not publishing yet";
        EXPECT_EQ(run.call(publisher, "publish", {run.text("mine")}), "undefined");
        EXPECT_EQ(run.get(publisher, "audioSampleAccess"), "false");
        EXPECT_EQ(run.put(publisher, "audioSampleAccess", kTrueAtom), "undefined");
        EXPECT_EQ(run.get(publisher, "audioSampleAccess"), "true");
        EXPECT_EQ(run.get(publisher, "videoSampleAccess"), "false");
        EXPECT_TRUE(run.streamOf(publisher)->streamCore()->audioSampleAccess());
        EXPECT_EQ(run.call(p2p, "close"), "undefined");
        run.stop();
    });
}

// A connection made with connect(null), a stream on it and the stream's core.
struct ProgressiveStream {
    Atom connection;
    Atom stream;
    NetStreamCore* core;
};
ProgressiveStream progressiveStream(ConnectRun& run)
{
    Atom c = run.listened();
    EXPECT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
    Atom s = run.bound.call("stream", {c});
    return {c, s, run.streamOf(s)->streamCore()};
}

// The natives' checks on a stream of a progressive (null) connection,
// which sends nothing: play's argument count and URL test, the decoder
// choice closing at play, the appended data's actions, and info's cached
// metadata.
TEST(NetStreamConnect, ProgressiveStreamNatives)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        const auto [c, s, core] = progressiveStream(run);
        ASSERT_NE(core, nullptr);

        EXPECT_EQ(run.get(s, "useHardwareDecoder"), "true");
        EXPECT_EQ(run.put(s, "useHardwareDecoder", kFalseAtom), "undefined");
        EXPECT_EQ(run.get(s, "useHardwareDecoder"), "false");
        EXPECT_EQ(run.call(s, "appendBytesAction", {run.text("resetBegin")}), "TypeError #2004") << "not fed by appendBytes yet";
        const struct {
            std::vector<Atom> args;
            const char* outcome;
        } plays[] = {
            {{}, "ArgumentError #2001"},
            {{run.text("VAVEZIZURU:x")}, "SecurityError #2157"},
            {{run.text("vavezizuru:clip.flv"), run.number(1)}, "SecurityError #2157"},
        };
        for (const auto& k : plays) {
            EXPECT_EQ(run.call(s, "play", k.args), k.outcome) << k.args.size();
            EXPECT_EQ(core->mode(), NetStreamCore::Mode::Idle) << "refused before the core";
        }
        EXPECT_EQ(run.call(s, "play2", {kNullObjectAtom}), "ArgumentError #2001");
        EXPECT_EQ(run.call(s, "play2", {playOptions(run, nullptr, nullptr)}), "undefined");
        EXPECT_EQ(core->mode(), NetStreamCore::Mode::Idle) << "no streamName: nothing reaches the core";
        // A stop is sent whatever the URL test says; play2 has no link-target test.
        EXPECT_EQ(run.call(s, "play2", {playOptions(run, "vavezizuru:x", "STOP")}), "undefined");
        EXPECT_EQ(core->mode(), NetStreamCore::Mode::Playing);
        EXPECT_EQ(run.call(s, "play", {kNullObjectAtom}), "undefined");
        EXPECT_EQ(core->mode(), NetStreamCore::Mode::Playing);
        EXPECT_TRUE(core->dataGeneration());
        EXPECT_EQ(run.put(s, "useHardwareDecoder", kTrueAtom), "Error #2037");
        EXPECT_EQ(run.get(s, "useHardwareDecoder"), "false");
        const struct {
            Atom action;
            const char* outcome;
        } actions[] = {
            {run.text("resetBegin"), "undefined"},
            {run.text("resetSeek"), "undefined"},
            {run.text("endSequence"), "undefined"},
            {run.text("resetbegin"), "TypeError #2004"},
            {run.text("stop"), "TypeError #2004"},
            {kNullObjectAtom, "TypeError #2004"},
        };
        for (const auto& k : actions)
            EXPECT_EQ(run.call(s, "appendBytesAction", {k.action}), k.outcome) << run.show(k.action);

        // info: no metadata yet, then one decoded object until the next.
        Atom first = run.bound.call("get", {s, run.text("info")});
        EXPECT_EQ(run.get(first, "metaData"), "null");
        EXPECT_EQ(run.get(first, "uri"), "null");
        EXPECT_EQ(run.get(first, "resourceName"), "null") << "a refused URL and appended data name nothing";
        const std::vector<uint8_t> meta = dataMessage("onMetaData", "duration", 12);
        core->dispatchDataMessage(meta.data(), meta.size(), 0);
        Atom one = run.bound.call("get", {run.bound.call("get", {s, run.text("info")}), run.text("metaData")});
        Atom two = run.bound.call("get", {run.bound.call("get", {s, run.text("info")}), run.text("metaData")});
        EXPECT_EQ(run.get(one, "duration"), "12");
        EXPECT_EQ(one, two) << "the same object between two changes";
        const std::vector<uint8_t> next = dataMessage("onMetaData", "duration", 30);
        core->dispatchDataMessage(next.data(), next.size(), 0);
        Atom three = run.bound.call("get", {run.bound.call("get", {s, run.text("info")}), run.text("metaData")});
        EXPECT_NE(three, one);
        EXPECT_EQ(run.get(three, "duration"), "30");

        // The transform: 1 and no pan at first, stored as whole percentages.
        Atom fresh = run.bound.call("get", {s, run.text("soundTransform")});
        EXPECT_EQ(run.get(fresh, "volume"), "1");
        EXPECT_EQ(run.get(fresh, "pan"), "0");
        ASSERT_EQ(run.put(fresh, "volume", run.number(0.505)), "undefined");
        ASSERT_EQ(run.put(fresh, "rightToLeft", run.number(0.25)), "undefined");
        EXPECT_EQ(run.put(s, "soundTransform", fresh), "undefined");
        EXPECT_EQ(core->soundTransform().volume, 50);
        EXPECT_EQ(core->soundTransform().rightToLeft, 25);
        EXPECT_EQ(run.get(run.bound.call("get", {s, run.text("soundTransform")}), "volume"), "0.5");
        EXPECT_EQ(run.put(s, "soundTransform", kNullObjectAtom), "undefined");
        EXPECT_EQ(core->soundTransform().volume, 50);

        EXPECT_EQ(run.call(s, "dispose"), "undefined");
        EXPECT_EQ(core->mode(), NetStreamCore::Mode::Idle);
        EXPECT_EQ(run.call(c, "close"), "undefined");
        run.stop();
    });
}

// A data message reaches the client whatever the movie's version, and is
// also a mediaTypeData event (its time in seconds) from version 12 on.
TEST(NetStreamConnect, DataEventsBeginAtVersion12)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        const auto [c, s, core] = progressiveStream(run);
        ASSERT_NE(core, nullptr);
        run.bound.call("listen", {s, run.text("mediaTypeData")});
        OxmObject* client = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        client->setAtomProperty(run.core()->strings().internConstantString("onCue")->toAtom(), run.bound.globalProperty("heard"));
        ASSERT_EQ(run.put(s, "client", client->atom()), "undefined");
        const std::vector<uint8_t> cue = dataMessage("onCue", "at", 7);
        for (const auto& [version, event] : {std::pair {10, false}, {11, false}, {12, true}, {13, true}}) {
            run.bound.call("put", {run.log(), run.text("length"), run.number(0)});
            core->setContentVersion(version);
            core->dispatchDataMessage(cue.data(), cue.size(), 250);
            ASSERT_EQ(run.events(), event ? 2 : 1) << version;
            EXPECT_EQ(run.get(run.event(0), "at"), "7") << version;
            if (event) {
                EXPECT_EQ(run.show(run.event(1)).rfind("[NetDataEvent type=\"mediaTypeData\"", 0), 0u) << run.show(run.event(1));
                EXPECT_EQ(run.get(run.event(1), "timestamp"), "0.25");
                EXPECT_EQ(run.get(run.bound.call("get", {run.event(1), run.text("info")}), "handler"), "onCue");
            }
        }
        EXPECT_EQ(run.call(c, "close"), "undefined");
        run.stop();
    });
}

// appendBytes through the script binding: refused (2004) before a play of
// null and for null; a file's bytes, in two pieces, become tags in the
// core's playback buffer, and endSequence ends its input.
TEST(NetStreamConnect, AppendedBytesReachTheCore)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        const auto [c, s, core] = progressiveStream(run);
        ASSERT_NE(core, nullptr);
        const std::vector<uint8_t> file = media::stream::test::writeKmxFile(
            {{9, 0, 0, {0x12, 1, 2}}, {8, 20, 0, {0x2A, 3}}, {9, 40, 0, {0x22, 4}}}, 1);
        const auto bytes = [&](size_t from, size_t to) { return byteArrayOf(run, {file.begin() + long(from), file.begin() + long(to)}); };
        EXPECT_EQ(run.call(s, "appendBytes", {bytes(0, file.size())}), "TypeError #2004") << "not fed by appendBytes yet";
        EXPECT_EQ(run.call(s, "play", {kNullObjectAtom}), "undefined");
        EXPECT_EQ(run.put(s, "bufferTime", run.number(2)), "undefined");
        EXPECT_EQ(run.call(s, "appendBytes", {kNullObjectAtom}), "TypeError #2004");
        EXPECT_EQ(run.call(s, "appendBytes", {bytes(0, 17)}), "undefined");
        EXPECT_EQ(core->playbackBuffer().trackCount(media::stream::KmxTag::kVideoTrack), 0u) << "a header cut short waits";
        EXPECT_EQ(run.call(s, "appendBytes", {bytes(17, file.size())}), "undefined");
        EXPECT_EQ(core->playbackBuffer().trackCount(media::stream::KmxTag::kVideoTrack), 2u);
        EXPECT_EQ(core->playbackBuffer().trackCount(media::stream::KmxTag::kAudioTrack), 1u);
        EXPECT_EQ(run.call(s, "appendBytesAction", {run.text("endSequence")}), "undefined");
        EXPECT_TRUE(core->playbackBuffer().endOfInput());
        EXPECT_EQ(core->playbackBuffer().trackCount(media::stream::KmxTag::kAudioTrack), 2u) << "the empty audio tag that ends the data";
        EXPECT_EQ(run.call(c, "close"), "undefined");
        run.stop();
    });
}

// A status that ends playback (its code in any case) lets the kept
// metadata go and the script object's info forgets what it decoded;
// other statuses leave info's object as it was.
TEST(NetStreamConnect, APlayFailureLetsInfoMetadataGo)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        const struct {
            const char* code;
            bool released;
        } statuses[] = {{"netstream.play.failed", true}, {"NetStream.Play.StreamNotFound", true}, {"NetStream.Play.Stop", false}};
        for (const auto& k : statuses) {
            const auto [c, s, core] = progressiveStream(run);
            ASSERT_NE(core, nullptr);
            run.bound.call("listen", {s, run.text("netStatus")});
            const std::vector<uint8_t> meta = dataMessage("onMetaData", "duration", 12);
            core->dispatchDataMessage(meta.data(), meta.size(), 0);
            Atom before = run.bound.call("get", {run.bound.call("get", {s, run.text("info")}), run.text("metaData")});
            ASSERT_EQ(run.get(before, "duration"), "12");
            const int heard = run.events();
            const std::vector<uint8_t> status = statusMessage(k.code);
            core->onCommandMessage(status.data(), status.size());
            ASSERT_EQ(run.events(), heard + 1) << k.code;
            EXPECT_EQ(run.get(run.bound.call("get", {run.event(heard), run.text("info")}), "code"), k.code);
            Atom after = run.bound.call("get", {run.bound.call("get", {s, run.text("info")}), run.text("metaData")});
            if (k.released)
                EXPECT_EQ(run.show(after), "null") << k.code;
            else
                EXPECT_EQ(after, before) << k.code;
            EXPECT_EQ(run.call(c, "close"), "undefined");
        }
        run.stop();
    });
}

// The stream's settings natives: objectEncoding is its connection's,
// videoStreamSettings stays null, useJitterBuffer reads what was set unless
// the appended sound is Speex or G.711, and a metadata preload marks the
// core (2001 for null options).
TEST(NetStreamConnect, StreamSettingsNatives)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        ASSERT_EQ(run.put(c, "objectEncoding", run.number(0)), "undefined");
        ASSERT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
        Atom s = run.bound.call("stream", {c});
        NetStreamCore* core = run.streamOf(s)->streamCore();
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(run.get(s, "objectEncoding"), "0");
        EXPECT_EQ(run.get(s, "videoStreamSettings"), "null");
        ClassClosure* settings = run.bound.toplevel()->playerClass(scriptblocks::player::classes::VideoStreamSettings::id);
        ASSERT_NE(settings, nullptr);
        Atom argv[1] = {settings->atom()};
        EXPECT_EQ(run.put(s, "videoStreamSettings", settings->construct(0, argv)), "undefined");
        EXPECT_EQ(run.get(s, "videoStreamSettings"), "null");

        EXPECT_EQ(run.call(s, "preloadEmbeddedData", {kNullObjectAtom}), "ArgumentError #2001");
        EXPECT_FALSE(core->preloading());
        EXPECT_EQ(run.call(s, "preloadEmbeddedData", {playOptions(run, "clip.kmx", nullptr)}), "undefined");
        EXPECT_TRUE(core->preloading());
        EXPECT_EQ(run.call(c, "close"), "undefined");

        // Sound of each format appended to a stream of its own, stepped
        // until its decoding is set up.
        const struct {
            uint8_t soundFlags;
            bool set;
            const char* reads;
        } sounds[] = {
            {0x2A, false, "false"},
            {0x2A, true, "true"},
            {0xB2, false, "true"},
            {0x72, false, "true"},
            {0x82, false, "true"},
            {0x62, false, "false"},
        };
        for (const auto& k : sounds) {
            const auto [conn, stream, played] = progressiveStream(run);
            ASSERT_NE(played, nullptr);
            EXPECT_EQ(run.get(stream, "useJitterBuffer"), "false") << "not set yet";
            EXPECT_EQ(run.put(stream, "useJitterBuffer", k.set ? kTrueAtom : kFalseAtom), "undefined");
            const std::vector<uint8_t> file = media::stream::test::writeKmxFile(
                {{9, 0, 0, {0x12, 1, 2}}, {8, 0, 0, {k.soundFlags, 3, 4}}, {9, 40, 0, {0x22, 4}}, {8, 40, 0, {k.soundFlags, 5, 6}}}, 1);
            EXPECT_EQ(run.call(stream, "play", {kNullObjectAtom}), "undefined");
            EXPECT_EQ(run.put(stream, "bufferTime", run.number(0.1)), "undefined");
            EXPECT_EQ(run.call(stream, "appendBytes", {byteArrayOf(run, file)}), "undefined");
            EXPECT_EQ(run.call(stream, "appendBytesAction", {run.text("endSequence")}), "undefined");
            for (int i = 0; i < 100 && played->playing().setUp().audioFormat() == media::stream::kNoAudio; ++i)
                played->stepPlaying();
            EXPECT_EQ(played->playing().setUp().audioFormat(), k.soundFlags & 0xF0) << int(k.soundFlags);
            EXPECT_EQ(run.get(stream, "useJitterBuffer"), k.reads) << int(k.soundFlags);
            EXPECT_EQ(run.call(conn, "close"), "undefined");
        }
        run.stop();
    });
}

// The options conversion: public variables and dynamic properties arrive,
// nothing private does, and an object met again is the same legacy object.
TEST(NetStreamConnect, OptionsConvertWithTheirIdentity)
{
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        legacy::ScriptHeap& heap = run.bound.core()->legacyGlobals().heap();
        const legacy::OxmBridge bridge {heap, run.bound.toplevel(), nullptr};
        Atom options = playOptions(run, "clip", nullptr);
        const legacy::ScriptAtom converted = convertToOlderObject(bridge, options);
        legacy::ScriptObject* record = converted.objectValue();
        ASSERT_NE(record, nullptr);
        const legacy::ScriptObjectRoot hold(record);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < record->slotCount(); ++i)
            if (!record->slots()[i].isEmpty())
                names.push_back(record->slots()[i].name->text);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string> {"len", "offset", "oldStreamName", "start", "streamName", "transition"}));
        EXPECT_EQ(legacy::atomToCString(record->getMember("streamName")), "clip");
        EXPECT_EQ(legacy::atomToCString(record->getMember("start")), "-2");

        // A plain object holding itself and, twice, one other.
        OxmObject* self = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        OxmObject* shared = ClassClosure::newInstanceObject(run.bound.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        ASSERT_EQ(run.put(self->atom(), "me", self->atom()), "undefined");
        ASSERT_EQ(run.put(self->atom(), "a", shared->atom()), "undefined");
        ASSERT_EQ(run.put(self->atom(), "b", shared->atom()), "undefined");
        const legacy::ScriptAtom loop = convertToOlderObject(bridge, self->atom());
        legacy::ScriptObject* copy = loop.objectValue();
        ASSERT_NE(copy, nullptr);
        const legacy::ScriptObjectRoot holdCopy(copy);
        EXPECT_EQ(copy->getMember("me").objectValue(), copy);
        EXPECT_NE(copy->getMember("a").objectValue(), nullptr);
        EXPECT_EQ(copy->getMember("a").objectValue(), copy->getMember("b").objectValue());

        EXPECT_TRUE(convertToOlderObject(bridge, kNullObjectAtom).isNull());
        EXPECT_TRUE(convertToOlderObject(bridge, run.text("x")).isUndefined());
        EXPECT_TRUE(convertToOlderObject(bridge, run.number(3)).isUndefined());
        run.stop();
    });
}

// A block of its own: LostStream, a NetStream whose constructor catches
// what the native constructor raises, made by makeLost(connection).
const std::string kLostProgram = R"(
.method lostCinit
.method lostInit
    .param *
.method makeLost
    .param *
.method init

.class LostStream
    .name "LostStream"
    .super qname(package("zolvo.net"), "NetStream")
    .iinit lostInit
    .cinit lostCinit

.body lostCinit max_stack=1 local_count=1 init_scope_depth=4 max_scope_depth=5
    returnvoid
.body lostInit max_stack=2 local_count=2 init_scope_depth=5 max_scope_depth=6
t0:
    getlocal0
    getlocal1
    constructsuper 1
e0:
    returnvoid
h0:
    pop
    returnvoid
    .exception t0 e0 h0
)" + netStreamSubclassMaker("makeLost", "LostStream", 1) + R"(.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid

.script init
    .trait method "makeLost" makeLost
)";

// A stream whose construction failed (its subclass's constructor caught
// the 2126 of an unconnected connection) has no stand-in: the natives
// that need a valid stream raise Error 2154, reading and setting alike;
// peerStreams checks nothing and lists none.
TEST(NetStreamConnect, AStreamWhoseConstructionFailedIsInvalid)
{
    ConnectRun run;
    run.bound.enter([&] {
        Atom lostBlock = run.startWithBlock(kLostProgram);
        Atom unconnected = run.bound.call("connection");
        Atom lost = kUndefinedAtom;
        EXPECT_EQ(run.make("stream", {unconnected}, &lost), "ArgumentError #2126") << "a plain NetStream raises";
        ASSERT_EQ(run.make("call1", {lostBlock, run.text("makeLost"), unconnected}, &lost), "[object LostStream]");
        EXPECT_EQ(run.streamOf(lost)->peer(), nullptr);
        for (const char* name : {"audioReliable", "videoReliable", "dataReliable", "useHardwareDecoder", "checkPolicyFile"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(run.get(lost, name), "Error #2154");
            EXPECT_EQ(run.put(lost, name, kFalseAtom), "Error #2154");
        }
        EXPECT_EQ(run.get(lost, "peerStreams"), "");
        EXPECT_EQ(run.call(lost, "dispose"), "Error #2154");
        run.stop();
    });
}

} // namespace
} // namespace coreplayer::test
