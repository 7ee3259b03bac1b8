// The NetStream core driven through its dispatcher over a recording
// connection: what it sends is drained from its send channels and read by
// stream_messages.py (over amf.py, written from the published AMF0
// format), and the data messages it is given are written by the same peer.

#include "media/stream/core/NetStreamCore.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/core/StreamConnectionLink.h"
#include "tests/media/stream/core/ClientMethods.h"
#include "tests/media/stream/core/RecordingLink.h"
#include "tests/media/stream/play/KmxFixtures.h"
#include "net/realtime/rtmp/RtmpHandoff.h"
#include "net/realtime/rtmp/RtmpStreamEndpoint.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace media::stream {
namespace {

using test::Link;
using test::Record;
using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;

const std::string kPeer = std::string("python3 ") + QX_SOURCE_DIR + "/tests/media/stream/core/stream_messages.py";

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// The peer's reading of the records, one line each.
std::vector<std::string> describe(const std::vector<Record>& records)
{
    std::string text;
    for (const Record& r : records)
        text += std::to_string(r.kind) + " " + std::to_string(r.streamId) + " " + hexOf(r.bytes) + "\n";
    const std::string path = qx::test::temporaryPath("messages.txt");
    qx::test::writeFile(path, text);
    const qx::test::ToolRun run = qx::test::runShell(kPeer + " describe " + path + " 2>&1");
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The peer's AMF0 bytes of a JSON list of values.
std::vector<uint8_t> amf0(const std::string& json)
{
    const qx::test::ToolRun run = qx::test::runShell(kPeer + " write '" + json + "' 2>&1");
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < run.output.size() && run.output[i] != '\n'; i += 2)
        out.push_back(uint8_t(std::stoi(run.output.substr(i, 2), nullptr, 16)));
    return out;
}

std::unique_ptr<KmxTag> message(uint8_t kind, uint32_t timestamp, const std::vector<uint8_t>& payload)
{
    auto tag = std::make_unique<KmxTag>(uint32_t(payload.size()));
    tag->setKind(kind);
    EXPECT_TRUE(tag->resize(uint32_t(payload.size())));
    std::copy(payload.begin(), payload.end(), tag->data());
    tag->setTimestamp(timestamp);
    return tag;
}

// A core that also records its data events.
class EventStream final : public NetStreamCore {
public:
    using NetStreamCore::NetStreamCore;
    std::vector<std::string> events;

protected:
    void dispatchDataEvent(uint32_t timestamp, std::string_view name, std::span<const ScriptAtom> values) override
    {
        events.push_back(std::string(name) + " " + std::to_string(timestamp) + " " + std::to_string(values.size()));
    }
};

using Host = test::RecordingHost<EventStream>;

struct World {
    World()
    {
        connection->setKind(NetStreamCore::kConnectionKind);
        stream->setMemberByName("__proto__", ScriptAtom::object(proto));
        const ScriptAtom args[] = {ScriptAtom::object(stream), ScriptAtom::object(connection), heap.string("connectToVRN")};
        invoke(NetStreamCore::kConstructLegacy, args);
        for (const char* name : {"onMetaData", "onCuePoint", "onPlayStatus", "play", "onStatus"})
            client.install(stream, name);
    }
    // The stream leaves the recording connection before that goes.
    ~World()
    {
        if (NetStreamCore* core = NetStreamCore::of(stream))
            core->detach();
    }
    ScriptAtom invoke(int32_t id, std::span<const ScriptAtom> args)
    {
        ScriptAtom result;
        NativeCall call {heap, stream, id, args, result};
        NetStreamCore::invoke(call, host);
        return result;
    }
    ScriptAtom invoke(int32_t id, std::initializer_list<ScriptAtom> args = {}) { return invoke(id, std::span<const ScriptAtom>(args.begin(), args.size())); }
    double number(int32_t id) { return legacy::atomToNumber(invoke(id)); }
    // A named command: the stream, the name, the responder, the arguments.
    void command(const char* name, ScriptAtom responder, std::vector<ScriptAtom> rest = {})
    {
        std::vector<ScriptAtom> args {ScriptAtom::object(stream), heap.string(name), responder};
        args.insert(args.end(), rest.begin(), rest.end());
        invoke(NetStreamCore::kCall, args);
    }
    EventStream& core() { return *static_cast<EventStream*>(NetStreamCore::of(stream)); }
    // Everything sent so far: the connection's own, then each channel's.
    std::vector<Record> drain()
    {
        std::vector<Record> out = link.sent;
        link.sent.clear();
        for (int i = 0; i < NetStreamCore::kChannelCount; ++i) {
            qnet::RtmpMessageSource& source = core().channel(i);
            uint32_t id = 0, time = 0;
            while (KmxTag* m = source.nextMessage(uint32_t(i), id, time)) {
                out.push_back({m->kind(), id, {m->data(), m->data() + m->dataSize()}});
                delete m;
            }
        }
        return out;
    }

