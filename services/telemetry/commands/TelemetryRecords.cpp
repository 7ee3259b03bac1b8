/*
 * Maps the command records to and from AMF3 objects with a fixed list of member names. For
 * reading, registerRequestClass makes the request's traits known, their factory creates an empty
 * TelemetryRequest, and readSealedMember fills it one named member at a time. For writing, each
 * traits list names the members and writeSealedMembers emits the values in that same order, so the
 * two must be changed together.
 */
#include "services/telemetry/commands/TelemetryRecords.h"

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3Markers.h"
#include "services/telemetry/amf3/Amf3Reader.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Writer.h"

namespace services::telemetry {

namespace {

Amf3Object* makeRequest(Amf3Context*)
{
    return new TelemetryRequest;
}

} // namespace

// One static instance serves both the registry and traits(), so the address that is registered
// stays valid until the program ends.
const Amf3Traits& TelemetryRequest::requestTraits()
{
    static const Amf3StaticTraits traits(".request", {"method", "params", "id"}, makeRequest);
    return traits;
}

void registerRequestClass(Amf3ClassRegistry& registry)
{
    registry.registerClass(&TelemetryRequest::requestTraits());
}

bool TelemetryRequest::readSealedMember(Amf3Reader& reader, std::string_view name)
{
    if (name == "method") {
        m_method.reset();
        return reader.readString(m_method);
    }
    if (name == "params") {
        Amf3Array* params = nullptr;
        if (!reader.readArray(params))
            return false;
        // The new array is retained before the old one is released, so receiving the same array
        // twice cannot destroy it in between.
        if (params)
            params->retain();
        if (m_params)
            m_params->release();
        m_params = params;
        return true;
    }
    if (name == "id") {
        // A null id counts as no id: its marker is only peeked at, so skipValue still has to
        // consume it to leave the reader at the next value.
        if (reader.peekMarker() == amf3::kNull) {
            m_id = -1;
            m_hasId = false;
            return reader.skipValue();
        }
        m_hasId = true;
        return reader.readInt(m_id);
    }
    // An unknown member name consumes nothing and is reported as a failure.
    return false;
}

void TelemetryRequest::dropHeld()
{
    if (m_params) {
        Amf3Array* params = m_params;
        // The field is cleared before the release, so a nested or repeated call, such as the one
        // from the destructor, finds null and does not release twice.
        m_params = nullptr;
        params->release();
    }
}

const Amf3Traits* TelemetryError::traits() const
{
    static const Amf3StaticTraits traits(".error", {"code", "message", "data"});
    return &traits;
}

void TelemetryError::writeSealedMembers(Amf3Writer& writer)
{
    writer.writeInt(m_code);
    writer.writeString(std::string_view(m_message));
    // The "data" member has no source in this class and goes out as null, which keeps the count at
    // the three declared names.
    writer.writeString(static_cast<const char*>(nullptr));
}

const Amf3Traits* TelemetryResponse::traits() const
{
    static const Amf3StaticTraits traits(".response", {"result", "error", "id"});
    return &traits;
}

void TelemetryResponse::writeSealedMembers(Amf3Writer& writer)
{
    // Exactly one value is written for "result" whatever the kind; an error answer fills the place
    // with null so that "error" and "id" stay in position.
    switch (m_kind) {
    case Kind::Boolean:
        writer.writeBool(m_boolean);
        break;
    case Kind::Unsigned:
        writer.writeUint(m_unsigned);
        break;
    case Kind::String:
        writer.writeString(static_cast<const char*>(nullptr));
        break;
    case Kind::Value:
        writer.writeValue(m_value);
        break;
    }
    writer.writeObject(m_error);
    writer.writeInt(m_id);
}

} // namespace services::telemetry
