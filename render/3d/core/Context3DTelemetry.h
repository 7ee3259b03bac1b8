#pragma once
// Where a 3D context writes its metrics: the present counter, the
// resource figures and the driver's description. The player's telemetry
// implements it; without one nothing is written.

#include <cstdint>

namespace render {

class Context3DTelemetry {
public:
    virtual ~Context3DTelemetry() = default;
    // The telemetry connection is open.
    virtual bool connected() const = 0;
    virtual void writeInt(const char* label, int64_t value) = 0;
    // Written only when 'value' differs from the last one written under 'index'.
    virtual void writeIntIfChanged(int32_t index, const char* label, int64_t value) = 0;
    virtual void writeString(const char* label, const char* text) = 0;
};

} // namespace render