    legacy::ScriptHeap heap;
    Link link {heap};
    Host host {link};
    ScriptObject* connection = heap.makeObject();
    ScriptObject* stream = heap.makeObject();
    ScriptObject* proto = heap.makeObject();
    legacy::ScriptObjectRoot roots[3] {legacy::ScriptObjectRoot(connection), legacy::ScriptObjectRoot(stream), legacy::ScriptObjectRoot(proto)};
    qx::test::ClientMethods client {heap};
};

TEST(NetStreamDispatcher, ConstructionAndDefaults)
{
    World w;
    ASSERT_NE(NetStreamCore::of(w.stream), nullptr);
    EXPECT_EQ(w.stream->kind(), NetStreamCore::kLegacyKind);
    EXPECT_EQ(w.link.linked, 1);
    EXPECT_EQ(w.core().connectionUri(), "rtmp://example.test/app");
    const std::pair<int32_t, double> defaults[] = {
        {NetStreamCore::kGetBufferTime, 0}, {NetStreamCore::kGetMaxPauseBufferTime, 600}, {NetStreamCore::kGetBackBufferTime, 3},
        {NetStreamCore::kGetBufferTimeMax, 0}, {NetStreamCore::kGetTime, 0}, {NetStreamCore::kGetCurrentFps, 0},
        {NetStreamCore::kGetVideoCodecID, 2048}, {NetStreamCore::kGetAudioCodecID, 128}, {NetStreamCore::kGetTotalFrames, 0},
    };
    for (const auto& [id, expected] : defaults)
        EXPECT_EQ(w.number(id), expected) << "method " << id;
    // The prototype's properties, once.
    EXPECT_TRUE(w.proto->flags() & ScriptObject::kNativePropertiesInstalled);
    EXPECT_TRUE(w.proto->hasMember("videocodec"));
    // A connection whose URI is "null" leaves the URI empty; a connection
    // object of another kind makes no core.
    World progressive;
    Link toNull(progressive.heap);
    toNull.toNull = true;
    NetStreamCore onNull(progressive.heap, toNull);
    EXPECT_EQ(onNull.connectionUri(), "");
    ScriptObject* other = w.heap.makeObject();
    legacy::ScriptObjectRoot hold(other);
    const ScriptAtom bad[] = {ScriptAtom::object(other), ScriptAtom::object(w.heap.makeObject()), ScriptAtom::null()};
    ScriptAtom result;
    NativeCall call {w.heap, other, NetStreamCore::kConstructLegacy, bad, result};
    NetStreamCore::invoke(call, w.host);
    EXPECT_EQ(NetStreamCore::of(other), nullptr);
}

TEST(NetStreamDispatcher, BufferTimeClamps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool progressive;
        double seconds;
        uint32_t ms;
    };
    const Case cases[] = {
        {true, 1, 2000}, {false, 1, 1000}, {false, -5, 0}, {true, -5, 2000}, {false, 5000000, 4294967295u},
        {false, nan, 4294967295u}, {true, nan, 4294967295u}, {false, 1.5, 1500}, {false, 0, 0},
    };
    for (const Case& c : cases) {
        World w;
        w.link.toNull = c.progressive;
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(c.seconds)});
        EXPECT_EQ(w.core().bufferTime(), c.ms) << c.seconds << (c.progressive ? " progressive" : " server");
        EXPECT_EQ(w.number(NetStreamCore::kGetBufferTime), c.ms / 1000.0);
    }
}

TEST(NetStreamDispatcher, ClampedSetters)
{
    struct Case {
        int32_t setter, getter;
        double seconds, expected;
    };
    const Case cases[] = {
        {NetStreamCore::kSetMaxPauseBufferTime, NetStreamCore::kGetMaxPauseBufferTime, -3, 0},
        {NetStreamCore::kSetMaxPauseBufferTime, NetStreamCore::kGetMaxPauseBufferTime, 5000000, 4294967.295},
        {NetStreamCore::kSetBackBufferTime, NetStreamCore::kGetBackBufferTime, 2.5, 2.5},
        {NetStreamCore::kSetBackBufferTime, NetStreamCore::kGetBackBufferTime, std::nan(""), 0},
    };
    for (const Case& c : cases) {
        World w;
        w.invoke(c.setter, {w.heap.number(c.seconds)});
        EXPECT_DOUBLE_EQ(w.number(c.getter), c.expected) << c.setter << " " << c.seconds;
    }
    // bufferTimeMax: ignored without a buffer time and on a recorded
    // stream, stored on a live one with a buffer time.
    World w;
    w.invoke(NetStreamCore::kSetBufferTimeMax, {w.heap.number(4)});
    EXPECT_EQ(w.number(NetStreamCore::kGetBufferTimeMax), 0);
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(2)});
    w.core().playbackBuffer().setRecorded(true);
    w.invoke(NetStreamCore::kSetBufferTimeMax, {w.heap.number(4)});
    EXPECT_EQ(w.number(NetStreamCore::kGetBufferTimeMax), 0);
    w.core().playbackBuffer().setRecorded(false);
    w.invoke(NetStreamCore::kSetBufferTimeMax, {w.heap.number(4)});
    EXPECT_EQ(w.number(NetStreamCore::kGetBufferTimeMax), 4);
}

TEST(NetStreamDispatcher, CommandsForTheServer)
{
    World w;
    w.link.now = 1234;
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(2)});
    // The stream id arrives: the SetBufferLength control goes first.
    w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(7)});
    ScriptObject* responder = w.heap.makeObject();
    legacy::ScriptObjectRoot hold(responder);
    w.command("play", ScriptAtom::null(), {w.heap.string("clip"), w.heap.number(1500)});
    w.command("receiveAudio", ScriptAtom::object(responder), {ScriptAtom::boolean(false)});
    w.command("custom", ScriptAtom::object(responder));
    w.invoke(NetStreamCore::kCall, {ScriptAtom::object(w.stream)});   // too few: nothing
    w.invoke(NetStreamCore::kCall, {ScriptAtom::object(w.stream), w.heap.number(3), ScriptAtom::null()});   // no name: nothing
    EXPECT_EQ(describe(w.drain()), (std::vector<std::string> {
        "4 0: 0003000000070000" "07d0",
        "20 7: \"play\" 0 null \"clip\" 1500",
        "20 7: \"receiveAudio\" 2 null false",
        "20 7: \"custom\" 3 null",
    }));
    EXPECT_EQ(w.core().mode(), NetStreamCore::Mode::Playing);
    EXPECT_FALSE(w.core().decoderChoiceOpen());
    // close: closeStream on the stream; leaving the connection also
    // deletes it there.
    w.invoke(NetStreamCore::kClose);
    w.core().detach();
    EXPECT_EQ(describe(w.link.sent), (std::vector<std::string> {"20 0: \"deleteStream\" 0 null 7"}));
    EXPECT_EQ(w.link.linked, 0);
}

