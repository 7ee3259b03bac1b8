// What a stream publishing to a server sends, against the test peers' RTMP
// server on loopback (it logs every message the client sent, decoded:
// chunk stream, kind, message stream, timestamp and bytes): the publish
// command, the script's "@setDataFrame" data message, then the camera
// encoder's video messages and an audio message on the publish clock, over
// the stream's own channels (no buffer time) or the publish queue's chunk
// streams (a buffer time), then publish(false) and closeStream.

#include "tests/net/script/connections/LegacyStreamWorld.h"
#include "tests/net/script/connections/LegacyConnectionWorld.h"

#include "base/Clock.h"
#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/StreamConnectionLink.h"
#include "media/stream/publish/CameraVideoEncoder.h"
#include "net/realtime/rtmp/RtmpChunkStream.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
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

// createStream answered with its transaction as the id; publish with
// Publish.Start; "sync" with a status the test waits for.
const std::string kReplies = R"({"createStream": [[20, 0, ["_result", "$tx", null, "$tx"]]],
    "publish": [[20, ["onStatus", 0, null, {"t": "object", "m": {"code": "NetStream.Publish.Start", "level": "status"}}]]],
    "sync": [[20, ["onStatus", 0, null, {"t": "object", "m": {"code": "Sync", "level": "status"}}]]]})";

struct Message {
    uint32_t chunkStream = 0, kind = 0, stream = 0, timestamp = 0;
    std::string hex;
};

std::vector<Message> messagesOf(const std::vector<std::string>& log)
{
    std::vector<Message> out;
    for (const std::string& line : linesOf(log, "message ")) {
        std::istringstream in(line);
        Message m;
        in >> m.chunkStream >> m.kind >> m.stream >> m.timestamp >> m.hex;
        out.push_back(m);
    }
    return out;
}

std::string hexOf(const KmxTag& tag)
{
    std::string out;
    char two[3];
    for (uint32_t i = 0; i < tag.dataSize(); ++i) {
        std::snprintf(two, sizeof two, "%02x", tag.data()[i]);
        out += two;
    }
    return out;
}

// BGRA rows of a moving gradient, as a camera's buffer holds them.
std::vector<uint8_t> cameraPixels(int32_t w, int32_t h, int frame)
{
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &bytes[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x * 4 + frame * 8);
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t((x + y) * 2);
            p[3] = 0xFF;
        }
    return bytes;
}

