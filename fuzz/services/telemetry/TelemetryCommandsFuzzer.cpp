// The tool's bytes into a live telemetry connection (a link kept in
// memory): byte 0 picks where the rest is cut into receipts; after each the
// connection ticks, so requests are decoded, dispatched to the built-in
// commands, the filter changes and answers are written. The same bytes are
// also read as a configuration file and as the companion settings' lines.
// Never a crash, a leak or a hang; the output block stays within its
// bounds, and an accepted port is a port.

#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/connection/TelemetryConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace services::telemetry;

namespace {

struct Clock final : TelemetryClock {
    uint64_t monotonicMicroseconds() const override { return micros; }
    uint64_t wallMilliseconds() const override { return millis; }
    uint64_t micros = 1;
    uint64_t millis = 1;
};

struct Link final : TelemetryTransport {
    bool connect() override { return true; }
    void close() override { }
    bool isConnected() const override { return true; }
    void send(const uint8_t*, size_t length) override { sent += length; }
    void flush() override { }
    uint32_t memoryUsed() const override { return 0; }
    uint64_t takeTransmitTime() override { return 0; }
    size_t sent = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TelemetryConfig config;
    config.applyText(text);
    TelemetryConfig::applyCompanionSettings(text);
    const TelemetryConfig& companion = TelemetryConfig::companionConfig();
    for (const TelemetryConfig* read : {static_cast<const TelemetryConfig*>(&config), &companion}) {
        if (read->port < 1 || read->port > 65535)
            std::abort();
    }
    TelemetryConfig::freeCompanionConfig();

    Clock clock;
    Link link;
    Telemetry telemetry(link, clock);
    telemetry.start(true);
    const size_t pieces = 1 + data[0] % 7;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    size_t at = 0;
    for (size_t piece = 1; piece <= pieces; ++piece) {
        const size_t end = length * piece / pieces;
        telemetry.onDataReceived(body + at, end - at);
        at = end;
        clock.micros += 10;
        clock.millis += 400;
        telemetry.tick();
        telemetry.writeSpan("fuzz.span", 0);
        static const char* const label = "fuzz.label";
        telemetry.writeBool(label, true);
    }
    const uint32_t length32 = telemetry.getBufferLength();
    if (telemetry.isConnected() && (length32 < TelemetryOutputBuffer::kMinLength || length32 > TelemetryOutputBuffer::kMaxLength))
        std::abort();
    telemetry.stop();
    return 0;
}