TEST(NetStreamDispatcher, CloseSendsCloseStream)
{
    World w;
    w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(3)});
    w.invoke(NetStreamCore::kClose);
    EXPECT_EQ(describe(w.drain()), (std::vector<std::string> {"20 3: \"closeStream\" 0 null"}));
    // While the stream's own status is delivered, close waits for the next play.
    w.core().setDispatchingStatus(true);
    w.invoke(NetStreamCore::kClose);
    w.core().setDispatchingStatus(false);
    EXPECT_TRUE(w.core().closeDeferred());
    EXPECT_TRUE(w.drain().empty());
    w.command("play", ScriptAtom::null(), {w.heap.string("next")});
    EXPECT_FALSE(w.core().closeDeferred());
    EXPECT_EQ(describe(w.drain()), (std::vector<std::string> {"20 3: \"closeStream\" 0 null", "20 3: \"play\" 0 null \"next\""}));
}

TEST(NetStreamDispatcher, NothingGoesFromAProgressiveStream)
{
    World w;
    w.link.toNull = true;
    w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(1)});
    ScriptObject* responder = w.heap.makeObject();
    legacy::ScriptObjectRoot hold(responder);
    w.command("custom", ScriptAtom::object(responder), {w.heap.number(1)});
    w.command("publish", ScriptAtom::null(), {w.heap.string("name")});
    w.invoke(NetStreamCore::kSend, {w.heap.string("onCuePoint")});
    w.invoke(NetStreamCore::kClose);
    EXPECT_TRUE(w.drain().empty());
    EXPECT_EQ(w.link.nextCall, 2u);
}

TEST(NetStreamDispatcher, SendOnlyWhilePublishing)
{
    for (uint32_t encoding : {0u, 3u}) {
        World w;
        w.link.encoding = encoding;
        w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(4)});
        w.invoke(NetStreamCore::kSend, {w.heap.string("early")});
        w.command("publish", ScriptAtom::null(), {w.heap.string("live"), w.heap.string("live")});
        ScriptObject* info = w.heap.makeObject();
        legacy::ScriptObjectRoot hold(info);
        info->setMemberByName("width", w.heap.number(320));
        w.invoke(NetStreamCore::kSend, {w.heap.string("@setDataFrame"), w.heap.string("onMetaData"), ScriptAtom::object(info)});
        w.invoke(NetStreamCore::kSend, {});
        const std::string command = encoding ? "17" : "20";
        const std::string data = encoding ? "15" : "18";
        EXPECT_EQ(describe(w.drain()), (std::vector<std::string> {
            command + " 4: \"publish\" 0 null \"live\" \"live\"",
            data + " 4: \"@setDataFrame\" \"onMetaData\" {width=320}",
        })) << "encoding " << encoding;
    }
}

TEST(NetStreamDispatcher, InfoMembers)
{
    World w;
    const auto read = [&](const char* name) {
        ScriptObject* info = w.invoke(NetStreamCore::kGetInfo).objectValue();
        EXPECT_NE(info, nullptr);
        return info ? legacy::atomToNumber(info->getMember(name)) : -1;
    };
    for (const char* name : {"currentBytesPerSecond", "byteCount", "droppedFrames", "dataBufferLength", "SRTT", "videoLossRate"})
        EXPECT_EQ(read(name), 0) << name;
    // What came in, by kind; what is buffered on the data track, with a
    // held Play.Complete.
    w.core().endpoint().countReceivedBytes(8, 100);
    w.core().endpoint().countReceivedBytes(9, 50);
    w.core().endpoint().countReceivedBytes(18, 7);
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(5)});
    const std::vector<uint8_t> cue = amf0(R"(["onCuePoint", 1])");
    w.core().receiveDataMessage(message(18, 1000, cue));
    w.core().receiveDataMessage(message(18, 3500, cue));
    const std::vector<uint8_t> complete = amf0(R"(["onPlayStatus", {"t":"object","m":{"code":"NetStream.Play.Complete"}}])");
    EXPECT_FALSE(w.core().pollDataMessage(message(18, 10, complete)));
    const std::pair<const char*, double> expected[] = {
        {"byteCount", 157}, {"audioByteCount", 100}, {"videoByteCount", 50}, {"dataByteCount", 7},
        {"dataBufferByteLength", double(2 * cue.size() + complete.size())}, {"dataBufferLength", 2.5},
        {"audioBufferByteLength", 0}, {"videoBufferLength", 0},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(read(name), value) << name;
}

