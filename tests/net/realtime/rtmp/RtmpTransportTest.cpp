// The transport's threads and dispatch against the test peers' RTMP server
// on loopback: what the server sends reaches the connection's queue, the
// recording streams and the orphans as it should; a ping is answered; a
// close during a stalled send ends both threads; connect and close cycles
// leave no descriptor behind.

#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"

#include <algorithm>
#include <dirent.h>

namespace {

using namespace rtmptest;
using qnet::RtmpConnection;
using qnet::RtmpScheme;

// Threads of this process with the given name.
int threadsNamed(const std::string& name)
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.' && qx::test::readFile(std::string("/proc/self/task/") + entry->d_name + "/comm") == name + "\n")
                ++count;
        closedir(folder);
    }
    return count;
}

size_t openDescriptors()
{
    size_t count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder))
            ++count;
        closedir(folder);
    }
    return count;
}

std::vector<uint8_t> userControl(uint16_t type, uint32_t streamId, std::vector<uint8_t> rest = {})
{
    std::vector<uint8_t> bytes { uint8_t(type >> 8), uint8_t(type), uint8_t(streamId >> 24), uint8_t(streamId >> 16),
        uint8_t(streamId >> 8), uint8_t(streamId) };
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

TEST(RtmpTransportDispatch, ServerMessagesReachTheQueueStreamsAndOrphansAndAPingIsAnswered)
{
    // Stream 7 plays directly, stream 9 buffered; stream 5 binds later.
    const std::vector<Record> sent {
        { 2, 4, 0, 0, { 0x00, 0x06, 0x00, 0x00, 0x12, 0x34 } },           // ping T = 0x1234
        { 2, 4, 0, 0, { 0x00, 0x01, 0x00, 0x00 } },                       // too short: ignored
        { 5, 9, 5, 10, { 0x27, 0x01, 0x00, 0x00, 0x00, 0x42 } },           // waits for stream 5
        { 4, 8, 5, 10, { 0xAF, 0x01, 0x55 } },                             // audio for no stream: dropped
        { 6, 9, 7, 20, { 0x17, 0x01, 0x00, 0x00, 0x00 } },                 // AVC sequence end as a frame
        { 6, 9, 7, 30, { 0x17, 0x01, 0x00, 0x00, 0x00, 0x00 } },           // six bytes: as it is
        { 4, 8, 7, 30, { 0x0F, 0x01 } },                                   // direct mode keeps short 0x0F audio
        { 4, 8, 9, 40, { 0x0F, 0x01 } },                                   // buffered: deleted
        { 4, 8, 9, 41, { 0xAF, 0x01, 0x11 } },
        { 3, 20, 9, 42, { 0x02, 0x00, 0x01, 'x' } },                       // a command of a stream: its queue
        { 3, 20, 0, 50, { 0x02, 0x00, 0x01, 'y' } },                       // the connection's queue
        { 2, 4, 0, 0, userControl(0, 7) },                                 // stream begin
        { 2, 4, 0, 0, userControl(1, 7) },                                 // end of file
        { 2, 4, 0, 0, userControl(3, 7, { 0, 0, 1, 0 }) },                 // set buffer length: ignored
        { 2, 4, 0, 0, userControl(4, 7) },                                 // recorded
        { 2, 4, 0, 0, userControl(5, 7) },                                 // recorded off
        { 2, 4, 0, 0, userControl(43, 7, { 0, 0, 0x03, 0xE8 }) },          // truncate at 1000
        { 2, 4, 0, 0, userControl(44, 7, { 0, 0, 0x07, 0xD0 }) },          // no capability 0x20: nothing
        { 2, 4, 0, 0, userControl(45, 7, { 0, 0, 0x0B, 0xB8 }) },          // truncate at the switch
        { 2, 4, 0, 0, userControl(31, 7) },
        { 2, 4, 0, 0, userControl(0, 99) },                                // no such stream
        { 6, 9, 7, 60, { 0x17, 0x02, 0x00, 0x00, 0x00, 0x0E } },           // the last: the test waits for it
    };
    const std::string records = qx::test::temporaryPath("sent.records");
    writeRecords(records, sent);
    RtmpServer server("server", { "--send", records });
    ASSERT_TRUE(server.ready());

    RecordingStream direct(false), buffered(true), late(false), zero(false);
    Connected c;
    // Read past its end, the short event would name stream 0.
    c.owner.bind(0, &zero);
    c.owner.bind(7, &direct);
    c.owner.bind(9, &buffered);
    ASSERT_TRUE(c.connection->connect("127.0.0.1", server.port(), RtmpScheme::Rtmp, {}));
    ASSERT_TRUE(qx::test::waitFor([&] { return direct.calls().size() == 15; }, qx::test::Milliseconds(10000), "15 calls on the direct stream")) << direct.calls().size();
    ASSERT_TRUE(qx::test::waitFor([&] { return c.connection->orphanCount() == 1; }, qx::test::Milliseconds(10000), "one orphan"));

    const std::vector<std::string> expectDirect {
        "enterDirectMode 9 1702000000",
        "enterDirectMode 9 170100000000",
        "routeAudio 8 0f01",
        "restartInput 1",
        "markEndOfInput",
        "restartInput 0",
        "setRecorded 1",
        "useRecordedBufferTime",
        "setRecorded 0",
        "truncateAt 1000 0",
        "endRetainedPause",
        "truncateAt 3000 0",
        "resetSwitchPoint",
        "bufferEvent 31",
        "enterDirectMode 9 17020000000e",
    };
    EXPECT_EQ(direct.calls(), expectDirect);
    EXPECT_EQ(buffered.calls(), (std::vector<std::string> { "receiveTag 8 af0111", "queue2 20 02000178" }));
    EXPECT_EQ(direct.bytesOf(9), 5u + 6u + 6u);
    EXPECT_TRUE(zero.calls().empty()) << ::testing::PrintToString(zero.calls());

    // The connection's own command waits in its queue.
    KmxTag* command = c.queue->takeIncoming(20);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(hexOf(command->data(), command->dataSize()), "02000179");
    delete command;

    // Stream 5 binds: its video was kept, its audio was not.
    c.owner.bind(5, &late);
    KmxTag* orphans = c.connection->takeOrphans(5);
    ASSERT_NE(orphans, nullptr);
    EXPECT_EQ(orphans->next, nullptr);
    EXPECT_EQ(hexOf(orphans->data(), orphans->dataSize()), "270100000042");
    delete orphans;
    EXPECT_EQ(c.connection->takeOrphans(5), nullptr);
    EXPECT_TRUE(c.connection->isOpen());

    const RtmpConnection::Traffic traffic = c.connection->traffic();
    EXPECT_EQ(traffic.messages[0][1], 4u);   // audio received, dropped ones too
    EXPECT_EQ(traffic.messages[0][2], 4u);

    c.connection->close(1);
    const std::vector<std::string> log = server.finish();
    // The ping answered with its own bytes, type 7, on the control stream.
    const auto answer = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("message 2 4 0 ", 0) == 0 && line.size() > 13 && line.substr(line.size() - 13) == " 000700001234";
    });
    EXPECT_NE(answer, log.end()) << ::testing::PrintToString(log);
}

