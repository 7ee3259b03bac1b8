// The asynchronous stream base: its send buffer, flush against a connection
// that takes part of what it is offered, and the state changes with what
// each reports.

#include "player/core/async/ASyncStream.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

// A connection that takes at most 'window' bytes per send and records
// everything the base tells it.
struct RecordingStream final : ASyncStream {
    RecordingStream(CorePlayer* player, int32_t state, bool* deleted = nullptr)
        : ASyncStream(player, state)
        , deleted(deleted)
    {
    }
    ~RecordingStream() override
    {
        if (deleted)
            *deleted = true;
    }
    bool connect(const std::string&, int32_t) override { return false; }
    bool connectAddress(const qnet::SocketAddress&, const std::string&, int32_t) override { return false; }
    void onConnect(bool failed) override { events.push_back(failed ? "connect failed" : "connected"); }
    void onClose() override { events.push_back("close reported"); }
    void onOutputProgress(uint32_t pending, uint32_t sent) override { progress.push_back({ pending, sent }); }
    void onData(int32_t, const uint8_t*, uint32_t) override { }
    std::string getHost() const override { return "h"; }
    int32_t getPort() const override { return 1; }
    const qnet::SocketAddress* getAddress() const override { return nullptr; }
    // Records the full offer first, then takes what the next window allows. A window is used up by
    // each call, and once the list is empty the whole offer is taken. With windows { UINT32_MAX,
    // 1000 } the first send takes everything, the second at most 1000 bytes and the third
    // everything again. A refusal is returned as it is and adds nothing to the wire.
    int32_t send(const uint8_t* bytes, uint32_t length) override
    {
        offers.push_back(length);
        uint32_t window = UINT32_MAX;
        if (!windows.empty()) {
            window = windows.front();
            windows.erase(windows.begin());
        }
        uint32_t n = refuse ? 0 : std::min(length, window);
        wire.append(reinterpret_cast<const char*>(bytes), n);
        return refuse ? refuse : int32_t(n);
    }
    void close() override { events.push_back("closed"); }
    ASyncStream* getSocketStream() override { return this; }

    // Optional flag set by the destructor. It lets a test see the deletion of a stream it no
    // longer owns, so it has to outlive the stream.
    bool* deleted;
    std::vector<uint32_t> windows;   // what each send takes at most; then anything
    int32_t refuse = 0;   // when not 0, send answers it (and takes nothing)
    std::string wire;
    std::vector<uint32_t> offers;
    std::vector<std::string> events;
    std::vector<std::pair<uint32_t, uint32_t>> progress;
};

// Steps through the alphabet by 7: a, h, o, v, c and so on. As 7 and 26 have no common factor, the
// text repeats only after 26 bytes, so lost, doubled or swapped pieces show up in a comparison
// unless they shift it by a multiple of 26.
std::string pattern(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = char('a' + (i * 7) % 26);
    return bytes;
}

TEST(AsyncStream, FlushOffersAChunkAtATimeAndStopsAtAPartialSend)
{
    RecordingStream stream(nullptr, ASyncStream::kConnected);
    const std::string data = pattern(200000);
    // Two writes: the second one adds a chunk behind the first.
    ASSERT_TRUE(stream.writeString(std::string_view(data).substr(0, 1000)));
    // Chunk limits do not follow the writes: the first chunk holds the 1000 bytes above and as
    // much of this write as still fits, which is why the first offer is a full chunk.
    ASSERT_TRUE(stream.writeString(std::string_view(data).substr(1000)));
    stream.windows = { UINT32_MAX, 1000 };
    EXPECT_EQ(stream.flush(), ASyncStream::kConnected);
    // The first chunk went whole; the second was taken only in part, and
    // nothing more was offered.
    ASSERT_EQ(stream.offers.size(), 2u);
    const uint32_t chunk = stream.offers[0];
    EXPECT_EQ(chunk, 65536 - qnet::ByteChunkStream::kChunkHeaderBytes) << "one chunk's data, not the whole buffer";
    EXPECT_EQ(stream.bytesSent(), chunk + 1000);
    EXPECT_EQ(stream.bytesPending(), data.size() - stream.bytesSent());
    // Two sends took bytes, yet the flush reports once, with the totals after both.
    ASSERT_EQ(stream.progress.size(), 1u);
    EXPECT_EQ(stream.progress[0], std::make_pair(stream.bytesPending(), stream.bytesSent()));
    // The next offer starts inside the second chunk, where the partial send ended.
    stream.windows = { 10 };
    stream.flush();
    EXPECT_EQ(stream.offers[2], stream.offers[1] - 1000);
    // A refused send takes nothing and reports nothing.
    for (int32_t refusal : { -1, -5 }) {
        stream.refuse = refusal;
        uint32_t pending = stream.bytesPending();
        stream.flush();
        EXPECT_EQ(stream.bytesPending(), pending);
        EXPECT_EQ(stream.progress.size(), 2u);
    }
    stream.refuse = 0;
    stream.windows = { 0 };
    stream.flush();
    EXPECT_EQ(stream.progress.size(), 2u) << "a send of 0 takes nothing either";
    // No window is left, so each send takes its whole offer and this one flush goes through the
    // remaining chunks to the end.
    stream.flush();
    EXPECT_EQ(stream.bytesPending(), 0u);
    EXPECT_EQ(stream.bytesSent(), data.size());
    EXPECT_EQ(stream.progress.back(), std::make_pair(0u, uint32_t(data.size())));
    EXPECT_EQ(stream.wire, data) << "in order, nothing lost or sent twice";
}

