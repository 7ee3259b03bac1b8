#pragma once
// Commands of a telemetry connection: a request from the tool with the
// connection's responder, the handlers registered by method name, the
// dispatch, and the six built-in commands over the controls a connection
// gives them.
//
// Every answer, success or error, goes out only when the request carries
// an id, and carries it. A method nobody handles (or whose handler
// declines it) is answered -2 "Invalid method"; a built-in command's
// missing or ill-typed parameter -3 "Invalid parameters".

#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/commands/TelemetryRecords.h"
#include "services/telemetry/tables/ChainedMap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace services::telemetry {

class TelemetryResponder {
public:
    virtual ~TelemetryResponder() = default;
    virtual void sendResponse(TelemetryResponse& response) = 0;
};

struct TelemetryCommand {
    TelemetryRequest* request;
    TelemetryResponder* responder;

    // Sends 'response' when the request has an id.
    void answer(TelemetryResponse& response) const;
    void answerUnsigned(uint32_t result) const;
    void answerBool(bool result) const;
    void answerError(int32_t code, const char* message) const;
};

class TelemetryCommandHandler {
public:
    virtual ~TelemetryCommandHandler() = default;
    // True when the handler ran (and, asked to, answered) the request.
    virtual bool handleCommand(const TelemetryCommand& command) = 0;
};

class CommandRegistry {
public:
    static constexpr uint32_t kInitialBuckets = 15;

    CommandRegistry() : m_handlers(kInitialBuckets) { }

    // False when the name is registered already (its handler stays).
    bool registerCommand(std::string_view name, TelemetryCommandHandler* handler);
    void unregisterCommand(std::string_view name);
    uint32_t count() const { return m_handlers.count(); }

    void dispatchCommand(const TelemetryCommand& command);

private:
    ChainedMap<StringKey, TelemetryCommandHandler*> m_handlers;
};

// What the built-in commands change on their connection.
class TelemetryControls {
public:
    virtual ~TelemetryControls() = default;
    virtual void enableMetric(std::string_view name, bool enabled) = 0;
    virtual bool isMetricEnabled(std::string_view name) = 0;
    virtual uint32_t bufferLength() = 0;
    virtual void setBufferLength(uint32_t length) = 0;
    virtual void setSpanThreshold(uint32_t microseconds) = 0;
};

// ".metric.enable", ".metric.disable", ".metric.isEnabled",
// ".bufferLength.get", ".bufferLength.set", ".spanThreshold.set".
class BuiltinCommands final : public TelemetryCommandHandler {
public:
    static constexpr const char* kNames[] = {".metric.enable", ".metric.disable", ".metric.isEnabled",
        ".bufferLength.get", ".bufferLength.set", ".spanThreshold.set"};

    explicit BuiltinCommands(TelemetryControls& controls) : m_controls(controls) { }
    void registerAll(CommandRegistry& registry);
    bool handleCommand(const TelemetryCommand& command) override;

private:
    TelemetryControls& m_controls;
};

} // namespace services::telemetry
