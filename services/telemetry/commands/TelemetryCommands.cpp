/*
 * Routes a request from the tool to the handler registered under its method name and sends back
 * the typed answer. CommandRegistry::dispatchCommand looks the name up and calls the handler; a
 * false return falls through to the error answer, so a handler that has already answered must
 * return true. BuiltinCommands is one such handler, registered under several names, and turns
 * parameters into calls on TelemetryControls. Answers funnel through TelemetryCommand::answer,
 * where requests without an id are filtered out.
 */
#include "services/telemetry/commands/TelemetryCommands.h"

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Markers.h"

#include <optional>

namespace services::telemetry {

void TelemetryCommand::answer(TelemetryResponse& response) const
{
    if (request->hasId())
        responder->sendResponse(response);
}

void TelemetryCommand::answerBool(bool result) const
{
    // Without an id the response is still built, with the id's default of -1, and answer() then
    // drops it.
    TelemetryResponse response(request->id(), TelemetryResponse::BooleanResult{result});
    answer(response);
}

void TelemetryCommand::answerUnsigned(uint32_t result) const
{
    TelemetryResponse response(request->id(), TelemetryResponse::UnsignedResult{result});
    answer(response);
}

void TelemetryCommand::answerError(int32_t code, const char* message) const
{
    if (!request->hasId())
        return;
    // The response keeps only a pointer to this local error, so the responder has to finish
    // writing before this function returns.
    TelemetryError error(code, message);
    TelemetryResponse response(request->id(), TelemetryResponse::ErrorResult{&error});
    answer(response);
}

bool CommandRegistry::registerCommand(std::string_view name, TelemetryCommandHandler* handler)
{
    // A second registration leaves the first in place. The stored pointer is dereferenced at
    // dispatch, so a handler must be non-null and outlive its registration.
    if (m_handlers.get(name))
        return false;
    m_handlers.put(std::string(name), handler);
    return true;
}

void CommandRegistry::unregisterCommand(std::string_view name)
{
    m_handlers.remove(std::string(name));
}

void CommandRegistry::dispatchCommand(const TelemetryCommand& command)
{
    const std::optional<std::string>& method = command.request->method();
    if (method) {
        // The map yields a pointer to its slot, so this test tells whether the name is registered,
        // not whether the stored handler is non-null.
        if (TelemetryCommandHandler** handler = m_handlers.get(std::string_view(*method));
            handler && (*handler)->handleCommand(command))
            return;
    }
    command.answerError(TelemetryError::kInvalidMethod, TelemetryError::kInvalidMethodMessage);
}

void BuiltinCommands::registerAll(CommandRegistry& registry)
{
    for (const char* name : kNames)
        registry.registerCommand(name, this);
}

namespace {

// The first value of the params, read from the start of their dense
// stream; none without params or values.
std::optional<Amf3Value> firstParameter(Amf3Array* params)
{
    if (!params || params->denseCount() == 0)
        return std::nullopt;
    // Rewinding first makes the result independent of earlier reads of the same params.
    params->rewindDense();
    Amf3Value value;
    if (!params->readDense(value))
        return std::nullopt;
    return value;
}

// The marker of the first value, looked at before it is read.
uint8_t firstMarker(Amf3Array* params)
{
    if (!params || params->denseCount() == 0)
        return amf3::kUndefined;
    const Amf3ByteArray& dense = params->dense();
    return dense.size() ? dense.data()[0] : uint8_t(amf3::kUndefined);
}

} // namespace

bool BuiltinCommands::handleCommand(const TelemetryCommand& command)
{
    // The dereference relies on dispatchCommand, which calls handlers only when the request has a
    // method.
    const std::string& method = *command.request->method();
    Amf3Array* params = command.request->params();
    // Returns true because the request has been answered; false would make dispatchCommand send a
    // second error.
    const auto invalid = [&] {
        command.answerError(TelemetryError::kInvalidParameters, TelemetryError::kInvalidParametersMessage);
        return true;
    };
    if (method == ".metric.enable" || method == ".metric.disable" || method == ".metric.isEnabled") {
        const std::optional<Amf3Value> name = firstParameter(params);
        if (!name || name->kind() != amf3::kString)
            return invalid();
        if (method == ".metric.isEnabled") {
            command.answerBool(m_controls.isMetricEnabled(name->asString()));
        } else {
            // The comparison yields the flag: true for ".metric.enable", false for
            // ".metric.disable".
            m_controls.enableMetric(name->asString(), method == ".metric.enable");
            command.answerBool(true);
        }
        return true;
    }
    if (method == ".bufferLength.get") {
        command.answerUnsigned(m_controls.bufferLength());
        return true;
    }
    if (method == ".bufferLength.set" || method == ".spanThreshold.set") {
        // AMF3 gives doubles a marker of their own, so a whole number sent as a double is refused
        // here with -3.
        if (firstMarker(params) != amf3::kInteger)
            return invalid();
        const std::optional<Amf3Value> value = firstParameter(params);
        if (!value || value->kind() != amf3::kInteger)
            return invalid();
        const uint32_t amount = uint32_t(value->asInt());
        if (method == ".bufferLength.set")
            m_controls.setBufferLength(amount);
        else
            m_controls.setSpanThreshold(amount);
        command.answerBool(true);
        return true;
    }
    return false;
}

} // namespace services::telemetry
