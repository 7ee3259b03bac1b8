// What a server stream's play, play2, pause, seek and close send, against
// the test peers' RTMP server on loopback: each stream asks for its id
// (the server answers with the transaction number, so every stream of a
// test has an id of its own), the test has the server feed it media by a
// command of the feed's name (Stream Begin, optionally Stream Is Recorded,
// then video keyframes at the feed's times), and the server's decoded log
// of each stream's commands is what the test reads.

#include "tests/net/script/connections/LegacyStreamWorld.h"
#include "tests/net/script/connections/LegacyConnectionWorld.h"

#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/StreamConnectionLink.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"
#include "tests/net/script/connections/PictureDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace coreplayer;
using connectiontest::kConnected;
using connectiontest::linesOf;
using connectiontest::rtmpUrl;
using connectiontest::StreamWorld;
using legacy::ScriptAtom;
using legacy::ScriptObject;
using media::stream::KmxTag;
using media::stream::NetStreamCore;
using rtmptest::RtmpServer;
using connectiontest::PictureDisplay;
using connectiontest::psnr;


// A feed: Stream Begin, Stream Is Recorded when 'recorded', then one video
// keyframe (Sorenson, frame type 1) at each time.
std::string feed(bool recorded, const std::vector<uint32_t>& times)
{
    std::string out = R"([[4, 0, 0, "00000000000)" "$id" R"("])";
    if (recorded)
        out += R"(, [4, 0, 0, "00040000000)" "$id" R"("])";
    for (uint32_t t : times)
        out += ", [9, null, " + std::to_string(t) + R"(, "12000084c0")" "]";
    return out + "]";
}

// The replies: createStream answered with its transaction as the id; each
// feed once per stream id (ids 2 to 9); 'more' adds replies of its own
// (",\"name\": [...]").
std::string replies(const std::map<std::string, std::string>& feeds, const std::string& more = std::string())
{
    std::string out = R"({"createStream": [[20, 0, ["_result", "$tx", null, "$tx"]]])";
    for (const auto& [name, entries] : feeds) {
        for (int id = 2; id <= 9; ++id) {
            std::string made = entries;
            for (size_t at; (at = made.find("$id")) != std::string::npos;)
                made.replace(at, 3, std::to_string(id));
            out += ", \"" + name + std::to_string(id) + "\": " + made;
        }
    }
    out += R"(, "sync": [[20, ["onStatus", 0, null, {"t": "object", "m": {"code": "Sync", "level": "status"}}]]])";
    return out + more + ", \"pause\": [[20, [\"onStatus\", 0, null, {\"t\": \"object\", \"m\": {\"code\": \"NetStream.Pause.Notify\", \"level\": \"status\"}}]]]}";
}