TEST(AsyncStream, TheProcessCountsWhatTheSendBuffersHold)
{
    // The count belongs to the process, so other streams may already have added to it. Only
    // differences from this starting value are checked.
    const uint64_t base = ASyncStream::bufferedBytesOfProcess();
    {
        RecordingStream connected(nullptr, ASyncStream::kConnected);
        RecordingStream connecting(nullptr, ASyncStream::kConnecting);
        RecordingStream closed(nullptr, ASyncStream::kClosed);
        ASSERT_TRUE(connected.writeString(pattern(70000)));
        ASSERT_TRUE(connecting.writeString("waiting"));
        ASSERT_TRUE(closed.writeString("dropped"));
        // 70000 bytes of the connected stream and 7 of the connecting one. The closed stream
        // accepts the write but holds nothing.
        EXPECT_EQ(ASyncStream::bufferedBytesOfProcess(), base + 70007);
        connected.windows = { 1000 };
        connected.flush();
        // The window lets 1000 bytes go, which leaves 69000 and 7. The next flush empties the
        // connected stream, so just the 7 waiting bytes remain.
        EXPECT_EQ(ASyncStream::bufferedBytesOfProcess(), base + 69007);
        connected.flush();
        EXPECT_EQ(ASyncStream::bufferedBytesOfProcess(), base + 7);
        ASSERT_TRUE(connected.writeString("left"));
    }
    // Streams that go with bytes still queued take them off.
    EXPECT_EQ(ASyncStream::bufferedBytesOfProcess(), base);
}

TEST(AsyncStream, OnlyAConnectedStreamFlushesAndAClosedOneTakesNoData)
{
    RecordingStream stream(nullptr, ASyncStream::kClosed);
    // Writing to a closed stream still answers true, so the result does not tell a caller that the
    // bytes were kept.
    EXPECT_TRUE(stream.writeString("ignored"));
    EXPECT_EQ(stream.bytesPending(), 0u);
    stream.setState(ASyncStream::kConnecting, false);
    EXPECT_TRUE(stream.writeByte('x'));
    EXPECT_TRUE(stream.writeString("yz"));
    // The connecting stream keeps the 3 bytes and offers none of them; they go out in order once
    // it is connected.
    EXPECT_EQ(stream.flush(), ASyncStream::kConnecting);
    EXPECT_TRUE(stream.offers.empty());
    stream.setState(ASyncStream::kConnected, false);
    EXPECT_EQ(stream.flush(), ASyncStream::kConnected);
    EXPECT_EQ(stream.wire, "xyz");
}

TEST(AsyncStream, StateChangesReportWhatHappened)
{
    // One state change and what it must report. The quiet flag leaves out only the close report of
    // a connected stream, as rows three and four show; a failed connect is reported even when
    // quiet. Closing also marks the stream cancelled, while the other changes do not.
    struct Row {
        int32_t from;
        int32_t to;
        bool quiet;
        std::vector<std::string> events;
        bool cancelled;
    } rows[] = {
        { ASyncStream::kConnecting, ASyncStream::kClosed, false, { "connect failed", "closed" }, true },
        { ASyncStream::kResolving, ASyncStream::kClosed, true, { "connect failed", "closed" }, true },
        { ASyncStream::kConnected, ASyncStream::kClosed, false, { "close reported", "closed" }, true },
        { ASyncStream::kConnected, ASyncStream::kClosed, true, { "closed" }, true },
        { ASyncStream::kConnecting, ASyncStream::kConnected, false, { "connected" }, false },
        { ASyncStream::kClosed, ASyncStream::kResolving, false, {}, false },
        { ASyncStream::kConnected, ASyncStream::kConnected, false, {}, false },
        { ASyncStream::kConnected, 4, false, {}, false },
        { ASyncStream::kConnected, -1, false, {}, false },
    };
    for (const Row& row : rows) {
        RecordingStream stream(nullptr, row.from);
        stream.setState(row.to, row.quiet);
        SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.to));
        EXPECT_EQ(stream.events, row.events);
        EXPECT_EQ(stream.cancelled(), row.cancelled);
        // Valid states are 0 to 3. A request for 4 or -1 is ignored, so the stream keeps the state
        // it started in and reports no event.
        EXPECT_EQ(stream.state(), row.to >= 0 && row.to <= 3 ? row.to : row.from);
    }
}

TEST(AsyncStream, AConnectionCountsItsOwnBytesAndAClosedStreamIsPurged)
{
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    bool deleted = false;
    auto owned = std::make_unique<RecordingStream>(player, ASyncStream::kConnected, &deleted);
    // The manager owns the stream after the adoption. This pointer is good until the purge that
    // deletes it, and after that only the flag may be read.
    RecordingStream* stream = owned.get();
    fixture.asyncManager().adopt(std::move(owned));
    ASSERT_TRUE(stream->writeString("first"));
    stream->flush();
    EXPECT_EQ(stream->bytesSent(), 5u);
    stream->setState(ASyncStream::kClosed, true);
    // The close itself does not clear the count; the 5 bytes are forgotten here, so the later 2
    // are counted from 0.
    stream->setState(ASyncStream::kConnecting, false);
    EXPECT_EQ(stream->bytesSent(), 0u) << "leaving the closed state starts the count again";
    stream->setState(ASyncStream::kConnected, false);
    ASSERT_TRUE(stream->writeString("ab"));
    stream->flush();
    EXPECT_EQ(stream->bytesSent(), 2u);
    // Marks the stream as in use by a thread. The purge then passes over it although it is closed,
    // and takes it once it is idle again.
    stream->setIdle(false);
    stream->setState(ASyncStream::kClosed, false);
    fixture.asyncManager().purge(player);
    EXPECT_FALSE(deleted) << "a thread still works on it";
    stream->setIdle(true);
    fixture.asyncManager().purge(player);
    EXPECT_TRUE(deleted);
    delete player;
}

} // namespace
} // namespace coreplayer