// A server stream that publishes: with a buffer time its device media
// waits in the publish queue (the connection's writer pulls it), and info
// and bufferLength read that queue on the publish clock (from the publish
// call); the close empties it. Without a buffer time the media goes
// straight onto the stream's channels, its id on each.
TEST(NetStreamDispatcher, PublishingInfoReadsThePublishQueue)
{
    for (const double bufferTime : {1.0, 0.0}) {
        SCOPED_TRACE(bufferTime);
        World w;
        const auto read = [&](const char* name) { return legacy::atomToNumber(w.invoke(NetStreamCore::kGetInfo).objectValue()->getMember(name)); };
        w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(4)});
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(bufferTime)});
        w.link.now = 5000;
        w.command("publish", ScriptAtom::null(), {w.heap.string("cam"), w.heap.string("live")});
        w.drain();
        const double commandBytes = read("dataByteCount");   // the publish command's
        w.core().publishMedia(test::deviceMessage(9, 5000, std::vector<uint8_t>(100, 0x12)));   // a key frame
        w.core().publishMedia(test::deviceMessage(8, 5100, std::vector<uint8_t>(20, 0x2e)));
        w.core().publishMedia(test::deviceMessage(9, 5400, std::vector<uint8_t>(30, 0x22)));
        w.core().publishMedia(test::deviceMessage(18, 5400, std::vector<uint8_t>(5, 0x02)));   // not media: dropped
        EXPECT_EQ(read("videoByteCount"), 130);
        EXPECT_EQ(read("audioByteCount"), 20);
        EXPECT_EQ(read("dataByteCount"), commandBytes);
        if (bufferTime > 0) {
            EXPECT_EQ(read("videoBufferByteLength"), 130);
            EXPECT_EQ(read("audioBufferByteLength"), 20);
            EXPECT_DOUBLE_EQ(read("videoBufferLength"), 0.4);
            EXPECT_DOUBLE_EQ(w.number(NetStreamCore::kGetBufferLength), 0.4);
            EXPECT_TRUE(w.drain().empty()) << "nothing on the channels";
        } else {
            EXPECT_EQ(read("videoBufferByteLength"), 0);
            EXPECT_EQ(w.number(NetStreamCore::kGetBufferLength), 0);
            std::vector<std::pair<uint8_t, uint32_t>> sent;
            for (const Record& r : w.drain())
                sent.emplace_back(r.kind, uint32_t(r.bytes.size()));
            EXPECT_EQ(sent, (std::vector<std::pair<uint8_t, uint32_t>> {{8, 20}, {9, 100}, {9, 30}})) << "audio's channel drains first";
        }
        w.invoke(NetStreamCore::kClose);
        EXPECT_FALSE(w.core().publishing());
        EXPECT_EQ(read("videoBufferByteLength"), 0);
        EXPECT_EQ(w.core().publishQueue().span(), 0u);
        // Not publishing: a device's media goes nowhere.
        w.drain();
        w.core().publishMedia(test::deviceMessage(9, 6000, std::vector<uint8_t>(10, 0x12)));
        EXPECT_TRUE(w.drain().empty());
    }
}

// What an unbuffered publisher's channels still hold when a buffer time is
// set while it publishes is dropped: from then on the publish queue carries
// its media. Set to 0, or not set, the channels keep it for the writer.
TEST(NetStreamDispatcher, ABufferTimeSetWhilePublishingDropsWhatTheChannelsHold)
{
    const struct {
        const char* name;
        double bufferTime;   // set after the media; -1: not set
        size_t mediaSent;
    } rows[] = {
        {"not set", -1, 3},
        {"set to 0", 0, 3},
        {"set to 2 s", 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        World w;
        w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(4)});
        w.link.now = 5000;
        w.command("publish", ScriptAtom::null(), {w.heap.string("cam"), w.heap.string("live")});
        w.drain();
        w.core().publishMedia(test::deviceMessage(9, 5000, std::vector<uint8_t>(100, 0x12)));
        w.core().publishMedia(test::deviceMessage(8, 5100, std::vector<uint8_t>(20, 0x2e)));
        w.core().publishMedia(test::deviceMessage(9, 5400, std::vector<uint8_t>(30, 0x22)));
        if (row.bufferTime >= 0)
            w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(row.bufferTime)});
        EXPECT_TRUE(w.core().publishing());
        size_t media = 0;
        for (const Record& r : w.drain())
            media += r.kind == 8 || r.kind == 9;
        EXPECT_EQ(media, row.mediaSent);
        // Later media takes the queue when buffered, the channels when not.
        w.core().publishMedia(test::deviceMessage(9, 5500, std::vector<uint8_t>(10, 0x12)));
        EXPECT_EQ(w.drain().size(), row.bufferTime > 0 ? 0u : 1u);
    }
}

// The publish queue's reports reach the client from the stream's service:
// a fourth picture past the 1 s buffer time raises Buffer.Full, posted once
// however often the service runs within the second.
TEST(NetStreamDispatcher, APublishQueuePastItsBufferTimeReportsFull)
{
    World w;
    w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(4)});
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(1)});
    w.link.now = 5000;
    w.command("publish", ScriptAtom::null(), {w.heap.string("cam"), w.heap.string("live")});
    for (const uint32_t time : {5000u, 5600u, 6200u, 6700u}) {
        auto tag = std::make_unique<KmxTag>(1);
        tag->setKind(KmxTag::kVideo);
        tag->setDataSize(1);
        tag->data()[0] = time == 5000 ? 0x12 : 0x22;
        tag->setTimestamp(time);
        w.link.now = time;
        w.core().publishMedia(std::move(tag));
    }
    const auto full = [&] { return std::count(w.client.lines.begin(), w.client.lines.end(), "onStatus NetStream.Buffer.Full"); };
    EXPECT_EQ(full(), 0) << "nothing before the service";
    w.core().service();
    w.core().service();
    EXPECT_EQ(full(), 1) << ::testing::PrintToString(w.client.lines);
}

// ---- Data messages ----

