#pragma once
// The tool's side of a command: a ".request" as the tool writes it.

#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Writer.h"
#include "services/telemetry/commands/TelemetryRecords.h"
#include "tests/services/telemetry/Amf3TestSupport.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace services::telemetry::test {

// A ".request" as the tool writes it; 'params' writes the params member
// (nothing given: null), 'id' null when absent.
struct ToolRequest final : Amf3RecordObject {
    ToolRequest(const char* method, std::function<void(Amf3Writer&)> params, std::optional<int32_t> id)
        : method(method), params(std::move(params)), id(id) { }
    const Amf3Traits* traits() const override { return &TelemetryRequest::requestTraits(); }
    void writeSealedMembers(Amf3Writer& w) override
    {
        w.writeString(method);
        if (params)
            params(w);
        else
            w.writeString(static_cast<const char*>(nullptr));
        if (id)
            w.writeInt(*id);
        else
            w.writeString(static_cast<const char*>(nullptr));
    }
    const char* method;
    std::function<void(Amf3Writer&)> params;
    std::optional<int32_t> id;
};

inline std::function<void(Amf3Writer&)> oneElementArray(std::function<void(Amf3Writer&)> element)
{
    return [element](Amf3Writer& w) {
        // An array of one dense value: 09, count 1, empty key, the value.
        const Bytes header = hex("09 03 01");
        w.write(header.data(), header.size());
        element(w);
    };
}

} // namespace services::telemetry::test
