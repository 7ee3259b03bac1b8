#pragma once
// The request and answer records of the telemetry commands.
//
// TelemetryRequest (class ".request": method, params, id) is what the tool
// sends; the reader builds it once its class is registered
// (registerRequestClass) and it is never written. Its params are an
// Amf3Array, or a holder of the one value the tool sent in their place.
//
// TelemetryResponse (".response": result, error, id) and TelemetryError
// (".error": code, message, data) are built on the stack for one write and
// never referred back to.

#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace services::telemetry {

class Amf3Array;
class Amf3ClassRegistry;

class TelemetryRequest final : public Amf3Object {
public:
    ~TelemetryRequest() override { dropHeld(); }

    static const Amf3Traits& requestTraits();

    const Amf3Traits* traits() const override { return &requestTraits(); }
    void writeSealedMembers(Amf3Writer&) override { }
    bool readSealedMember(Amf3Reader& reader, std::string_view name) override;

    // Null when the tool sent none.
    const std::optional<std::string>& method() const { return m_method; }
    Amf3Array* params() const { return m_params; }
    int32_t id() const { return m_id; }
    bool hasId() const { return m_hasId; }

private:
    void dropHeld() override;

    std::optional<std::string> m_method;
    Amf3Array* m_params = nullptr;
    int32_t m_id = -1;
    bool m_hasId = false;
};

// The reader builds ".request" objects as TelemetryRequest from now on.
void registerRequestClass(Amf3ClassRegistry& registry);

class TelemetryError final : public Amf3RecordObject {
public:
    static constexpr int32_t kInvalidMethod = -2;
    static constexpr int32_t kInvalidParameters = -3;
    static constexpr const char* kInvalidMethodMessage = "Invalid method";
    static constexpr const char* kInvalidParametersMessage = "Invalid parameters";

    TelemetryError(int32_t code, std::string message) : m_code(code), m_message(std::move(message)) { }

    const Amf3Traits* traits() const override;
    void writeSealedMembers(Amf3Writer& writer) override;

    int32_t code() const { return m_code; }
    const std::string& message() const { return m_message; }

private:
    int32_t m_code;
    std::string m_message;
};

class TelemetryResponse final : public Amf3RecordObject {
public:
    // The result written as a boolean, an unsigned integer, a null string
    // (an error answer) or any value.
    struct BooleanResult {
        bool value;
    };
    struct UnsignedResult {
        uint32_t value;
    };
    struct ErrorResult {
        TelemetryError* error;
    };
    struct ValueResult {
        Amf3Value value;
    };

    TelemetryResponse(int32_t id, BooleanResult result) : m_kind(Kind::Boolean), m_boolean(result.value), m_id(id) { }
    TelemetryResponse(int32_t id, UnsignedResult result) : m_kind(Kind::Unsigned), m_unsigned(result.value), m_id(id) { }
    TelemetryResponse(int32_t id, ErrorResult result) : m_kind(Kind::String), m_error(result.error), m_id(id) { }
    TelemetryResponse(int32_t id, ValueResult result) : m_kind(Kind::Value), m_value(std::move(result.value)), m_id(id) { }

    const Amf3Traits* traits() const override;
    void writeSealedMembers(Amf3Writer& writer) override;

private:
    enum class Kind : uint8_t { Boolean, Unsigned, String, Value };

    Kind m_kind;
    bool m_boolean = false;
    uint32_t m_unsigned = 0;
    Amf3Value m_value;
    TelemetryError* m_error = nullptr;
    int32_t m_id;
};

} // namespace services::telemetry