TEST(NetStreamData, DroppedWaitingAndHeldMessages)
{
    World w;
    const std::vector<uint8_t> cue = amf0(R"(["onCuePoint", "first"])");
    // AMF3 data: a leading 0 is skipped, anything else drops the message.
    std::vector<uint8_t> wrapped {0};
    wrapped.insert(wrapped.end(), cue.begin(), cue.end());
    std::vector<uint8_t> bad = wrapped;
    bad[0] = 1;
    EXPECT_FALSE(w.core().pollDataMessage(message(15, 0, bad)));
    EXPECT_TRUE(w.core().pollDataMessage(message(15, 0, wrapped)));
    EXPECT_EQ(w.client.lines, (std::vector<std::string> {"onCuePoint first"}));

    // At the end of the data, what is still queued goes first when due.
    {
        World end;
        end.invoke(NetStreamCore::kSetBufferTime, {end.heap.number(1)});
        end.core().playState().streamTime = 5;
        end.core().receiveDataMessage(message(18, 100, amf0(R"(["onCuePoint", "past"])")));
        end.core().receiveDataMessage(message(18, 9000, amf0(R"(["onCuePoint", "ahead"])")));
        end.core().markEndOfStreamData();
        EXPECT_EQ(end.core().pollDataMessages(), 1);
        EXPECT_EQ(end.client.lines, (std::vector<std::string> {"onCuePoint past"}));
        EXPECT_TRUE(end.core().endOfStreamDataPending());
    }

    // Buffered: a message ahead of the playback position waits for it.
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(1)});
    w.core().receiveDataMessage(message(18, 5000, amf0(R"(["onCuePoint", "later"])")));
    EXPECT_FALSE(w.core().pollDataMessage());
    w.core().playState().streamTime = 4.9;
    EXPECT_FALSE(w.core().pollDataMessage());
    w.core().playState().streamTime = 5.0;
    EXPECT_TRUE(w.core().pollDataMessage());
    EXPECT_EQ(w.client.lines.back(), "onCuePoint later");
    EXPECT_DOUBLE_EQ(w.core().time(), 5.0);

    // Without a buffer time and without audio, nothing paces data.
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(0)});
    w.core().receiveDataMessage(message(18, 90000, amf0(R"(["onCuePoint", "now"])")));
    EXPECT_EQ(w.core().pollDataMessages(), 1);
    EXPECT_EQ(w.client.lines.back(), "onCuePoint now");

    // An early Play.Complete is held, only the last one; at the end of the
    // data it reaches onPlayStatus once.
    const std::string complete = R"(["onPlayStatus", {"t":"object","m":{"code":"NetStream.Play.Complete","level":"status"}}])";
    const size_t before = w.client.lines.size();
    EXPECT_FALSE(w.core().pollDataMessage(message(18, 100, amf0(complete))));
    EXPECT_FALSE(w.core().pollDataMessage(message(18, 200, amf0(complete))));
    ASSERT_NE(w.core().pendingPlayComplete(), nullptr);
    EXPECT_EQ(w.core().pendingPlayComplete()->timestamp(), 200u);
    EXPECT_EQ(w.client.lines.size(), before);
    w.core().markEndOfStreamData();
    EXPECT_EQ(w.core().pollDataMessages(), 1);
    EXPECT_FALSE(w.core().endOfStreamDataPending());
    EXPECT_EQ(w.client.lines.back(), "onPlayStatus NetStream.Play.Complete");
    EXPECT_EQ(w.client.lines.size(), before + 1);
    EXPECT_EQ(w.core().pollDataMessages(), 0);
}

TEST(NetStreamData, HandlersMetadataAndReservedNames)
{
    struct Case {
        const char* values;
        const char* client;   // empty: no call
        const char* event;    // empty: no event
    };
    const Case cases[] = {
        {R"(["onCuePoint", "a", 2])", "onCuePoint a", "onCuePoint 40 2"},
        {R"(["play", "x"])", "", ""},
        {R"(["onStatus", {"t":"object","m":{"code":"x"}}])", "", ""},
        {R"(["|RtmpSampleAccess", true, false])", "", ""},
        {R"([3, "onCuePoint"])", "", ""},
        {R"(["onUnheard", 1])", "", "onUnheard 40 1"},
    };
    for (const Case& c : cases) {
        World w;
        const std::vector<uint8_t> bytes = amf0(c.values);
        w.core().dispatchDataMessage(bytes.data(), bytes.size(), 40);
        EXPECT_EQ(w.client.lines, std::string(c.client).empty() ? std::vector<std::string> {} : std::vector<std::string> {c.client}) << c.values;
        EXPECT_EQ(w.core().events, std::string(c.event).empty() ? std::vector<std::string> {} : std::vector<std::string> {c.event}) << c.values;
    }
    World w;
    const std::vector<uint8_t> access = amf0(R"(["|RtmpSampleAccess", true, false])");
    w.core().dispatchDataMessage(access.data(), access.size(), 0);
    EXPECT_TRUE(w.core().audioSampleAccess());
    EXPECT_FALSE(w.core().videoSampleAccess());

    // onMetaData: kept, and its size and frame rate read; a negative side
    // leaves both 0.
    struct Size {
        const char* members;
        int32_t width, height;
        double rate;
    };
    const Size sizes[] = {
        {R"({"width":-5,"height":100,"framerate":25})", 0, 0, 25},
        {R"({"width":320,"height":240,"videoframerate":12.5})", 320, 240, 12.5},
        {R"({"height":240})", 0, 240, std::nan("")},
    };
    for (const Size& s : sizes) {
        World m;
        const std::vector<uint8_t> bytes = amf0(std::string(R"(["onMetaData", {"t":"ecma","length":0,"m":)") + s.members + "}]");
        EXPECT_TRUE(m.core().pollDataMessage(message(18, 0, bytes)));
        EXPECT_EQ(m.core().videoWidth(), s.width) << s.members;
        EXPECT_EQ(m.core().videoHeight(), s.height) << s.members;
        if (std::isnan(s.rate))
            EXPECT_TRUE(std::isnan(m.core().metadataFrameRate()));
        else
            EXPECT_EQ(m.core().metadataFrameRate(), s.rate);
        EXPECT_EQ(m.core().keptMetadata(), bytes);
        EXPECT_EQ(m.client.lines, (std::vector<std::string> {"onMetaData object"}));
    }
}

TEST(NetStreamData, FrameRate)
{
    World w;
    // 16 frames in 500 ms: 15 intervals over 500 ms.
    for (int i = 0; i < 16; ++i) {
        w.link.now = 1000 + uint32_t(i * 500 / 15);
        w.core().countFrame(true);
    }
    EXPECT_DOUBLE_EQ(w.core().currentFps(), 30);
    // Without a new frame the rate counts up to now.
    w.link.now = 1500 + 500;
    w.core().countFrame(false);
    EXPECT_DOUBLE_EQ(w.core().currentFps(), 16);
    // After more than 4 s without a frame: 0, and the count starts over.
    w.link.now = 1500 + 4001;
    w.core().countFrame(false);
    EXPECT_EQ(w.core().currentFps(), 0);
    EXPECT_EQ(w.core().decodedFrames(), 0u);
    EXPECT_EQ(w.number(NetStreamCore::kGetCurrentFps), 0);

    // 16 frames within one millisecond leave the rate as it was.
    World same;
    same.link.now = 7;
    for (int i = 0; i < 40; ++i)
        same.core().countFrame(true);
    EXPECT_EQ(same.core().currentFps(), 0);
    EXPECT_EQ(same.number(NetStreamCore::kGetTotalFrames), 40);
    same.core().countFrame(false);
    EXPECT_EQ(same.core().currentFps(), 0);
}