// A server's onStatus reply of 'code' at 'level', as --replies takes it.
std::string statusReply(const char* code, const char* level)
{
    return std::string(R"([20, ["onStatus", 0, null, {"t": "object", "m": {"code": ")") + code + R"(", "level": ")" + level + R"("}}]])";
}

struct ServedStreams {
    explicit ServedStreams(const std::map<std::string, std::string>& feeds, const std::string& more = std::string())
        : server("server", {"--describe", "--commands", kConnected, "--replies", replies(feeds, more)})
    {
    }
    // A connected connection's new stream, with its id.
    ScriptObject* stream(std::vector<ScriptAtom> extra = {})
    {
        if (!connection) {
            connection = w.newConnection();
            EXPECT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port()))}).booleanValue());
        }
        ScriptObject* made = w.newStream(connection, extra);
        streams.push_back(made);
        for (const char* name : {"onStatus"})
            w.recorder.install(made, name);
        EXPECT_TRUE(w.tickUntil([&] { return NetStreamCore::of(made)->streamIdBound(); }, "the stream's id"));
        return made;
    }
    // A command by name on the stream, as the dispatcher has it.
    void command(ScriptObject* stream, const std::string& name, std::vector<ScriptAtom> rest = {})
    {
        std::vector<ScriptAtom> args {ScriptAtom::object(stream), w.text(name), ScriptAtom::null()};
        args.insert(args.end(), rest.begin(), rest.end());
        ScriptAtom result;
        legacy::NativeCall call {w.heap, stream, NetStreamCore::kCall, args, result};
        NetStreamCore::invoke(call, w.netStreams);
    }
    // A new stream asked to publish 'name'; 'heard' takes the count of
    // the lines recorded before the ask.
    ScriptObject* askedToPublish(const char* name, size_t& heard)
    {
        ScriptObject* made = stream();
        heard = w.recorder.lines.size();
        command(made, "publish", {w.text(name)});
        return made;
    }
    // A setter of the stream by its method number.
    void set(ScriptObject* stream, int32_t method, ScriptAtom value)
    {
        ScriptAtom result;
        const ScriptAtom args[] = {value};
        legacy::NativeCall call {w.heap, stream, method, args, result};
        NetStreamCore::invoke(call, w.netStreams);
    }
    // The server feeds the stream 'name' and the buffer holds 'span' ms.
    bool fed(ScriptObject* stream, const std::string& name, uint32_t span)
    {
        NetStreamCore* core = NetStreamCore::of(stream);
        command(stream, name + std::to_string(core->streamId()));
        return w.tickUntil([&] { return core->bufferLength() >= span; }, "the feed " + name);
    }
    // A stream with a buffer time of 20 s that plays 'name', with the
    // feed's 10 s buffered.
    ScriptObject* playingFed(const char* name)
    {
        ScriptObject* made = stream();
        w.call(made, "setBufferTime", {w.heap.number(20)});
        w.call(made, "play", {w.text(name)});
        EXPECT_TRUE(fed(made, "feed", 10000));
        return made;
    }
    // play2 switching to 'name' at the default offset.
    void switchTo(ScriptObject* stream, const char* name)
    {
        command(stream, "play2", {ScriptAtom::object(options({{"streamName", w.text(name)}, {"transition", w.text("switch")},
                                                              {"offset", w.heap.number(-1)}}))});
    }
    ScriptObject* options(std::vector<std::pair<const char*, ScriptAtom>> members)
    {
        ScriptObject* made = w.heap.makeObject();
        held.emplace_back(made);
        for (const auto& [name, value] : members)
            made->setMemberByName(name, value);
        return made;
    }
    // Every stream's commands (less the feeds), by stream id, once the
    // connection is closed.
    std::map<uint32_t, std::vector<std::string>> finish()
    {
        // Each stream's, and the connection's, "sync" answered: the server
        // has what was sent before.
        for (ScriptObject* stream : streams)
            command(stream, "sync");
        w.call(connection, "call", {w.text("sync"), ScriptAtom::null()});
        EXPECT_TRUE(w.tickUntil([&] {
            return size_t(std::count(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus Sync")) == streams.size() + 1;
        }, "the syncs"));
        w.call(connection, "close");
        EXPECT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the connection to end"));
        log = server.finish();
        std::map<uint32_t, std::vector<std::string>> out;
        for (uint32_t id = 2; id <= 9; ++id)
            for (const std::string& line : linesOf(log, "stream " + std::to_string(id) + " 20 "))
                if (line.find("\"feed") != 0 && line.find("\"more") != 0 && line.find("\"long") != 0 && line.find("\"sync") != 0)
                    out[id].push_back(line);
        return out;
    }

    StreamWorld w;
    RtmpServer server;
    ScriptObject* connection = nullptr;
    std::vector<ScriptObject*> streams;
    std::vector<legacy::ScriptObjectRoot> held;
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

// play2's transitions: "switch" with a negative offset sends 3 s past the
// newest buffered time, "swap" goes as it is, "stop" is play(false) and
// time goes to 0; "resume" on a stream with nothing buffered and time 0
// is a new play, with data buffered it sends the buffer's time as offset.
// A switch offset not later than time fails here and sends nothing.
TEST(RtmpStreamController, Play2TransitionsAndRewrites)
{
    ServedStreams s({{"feed", feed(false, {0, 10000})}});
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    ScriptObject* a = s.playingFed("a");
    ScriptObject* fresh = s.stream();
    NetStreamCore* core = NetStreamCore::of(a);
    s.switchTo(a, "b");
    EXPECT_TRUE(core->rtmp().switching());
    EXPECT_EQ(core->rtmp().switchTarget(), 13000) << "the server may take the target (capability 0x80)";
    s.command(a, "play2", {ScriptAtom::object(s.options({{"streamName", w.text("c")}, {"transition", w.text("swap")}}))});
    // Time runs: the stream is 4 s in.
    core->setStartOffset(core->connection()->playerTime() / 1000.0 - 4);
    core->updateTime(false);
    ASSERT_GT(core->time(), 3.9);
    s.command(a, "play2", {ScriptAtom::object(s.options({{"streamName", w.text("b")}, {"transition", w.text("switch")}, {"offset", w.heap.number(2)}}))});
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetStream.Play.Failed");
    s.command(a, "play2", {ScriptAtom::object(s.options({{"streamName", w.text("a")}, {"transition", w.text("stop")}}))});
    EXPECT_EQ(core->time(), 0);
    EXPECT_FALSE(core->rtmp().playRequested());
    s.command(a, "play2", {ScriptAtom::object(s.options({{"streamName", w.text("a")}, {"transition", w.text("resume")}}))});
    EXPECT_TRUE(core->rtmp().resumePending());
    s.command(fresh, "play2", {ScriptAtom::object(s.options({{"streamName", w.text("d")}, {"transition", w.text("resume")}, {"start", w.heap.number(1.5)}}))});
    s.command(fresh, "play2", {ScriptAtom::object(s.options({{"streamName", w.text("d")}, {"transition", w.text("append")}, {"len", w.heap.number(2)}}))});
    s.command(fresh, "play2", {ScriptAtom::object(s.options({{"transition", w.text("reset")}}))});
    const auto sent = s.finish();
    EXPECT_EQ(sent.at(2), (Lines {
        "\"play\" 0 null \"a\"",
        "\"play2\" 0 null {streamName=\"b\",transition=\"switch\",offset=13}",
        "\"play2\" 0 null {streamName=\"c\",transition=\"swap\"}",
        "\"play\" 0 null false",
        "\"play2\" 0 null {streamName=\"a\",transition=\"resume\",offset=0}"
    })) << ::testing::PrintToString(s.log);
    EXPECT_EQ(sent.at(3), (Lines {
        "\"play\" 0 null \"d\" 1500",
        "\"play\" 0 null \"d\" -2 2000 false",
        "\"play\" 0 null false"
    })) << ::testing::PrintToString(s.log);
}

// The server's answer to a switch: its Play.Transition reaches the
// stream's onStatus, ends the switch (target too) and names the stream
// that plays now.
TEST(RtmpStreamController, TheServersTransitionEndsASwitch)
{
    const std::string status = R"([[20, ["onStatus", 0, null, {"t": "object", "m": {"code": "NetStream.Play.)";
    ServedStreams s({{"feed", feed(false, {0, 10000})}},
        ", \"play2\": " + status + R"(Transition", "level": "status", "details": "b"}}]]])");
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    ScriptObject* a = s.playingFed("a");
    NetStreamCore* core = NetStreamCore::of(a);
    s.switchTo(a, "b");
    EXPECT_TRUE(core->rtmp().switching());
    EXPECT_EQ(core->streamName(), "a");
    const size_t heard = w.recorder.lines.size();
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() > heard; }, "the transition"));
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetStream.Play.Transition");
    EXPECT_FALSE(core->rtmp().switching());
    EXPECT_EQ(core->rtmp().switchTarget(), -1);
    EXPECT_EQ(core->streamName(), "b");
    s.finish();
}

