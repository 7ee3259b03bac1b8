#pragma once
// The player's telemetry as the 3D contexts see it: their metrics (the
// present counter, the resource figures, the driver's description) while
// the connection is up, and the 3D script API's typed records while the
// tool also captures the "3D" category.
//
// A record goes out as a metric whose value is an object of its record
// type: the type's description (its name and field names) is made once, on
// first use, and kept for the life of the process; the fields follow in
// order with the typed writers (ids as 64-bit numbers: integers below 2^28,
// doubles above). Ids are handles of this player's table, never addresses:
// the first object named gets 1, and an object keeps its handle until the
// collector ends it. Nothing is built and nothing copied unless capturing.
//
// One per player, made on first use and kept for the life of the process:
// the 3D objects and cores that took it may outlive the link, which
// attaches its connection at start and detaches it at its end (from then
// on nothing is written).

#include "render/3d/core/Context3DTelemetry.h"
#include "render/3d/script/Context3DRecords.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace coreplayer { class CorePlayer; }

namespace services::telemetry {

class PlayerTelemetry;
class Telemetry;

class Context3DCapture final : public coreplayer::Context3DRecords, public render::Context3DTelemetry {
public:
    static Context3DCapture& of(const coreplayer::CorePlayer& player);
    Context3DCapture() = default;
    Context3DCapture(const Context3DCapture&) = delete;
    Context3DCapture& operator=(const Context3DCapture&) = delete;

    // Null 'telemetry' detaches.
    void attach(Telemetry* telemetry, PlayerTelemetry* player);

    // ---- The records ----
    bool capturing() const override;
    void write(const char* label, const char* type, std::initializer_list<coreplayer::Context3DField> fields) override;
    void forget(const void* object) override;
    // Records built since the process started (for every player).
    static uint64_t recordsBuilt() { return s_recordsBuilt.load(std::memory_order_relaxed); }
    // Handles from 'next' on (tests: handles past 2^28).
    void startHandlesAt(uint64_t next);

    // ---- The metrics ----
    bool connected() const override;
    void writeInt(const char* label, int64_t value) override;
    void writeIntIfChanged(int32_t index, const char* label, int64_t value) override;
    void writeString(const char* label, const char* text) override;

private:
    uint64_t handleOf(const void* object);

    mutable std::recursive_mutex m_lock;
    Telemetry* m_telemetry = nullptr;
    PlayerTelemetry* m_player = nullptr;
    std::unordered_map<const void*, uint64_t> m_handles;
    uint64_t m_nextHandle = 1;
    static std::atomic<uint64_t> s_recordsBuilt;
};

} // namespace services::telemetry