TEST(NetStreamData, ServerCommandsOnTheStream)
{
    World w;
    const std::vector<uint8_t> status = amf0(R"(["onStatus", 0, null, {"t":"object","m":{"code":"NetStream.Play.Start","level":"status"}}])");
    w.core().onCommandMessage(status.data(), status.size());
    const std::vector<uint8_t> call = amf0(R"(["onCuePoint", 0, null, "fromServer"])");
    w.core().onCommandMessage(call.data(), call.size());
    const std::vector<uint8_t> reserved = amf0(R"(["play", 0, null, "x"])");
    w.core().onCommandMessage(reserved.data(), reserved.size());
    const std::vector<uint8_t> cut(status.begin(), status.begin() + 20);
    w.core().onCommandMessage(cut.data(), cut.size());
    EXPECT_EQ(w.client.lines, (std::vector<std::string> {"onStatus NetStream.Play.Start", "onCuePoint fromServer"}));
}

// A failure that ends playback, in any case, lets the kept metadata go
// before the stream's onStatus hears it; other codes keep it.
TEST(NetStreamData, PlayFailuresReleaseTheMetadataFirst)
{
    struct Case {
        const char* code;
        bool released;
    };
    const Case cases[] = {
        {"netstream.play.failed", true}, {"NetStream.Play.StreamNotFound", true}, {"NETSTREAM.PLAY.FILESTRUCTUREINVALID", true},
        {"NetStream.Play.Stop", false}, {"NetStream.Play.Failed.Not", false},
    };
    for (const Case& c : cases) {
        World w;
        const std::vector<uint8_t> metadata = amf0(R"(["onMetaData", {"t":"object","m":{"width":2}}])");
        w.core().dispatchDataMessage(metadata.data(), metadata.size(), 0);
        ASSERT_FALSE(w.core().keptMetadata().empty());
        // The stream's own onStatus looks at what the core keeps.
        struct Look final : legacy::NativeHandler {
            NetStreamCore* core = nullptr;
            int heard = 0;
            bool keptWhenHeard = false;
            void call(NativeCall&) override
            {
                ++heard;
                keptWhenHeard = !core->keptMetadata().empty();
            }
        } look;
        look.core = &w.core();
        w.stream->setMemberByName("onStatus", ScriptAtom::object(w.heap.makeNativeFunction(&look, 0)));
        const std::vector<uint8_t> status = amf0(std::string(R"(["onStatus", 0, null, {"t":"object","m":{"code":")") + c.code + R"(","level":"error"}}])");
        w.core().onCommandMessage(status.data(), status.size());
        EXPECT_EQ(look.heard, 1) << c.code;
        EXPECT_EQ(look.keptWhenHeard, !c.released) << c.code;
        EXPECT_EQ(w.core().keptMetadata().empty(), c.released) << c.code;
    }
}

// The script's buffer time and what the server hears of it: the 10-byte
// SetBufferLength (event 3, the stream id, the ms) once per change, only
// for a stream that has its id on a server's connection; the keep-buffered
// option keeps 0 as 1 ms.
TEST(NetStreamBufferTime, SetBufferLengthOncePerChange)
{
    const auto controls = [](World& w) {
        std::vector<std::vector<uint8_t>> out;
        for (const Record& r : w.drain())
            if (r.kind == 4)
                out.push_back(r.bytes);
        return out;
    };
    const std::vector<uint8_t> twoSeconds = {0x00, 0x03, 0, 0, 0, 7, 0x00, 0x00, 0x07, 0xD0};
    {
        World w;
        w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(7)});
        w.drain();
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(2)});
        EXPECT_EQ(controls(w), (std::vector<std::vector<uint8_t>> {twoSeconds}));
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(2)});
        EXPECT_TRUE(controls(w).empty()) << "the same value again";
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(0)});
        EXPECT_EQ(controls(w), (std::vector<std::vector<uint8_t>> {{0x00, 0x03, 0, 0, 0, 7, 0, 0, 0, 0}}));
        EXPECT_TRUE(w.core().playState().zeroBuffer);
    }
    {
        // Before the id: nothing now; the id's arrival sends the value.
        World w;
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(2)});
        EXPECT_TRUE(controls(w).empty());
        w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(7)});
        EXPECT_EQ(controls(w), (std::vector<std::vector<uint8_t>> {twoSeconds}));
    }
    {
        // A progressive stream tells nobody.
        World w;
        w.link.toNull = true;
        w.invoke(NetStreamCore::kStreamIdAssigned, {ScriptAtom::object(w.stream), w.heap.number(7)});
        w.drain();
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(3)});
        EXPECT_TRUE(controls(w).empty());
    }
    {
        World w;
        w.core().setStreamOptions(NetStreamCore::kOptionKeepBuffered);
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(3)});
        w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(0)});
        EXPECT_EQ(w.core().bufferTime(), 1u);
        EXPECT_EQ(w.core().playbackBuffer().bufferTime(), 1u);
        EXPECT_TRUE(w.core().playState().zeroBuffer);
    }
}