// The media of a feed's reply entries: each tag as a message of its kind
// at its time on the command's stream, its payload as hex.
std::string mediaEntries(const std::vector<media::stream::test::FileTag>& tags)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto& tag : tags) {
        std::string hex;
        for (uint8_t byte : tag.payload)
            hex += std::string {digits[byte >> 4], digits[byte & 15]};
        out += ", [" + std::to_string(tag.kind) + ", null, " + std::to_string(tag.time) + ", \"" + hex + "\"]";
    }
    return out;
}

// A switch the server carries out: it answers play2 with Play.Transition
// and goes on with the second stream (ffmpeg's H.263 of another picture
// size, its times following the first's). Every picture shown is ffmpeg's
// decode of the stream it came from: the first stream's up to the
// switch, then the second's, each of them shown.
TEST(RtmpStreamController, TheSecondStreamsPicturesFollowTheServersTransition)
{
    using media::stream::test::Bytes;
    using media::stream::test::encodedVideoTags;
    constexpr int kFrames = 8;
    Bytes firstPictures, secondPictures;
    const auto first = encodedVideoTags("switch-first", kFrames, "64x48", 0, "flv", &firstPictures);
    const auto second = encodedVideoTags("switch-second", kFrames, "128x96", 40 * kFrames, "flv", &secondPictures);
    ASSERT_EQ(first.size(), size_t(kFrames));
    ASSERT_EQ(second.size(), size_t(kFrames));
    const std::string status = R"([20, ["onStatus", 0, null, {"t": "object", "m": {"code": "NetStream.Play.)";
    const std::string transition = ", \"play\": [" + status + R"(Start", "level": "status", "details": "a"}}]]])"
        + ", \"play2\": [" + status + R"(Transition", "level": "status", "details": "b"}}]])" + mediaEntries(second) + "]";
    ServedStreams s({{"feed", R"([[4, 0, 0, "00000000000$id"])" + mediaEntries(first) + "]"}}, transition);
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    ScriptObject* a = s.stream();
    NetStreamCore* core = NetStreamCore::of(a);
    PictureDisplay display;
    core->playing().attachDisplay(&display);
    w.call(a, "setBufferTime", {w.heap.number(0.1)});
    w.call(a, "play", {w.text("a")});
    s.command(a, "feed" + std::to_string(core->streamId()));
    ASSERT_TRUE(w.tickUntil([&] { return !display.shown.empty(); }, "the first stream's first picture"));
    s.switchTo(a, "b");
    const uint32_t last = second.back().time;
    const bool allShown = w.tickUntil([&] { return display.shown.count(last) != 0; }, "the second stream's last picture");
    core->playing().detachDisplay(&display);
    EXPECT_TRUE(allShown);
    EXPECT_EQ(std::count(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Play.Transition"), 1);
    EXPECT_FALSE(core->rtmp().switching());
    EXPECT_EQ(core->streamName(), "b");
    // Each picture against its stream's decode; every one of the second
    // stream's reached the display.
    int secondShown = 0;
    for (const auto& [time, planes] : display.shown) {
        const bool isSecond = time >= int32_t(second.front().time);
        const auto& tags = isSecond ? second : first;
        const Bytes& decoded = isSecond ? secondPictures : firstPictures;
        const size_t bytes = decoded.size() / kFrames;
        const auto at = std::find_if(tags.begin(), tags.end(), [&](const auto& tag) { return int32_t(tag.time) == time; });
        ASSERT_NE(at, tags.end()) << "a picture at " << time << " ms, no stream's";
        ASSERT_EQ(planes.size(), bytes) << "the picture at " << time << " ms has the other stream's size";
        EXPECT_GT(psnr(planes.data(), decoded.data() + size_t(at - tags.begin()) * bytes, bytes), 40) << "picture at " << time << " ms";
        secondShown += isSecond;
    }
    EXPECT_EQ(secondShown, kFrames);
    s.finish();
}

// A server that refuses the published name: its Publish.BadName reaches
// onStatus, then the stream is closed (closeStream on the wire, no longer
// publishing); until the answer it publishes.
TEST(RtmpStreamController, AServersBadNameClosesThePublishingStream)
{
    ServedStreams s({}, R"(, "publish": [)" + statusReply("NetStream.Publish.BadName", "error") + "]");
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    size_t heard = 0;
    NetStreamCore* core = NetStreamCore::of(s.askedToPublish("taken", heard));
    EXPECT_TRUE(core->publishing());
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() > heard; }, "the refusal"));
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetStream.Publish.BadName");
    EXPECT_FALSE(core->publishing());
    EXPECT_EQ(core->mode(), NetStreamCore::Mode::Idle);
    const uint32_t refusedId = core->streamId();
    const auto sent = s.finish();
    ASSERT_EQ(sent.count(refusedId), 1u);
    const Lines& lines = sent.at(refusedId);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("\"publish\" 0 null \"taken\"", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "\"closeStream\" 0 null");
}

