#pragma once
// The two clocks of a telemetry connection: a monotonic counter in
// microseconds for record times, and the wall clock in milliseconds since
// 1970 for flushing and the connection's date.

#include <cstdint>

namespace services::telemetry {

class TelemetryClock {
public:
    virtual ~TelemetryClock() = default;
    virtual uint64_t monotonicMicroseconds() const;
    virtual uint64_t wallMilliseconds() const;

    static const TelemetryClock& system();
};

} // namespace services::telemetry
