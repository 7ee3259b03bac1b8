#pragma once
// The core's telemetry sink, set by the embedding (null: no telemetry). The
// sink decides whether a write reaches the connection (open, not busy, the
// name passing its metric filter).

#include <cstdint>

namespace qorex {

class Telemetry {
public:
    virtual ~Telemetry() = default;
    virtual bool isActive() const = 0;
    // A named text value; 'text' is UTF-8 of 'length' bytes.
    virtual void writeText(const char* label, const char* text, int32_t length) = 0;
    // A named integer metric.
    virtual void writeValue(const char* label, int64_t value) = 0;
};

} // namespace qorex