// A server that answers a publisher's close as servers do: its
// Unpublish.Success for the stream reaches onStatus after the close and
// changes nothing (the stream stays closed, nothing more goes out on it).
TEST(RtmpStreamController, AServersUnpublishSuccessAfterTheCloseReachesOnStatus)
{
    ServedStreams s({}, R"(, "publish": [)" + statusReply("NetStream.Publish.Start", "status") + R"(], "closeStream": [)"
            + statusReply("NetStream.Unpublish.Success", "status") + "]");
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    size_t heard = 0;
    ScriptObject* publisher = s.askedToPublish("live", heard);
    NetStreamCore* core = NetStreamCore::of(publisher);
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() > heard; }, "the publish's start"));
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetStream.Publish.Start");
    EXPECT_TRUE(core->publishing());
    w.call(publisher, "close");
    EXPECT_EQ(core->mode(), NetStreamCore::Mode::Idle);
    ASSERT_TRUE(w.tickUntil([&] { return w.recorder.lines.size() > heard + 1; }, "the server's unpublish"));
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetStream.Unpublish.Success");
    EXPECT_EQ(w.recorder.lines.size(), heard + 2);
    EXPECT_EQ(core->mode(), NetStreamCore::Mode::Idle);
    EXPECT_FALSE(core->publishing());
    const uint32_t id = core->streamId();
    const auto sent = s.finish();
    ASSERT_EQ(sent.count(id), 1u);
    EXPECT_EQ(sent.at(id), (Lines {"\"publish\" 0 null \"live\"", "\"closeStream\" 0 null"}));
}