// A live stream's buffer time from 3 s to 0 moves every queued tag into the
// direct queue (data, video, audio) and enters direct mode; back to 1 s the
// data and video tags return to the playback buffer, disposable frames
// dropped, and the clock resyncs at the stream's time. A progressive
// stream never goes direct.
TEST(NetStreamBufferTime, ZeroMovesTagsIntoTheDirectQueueAndBack)
{
    World w;
    NetStreamCore& core = w.core();
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(3)});
    KmxTagQueue& buffer = core.playbackBuffer();
    const auto count = [&](int track) { return buffer.trackCount(track); };
    {
        std::lock_guard hold(buffer.lock());
        buffer.receiveTag(message(9, 0, {0x12, 1}), false);
        buffer.receiveTag(message(9, 40, {0x32, 2}), false);
        buffer.receiveTag(message(9, 80, {0x22, 3}), false);
        buffer.receiveTag(message(8, 0, {0x2A, 1}), false);
        buffer.receiveTag(message(8, 30, {0x2A, 2}), false);
        buffer.receiveData(message(18, 10, amf0(R"(["onCuePoint", 1])")), false);
    }
    ASSERT_EQ(count(KmxTag::kVideoTrack), 3u);
    ASSERT_EQ(count(KmxTag::kAudioTrack), 2u);
    ASSERT_EQ(count(KmxTag::kDataTrack), 1u);

    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(0)});
    EXPECT_TRUE(core.directMode());
    EXPECT_EQ(core.bufferTime(), 0u);
    DirectTagQueue& direct = core.directQueue();
    EXPECT_EQ(direct.count(KmxTag::kVideoTrack), 3u);
    EXPECT_EQ(direct.count(KmxTag::kAudioTrack), 2u);
    EXPECT_EQ(direct.count(KmxTag::kDataTrack), 1u);
    EXPECT_EQ(count(KmxTag::kVideoTrack) + count(KmxTag::kAudioTrack) + count(KmxTag::kDataTrack), 0u);
    EXPECT_EQ(core.bufferLength(), 80u) << "the direct queue's span";
    EXPECT_TRUE(core.playState().clockResyncPending);

    core.playState().clockResyncPending = false;
    core.playState().streamTime = 0.5;
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(1)});
    EXPECT_FALSE(core.directMode());
    EXPECT_TRUE(direct.empty());
    ASSERT_EQ(count(KmxTag::kVideoTrack), 2u) << "the disposable frame was dropped";
    EXPECT_EQ(buffer.forward(KmxTag::kVideoTrack).head()->timestamp(), 0u);
    EXPECT_EQ(buffer.forward(KmxTag::kVideoTrack).tail()->timestamp(), 80u);
    EXPECT_EQ(count(KmxTag::kDataTrack), 1u);
    EXPECT_EQ(count(KmxTag::kAudioTrack), 0u);
    EXPECT_TRUE(core.playState().clockResyncPending);
    EXPECT_EQ(core.playState().clockTarget, 500u);

    // On a progressive stream the buffer time never reaches 0 (the
    // dispatcher keeps 2 s at least), and with the keep-buffered option 0
    // stays buffered at 1 ms: neither goes direct.
    World kept;
    kept.core().setStreamOptions(NetStreamCore::kOptionKeepBuffered);
    kept.invoke(NetStreamCore::kSetBufferTime, {kept.heap.number(3)});
    kept.invoke(NetStreamCore::kSetBufferTime, {kept.heap.number(0)});
    EXPECT_FALSE(kept.core().directMode());
    EXPECT_EQ(kept.core().bufferTime(), 1u);
}

// Set-up's readiness in direct mode reads the direct queue: a span over
// 49 ms, an audio and a video tag both queued, or nothing pushed for over
// 249 ms makes it ready; buffer time 0 outside direct mode never is.
TEST(NetStreamBufferTime, AnUnbufferedStreamIsReadyFromItsDirectQueue)
{
    World w;
    NetStreamCore& core = w.core();
    core.playState().started = true;
    const DecoderSetUp& setUp = core.playing().setUp();
    DirectTagQueue& direct = core.directQueue();
    EXPECT_FALSE(setUp.readyToDecode()) << "buffer time 0, not direct";
    core.setDirectMode(true);
    EXPECT_FALSE(setUp.readyToDecode()) << "nothing queued";
    w.link.now = 1000;
    direct.push(message(9, 0, {0x12, 1}), w.link.now);
    direct.push(message(9, 30, {0x22, 2}), w.link.now);
    EXPECT_FALSE(setUp.readyToDecode()) << "30 ms of video only";
    w.link.now = 1249;
    EXPECT_FALSE(setUp.readyToDecode()) << "249 ms since the last push";
    w.link.now = 1250;
    EXPECT_TRUE(setUp.readyToDecode()) << "nothing more came";
    direct.push(message(9, 50, {0x22, 3}), w.link.now);
    EXPECT_TRUE(setUp.readyToDecode()) << "a span of 50 ms";
    direct.clear();
    direct.push(message(9, 0, {0x12, 1}), w.link.now);
    EXPECT_FALSE(setUp.readyToDecode());
    direct.push(message(8, 10, {0x2A, 1}), w.link.now);
    EXPECT_TRUE(setUp.readyToDecode()) << "audio and video";
    // Leaving direct mode, the buffer takes the inter frames it held even
    // though a reset of the buffer left it waiting for a keyframe.
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(3)});
    EXPECT_FALSE(core.directMode());
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(0)});
    core.playbackBuffer().flush(false, false);
    ASSERT_TRUE(core.playbackBuffer().waitForKeyframe());
    direct.clear();
    direct.push(message(9, 40, {0x22, 4}), w.link.now);
    direct.push(message(9, 80, {0x22, 5}), w.link.now);
    w.invoke(NetStreamCore::kSetBufferTime, {w.heap.number(1)});
    EXPECT_FALSE(core.playbackBuffer().waitForKeyframe());
    EXPECT_EQ(core.playbackBuffer().trackCount(KmxTag::kVideoTrack), 2u);
}