TEST(RtmpTransportDispatch, OrphansAreBoundedWithTheOldestDropped)
{
    std::vector<Record> sent;
    for (uint32_t i = 0; i < RtmpConnection::kOrphanLimit + 20; ++i)
        sent.push_back({ 5, 20, 3, i, { uint8_t(i >> 8), uint8_t(i) } });
    const std::string records = qx::test::temporaryPath("orphans.records");
    writeRecords(records, sent);
    RtmpServer server("server", { "--send", records });
    ASSERT_TRUE(server.ready());
    Connected c;
    ASSERT_TRUE(c.connection->connect("127.0.0.1", server.port(), RtmpScheme::Rtmp, {}));
    ASSERT_TRUE(qx::test::waitFor([&] { return c.connection->traffic().messages[0][0] == sent.size(); }, qx::test::Milliseconds(10000), "every message received"));
    EXPECT_EQ(c.connection->orphanCount(), RtmpConnection::kOrphanLimit);
    KmxTag* kept = c.connection->takeOrphans(3);
    ASSERT_NE(kept, nullptr);
    // The first 20 went; the rest are there in order.
    uint32_t expected = 20, count = 0;
    for (KmxTag* message = kept; message; message = message->next, ++expected, ++count)
        ASSERT_EQ(uint32_t(message->data()[0]) << 8 | message->data()[1], expected);
    EXPECT_EQ(count, RtmpConnection::kOrphanLimit);
    media::stream::deleteTagChain(kept);
}