// The reset decision of a live stream without a buffer time: a second play
// keeps what the direct queue holds; seven arguments with reset true
// empty it.
TEST(RtmpStreamController, ASecondPlayOfALiveStreamKeepsItsDataUnlessReset)
{
    ServedStreams s({{"feed", feed(false, {0, 40, 80})}});
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    ScriptObject* a = s.stream();
    NetStreamCore* core = NetStreamCore::of(a);
    w.call(a, "play", {w.text("live")});
    ASSERT_TRUE(core->directMode());
    ASSERT_TRUE(s.fed(a, "feed", 80));
    const uint64_t queued = core->trackBufferBytes(KmxTag::kVideoTrack);
    ASSERT_GT(queued, 0u);
    w.call(a, "play", {w.text("live")});
    EXPECT_EQ(core->trackBufferBytes(KmxTag::kVideoTrack), queued);
    w.call(a, "play", {w.text("live"), w.heap.number(0), w.heap.number(-1), ScriptAtom::boolean(true)});
    EXPECT_EQ(core->trackBufferBytes(KmxTag::kVideoTrack), 0u);
    const auto sent = s.finish();
    EXPECT_EQ(sent.at(2), (Lines {"\"play\" 0 null \"live\"", "\"play\" 0 null \"live\"", "\"play\" 0 null \"live\" 0 -1 true"}));
}

