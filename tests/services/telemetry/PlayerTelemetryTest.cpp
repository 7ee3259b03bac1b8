// The player's metrics on a connection kept in memory (announcements,
// memory figures, CPU, detailed metrics, ".player.gc"), and a real
// connection to a loopback tool that stops reading.

#include "player/entry/PlayerEntryGuard.h"
#include "player/session/RunWorld.h"
#include "services/telemetry/connection/TelemetryConfig.h"
#include "services/telemetry/player/BitmapRegionReporter.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "services/telemetry/player/PlayerTelemetryLink.h"
#include "tests/services/telemetry/TelemetryTestLink.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace services::telemetry::test {
namespace {

// testReading is a plain function without state, so tests feed it through this global; those that
// check figures reset it first, because values would otherwise carry over from the test before.
MemoryReading g_reading;

MemoryReading testReading()
{
    return g_reading;
}

// Matches the start of a label, so ".mem." picks out the whole group, and a full label would also
// match longer ones beginning with it.
std::vector<std::string> named(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.find("name=" + prefix) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

// The connection is started before the player is built, so the announcements the player makes
// while being constructed already have somewhere to go.
struct PlayerConnection : Connection {
    explicit PlayerConnection(const TelemetryConfig& config, PlayerDescription description = {})
    {
        telemetry.start(true);
        player.emplace(telemetry, config, description, nullptr, &testReading);
    }
    // Optional so that it can be built in the constructor body, after the start; as a member it is
    // destroyed before the Connection base whose telemetry it was given.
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
    // Skips the three records ahead of the player's own and compares nine; it needs at least
    // twelve records to be there.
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
    // Numbers run through the whole process and other tests take some, so only the difference of
    // one can be checked.
    EXPECT_EQ(second.player->instance(), c.player->instance() + 1);

    // Unchanged figures are not sent again.
    c.player->tick();
    EXPECT_TRUE(named(c.newRecords(), ".mem.").empty());
    g_reading.collectorUsedBytes = 10 * 1024;
    c.player->tick();
    EXPECT_EQ(named(c.newRecords(), ".mem.managed.used"),
        (std::vector<std::string> {"{.value name=.mem.managed.used value=10}"}));
}

// The figures one tick sends, by label.
std::map<std::string, uint64_t> memoryFigures(PlayerConnection& c)
{
    c.player->tick();
    std::map<std::string, uint64_t> out;
    for (const std::string& line : named(c.newRecords(), ".mem.")) {
        // Cuts "{.value name=.mem.bitmap value=32}" into ".mem.bitmap" and 32: 5 skips "name=", 7
        // skips " value=", and stoull stops at the brace.
        const size_t name = line.find("name=") + 5, value = line.find(" value=");
        out[line.substr(name, value - name)] = std::stoull(line.substr(value + 7));
    }
    return out;
}

// One reading and one connection run through all steps, and a tick sends only figures that
// changed, so each step expects just its difference from the one before. Reordering the steps
// changes what they send.
TEST(PlayerTelemetry, MemoryFiguresByBitmapCategoryAndOfTheNetwork)
{
    g_reading = {};
    PlayerConnection c(TelemetryConfig {});
    c.newRecords();
    using Figures = std::map<std::string, uint64_t>;
    struct Step {
        const char* what;
        std::function<void(MemoryReading&)> set;
        uint32_t transportBytes;
        Figures sent;
    };
    // Index 0 of bitmapBytes holds the sum over the categories. When category 15 equals that sum,
    // neither a bitmap figure nor the script's is sent.
    const Step steps[] = {
        {"all bitmap memory in category 15 counts as none", [](MemoryReading& r) { r.bitmapBytes[0] = r.bitmapBytes[15] = 100 * 1024; },
            40, {}},
        {"by category", [](MemoryReading& r) {
             // In KiB these add up to 38; less the 6 of category 15, which go to the script, the
             // bitmaps come to 32, which is also the sum of the parts 6 + 8 + 3 + 3 + 5 + 7.
             const std::pair<int, uint64_t> bytes[] = {{1, 4096}, {2, 2048}, {3, 8192}, {5, 1024}, {6, 1024}, {10, 1024},
                 {11, 3072}, {12, 5120}, {15, 6144}, {17, 7168}};
             r.bitmapBytes = {};
             for (const auto& [category, n] : bytes) {
                 r.bitmapBytes[size_t(category)] = n;
                 r.bitmapBytes[0] += n;
             }
         },
            40, {{".mem.bitmap", 32}, {".mem.bitmap.image", 6}, {".mem.bitmap.data", 8}, {".mem.bitmap.filter", 3},
                {".mem.bitmap.display", 3}, {".mem.bitmap.cache", 5}, {".mem.script", 6}, {".mem.bitmap.source", 7}}},
        {"stream buffers and media tags, less the transport's own queue",
            [](MemoryReading& r) {
                // Buffers and tags make the shared 12 KiB. The transport's 5000 bytes, about 5
                // KiB, are taken off that part only, leaving 3 + 7 = 10; a queue of 20000 bytes
                // exceeds the 12 and takes it to 0, not below, so the streams' 3 remain.
                r.streamBufferBytes = 10 * 1024;
                r.mediaTagBytes = 2 * 1024;
                r.mediaStreamBytes = 3 * 1024;
            },
            5000, {{".mem.network", 3 + 12 - 5}, {".mem.network.shared", 12}}},
        {"a transport queue past the shared figure leaves the streams", [](MemoryReading&) { }, 20000,
            {{".mem.network", 3}}},
        {"the other players", [](MemoryReading& r) { r.otherInstancesKiB = 77; }, 20000, {{".mem.otherinstances", 77}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.set(g_reading);
        c.transport.used = step.transportBytes;
        Figures sent = memoryFigures(c);
        // What the overhead and the totals come to is another rule's.
        for (const char* moving : {".mem.total", ".mem.used", ".mem.telemetry.overhead"})
            sent.erase(moving);
        EXPECT_EQ(sent, step.sent);
    }
    // The totals take the bitmaps, the script's share and the network in.
    g_reading.heapCommittedPages = 10;
    // A page counts as 4 KiB: 10 committed pages add 40 to the total, 5 used ones add 20 to the
    // used figure.
    g_reading.heapUsedPages = 5;
    // Both totals are expected in the map because the page counts have changed; an unchanged
    // figure is not sent, and at() would throw.
    const Figures last = memoryFigures(c);
    uint32_t transportBytes = 0;
    const uint64_t overhead = (c.telemetry.memoryUsed(transportBytes) + 512) / 1024;
    EXPECT_EQ(last.at(".mem.total"), overhead + 32 + 6 + 3 + 40);
    EXPECT_EQ(last.at(".mem.used"), overhead + 32 + 6 + 3 + 20);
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
    // Exactly a tenth of a second is not enough; the skipped tick keeps the old starting point, so
    // the next sample covers all 200001 microseconds.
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
    // The reading is cumulative: from 0.25 to 0.5 is another 0.25 s over the same 0.200001 s,
    // hence the same load.
    c.clock.micros += 200001;
    c.player->tick();
    EXPECT_TRUE(named(c.newRecords(), ".player.cpu").empty());
    // With the reading left at 0.5 no processor time was used, which gives 0; once a load has been
    // sent, zero is a change like any other.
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
        // A digest that does not match brings one error record and starts nothing, but leaves the
        // player able to take a later call.
        c.player->enableDetailedMetrics(wrong.data());
        EXPECT_EQ(c.newRecords(), (std::vector<std::string> {"{.value name=.tlm.detailedMetrics.error value=Wrong password}"}));
        EXPECT_FALSE(c.player->customMetricsStarted());
        // Null means no digest was given: the password in the config is then not asked for, and
        // the display objects the config captures start along with the custom metrics.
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
    // Bounds are in units and divided by this, dropping the fraction toward zero: 8 to 48 becomes
    // 2 to 12, and -10 becomes -2.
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
        // The expected return value: true for the modified node whose region went out, false for
        // the others.
        bool modifiedBack;
        std::vector<std::string> sent;
    };
    // Nested offsets add up in units before the division: with 100 + 20 = 120, x runs from 120 /
    // 20 = 6 to 320 / 20 = 16, and with 40 + 0 = 40, y from 2 to 440 / 20 = 22.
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
    // Start of the last region sent, which decides whether empty bounds count: step three starts
    // 20 microseconds before step two did and is sent as zeros, step four starts one later and is
    // dropped.
    uint64_t lastStart = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        c.clock.micros += 100;
        // The fourth step is picked by its position, so a step inserted before it would take over
        // this special start.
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
    // With this offset the region would start at 40 / 4 = 10 pixels; after the reset it has to
    // start at 0.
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

TEST(PlayerTelemetry, BitmapRegionsGoOutAsAValueAndAsSpansNumberedFromOne)
{
    PlayerConnection c(TelemetryConfig {});
    c.newRecords();
    BitmapRegionReporter regions(c.telemetry, *c.player);
    const uint32_t id = regions.nextBitmapId();
    // Unlike player instances, bitmap numbers start at one again for a new player.
    EXPECT_EQ(id, 1u);
    regions.bitmapRegion(".player.bitmapdata", {0, 8, 0, 6}, id, std::nullopt);
    c.clock.micros += 10;
    const uint64_t start = regions.now() - 10;
    regions.bitmapRegion(".rend.bitmapdata.draw", render::SRECT::empty(), id, start);
    // A span under the threshold is not forced out.
    regions.bitmapRegion(".rend.bitmapdata.copypixels", {1, 2, 3, 4}, id, regions.now());
    std::vector<std::string> sent = c.newRecords();
    // Three regions were reported; the last has a span of 0 and is dropped, whereas display object
    // regions are sent even with such short spans.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "{.value name=.player.bitmapdata value={.bitmapDataRegion xmin=0 xmax=8 ymin=0 ymax=6 id=1}}");
    EXPECT_EQ(sent[1].substr(0, sent[1].find(" delta=")), "{.spanValue name=.rend.bitmapdata.draw span=10");
    EXPECT_NE(sent[1].find("value={.bitmapDataRegion xmin=0 xmax=0 ymin=0 ymax=0 id=1}"), std::string::npos) << sent[1];
    EXPECT_EQ(regions.nextBitmapId(), 2u);
}

// A tool on loopback that accepts players and reads only when asked.
class LoopbackTool {
public:
    LoopbackTool()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address asks for port 0, so the kernel picks a free one and getsockname tells which.
        // A failed step returns early and leaves m_port at 0, which the tests check before going
        // on.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        ::fcntl(m_listener, F_SETFL, O_NONBLOCK);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackTool()
    {
        for (int accepted : m_accepted)
            ::close(accepted);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    uint16_t port() const { return m_port; }
    void accept()
    {
        // Both sockets are non-blocking: with no player waiting this gives -1 and nothing changes,
        // so it can be called in a polling loop, and later reads do not wait.
        const int accepted = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (accepted >= 0) {
            m_accepted.push_back(accepted);
            m_received.emplace_back();
        }
    }
    size_t accepted() const { return m_accepted.size(); }
    // What the 'index'th player sent so far.
    const Bytes& received(size_t index)
    {
        uint8_t buffer[4096];
        // Takes what is waiting and stops at the end of the stream or when nothing more is there.
        // Bytes are added to the earlier ones, as a record may arrive in pieces.
        for (ssize_t n; (n = ::read(m_accepted[index], buffer, sizeof buffer)) > 0;)
            m_received[index].insert(m_received[index].end(), buffer, buffer + n);
        // The reference holds until the next accept, which may move the vectors.
        return m_received[index];
    }

private:
    int m_listener = -1;
    std::vector<int> m_accepted;
    std::vector<Bytes> m_received;
    uint16_t m_port = 0;
};

TEST(PlayerTelemetry, AChildPlayerTellsItsRootsInstance)
{
    LoopbackTool tool;
    ASSERT_NE(tool.port(), 0);
    coreplayer::RunWorld world(qx::test::temporaryPath("sandbox"));
    std::string error;
    coreplayer::CTPlayer* root = world.start(0, error);
    ASSERT_NE(root, nullptr) << error;
    coreplayer::CorePlayer* child = root->globals().createPlayer(root->gc(), root);
    ASSERT_NE(child, nullptr);
    TelemetryConfig config;
    config.host = "127.0.0.1";
    config.port = tool.port();
    std::unique_ptr<PlayerTelemetryLink> rootLink, childLink;
    // Work on a player is done inside its own entry guard, here, in the loop and at the reset
    // below.
    coreplayer::PlayerEntryGuard::enter(*root, [&] { rootLink = PlayerTelemetryLink::start(*root, config, {}); });
    coreplayer::PlayerEntryGuard::enter(*child, [&] { childLink = PlayerTelemetryLink::start(*child, config, {}); });
    ASSERT_TRUE(rootLink && childLink);
    EXPECT_EQ(PlayerTelemetryLink::instanceOf(*child), childLink->playerTelemetry().instance());
    // Each player's records by its connection, once both are connected and sent them.
    auto instanceLine = [](PlayerTelemetryLink& link) {
        // The accept order does not tell which connection is whose, so each is recognized by the
        // instance its player announced.
        return "{.value name=.player.instance value=" + std::to_string(link.playerTelemetry().instance()) + "}";
    };
    auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const std::string rootLine = "{.value name=.player.root value=" + std::to_string(rootLink->playerTelemetry().instance()) + "}";
    std::vector<std::string> rootRecords, childRecords;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && !(has(childRecords, rootLine) && !rootRecords.empty())) {
        // Players and tool share this thread, so every round has to serve each player's sockets,
        // flush, and then accept and read.
        for (coreplayer::CorePlayer* p : {static_cast<coreplayer::CorePlayer*>(root), child}) {
            coreplayer::PlayerEntryGuard::enter(*p, [&] {
                coreplayer::servicePlayerSockets(*p);
                (p == child ? childLink : rootLink)->telemetry().flush();
            });
        }
        tool.accept();
        for (size_t i = 0; i < tool.accepted(); ++i) {
            std::vector<std::string> lines = records(tool.received(i));
            if (has(lines, instanceLine(*childLink)))
                childRecords = lines;
            else if (has(lines, instanceLine(*rootLink)))
                rootRecords = lines;
        }
    }
    EXPECT_TRUE(has(childRecords, rootLine));
    // Without any records the check for no root line below would pass for nothing.
    ASSERT_FALSE(rootRecords.empty());
    EXPECT_TRUE(named(rootRecords, ".player.root").empty()) << "the root player tells no root";
    // The links go while their players still exist, child before root, and the world ends last.
    coreplayer::PlayerEntryGuard::enter(*child, [&] { childLink.reset(); });
    coreplayer::PlayerEntryGuard::enter(*root, [&] { rootLink.reset(); });
    EXPECT_FALSE(PlayerTelemetryLink::instanceOf(*child));
    delete child;
    delete root;
    world.terminate();
}

TEST(PlayerTelemetry, AToolThatStopsReadingEndsTheConnectionAtTheQueuesBound)
{
    LoopbackTool tool;
    ASSERT_NE(tool.port(), 0);
    coreplayer::RunWorld world(qx::test::temporaryPath("sandbox"));
    std::string error;
    coreplayer::CTPlayer* player = world.start(0, error);
    ASSERT_NE(player, nullptr) << error;
    {
        // The inner scope destroys the telemetry and then the transport before the player is
        // deleted.
        SocketTelemetryTransport transport(player, "127.0.0.1", tool.port(), TelemetryClock::system());
        Telemetry telemetry(transport);
        auto service = [&] { coreplayer::PlayerEntryGuard::enter(*player, [&] { coreplayer::servicePlayerSockets(*player); }); };
        coreplayer::PlayerEntryGuard::enter(*player, [&] { telemetry.start(true); });
        // The telemetry counts as connected once started, but the transport only when the socket
        // is; the loop below waits for that and accepts a single connection.
        ASSERT_TRUE(telemetry.isConnected());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!transport.isConnected() && std::chrono::steady_clock::now() < until) {
            service();
            if (!tool.accepted())
                tool.accept();
        }
        ASSERT_TRUE(transport.isConnected());
        // 1024 blocks of 64 KiB make the 64 MiB; nothing calls received, so the bytes pile up in
        // the kernel and then in the queue.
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
        // The queue may pass its bound by the one block being written, and 2 KiB are allowed on
        // top of that.
        EXPECT_LE(mostQueued, SocketTelemetryTransport::kMaxQueuedBytes + 64 * 1024 + 2048);
        EXPECT_GT(written, 100) << "the kernel's and the queue's bytes were written first";
        uint32_t after = 0;
        telemetry.memoryUsed(after);
        // The queue must be given up with the connection, not kept until the telemetry is
        // destroyed.
        EXPECT_LT(after, 1024u);
        coreplayer::PlayerEntryGuard::enter(*player, [&] { telemetry.writeBool("after", true); });
    }
    // Serves the player once more with the transport already destroyed, so a socket it had left
    // behind would be touched here.
    coreplayer::PlayerEntryGuard::enter(*player, [&] { coreplayer::servicePlayerSockets(*player); });
    delete player;
    world.terminate();
}

} // namespace
} // namespace services::telemetry::test
