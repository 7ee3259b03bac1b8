#pragma once
// The player-level metrics on a player's telemetry connection: what the
// player and platform are (once, at start), which detail categories the
// configuration makes available, the memory figures and the CPU load at
// each tick, the movie's request for detailed metrics, and the tool's
// ".player.gc" command.
//
// The sampler category is not available in this system: it is announced as
// unavailable whatever the configuration says.

#include "render/raster/primitives/SRect.h"
#include "services/telemetry/commands/TelemetryCommands.h"
#include "services/telemetry/connection/TelemetryTransport.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace KKgc { class GC; }
namespace coreplayer { class CorePlayer; }

namespace services::telemetry {

class Telemetry;
class TelemetryConfig;
class TelemetrySampler;

// What the player tells about itself at start.
struct PlayerDescription {
    bool debugger = false;
    // The process's start, milliseconds since 1970.
    double processStartMs = 0;
    // The root player's instance number, for a player that is not the root.
    std::optional<uint32_t> rootInstance;
    // With a root movie: its version and the platform's capabilities text.
    std::optional<int32_t> movieVersion;
    std::string capabilities;
    uint32_t processors = 1;
};

// The figures behind the memory metrics, in bytes or pages.
struct MemoryReading {
    uint64_t collectorHeldBytes = 0;
    uint64_t collectorUsedBytes = 0;
    uint64_t byteArrayBytes = 0;
    // The player's bitmap memory: [0] in all, [c] in category c.
    std::array<uint64_t, 19> bitmapBytes {};
    // Bytes waiting in the stream buffers and media tags of the process.
    uint64_t streamBufferBytes = 0;
    uint64_t mediaTagBytes = 0;
    // Bytes the player's media streams buffer.
    uint64_t mediaStreamBytes = 0;
    // What the other players of the process hold, in KiB.
    uint64_t otherInstancesKiB = 0;
    uint64_t heapCommittedPages = 0;
    uint64_t heapUsedPages = 0;
    // User plus system CPU seconds of the process over the processors.
    double cpuSecondsPerProcessor = 0;
};

// What a display object's region tells of the object.
struct RegionNode {
    // Its instance name; none goes out as null.
    std::optional<std::string> name;
    // The class of its script object; empty without one.
    std::string symbolName;
    bool modified = false;
    // Units of its bounds per pixel of its drawing surface.
    int32_t unitsPerPixel = 1;
};

class PlayerTelemetry final : public TelemetryCommandHandler, public TelemetryStopHook {
public:
    // Indexes of the last values sent; 20 to 38 are the 3D context's.
    enum Metric : uint32_t {
        kMemTotal = 0, kMemUsed, kMemManaged, kMemManagedUsed, kMemByteArray, kMemBitmap, kMemNetwork,
        kMemNetworkShared, kMemScript, kMemBitmapCache, kMemBitmapFilter, kMemBitmapImage, kMemBitmapData,
        kMemBitmapSource, kMemBitmapDisplay, kMemOtherInstances = 16, kMemTelemetryOverhead = 18, kMetricCount = 39
    };
    static constexpr uint64_t kCpuSampleMicroseconds = 100001;
    static constexpr const char* kPlayerVersion = "21,0,0,157";
    static constexpr const char* kQriVersion = "21.0.0.150";
    static constexpr const char* kPlayerType = "Qri";

    // 'collector' (may be null) hears ".player.gc"; 'memory' gives the
    // figures at each tick.
    using MemorySource = std::function<MemoryReading()>;
    PlayerTelemetry(Telemetry& telemetry, const TelemetryConfig& config, const PlayerDescription& description,
        KKgc::GC* collector, MemorySource memory);
    ~PlayerTelemetry() override;

    uint32_t instance() const { return m_instance; }
    void tick();
    void writeChangedMetric(uint32_t index, const char* label, uint64_t value);
    // The movie's EnableTelemetry: its 32-byte password digest, or null.
    void enableDetailedMetrics(const uint8_t* digest);

    bool stage3DStarted() const { return m_stage3DStarted; }
    bool displayObjectsStarted() const { return m_displayObjectsStarted; }
    bool customMetricsStarted() const { return m_customMetricsStarted; }

    // The VM core is ready, with its allocation traces when the
    // configuration makes a category available (null otherwise; it must
    // outlive this object or be replaced first). Detailed metrics start the
    // traces only once the core is ready.
    void setVmReady(TelemetrySampler* sampler)
    {
        m_vmReady = true;
        m_sampler = sampler;
    }
    bool allocationTracesAvailable() const { return m_allocTracesAvailable || m_allAllocTracesAvailable; }
    // A display object's drawing, from 'start' to now, over 'bounds' (in
    // its surface's units, moved by the top offset). Empty bounds after the
    // object's children (start not later than the last region's) go out as
    // a zero region, later ones not at all. True when the region went out
    // marked modified.
    bool writeDisplayObjectRegion(const char* label, const RegionNode& node, const render::SRECT& bounds, uint64_t start);
    // Drawing into an off-screen surface whose origin lies at (x, y) of the
    // enclosing one: the offsets add up.
    void pushRegionOffset(int32_t x, int32_t y);
    void popRegionOffset();
    void resetRegions() { m_regionOffsets.clear(); }
    // Numbers of bitmaps in their regions, from 1.
    uint32_t nextBitmapDataRegionId() { return ++m_bitmapDataRegionCounter; }

    bool handleCommand(const TelemetryCommand& command) override;
    // The link went down: the allocation traces stop.
    void stopSampling() override;

    // The process's reading: the collector's and the page heap's figures,
    // the byte arrays', the stream buffers' and getrusage.
    static MemoryReading processReading(KKgc::GC* collector);
    // The process's reading with the player's own figures (its collector,
    // its bitmap memory) and the other players' of the process.
    static MemoryReading playerReading(coreplayer::CorePlayer& player);
    // The next instance number of the process (0 first).
    static uint32_t takeInstanceNumber();

private:
    void announce(const PlayerDescription& description);
    void writeMemoryFigures(const MemoryReading& reading);

    Telemetry& m_telemetry;
    KKgc::GC* m_collector;
    MemorySource m_memory;
    uint32_t m_instance;
    bool m_stage3DAvailable, m_stage3DStarted = false;
    bool m_displayObjectsAvailable, m_displayObjectsStarted = false;
    bool m_samplerAvailable = false, m_samplerStarted = false;
    bool m_customMetricsStarted = false;
    bool m_cpuCapture;
    bool m_allocTracesAvailable, m_allocTracesStarted = false;
    bool m_allAllocTracesAvailable, m_allAllocTracesStarted = false;
    int32_t m_allocTracesThreshold;
    bool m_vmReady = false;
    TelemetrySampler* m_sampler = nullptr;
    uint32_t m_processors;
    std::array<uint8_t, 32> m_passwordDigest {};
    std::array<uint64_t, kMetricCount> m_lastMetricValues {};
    struct Offset {
        int32_t x, y;
    };
    std::vector<Offset> m_regionOffsets;
    uint64_t m_lastRegionStart = 0;
    uint32_t m_bitmapDataRegionCounter = 0;
    uint64_t m_lastCpuTime = 0;
    double m_lastCpuSeconds = 0;
    double m_lastCpu = 0;
};

} // namespace services::telemetry
