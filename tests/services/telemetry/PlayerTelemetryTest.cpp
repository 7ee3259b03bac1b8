// The player's metrics on a connection kept in memory (announcements,
// memory figures, CPU, detailed metrics, ".player.gc"), and a real
// connection to a loopback tool that stops reading.

#include "player/entry/PlayerEntryGuard.h"
#include "player/session/RunWorld.h"
#include "services/telemetry/connection/TelemetryConfig.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "tests/services/telemetry/TelemetryTestLink.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace services::telemetry::test {
namespace {

MemoryReading g_reading;

MemoryReading testReading(KKgc::GC*)
{
    return g_reading;
}

std::vector<std::string> named(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.find("name=" + prefix) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

struct PlayerConnection : Connection {
    explicit PlayerConnection(const TelemetryConfig& config, PlayerDescription description = {})
    {
        telemetry.start(true);
        player.emplace(telemetry, config, description, nullptr, &testReading);
    }
    std::optional<PlayerTelemetry> player;
};

TEST(PlayerTelemetry, AnnouncesThePlayerAndOnlyTheFiguresThatAreNotZero)
{
    g_reading = {};
    g_reading.collectorUsedBytes = 3 * 1024;
    g_reading.heapUsedPages = 2;
    TelemetryConfig config;
    config.stage3DCapture = true;
    config.samplerEnabled = true;
    PlayerDescription description;
    description.movieVersion = 13;
    description.capabilities = "&M=x";
    description.processors = 4;
    description.processStartMs = 5;
    PlayerConnection c(config, description);
    const std::vector<std::string> lines = c.newRecords();
    const std::vector<std::string> start(lines.begin() + 3, lines.begin() + 12);
    EXPECT_EQ(start, (std::vector<std::string> {"{.value name=.player.version value=21,0,0,157}",
                         "{.value name=.player.qriversion value=21.0.0.150}", "{.value name=.player.type value=Qri}",
                         "{.value name=.player.debugger value=false}", "{.value name=.player.global.date value=5}",
                         "{.value name=.player.instance value=" + std::to_string(c.player->instance()) + "}",
                         "{.value name=.player.scriptplayerversion value=13}",
                         "{.value name=.platform.capabilities value=&M=x}", "{.value name=.platform.cpucount value=4}"}));
    // Only what is not 0, overhead and used first seen here.
    const std::vector<std::string> memory = named(lines, ".mem.");
    ASSERT_EQ(memory.size(), 4u);
    EXPECT_EQ(memory[2], "{.value name=.mem.managed.used value=3}");
    EXPECT_EQ(named(lines, ".tlm.category."),
        (std::vector<std::string> {"{.value name=.tlm.category.unavailable value=sampler}",
            "{.value name=.tlm.category.enable value=3D}", "{.value name=.tlm.category.disable value=sampler}",
            "{.value name=.tlm.category.disable value=displayobjects}",
            "{.value name=.tlm.category.disable value=alloctraces}",
            "{.value name=.tlm.category.disable value=allalloctraces}"}));

    // A second player of the process takes the next number.
    PlayerConnection second(config);
    EXPECT_EQ(second.player->instance(), c.player->instance() + 1);

    // Unchanged figures are not sent again.
    c.player->tick();
    EXPECT_TRUE(named(c.newRecords(), ".mem.").empty());
    g_reading.collectorUsedBytes = 10 * 1024;
    c.player->tick();
    EXPECT_EQ(named(c.newRecords(), ".mem.managed.used"),
        (std::vector<std::string> {"{.value name=.mem.managed.used value=10}"}));
}

TEST(PlayerTelemetry, CpuIsSampledAfterATenthOfASecondAndSentWhenItChanges)
{
    g_reading = {};
    TelemetryConfig config;
    config.cpuCapture = true;
    PlayerConnection c(config);
    EXPECT_EQ(named(c.newRecords(), ".tlm.category.start"),
        (std::vector<std::string> {"{.value name=.tlm.category.start value=cpu}"}));
    g_reading.cpuSecondsPerProcessor = 0.25;
    c.clock.micros += 100000;
    c.player->tick();
    EXPECT_TRUE(named(c.newRecords(), ".player.cpu").empty());
    c.clock.micros += 100001;
    c.player->tick();
    // 0.25 s of one processor over 0.200001 s.
    EXPECT_EQ(named(c.newRecords(), ".player.cpu"),
        (std::vector<std::string> {"{.value name=.player.cpu value=1.2499937500312499}"}));
    // The same load again is not sent; a change (none at all) is.
    g_reading.cpuSecondsPerProcessor = 0.5;
    c.clock.micros += 200001;
    c.player->tick();
    EXPECT_TRUE(named(c.newRecords(), ".player.cpu").empty());
    c.clock.micros += 200001;
    c.player->tick();
    EXPECT_EQ(named(c.newRecords(), ".player.cpu"), (std::vector<std::string> {"{.value name=.player.cpu value=0}"}));
}

TEST(PlayerTelemetry, DetailedMetricsNeedThePasswordOnlyWhenTheMovieGivesADigest)
{
    TelemetryConfig config;
    config.password = "secret";
    config.displayObjectCapture = true;
    {
        PlayerConnection c(config);
        c.newRecords();
        std::array<uint8_t, 32> wrong {};
        c.player->enableDetailedMetrics(wrong.data());
        EXPECT_EQ(c.newRecords(), (std::vector<std::string> {"{.value name=.tlm.detailedMetrics.error value=Wrong password}"}));
        EXPECT_FALSE(c.player->customMetricsStarted());
        c.player->enableDetailedMetrics(nullptr);
        EXPECT_EQ(c.newRecords(),
            (std::vector<std::string> {"{.value name=.tlm.category.start value=customMetrics}",
                "{.value name=.tlm.category.start value=displayobjects}", "{.value name=.tlm.detailedMetrics.start value=true}"}));
        EXPECT_TRUE(c.player->displayObjectsStarted());
        EXPECT_FALSE(c.player->stage3DStarted());
    }
    // The right digest: SHA-256 of the password's bytes.
    PlayerConnection c(config);
    c.newRecords();
    const std::array<uint8_t, 32> digest = {0x2b, 0xb8, 0x0d, 0x53, 0x7b, 0x1d, 0xa3, 0xe3, 0x8b, 0xd3, 0x03, 0x61, 0xaa,
        0x85, 0x56, 0x86, 0xbd, 0xe0, 0xea, 0xcd, 0x71, 0x62, 0xfe, 0xf6, 0xa2, 0x5f, 0xe9, 0x7b, 0xf5, 0x27, 0xa2, 0x5b};
    c.player->enableDetailedMetrics(digest.data());
    EXPECT_TRUE(c.player->customMetricsStarted());
}

TEST(PlayerTelemetry, DisplayObjectRegionsGoOutInPixelsOfTheirSurfaceMovedByTheOffsets)
{
    TelemetryConfig config;
    PlayerConnection c(config);
    c.newRecords();
    RegionNode square;
    square.name = "square";
    square.symbolName = "Spinner";
    square.modified = true;
    square.unitsPerPixel = 4;
    RegionNode unnamed;
    unnamed.unitsPerPixel = 20;
    const render::SRECT none = render::SRECT::empty();
    struct Step {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> offsets;
        const RegionNode& node;
        render::SRECT bounds;
        uint64_t startBack;   // microseconds before now
        bool modifiedBack;
        std::vector<std::string> sent;
    };
    const Step steps[] = {
        {"no offset, a span shorter than the threshold is forced", {}, square, {8, 48, -10, 20}, 0, true,
            {"{.spanValue name=.r span=0 delta=0 value={.region xmin=2 xmax=12 ymin=-2 ymax=5 name=square symbolname=Spinner "
             "modified=true}}"}},
        {"nested offsets add up", {{100, 40}, {20, 0}}, unnamed, {0, 200, 0, 400}, 30, false,
            {"{.spanValue name=.r span=30 delta=0 value={.region xmin=6 xmax=16 ymin=2 ymax=22 name=null symbolname= "
             "modified=false}}"}},
        // A container after its children (started before the last region) ...
        {"empty bounds after the children", {}, unnamed, none, 150, false,
            {"{.spanValue name=.r span=150 delta=0 value={.region xmin=0 xmax=0 ymin=0 ymax=0 name=null symbolname= "
             "modified=false}}"}},
        // ... and one started later, which drew nothing at all.
        {"empty bounds started later", {}, unnamed, none, 0, false, {}},
    };
    uint64_t lastStart = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        c.clock.micros += 100;
        const uint64_t start = &step == &steps[3] ? lastStart + 1 : c.telemetry.now() - step.startBack;
        for (const auto& [x, y] : step.offsets)
            c.player->pushRegionOffset(x, y);
        EXPECT_EQ(c.player->writeDisplayObjectRegion(".r", step.node, step.bounds, start), step.modifiedBack);
        for (size_t i = 0; i < step.offsets.size(); ++i)
            c.player->popRegionOffset();
        std::vector<std::string> sent = c.newRecords();
        // The span's delta depends on the records before it.
        for (std::string& line : sent)
            line.replace(line.find("delta=") + 6, line.find(' ', line.find("delta=")) - line.find("delta=") - 6, "0");
        EXPECT_EQ(sent, step.sent);
        if (!step.sent.empty())
            lastStart = start;
    }
    // Popping more than was pushed leaves no offset behind.
    c.player->popRegionOffset();
    c.player->pushRegionOffset(40, 40);
    c.player->resetRegions();
    c.player->writeDisplayObjectRegion(".r", square, {0, 4, 0, 4}, c.telemetry.now());
    EXPECT_NE(c.newRecords().at(0).find("xmin=0 xmax=1 ymin=0 ymax=1"), std::string::npos);
    // Nothing once the connection is down.
    c.telemetry.start(false);
    EXPECT_FALSE(c.player->writeDisplayObjectRegion(".r", square, {0, 4, 0, 4}, c.telemetry.now()));
    EXPECT_EQ(c.player->nextBitmapDataRegionId(), 1u);
    EXPECT_EQ(c.player->nextBitmapDataRegionId(), 2u);
}

// A tool on loopback that accepts the player and never reads.
class SilentTool {
public:
    SilentTool()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentTool()
    {
        if (m_accepted >= 0)
            ::close(m_accepted);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    uint16_t port() const { return m_port; }
    void accept() { m_accepted = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK); }
    bool accepted() const { return m_accepted >= 0; }

private:
    int m_listener = -1;
    int m_accepted = -1;
    uint16_t m_port = 0;
};

TEST(PlayerTelemetry, AToolThatStopsReadingEndsTheConnectionAtTheQueuesBound)
{
    SilentTool tool;
    ASSERT_NE(tool.port(), 0);
    coreplayer::RunWorld world(qx::test::temporaryPath("sandbox"));
    std::string error;
    coreplayer::CTPlayer* player = world.start(0, error);
    ASSERT_NE(player, nullptr) << error;
    {
        SocketTelemetryTransport transport(player, "127.0.0.1", tool.port(), TelemetryClock::system());
        Telemetry telemetry(transport);
        auto service = [&] { coreplayer::PlayerEntryGuard::enter(*player, [&] { coreplayer::servicePlayerSockets(*player); }); };
        coreplayer::PlayerEntryGuard::enter(*player, [&] { telemetry.start(true); });
        ASSERT_TRUE(telemetry.isConnected());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!transport.isConnected() && std::chrono::steady_clock::now() < until) {
            service();
            if (!tool.accepted())
                tool.accept();
        }
        ASSERT_TRUE(transport.isConnected());
        const std::vector<uint8_t> block(64 * 1024, 7);
        uint32_t mostQueued = 0;
        int written = 0;
        for (; written < 1024 && telemetry.isConnected(); ++written) {
            coreplayer::PlayerEntryGuard::enter(*player, [&] { telemetry.writeBytes("block", block.data(), uint32_t(block.size())); });
            service();
            uint32_t transportBytes = 0;
            telemetry.memoryUsed(transportBytes);
            mostQueued = std::max(mostQueued, transportBytes);
        }
        EXPECT_FALSE(telemetry.isConnected()) << "64 MiB written to a tool that reads nothing";
        EXPECT_LE(mostQueued, SocketTelemetryTransport::kMaxQueuedBytes + 64 * 1024 + 2048);
        EXPECT_GT(written, 100) << "the kernel's and the queue's bytes were written first";
        uint32_t after = 0;
        telemetry.memoryUsed(after);
        EXPECT_LT(after, 1024u);
        coreplayer::PlayerEntryGuard::enter(*player, [&] { telemetry.writeBool("after", true); });
    }
    coreplayer::PlayerEntryGuard::enter(*player, [&] { coreplayer::servicePlayerSockets(*player); });
    delete player;
    world.terminate();
}

} // namespace
} // namespace services::telemetry::test
