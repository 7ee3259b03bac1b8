/*
 * Writes a player's figures to its telemetry connection and starts the detail categories the movie
 * asks for. The constructor takes a CPU baseline and announces the player, its categories and its
 * commands; after that, tick reads memory and CPU load through m_memory and sends what changed
 * against the values kept here. enableDetailedMetrics raises the started flags, which also decide
 * whether script commands are refused. Region calls share a stack of offsets and the start of the
 * last region written. The Telemetry object must outlive this one, whose destructor still calls
 * it.
 */
#include "services/telemetry/player/PlayerTelemetry.h"

#include "gc/collector/GC.h"
#include "net/address/Digest.h"
#include "player/core/async/ASyncStream.h"
#include "player/core/globals/PlayerList.h"
#include "player/core/player/CorePlayer.h"
#include "player/system/script/MemoryFigures.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/connection/TelemetryConfig.h"
#include "services/telemetry/player/RegionRecords.h"
#include "services/telemetry/sampler/TelemetrySampler.h"
#include "vm/builtins/bytes/ByteArrayStorage.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace services::telemetry {

namespace {

std::atomic<uint32_t> g_nextInstance {0};

// Rounds to the nearest KiB, halves up: 1535 bytes give 1, 1536 give 2, and 511 vanish to 0.
uint64_t kib(uint64_t bytes)
{
    return (bytes + 512) / 1024;
}

} // namespace

uint32_t PlayerTelemetry::takeInstanceNumber()
{
    return g_nextInstance.fetch_add(1);
}

MemoryReading PlayerTelemetry::processReading(KKgc::GC* collector)
{
    MemoryReading reading;
    if (collector) {
        reading.collectorHeldBytes = collector->heldBytes();
        reading.collectorUsedBytes = collector->getBytesInUse();
    }
    const coreplayer::PageHeapCounts pages = coreplayer::PageHeapCounts::current();
    // Signed, so that a released count above the other two cannot wrap: 10 + 2 - 15 gives -3,
    // which the next step turns into 0 instead of a huge page count.
    const int64_t committed = int64_t(pages.regionPages) + int64_t(pages.largePages) - int64_t(pages.releasedPages);
    reading.heapCommittedPages = committed > 0 ? uint64_t(committed) : 0;
    reading.heapUsedPages = pages.pagesInUse;
    reading.cpuSecondsPerProcessor = coreplayer::processCpuSecondsPerProcessor();
    reading.byteArrayBytes = qorex::ByteArrayStorage::ownedBytesOfProcess();
    reading.streamBufferBytes = coreplayer::ASyncStream::bufferedBytesOfProcess();
    return reading;
}

MemoryReading PlayerTelemetry::playerReading(coreplayer::CorePlayer& player)
{
    MemoryReading reading = processReading(player.gc());
    const render::BitmapMemoryTotals bitmaps = player.bitmapCache().totals();
    for (size_t c = 0; c < reading.bitmapBytes.size(); ++c)
        reading.bitmapBytes[c] = bitmaps.bytes[c];
    // The other players, under the list's lock: their collectors' pages
    // and their bitmaps. Byte arrays and stream buffers are the process's,
    // counted with this player's figures.
    coreplayer::PlayerList* players = coreplayer::PlayerList::instance();
    if (!players)
        return reading;
    coreplayer::PlayerList::lock();
    {
        // The iterator has its own block so that it is gone before unlock is called. A return from
        // inside the loop would leave the list locked.
        coreplayer::PlayerList::Iterator it(*players);
        while (coreplayer::ListedPlayer* listed = it.next()) {
            coreplayer::CorePlayer* other = listed->listedPlayer();
            if (!other || other == &player)
                continue;
            // A collector shared with this player is already in collectorHeldBytes and is not
            // counted again. Dividing first counts whole 4 KiB pages: 10000 bytes make 2 pages, so
            // 8 KiB.
            if (KKgc::GC* gc = other->gc(); gc && gc != player.gc())
                reading.otherInstancesKiB += gc->heldBytes() / 4096 * 4;
            reading.otherInstancesKiB += other->bitmapCache().totalBytes() / 1024;
        }
    }
    coreplayer::PlayerList::unlock();
    return reading;
}

