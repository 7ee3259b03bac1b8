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
    virtual void writeValue(const char* label, int64_t value) { }
    // A timed span around an operation; spans nest. 'label' outlives the span.
    virtual void beginSpan(const char* label) { }
    virtual void endSpan(const char* label) { }
    // A span that carries a value (the object it is about, say).
    virtual void beginSpanWithValue(const char* label, int64_t value) { beginSpan(label); }
};

// A span of the core's sink for a scope; nothing without an active sink.
class TelemetrySpan {
public:
    TelemetrySpan(Telemetry* sink, const char* label)
        : m_sink(sink && sink->isActive() ? sink : nullptr)
        , m_label(label)
    {
        if (m_sink)
            m_sink->beginSpan(m_label);
    }
    TelemetrySpan(Telemetry* sink, const char* label, int64_t value)
        : m_sink(sink && sink->isActive() ? sink : nullptr)
        , m_label(label)
    {
        if (m_sink)
            m_sink->beginSpanWithValue(m_label, value);
    }
    ~TelemetrySpan()
    {
        if (m_sink)
            m_sink->endSpan(m_label);
    }
    TelemetrySpan(const TelemetrySpan&) = delete;
    TelemetrySpan& operator=(const TelemetrySpan&) = delete;

private:
    Telemetry* m_sink;
    const char* m_label;
};

} // namespace qorex
