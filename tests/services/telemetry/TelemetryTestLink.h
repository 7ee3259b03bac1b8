#pragma once
// What the telemetry tests share: a clock the test moves, a link kept in
// memory, and the records of a stream as the tool reads them (one line
// each).

#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/connection/TelemetryTransport.h"
#include "tests/services/telemetry/Amf3TestSupport.h"
#include "tests/services/telemetry/ToolRequest.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace services::telemetry::test {

struct ManualClock final : TelemetryClock {
    uint64_t monotonicMicroseconds() const override { return micros; }
    uint64_t wallMilliseconds() const override { return millis; }
    uint64_t micros = 1000000;
    uint64_t millis = 1700000000000;
};

// The bytes the connection sent, and the link's answers.
struct MemoryTransport final : TelemetryTransport {
    bool connect() override
    {
        ++connects;
        return canConnect;
    }
    void close() override { ++closes; }
    bool isConnected() const override { return socketConnected; }
    void send(const uint8_t* bytes, size_t length) override { sent.insert(sent.end(), bytes, bytes + length); }
    void flush() override { ++flushes; }
    uint32_t memoryUsed() const override { return used; }
    uint64_t takeTransmitTime() override
    {
        const uint64_t spent = transmit;
        transmit = 0;
        return spent;
    }
    void lose() { disconnected(true); }

    bool canConnect = true;
    // What the transport reports holding.
    uint32_t used = 40;
    // The socket's own flag, which may lag the connection's.
    bool socketConnected = true;
    int connects = 0;
    int closes = 0;
    int flushes = 0;
    uint64_t transmit = 0;
    Bytes sent;
};

inline std::string describe(const Amf3Value& value)
{
    switch (value.kind()) {
    case amf3::kNull:
    case amf3::kUndefined:
        return "null";
    case amf3::kTrue:
        return "true";
    case amf3::kFalse:
        return "false";
    case amf3::kInteger:
        return std::to_string(value.asInt());
    case amf3::kDouble: {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value.asDouble());
        return text;
    }
    case amf3::kString:
        return std::string(value.asString());
    case amf3::kByteArray:
        return "bytes:" + std::to_string(value.asByteArray()->size());
    case amf3::kUintVector:
        return "uints:" + std::to_string(value.asUintVector()->count());
    case amf3::kObject: {
        auto* object = dynamic_cast<Amf3AnonymousObject*>(value.asObject());
        if (!object)
            return "object";
        std::string out(object->traits()->className());
        for (uint32_t i = 0; i < object->traits()->memberCount(); ++i)
            out += " " + *object->traits()->memberName(i) + "=" + describe(object->sealedValue(i));
        return "{" + out + "}";
    }
    default:
        return "kind" + std::to_string(value.kind());
    }
}

// Every record in the bytes, one line each, read as the tool would.
inline std::vector<std::string> records(const Bytes& bytes)
{
    Amf3OwnedContext context;
    BytesSource source(&context, bytes);
    std::vector<std::string> lines;
    while (source->available()) {
        Amf3Value value;
        if (!source->readValue(value))
            break;
        lines.push_back(describe(value));
        context.readerTables->clearObjects();
    }
    return lines;
}

struct Connection {
    Connection() : telemetry(transport, clock) { }
    // The records sent since the last call (the stream is read from its
    // start, as the tool reads it: strings and traits are shared across
    // records); flushed first unless 'asSent'.
    std::vector<std::string> newRecords(bool asSent = false)
    {
        if (!asSent)
            telemetry.flush();
        std::vector<std::string> all = records(transport.sent);
        std::vector<std::string> fresh(all.begin() + std::min(seen, all.size()), all.end());
        seen = all.size();
        return fresh;
    }
    size_t seen = 0;
    ManualClock clock;
    MemoryTransport transport;
    Telemetry telemetry;
};

} // namespace services::telemetry::test