PlayerTelemetry::PlayerTelemetry(Telemetry& telemetry, const TelemetryConfig& config,
    const PlayerDescription& description, KKgc::GC* collector, MemorySource memory)
    : m_telemetry(telemetry)
    , m_collector(collector)
    , m_memory(memory)
    , m_instance(takeInstanceNumber())
    , m_stage3DAvailable(config.stage3DCapture)
    , m_displayObjectsAvailable(config.displayObjectCapture)
    , m_cpuCapture(config.cpuCapture)
    , m_allocTracesAvailable(config.scriptObjectAllocationTraces)
    , m_allAllocTracesAvailable(config.allGCAllocationTraces)
    , m_allocTracesThreshold(config.gcAllocationTracesThreshold)
    , m_processors(description.processors ? description.processors : 1)
{
    qnet::computeSHA256(config.password.data(), config.password.size(), m_passwordDigest.data());
    // The baseline must stand before announce, which calls tick: with both values left at 0, the
    // first load would be measured from the clock's zero and over the process's whole CPU time.
    m_lastCpuTime = m_telemetry.now();
    m_lastCpuSeconds = m_memory().cpuSecondsPerProcessor;
    announce(description);
}

PlayerTelemetry::~PlayerTelemetry()
{
    // These names were registered with this object as their handler, so they must go before it
    // does. The list has to match the one in announce.
    for (const char* name : {".snapshot.get", ".displayList.get", ".player.gc"})
        m_telemetry.unregisterCommand(name);
}

void PlayerTelemetry::announce(const PlayerDescription& description)
{
    Telemetry& t = m_telemetry;
    t.writeString(".player.version", kPlayerVersion);
    t.writeString(".player.qriversion", kQriVersion);
    t.writeString(".player.type", kPlayerType);
    t.writeBool(".player.debugger", description.debugger);
    t.writeDouble(".player.global.date", description.processStartMs);
    t.writeUint(".player.instance", m_instance);
    if (description.rootInstance)
        t.writeUint(".player.root", *description.rootInstance);
    if (description.movieVersion) {
        t.writeInt(".player.scriptplayerversion", *description.movieVersion);
        t.writeString(".platform.capabilities", description.capabilities.c_str());
    }
    t.writeUint(".platform.cpucount", m_processors);
    tick();
    // No sampler here, whatever the configuration asked.
    t.writeString(".tlm.category.unavailable", "sampler");
    // Set before the table below is built, so the sampler goes out as disabled and
    // enableDetailedMetrics later passes over it.
    m_samplerAvailable = false;
    if (m_cpuCapture)
        t.writeString(".tlm.category.start", "cpu");
    const std::pair<const char*, bool> categories[] = {{"3D", m_stage3DAvailable}, {"sampler", m_samplerAvailable},
        {"displayobjects", m_displayObjectsAvailable}, {"alloctraces", m_allocTracesAvailable},
        {"allalloctraces", m_allAllocTracesAvailable}};
    for (const auto& [name, available] : categories)
        t.writeString(available ? ".tlm.category.enable" : ".tlm.category.disable", name);
    for (const char* name : {".snapshot.get", ".displayList.get", ".player.gc"})
        t.registerCommand(name, this);
}

void PlayerTelemetry::writeChangedMetric(uint32_t index, const char* label, uint64_t value)
{
    // The table starts at 0, so a figure stays unsent until it first differs from 0. Index 38 is
    // the last one accepted; from 39 on the value is dropped.
    if (index >= kMetricCount || m_lastMetricValues[index] == value)
        return;
    m_telemetry.writeUint64(label, value);
    m_lastMetricValues[index] = value;
}

