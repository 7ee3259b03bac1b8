#pragma once
// A telemetry span for the length of a scope, written only while the
// telemetry is active.

#include "render/gpu/context/GlDisplayHost.h"

#include <cstdint>
#include <string_view>

namespace render {

class TelemetrySpan {
public:
    TelemetrySpan(GlTelemetry* telemetry, std::string_view label, int64_t value)
        : m_telemetry(telemetry && telemetry->active() ? telemetry : nullptr)
        , m_label(label)
    {
        if (m_telemetry)
            m_telemetry->beginSpan(label, value);
    }
    ~TelemetrySpan()
    {
        if (m_telemetry)
            m_telemetry->endSpan(m_label);
    }
    TelemetrySpan(const TelemetrySpan&) = delete;
    TelemetrySpan& operator=(const TelemetrySpan&) = delete;

private:
    GlTelemetry* m_telemetry;
    std::string_view m_label;
};

} // namespace render