// A stream that publishes "cam" with buffer time 0 sends its media on its
// own audio and video channels; with a buffer time, on the publish queue's
// two chunk streams. Either way the server gets, on the stream's id:
// publish "cam" "live", the @setDataFrame message as written, the video
// messages byte for byte as the encoder made them and the audio message,
// stamped on the publish clock (from about 0, the encoder's spacing kept),
// and the meters count every byte queued.
TEST(RtmpPublish, CommandsDataAndMediaReachTheServer)
{
    for (const double bufferTime : {0.0, 2.0}) {
        SCOPED_TRACE(bufferTime);
        RtmpServer server("server" + std::to_string(int(bufferTime)), {"--describe", "--commands", kConnected, "--replies", kReplies});
        ASSERT_TRUE(server.ready());
        StreamWorld w;
        ScriptObject* connection = w.newConnection();
        ASSERT_TRUE(w.call(connection, "connect", {w.text(rtmpUrl(server.port()))}).booleanValue());
        ScriptObject* stream = w.newStream(connection);
        NetStreamCore* core = NetStreamCore::of(stream);
        ASSERT_NE(core, nullptr);
        w.recorder.install(stream, "onStatus");
        ASSERT_TRUE(w.tickUntil([&] { return core->streamIdBound(); }, "the stream's id"));
        if (bufferTime > 0)
            w.call(stream, "setBufferTime", {w.heap.number(bufferTime)});
        w.call(stream, "publish", {w.text("cam"), w.text("live")});
        EXPECT_TRUE(core->publishing());
        ASSERT_TRUE(w.tickUntil([&] {
            return std::count(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus NetStream.Publish.Start") == 1;
        }, "Publish.Start"));

        ScriptObject* metadata = w.heap.makeObject();
        const legacy::ScriptObjectRoot held(metadata);
        metadata->setMemberByName("width", w.heap.number(64));
        metadata->setMemberByName("height", w.heap.number(48));
        metadata->setMemberByName("videocodecid", w.heap.number(2));
        w.call(stream, "send", {w.text("@setDataFrame"), w.text("onMetaData"), ScriptAtom::object(metadata)});
        ASSERT_TRUE(w.tickUntil([&] { return core->channel(NetStreamCore::kDataChannel).outgoingCount() == 0; }, "the data message"));

        // Six pictures of the camera encoder, 100 ms apart, and one audio message.
        const base::Clock& clock = base::Clock::system();
        media::stream::CameraEncodeSettings settings;
        settings.keyFrameInterval = 3;
        settings.bandwidth = 0;
        settings.quality = 80;
        media::stream::CameraVideoEncoder* encoder = new media::stream::CameraVideoEncoder(nullptr, clock);
        std::vector<std::string> videoBytes;
        std::vector<uint32_t> encodedAt;
        double bytes = 0;
        for (int i = 0; i < 6; ++i) {
            const std::vector<uint8_t> pixels = cameraPixels(64, 48, i);
            media::stream::CameraFrame frame;
            frame.setFormat(&settings, 64, 48, 10);
            frame.setPixels(pixels.data(), media::stream::CameraFrame::kPixels32);
            uint32_t score = 0;
            std::unique_ptr<KmxTag> tag = encoder->encode(frame, score);
            ASSERT_TRUE(tag);
            // The publish clock counts from the publish: the encoder's own
            // times are the player clock's.
            tag->setTimestamp(core->connection()->playerTime() + 100 * uint32_t(i));
            encodedAt.push_back(tag->timestamp());
            videoBytes.push_back(hexOf(*tag));
            bytes += tag->dataSize();
            core->publishMedia(std::move(tag));
        }
        encoder->release();
        auto audio = std::make_unique<KmxTag>(5);
        audio->setKind(KmxTag::kAudio);
        audio->setDataSize(5);
        std::copy_n("\x2e\x01\x02\x03\x04", 5, audio->data());
        audio->setTimestamp(core->connection()->playerTime());
        core->publishMedia(std::move(audio));
        // Taken by the writer: neither the channels nor the queue hold any.
        ASSERT_TRUE(w.tickUntil([&] {
            return core->channel(NetStreamCore::kVideoChannel).outgoingCount() == 0 && core->channel(NetStreamCore::kAudioChannel).outgoingCount() == 0
                && core->publishQueue().span() == 0;
        }, "the media to go"));
        EXPECT_EQ(core->byteMeterCount(9), bytes);
        EXPECT_EQ(core->byteMeterCount(8), 5);
        const uint32_t videoChunkStream = core->channel(NetStreamCore::kVideoChannel).chunkStream().chunkStreamId;
        const uint32_t audioChunkStream = core->channel(NetStreamCore::kAudioChannel).chunkStream().chunkStreamId;

        // publish(false) unpublishes; the close then sends closeStream.
        w.call(stream, "publish", {ScriptAtom::boolean(false)});
        EXPECT_FALSE(core->publishing());
        w.call(stream, "close");
        w.call(connection, "call", {w.text("sync"), ScriptAtom::null()});
        ASSERT_TRUE(w.tickUntil([&] { return std::count(w.recorder.lines.begin(), w.recorder.lines.end(), "onStatus Sync") == 1; }, "sync"));
        w.call(connection, "close");
        ASSERT_TRUE(w.tickUntil([&] { return w.list.size() == 0; }, "the connection to end"));
        const std::vector<std::string> log = server.finish();

        const uint32_t id = core->streamId();
        const std::string prefix = "stream " + std::to_string(id) + " ";
        EXPECT_EQ(linesOf(log, prefix), (std::vector<std::string> {
            "20 \"publish\" 0 null \"cam\" \"live\"",
            "18 \"@setDataFrame\" \"onMetaData\" {width=64,height=48,videocodecid=2}",
            "20 \"publish\" 0 null false",
            "20 \"closeStream\" 0 null",
        })) << ::testing::PrintToString(log);
        std::vector<Message> video, sound;
        size_t publishAt = 0, firstMediaAt = 0, at = 0;
        for (const Message& m : messagesOf(log)) {
            if (m.stream != id)
                continue;
            ++at;
            if (m.kind == 20 && m.hex.find("7075626c697368") != std::string::npos && !publishAt)   // "publish"
                publishAt = at;
            if ((m.kind == 8 || m.kind == 9) && !firstMediaAt)
                firstMediaAt = at;
            if (m.kind == 9)
                video.push_back(m);
            else if (m.kind == 8)
                sound.push_back(m);
        }
        EXPECT_LT(publishAt, firstMediaAt) << "the publish command goes before any media";
        EXPECT_NE(publishAt, 0u);
        ASSERT_EQ(video.size(), videoBytes.size()) << ::testing::PrintToString(log);
        ASSERT_EQ(sound.size(), 1u);
        EXPECT_EQ(sound[0].hex, "2e01020304");
        EXPECT_LT(sound[0].timestamp, 5000u) << "on the publish clock";
        for (size_t i = 0; i < video.size(); ++i) {
            EXPECT_EQ(video[i].hex, videoBytes[i]) << i;
            EXPECT_EQ(video[i].timestamp - video[0].timestamp, encodedAt[i] - encodedAt[0]) << i;
            if (bufferTime == 0) {
                EXPECT_EQ(video[i].chunkStream, videoChunkStream);
            } else {
                EXPECT_NE(video[i].chunkStream, videoChunkStream) << "the publish queue's own chunk stream";
                EXPECT_EQ(video[i].chunkStream, video[0].chunkStream);
            }
        }
        EXPECT_LT(video[0].timestamp, 5000u) << "on the publish clock";
        EXPECT_EQ(video[0].hex.substr(0, 2), "12") << "a key frame first";
        EXPECT_NE(video[1].hex.substr(0, 1), "1") << "then inter frames";
        EXPECT_EQ(video[3].hex.substr(0, 2), "12") << "a key frame every third";
        if (bufferTime == 0)
            EXPECT_EQ(sound[0].chunkStream, audioChunkStream);
        else
            EXPECT_NE(sound[0].chunkStream, audioChunkStream);
    }
}

} // namespace