// The smart pause of recorded streams: a short buffer pauses raw and keeps
// filling until the server pause at min(max(60 s, 2 B), maxPause); past
// max(600 s, 2 B) the server pauses at once with the script's own
// arguments and the buffer goes; the server's Pause.Notify of a counted
// pause is swallowed; a resume or toggle undoes the raw pause.
TEST(RtmpStreamController, PausesRawUntilTheBufferIsLongEnough)
{
    ServedStreams s({{"feed", feed(true, {0, 1000, 2000, 3000, 4000, 5000})}, {"long", feed(true, {0, 700000})},
                     {"more", "[[9, null, 60000, \"12000084c0\"]]"}});
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    const struct {
        const char* feedName;
        double bufferTime;
        double maxPause;
        uint32_t span;
    } rows[] = {{"feed", 2, 600, 5000}, {"long", 2, 600, 700000}, {"long", 400, 1000, 700000}};
    std::vector<ScriptObject*> streams;
    for (const auto& row : rows) {
        ScriptObject* stream = s.stream();
        streams.push_back(stream);
        w.call(stream, "setBufferTime", {w.heap.number(row.bufferTime)});
        s.set(stream, NetStreamCore::kSetMaxPauseBufferTime, w.heap.number(row.maxPause));
        w.call(stream, "play", {w.text("vod")});
        ASSERT_TRUE(s.fed(stream, row.feedName, row.span)) << row.feedName;
        ASSERT_TRUE(NetStreamCore::of(stream)->playbackBuffer().recorded());
        w.call(stream, "pause", {ScriptAtom::boolean(true)});
    }
    NetStreamCore* raw = NetStreamCore::of(streams[0]);
    EXPECT_TRUE(raw->rtmp().rawPausedOnServer());
    EXPECT_EQ(raw->bufferLength(), 5000u) << "the raw pause keeps the buffer";
    EXPECT_EQ(NetStreamCore::of(streams[1])->bufferLength(), 0u) << "the server pause drops it";
    EXPECT_FALSE(NetStreamCore::of(streams[1])->rtmp().rawPausedOnServer());
    EXPECT_TRUE(NetStreamCore::of(streams[2])->rtmp().rawPausedOnServer());
    // The raw-paused buffer fills to 60 s: the next service pauses the
    // server. The third (limit min(800 s, maxPause 1000 s)) stays raw.
    ASSERT_TRUE(s.fed(streams[0], "more", 60000));
    ASSERT_TRUE(w.tickUntil([&] { return !raw->rtmp().rawPausedOnServer(); }, "the server pause"));
    // Resumes: a plain resume of the server-paused stream, a toggle of the raw one.
    w.call(streams[0], "pause", {ScriptAtom::boolean(false)});
    EXPECT_TRUE(NetStreamCore::of(streams[2])->playState().paused);
    w.call(streams[2], "pause");
    EXPECT_FALSE(NetStreamCore::of(streams[2])->playState().paused) << "a toggle resumes";
    const auto sent = s.finish();
    EXPECT_EQ(sent.at(2), (Lines {"\"play\" 0 null \"vod\"", "\"pauseRaw\" 0 null true 0", "\"pause\" 0 null true 0", "\"pause\" 0 null false 0"})) << ::testing::PrintToString(s.log);
    EXPECT_EQ(sent.at(3), (Lines {"\"play\" 0 null \"vod\"", "\"pause\" 0 null true"}));
    EXPECT_EQ(sent.at(4), (Lines {"\"play\" 0 null \"vod\"", "\"pauseRaw\" 0 null true 0", "\"pauseRaw\" 0 null false 0"}));
    // The server answers every "pause" with Pause.Notify: the two pauses
    // the streams counted are swallowed, the resume's is heard.
    EXPECT_EQ(std::count(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Pause.Notify"), 1)
        << ::testing::PrintToString(w.recorder.lines);
}

// Seeks with in-buffer seeking on: the current time is served from the
// buffer ("seekRaw"); past the end the server seeks and the stream's time
// is the target at once; a long buffer stops the server's delivery, and a
// forward seek near the end starts it again, once.
TEST(RtmpStreamController, SeeksInTheBufferOrOnTheServerAndSetsTheTransmit)
{
    std::vector<uint32_t> times;
    for (uint32_t t = 0; t <= 90000; t += 10000)
        times.push_back(t);
    times.insert(times.end(), {99000, 100000});
    ServedStreams s({{"feed", feed(true, {0, 1000, 2000, 3000, 4000, 5000})}, {"long", feed(true, times)}});
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    ScriptObject* shortOne = s.stream();
    ScriptObject* longOne = s.stream();
    for (ScriptObject* stream : {shortOne, longOne}) {
        w.call(stream, "setBufferTime", {w.heap.number(2)});
        s.set(stream, NetStreamCore::kSetInBufferSeek, ScriptAtom::boolean(true));
        w.call(stream, "play", {w.text("vod")});
    }
    ASSERT_TRUE(s.fed(shortOne, "feed", 5000));
    ASSERT_TRUE(s.fed(longOne, "long", 100000));
    w.call(shortOne, "seek", {w.heap.number(0)});
    w.call(shortOne, "seek", {w.heap.number(20000)});
    EXPECT_EQ(NetStreamCore::of(shortOne)->playState().streamTime, 20);
    EXPECT_EQ(NetStreamCore::of(shortOne)->bufferLength(), 0u);
    NetStreamCore* core = NetStreamCore::of(longOne);
    w.call(longOne, "seek", {w.heap.number(0)});
    EXPECT_TRUE(core->rtmp().transmitStopped());
    w.call(longOne, "seek", {w.heap.number(99500)});
    EXPECT_FALSE(core->rtmp().transmitStopped());
    w.call(longOne, "seek", {w.heap.number(99800)});
    const auto sent = s.finish();
    EXPECT_EQ(sent.at(2), (Lines {"\"play\" 0 null \"vod\"", "\"seekRaw\" 0 null 0", "\"seek\" 0 null 20000"}))
        << ::testing::PrintToString(s.log);
    EXPECT_EQ(sent.at(3), (Lines {"\"play\" 0 null \"vod\"", "\"seekRaw\" 0 null 0", "\"stopTransmit\" 0 null false 0", "\"seekRaw\" 0 null 99500",
                                  "\"startTransmit\" 0 null false 99500", "\"seekRaw\" 0 null 99800"}))
        << ::testing::PrintToString(s.log);
}

// A group stream (made with a "G:" specifier) has no peer session on a
// server connection: its play fails here and sends nothing, and its close
// with delete sends closeStream but no deleteStream; a server stream's
// close with delete sends both.
TEST(RtmpStreamController, AGroupStreamIsNeverDeletedOnTheServer)
{
    ServedStreams s({});
    ASSERT_TRUE(s.server.ready());
    StreamWorld& w = s.w;
    ScriptObject* group = s.stream({w.text("G:0101010c0b0e")});
    ScriptObject* plain = s.stream();
    w.call(group, "play", {w.text("shared")});
    EXPECT_EQ(w.recorder.lines.back(), "onStatus NetStream.Play.Failed");
    NetStreamCore::of(group)->close(true);
    NetStreamCore::of(plain)->close(true);
    const auto sent = s.finish();
    EXPECT_EQ(sent.at(2), (Lines {"\"closeStream\" 0 null"}));
    EXPECT_EQ(sent.at(3), (Lines {"\"closeStream\" 0 null"}));
    const Lines commands = linesOf(s.log, "command ");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "\"deleteStream\" 0 null 3"), 1) << ::testing::PrintToString(commands);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.find("deleteStream") != std::string::npos; }), 1);
}

} // namespace