void PlayerTelemetry::writeMemoryFigures(const MemoryReading& reading)
{
    uint32_t transportBytes = 0;
    const uint64_t overhead = kib(m_telemetry.memoryUsed(transportBytes)) + (m_sampler ? kib(m_sampler->memoryUsed()) : 0);
    // Bitmap memory by category; with none outside category 15 every
    // bitmap figure is 0.
    const std::array<uint64_t, 19>& b = reading.bitmapBytes;
    // Category 15 is reported apart as script memory, so it comes out of the total here: 10240
    // bytes in all with 4096 in category 15 leave 6 KiB. min keeps the subtraction from wrapping
    // below zero.
    const uint64_t bitmap = kib(b[0] - std::min(b[0], b[15]));
    auto ofBitmaps = [&](std::initializer_list<int> categories) {
        uint64_t sum = 0;
        for (int c : categories)
            sum += b[size_t(c)];
        return bitmap ? kib(sum) : 0;
    };
    const uint64_t image = ofBitmaps({1, 2, 4}), data = ofBitmaps({3}), filter = ofBitmaps({5, 6, 10});
    const uint64_t display = ofBitmaps({11}), cache = ofBitmaps({12}), script = ofBitmaps({15});
    const uint64_t source = ofBitmaps({17});
    const uint64_t managed = reading.collectorHeldBytes / 4096 * 4;
    const uint64_t managedUsed = reading.collectorUsedBytes / 1024;
    const uint64_t byteArray = reading.byteArrayBytes / 1024;
    // The stream buffers hold the transport's own queue: it is taken out.
    const uint64_t shared = (reading.streamBufferBytes + reading.mediaTagBytes + 512) / 1024;
    const uint64_t transportKiB = kib(transportBytes);
    const uint64_t streams = reading.mediaStreamBytes / 1024;
    // Guards the unsigned subtraction: 10 shared, 3 transport and 5 stream KiB give 12, while a
    // transport of 12 against 10 shared leaves just the 5 of the streams.
    const uint64_t network = transportKiB <= shared ? streams + shared - transportKiB : streams;
    const uint64_t base = overhead + byteArray + bitmap + script + network;
    // Heap pages count 4 KiB each, so a base of 100 with 50 committed pages gives 300. The
    // collector's figures are not part of base and go out under their own labels.
    writeChangedMetric(kMemTotal, ".mem.total", base + 4 * reading.heapCommittedPages);
    writeChangedMetric(kMemUsed, ".mem.used", base + 4 * reading.heapUsedPages);
    writeChangedMetric(kMemManaged, ".mem.managed", managed);
    writeChangedMetric(kMemManagedUsed, ".mem.managed.used", managedUsed);
    writeChangedMetric(kMemByteArray, ".mem.bytearray", byteArray);
    writeChangedMetric(kMemBitmap, ".mem.bitmap", bitmap);
    writeChangedMetric(kMemBitmapSource, ".mem.bitmap.source", source);
    writeChangedMetric(kMemBitmapCache, ".mem.bitmap.cache", cache);
    writeChangedMetric(kMemBitmapFilter, ".mem.bitmap.filter", filter);
    writeChangedMetric(kMemBitmapImage, ".mem.bitmap.image", image);
    writeChangedMetric(kMemBitmapData, ".mem.bitmap.data", data);
    writeChangedMetric(kMemBitmapDisplay, ".mem.bitmap.display", display);
    writeChangedMetric(kMemScript, ".mem.script", script);
    writeChangedMetric(kMemNetwork, ".mem.network", network);
    writeChangedMetric(kMemNetworkShared, ".mem.network.shared", shared);
    writeChangedMetric(kMemOtherInstances, ".mem.otherinstances", reading.otherInstancesKiB);
    writeChangedMetric(kMemTelemetryOverhead, ".mem.telemetry.overhead", overhead);
}

void PlayerTelemetry::tick()
{
    if (!m_telemetry.isConnected())
        return;
    if (m_sampler && m_allocTracesAvailable)
        m_sampler->flushAllocationEvents();
    const MemoryReading reading = m_memory();
    writeMemoryFigures(reading);
    if (!m_cpuCapture)
        return;
    const uint64_t t = m_telemetry.now();
    // Memory is looked at on each connected tick, CPU load at most once per interval: 100000
    // microseconds since the last sample still return here, 100001 go on. The baseline is left
    // alone until then, so short ticks add up.
    if (t - m_lastCpuTime < kCpuSampleMicroseconds)
        return;
    const double c = reading.cpuSecondsPerProcessor;
    // Scaled so that 1.0 is one processor fully busy: 0.05 seconds more per processor in 200000
    // microseconds on 4 processors gives 0.05 / 200000 * 1000000 * 4 = 1.0.
    const double cpu = (c - m_lastCpuSeconds) / double(t - m_lastCpuTime) * 1000000.0 * m_processors;
    if (cpu != m_lastCpu) {
        m_telemetry.writeDouble(".player.cpu", cpu);
        m_lastCpu = cpu;
    }
    m_lastCpuSeconds = c;
    m_lastCpuTime = t;
}