TEST(RtmpTransportDispatch, AnOldServerVersionClosesTheConnection)
{
    RtmpServer server("old", { "--s0", "2" });
    ASSERT_TRUE(server.ready());
    Connected c;
    ASSERT_TRUE(c.connection->connect("127.0.0.1", server.port(), RtmpScheme::Rtmp, {}));
    ASSERT_TRUE(qx::test::waitFor([&] { return !c.connection->isOpen(); }, qx::test::Milliseconds(10000), "the connection to close"));
    EXPECT_FALSE(c.connection->established());
    EXPECT_EQ(c.owner.attempts(), (std::vector<std::string> { "rtmp " + std::to_string(server.port()) + " ok" }));
    EXPECT_TRUE(qx::test::waitFor([&] { return c.connection->threadsStopped(); }, qx::test::Milliseconds(10000), "both threads to stop"));
}

TEST(RtmpTransportThreads, CloseDuringAStalledSendEndsBothThreads)
{
    RtmpServer server("stalled", { "--stall" });
    ASSERT_TRUE(server.ready());
    Connected c;
    ASSERT_TRUE(c.connection->connect("127.0.0.1", server.port(), RtmpScheme::Rtmp, {}));
    ASSERT_TRUE(qx::test::waitFor([&] { return c.connection->established(); }, qx::test::Milliseconds(10000), "the connection"));
    EXPECT_EQ(threadsNamed(RtmpConnection::kThreadName), 2);
    // Past any window and any socket buffer: the peer reads nothing.
    c.connection->engine().setFlowControl(false);
    c.connection->handoff().open();
    const std::vector<uint8_t> megabyte(1 << 20, 0x5A);
    for (int i = 0; i < 48; ++i)
        qnet::rtmpSendMessage(*c.queue, 20, megabyte.data(), uint32_t(megabyte.size()), uint32_t(i));
    // Stalled: what was sent stops moving while messages still wait.
    uint32_t before = 0;
    ASSERT_TRUE(qx::test::waitFor([&] {
        const uint32_t now = c.connection->engine().bytesSent();
        const bool still = now > (1u << 20) && now == before;
        before = now;
        platform::sleepMillis(50);
        return still;
    }, qx::test::Milliseconds(20000), "the send to stall"));
    EXPECT_GT(c.queue->outgoingCount(), 0u);
    EXPECT_FALSE(c.connection->threadsStopped());
    c.connection->close(1);
    EXPECT_FALSE(c.connection->isOpen());
    EXPECT_TRUE(qx::test::waitFor([&] { return c.connection->threadsStopped(); }, qx::test::Milliseconds(5000), "both threads to stop"));
}

TEST(RtmpTransportThreads, ConnectAndCloseCyclesLeaveNoDescriptorAndReapEveryConnection)
{
    constexpr int kCycles = 200;
    RtmpServer server("cycles", { "--accepts", std::to_string(kCycles), "--bound", "120" });
    ASSERT_TRUE(server.ready());
    const size_t descriptors = openDescriptors();
    RecordingOwner owner;
    std::vector<std::unique_ptr<RtmpConnection>> retired;
    for (int i = 0; i < kCycles; ++i) {
        auto connection = std::make_unique<RtmpConnection>(&owner, base::Clock::system(), RtmpConnection::Settings {});
        ASSERT_TRUE(connection->connect("127.0.0.1", server.port(), RtmpScheme::Rtmp, {}));
        // Half are closed once established, half at once (during the route or the handshake).
        if (i % 2 == 0) {
            ASSERT_TRUE(qx::test::waitFor([&] { return connection->established(); }, qx::test::Milliseconds(10000), "the connection")) << i;
        }
        connection->close(1);
        retired.push_back(std::move(connection));
        qnet::reapRetiredRtmpConnections(retired, false);
    }
    EXPECT_TRUE(qnet::reapRetiredRtmpConnections(retired, true, 10000));
    EXPECT_TRUE(retired.empty());
    EXPECT_EQ(openDescriptors(), descriptors);
}

} // namespace