// The server's audio of a stream without a buffer time: in direct mode a
// tag the player decodes (or an empty one) joins the direct queue's audio
// track; a sound format it does not decode, or any audio outside direct
// mode, is dropped (nothing reaches the playback buffer either).
TEST(NetStreamBufferTime, AnUnbufferedStreamsAudioJoinsItsDirectQueue)
{
    struct Case {
        const char* name;
        bool direct;
        std::vector<uint8_t> payload;
        bool queued;
    } cases[] = {
        {"MP3", true, {0x2A, 1}, true},
        {"AAC", true, {0xAF, 1, 2}, true},
        {"empty", true, {}, true},
        {"format 9", true, {0x9A, 1}, false},
        {"format 12", true, {0xCA, 1}, false},
        {"not direct", false, {0x2A, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        NetStreamCore& core = w.core();
        core.setDirectMode(c.direct);
        // As the transport's dispatch hands it over.
        core.endpoint().routeAudio(message(8, 20, c.payload).release());
        EXPECT_EQ(core.directQueue().count(KmxTag::kAudioTrack), c.queued ? 1u : 0u);
        EXPECT_EQ(core.playbackBuffer().trackCount(KmxTag::kAudioTrack), 0u);
    }
}

// A play of null on a progressive connection feeds the stream from
// appended bytes: its tags reach the playback buffer, its seek points the
// client's onSeekPoint, the end of the data marks the end of input (a later
// append clears it), and a reset lands the next tags at the stream's time.
TEST(NetStreamAppended, PlayNullFeedsThePlaybackBuffer)
{
    using media::stream::test::FileTag;
    using media::stream::test::writeKmxFile;
    World w;
    w.link.toNull = true;
    w.client.install(w.stream, "onSeekPoint");
    const std::vector<uint8_t> file = writeKmxFile({ { 8, 0, 0, { 0x2A, 1 } }, { 8, 40, 0, { 0x2A, 2 } }, { 8, 80, 0, { 0x2A, 3 } } }, 0);
    w.core().appendBytes(file.data(), file.size());
    EXPECT_EQ(w.core().playbackBuffer().trackCount(KmxTag::kAudioTrack), 0u) << "not fed by appended bytes before a play of null";

    w.command("play", ScriptAtom::null(), { ScriptAtom::null() });
    ASSERT_TRUE(w.core().dataGeneration());
    w.invoke(NetStreamCore::kSetBufferTime, { w.heap.number(2) });
    EXPECT_TRUE(w.client.lines.empty()) << "nothing was read before";
    EXPECT_TRUE(w.core().playState().appendedBytes);
    // Cut in two inside the second tag's header.
    w.core().appendBytes(file.data(), 30);
    EXPECT_EQ(w.core().playbackBuffer().trackCount(KmxTag::kAudioTrack), 1u);
    w.core().appendBytes(file.data() + 30, file.size() - 30);
    EXPECT_EQ(w.core().playbackBuffer().trackCount(KmxTag::kAudioTrack), 3u);
    EXPECT_EQ(w.client.lines, (std::vector<std::string> { "onSeekPoint 0", "onSeekPoint 0.04", "onSeekPoint 0.08" }));

    w.core().appendBytesAction(NetStreamCore::AppendAction::EndSequence);
    EXPECT_TRUE(w.core().playbackBuffer().endOfInput());
    const KmxTag* last = w.core().playbackBuffer().forward(KmxTag::kAudioTrack).tail();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->dataSize(), 0u) << "the empty audio tag that ends the data";
    EXPECT_EQ(last->timestamp(), 80u);

    // A reset that keeps the container: the next tags from the stream's
    // time on (0 here: nothing has played).
    w.core().appendBytesAction(NetStreamCore::AppendAction::ResetSeek);
    const std::vector<uint8_t> later = writeKmxFile({ { 8, 5000, 0, { 0x2A, 4 } }, { 8, 5040, 0, { 0x2A, 5 } } }, 0);
    w.core().appendBytes(later.data() + 13, later.size() - 13);
    EXPECT_FALSE(w.core().playbackBuffer().endOfInput());
    EXPECT_EQ(w.core().appendedReader().lastTime(), 40u);
    EXPECT_FALSE(w.core().appendedReader().failed());

    // A new file that is not one fails the reader until the next reset.
    w.core().appendBytesAction(NetStreamCore::AppendAction::ResetBegin);
    const std::vector<uint8_t> foreign = { 'X', 'M', 'K', 1, 0, 0, 0, 0, 9, 0, 0, 0, 0 };
    w.core().appendBytes(foreign.data(), foreign.size());
    EXPECT_TRUE(w.core().appendedReader().failed());
    w.core().appendBytesAction(NetStreamCore::AppendAction::ResetBegin);
    EXPECT_FALSE(w.core().appendedReader().failed());
}

// The feeder runs its pass once per wake; stopping waits for a pass that
// is still running, however long it takes, and the feeder starts again.
TEST(NetStreamFeeder, StopsOnlyOnceThePassHasEnded)
{
    World w;
    std::atomic<int> passes {0};
    std::atomic<bool> inPass {false}, release {false}, ended {false};
    w.core().setFeederPass([&] {
        inPass = true;
        while (!release)
            std::this_thread::yield();
        ended = true;
        ++passes;
    });
    w.core().startFeeder();
    ASSERT_TRUE(w.core().feederRunning());
    w.core().wakeFeeder();
    ASSERT_TRUE(qx::test::waitFor([&] { return inPass.load(); }, qx::test::Milliseconds(10000), "the pass to start"));
    // The pass is held until stopFeeder has been called.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    w.core().stopFeeder();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(w.core().feederRunning());
    releaser.join();
    EXPECT_EQ(passes, 1);

    w.core().startFeeder();
    w.core().startFeeder();
    for (int i = 0; i < 3; ++i) {
        const int before = passes;
        w.core().wakeFeeder();
        ASSERT_TRUE(qx::test::waitFor([&] { return passes > before; }, qx::test::Milliseconds(10000), "a woken pass"));
    }
    // Closing the stream resets its decoding, which stops the feeder.
    w.invoke(NetStreamCore::kClose);
    EXPECT_FALSE(w.core().feederRunning());
}

} // namespace
} // namespace media::stream
