#pragma once
// One player's live connection to the profiling tool.
//
// start(true) opens the link and writes the preamble (".tlm.version" "3,2",
// ".tlm.meta", ".tlm.date"); from then on each writer sends one record, an
// AMF3 object of class ".value", ".span", ".time" or ".spanValue", into
// the output block, which goes out when full, at a tick when the tool
// asked for a block of at most 256 bytes, or once a second. Commands from
// the tool are read at each tick. Nothing is written while not connected:
// a connection that cannot start or is lost stops for good (start(false))
// and every writer does nothing; a write made while another record is
// being written (code run by the encoding) is dropped.
//
// Writers may run on any thread: one recursive lock guards the connection.
// Names pass the tool's metric filter first; a static label goes through
// the filter's cache (it must outlive the connection), a name made at run
// time ('dynamicName') through the tree.
//
// It is the VM core's telemetry sink too, so the spans of the VM and of
// anything reporting through the core arrive here.

#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Value.h"
#include "services/telemetry/buffers/TelemetryInputBuffer.h"
#include "services/telemetry/buffers/TelemetryOutputBuffer.h"
#include "services/telemetry/commands/MetricFilter.h"
#include "services/telemetry/commands/TelemetryCommands.h"
#include "services/telemetry/connection/TelemetryClock.h"
#include "services/telemetry/connection/TelemetryTransport.h"
#include "vm/core/telemetry/Telemetry.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace services::telemetry {

class Amf3Object;

class Telemetry final : public qorex::Telemetry,
                        public TelemetryTransportListener,
                        public TelemetryOutputSink,
                        public TelemetryInputListener,
                        public TelemetryResponder,
                        private TelemetryControls {
public:
    static constexpr uint32_t kFlushIntervalMs = 1000;
    static constexpr uint32_t kDefaultSpanThreshold = 5;
    static constexpr uint32_t kSmallBufferLength = 256;
    static constexpr const char* kProtocolVersion = "3,2";

    explicit Telemetry(TelemetryTransport& transport, const TelemetryClock& clock = TelemetryClock::system());
    ~Telemetry() override;
    Telemetry(const Telemetry&) = delete;
    Telemetry& operator=(const Telemetry&) = delete;

    // With 'reconnect' a fresh stream (tables, filter, time base, preamble)
    // on a new link; without, the stop.
    void start(bool reconnect);
    void stop() { start(false); }
    bool isConnected() const { return m_connected; }
    // Microseconds since the last start.
    uint64_t now() const;

    // Once per frame: the tool's commands, then the flush when due.
    void tick();
    void flush();
    void processCommands();

    void writeBool(const char* name, bool value);
    void writeUint(const char* name, uint32_t value);
    void writeInt(const char* name, int32_t value);
    void writeDouble(const char* name, double value);
    // Null text: AMF3 null.
    void writeString(const char* name, const char* text, bool dynamicName = false);
    void writeUint64(const char* name, uint64_t value);
    void writeInt64(const char* name, int64_t value);
    void writeBytes(const char* name, const uint8_t* bytes, uint32_t length);
    void writeUintArray(const char* name, const uint32_t* values, uint32_t count);
    void writeMetric(const char* name, Amf3Object& record, bool dynamicName = false);
    void writeVariant(const char* name, const Amf3Value& value, bool dynamicName = false);
    // A span from 'start' (a now() reading) to now: sent when forced, or
    // when it lasted at least the span threshold.
    void writeSpan(const char* name, uint64_t start, bool force = false, bool dynamicName = false);
    void writeSpanObject(const char* name, uint64_t start, Amf3Object& record, bool force = false, bool dynamicName = false);
    void writeSpanVariant(const char* name, uint64_t start, const Amf3Value& value, bool force = false, bool dynamicName = false);
    void writeSpanUint(const char* name, uint64_t start, uint32_t value, bool force = false, bool dynamicName = false);
    void writeSpanInt(const char* name, uint64_t start, int32_t value, bool force = false, bool dynamicName = false);
    void writeSpanString(const char* name, uint64_t start, const char* text, bool force = false, bool dynamicName = false);
    void writeTime(const char* name);

    // The registry of the tool's commands (the six built-in ones are there).
    bool registerCommand(std::string_view name, TelemetryCommandHandler* handler);
    void unregisterCommand(std::string_view name);

    // What the connection holds, 'transportBytes' the link's part.
    uint32_t memoryUsed(uint32_t& transportBytes);
    uint32_t spanThreshold() const { return m_spanThreshold; }
    // The output block's capacity (0 while not connected).
    uint32_t getBufferLength();
    // Whether the tool's filter takes a name made at run time (false while
    // not connected).
    bool isMetricEnabled(std::string_view name) override;

    // ---- The link's events, the buffers' sink and the answers ----
    void onConnected() override { }
    // A link lost while a record, a flush or a command is under way stops
    // the connection once that work is done (its buffers are in use).
    void onDisconnected() override;
    void onDataReceived(const uint8_t* bytes, size_t length) override;
    void sendBytes(const uint8_t* bytes, size_t length) override;
    void onInputAvailable() override { processCommands(); }
    void sendResponse(TelemetryResponse& response) override;

    // ---- The VM core's sink ----
    bool isActive() const override { return m_connected; }
    void writeText(const char* label, const char* text, int32_t length) override;
    void writeValue(const char* label, int64_t value) override { writeInt64(label, value); }
    void beginSpan(const char* label) override;
    void endSpan(const char* label) override;

private:
    struct Stream;

    // TelemetryControls, for the built-in commands.
    void enableMetric(std::string_view name, bool enabled) override;
    uint32_t bufferLength() override { return getBufferLength(); }
    void setBufferLength(uint32_t length) override;
    void setSpanThreshold(uint32_t microseconds) override { m_spanThreshold = microseconds; }

    // The record protocol: under the lock, connected, not writing, the name
    // passing the filter; 'write' then writes the record into the output.
    template<typename Write>
    void writeRecord(const char* name, bool dynamicName, Write&& write);
    template<typename WriteValue>
    void writeSpanRecord(const char* name, uint64_t start, bool force, bool dynamicName, WriteValue&& value);
    bool passes(const char* name, bool dynamicName);
    void sendHeld();
    void stopIfPending();

    TelemetryTransport& m_transport;
    const TelemetryClock& m_clock;
    mutable std::recursive_mutex m_lock;
    bool m_connected = false;
    bool m_writing = false;
    // Reading the tool's bytes or running its commands.
    int m_busy = 0;
    bool m_stopPending = false;
    std::unique_ptr<Stream> m_stream;
    uint64_t m_timeBase = 0;
    uint32_t m_spanThreshold = kDefaultSpanThreshold;
    uint64_t m_lastRecordTime = 0;
    uint64_t m_lastFlushTime = 0;
    CommandRegistry m_commands;
    BuiltinCommands m_builtins{*this};
};

} // namespace services::telemetry