void PlayerTelemetry::enableDetailedMetrics(const uint8_t* digest)
{
    // A digest passed in must hold 32 bytes, as the whole length is compared. A mismatch returns
    // before any flag is raised, and flags from an earlier successful call stay up.
    if (digest && std::memcmp(digest, m_passwordDigest.data(), m_passwordDigest.size()) != 0) {
        m_telemetry.writeString(".tlm.detailedMetrics.error", "Wrong password");
        return;
    }
    m_customMetricsStarted = true;
    m_telemetry.writeString(".tlm.category.start", "customMetrics");
    const std::pair<const char*, std::pair<bool, bool*>> categories[] = {
        {"sampler", {m_samplerAvailable, &m_samplerStarted}}, {"3D", {m_stage3DAvailable, &m_stage3DStarted}},
        {"displayobjects", {m_displayObjectsAvailable, &m_displayObjectsStarted}},
        {"alloctraces", {m_allocTracesAvailable, &m_allocTracesStarted}},
        {"allalloctraces", {m_allAllocTracesAvailable, &m_allAllocTracesStarted}}};
    for (const auto& [name, flags] : categories) {
        if (!flags.first)
            continue;
        *flags.second = true;
        m_telemetry.writeString(".tlm.category.start", name);
    }
    if (m_vmReady && m_sampler) {
        if (m_allocTracesStarted)
            m_sampler->startAllocationTraces(m_telemetry);
        // A negative threshold would become a huge one in the cast; max makes -1 into 0.
        if (m_allAllocTracesStarted)
            m_sampler->startAllGCAllocationTraces(m_telemetry, uint32_t(std::max(0, m_allocTracesThreshold)));
    }
    m_telemetry.writeBool(".tlm.detailedMetrics.start", true);
}

void PlayerTelemetry::stopSampling()
{
    if (m_sampler && allocationTracesAvailable())
        m_sampler->stop();
}

bool PlayerTelemetry::writeDisplayObjectRegion(const char* label, const RegionNode& node, const render::SRECT& bounds,
    uint64_t start)
{
    if (!m_telemetry.isConnected())
        return false;
    RegionBounds pixels;
    // A container starts before its children but is reported after them: a start of 100 against a
    // last region at 140 is written with zero bounds, while an empty node starting at 150 is left
    // out.
    if (bounds.isEmpty()) {
        // A container reported after its children: a zero region.
        if (start > m_lastRegionStart)
            return false;
    } else {
        const Offset top = m_regionOffsets.empty() ? Offset {0, 0} : m_regionOffsets.back();
        const int32_t d = node.unitsPerPixel > 0 ? node.unitsPerPixel : 1;
        // The offset is added before the division, which cuts toward zero: offset 40, xmin 100 and
        // xmax 300 at 20 units per pixel give 7 and 17. The order is both x values, then both y
        // values.
        pixels = {(top.x + bounds.xmin) / d, (top.x + bounds.xmax) / d, (top.y + bounds.ymin) / d,
            (top.y + bounds.ymax) / d};
    }
    RegionRecord record(pixels, node.name, node.symbolName, node.modified);
    m_telemetry.writeSpanObject(label, start, record, true);
    m_lastRegionStart = start;
    return node.modified;
}

void PlayerTelemetry::pushRegionOffset(int32_t x, int32_t y)
{
    const Offset top = m_regionOffsets.empty() ? Offset {0, 0} : m_regionOffsets.back();
    // Stores the running sum, so back() alone is the full offset: pushing (10, 5) and then (3, 2)
    // leaves (13, 7) on top, and one pop returns to (10, 5).
    m_regionOffsets.push_back({top.x + x, top.y + y});
}

void PlayerTelemetry::popRegionOffset()
{
    // resetRegions may have emptied the stack since the matching push, and pop_back on an empty
    // vector is undefined.
    if (!m_regionOffsets.empty())
        m_regionOffsets.pop_back();
}

bool PlayerTelemetry::handleCommand(const TelemetryCommand& command)
{
    const std::optional<std::string>& method = command.request->method();
    if (!method)
        return false;
    if (method->empty() || method->front() != '.') {
        // Script commands: none before the movie asked for detailed metrics.
        if (!m_customMetricsStarted) {
            command.answerError(TelemetryError::kInvalidMethod, TelemetryError::kInvalidMethodMessage);
            return true;
        }
        return false;
    }
    if (*method == ".player.gc") {
        if (m_collector)
            m_collector->requestCollection();
        return true;
    }
    return false;
}

} // namespace services::telemetry
