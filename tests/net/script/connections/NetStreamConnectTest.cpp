// A script-VM NetStream as movie code sees it: its own stream core over
// the connection's session, against the test peers' RTMP server answering
// the stream's commands as they come (what the client sent described by
// amf.py), and the natives' checks on a progressive (null) connection.

#include "tests/net/script/connections/ConnectRun.h"

#include "media/stream/core/NetStreamCore.h"
#include "net/script/connections/ScriptBoundNetStreamCore.h"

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

// The server's replies: the stream on request, then for the play a
// status, a data message, a call of the client and a data message of a
// reserved name.
const std::string kStreamReplies = R"({"createStream": [[20, ["_result", "$tx", null, 1]]],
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
    RtmpServer server("server", {"--describe", "--commands", "[" + kSuccessZero + "]", "--replies", kStreamReplies, "--until-commands", "4"});
    ASSERT_TRUE(server.ready());
    ConnectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.start());
        Atom c = run.listened();
        ASSERT_EQ(run.put(c, "objectEncoding", run.number(0)), "undefined");
        EXPECT_EQ(run.call(c, "connect", {run.text(rtmpUrl(server.port(), "app").c_str())}), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.events() >= 1; }, "the connect reply"));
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

        EXPECT_EQ(run.call(s, "play", {run.text("clip"), run.number(1.5)}), "undefined");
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
        EXPECT_EQ(run.call(s, "close"), "undefined");
        ASSERT_TRUE(run.tickUntil([&] { return run.list().size() == 0; }, "the server to end the connection"));
        run.stop();
    });
    const std::vector<std::string> log = server.finish();
    const std::vector<std::string> sent = clientCommands(log);
    ASSERT_GE(sent.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_EQ(sent[1], "\"createStream\" 2 null");
    EXPECT_EQ(streamCommands(log, 1), (std::vector<std::string> {"20 \"play\" 0 null \"clip\" 1500", "20 \"closeStream\" 0 null"}));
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
        Atom c = run.listened();
        EXPECT_EQ(run.call(c, "connect", {kNullObjectAtom}), "undefined");
        Atom s = run.bound.call("stream", {c});
        NetStreamCore* core = run.streamOf(s)->streamCore();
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

        EXPECT_EQ(run.call(s, "dispose"), "undefined");
        EXPECT_EQ(core->mode(), NetStreamCore::Mode::Idle);
        EXPECT_EQ(run.call(c, "close"), "undefined");
        run.stop();
    });
}

} // namespace
} // namespace coreplayer::test
