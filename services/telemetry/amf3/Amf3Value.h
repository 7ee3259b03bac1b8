#pragma once
// Amf3Value: one AMF3 value, tagged by its marker (Amf3Markers.h), kind
// kNone when it holds nothing. Scalars are held in place; a string is an
// owned copy (it may hold zero bytes); the complex kinds (7 to 17 but 11's
// XML too) hold one reference to their counted object. Copies duplicate the
// string and retain the object; destruction frees and releases.
//
// hash and equals are those of dictionary keys: undefined, null and false
// hash as "0", true as "1", an integer as its decimal text, a double as its
// "%f" text, a string as its bytes (the rotating text hash); an object by
// its address. Keys of different kinds are equal only for undefined and
// null; so the integer 1 and the double 1.0 are different keys.

#include "services/telemetry/amf3/Amf3Forward.h"
#include "services/telemetry/amf3/Amf3Markers.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace services::telemetry {

class Amf3Value {
public:
    Amf3Value() = default;
    Amf3Value(const Amf3Value& other) { copyFrom(other); }
    Amf3Value(Amf3Value&& other) noexcept : m_payload(other.m_payload), m_kind(other.m_kind) { other.m_kind = amf3::kNone; }
    Amf3Value& operator=(const Amf3Value& other);
    Amf3Value& operator=(Amf3Value&& other) noexcept;
    ~Amf3Value() { reset(); }

    static Amf3Value undefined() { return ofKind(amf3::kUndefined); }
    static Amf3Value null() { return ofKind(amf3::kNull); }
    static Amf3Value boolean(bool b) { return ofKind(b ? amf3::kTrue : amf3::kFalse); }
    static Amf3Value integer(int32_t i);
    static Amf3Value number(double d);
    static Amf3Value string(std::string_view text);
    // 'object', retained (null when there is none).
    static Amf3Value object(Amf3Counted* object);

    uint8_t kind() const { return m_kind; }
    bool isNone() const { return m_kind == amf3::kNone; }
    bool isNullish() const { return m_kind == amf3::kUndefined || m_kind == amf3::kNull; }
    bool isComplex() const { return amf3::isComplexMarker(m_kind); }

    bool asBool() const { return m_kind == amf3::kTrue; }
    int32_t asInt() const { return m_payload.integer; }
    double asDouble() const { return m_payload.number; }
    std::string_view asString() const { return m_kind == amf3::kString ? std::string_view(*m_payload.text) : std::string_view(); }
    Amf3Counted* asCounted() const { return isComplex() ? m_payload.object : nullptr; }
    Amf3Date* asDate() const;
    Amf3Xml* asXml() const;
    Amf3Array* asArray() const;
    Amf3Object* asObject() const;
    Amf3ByteArray* asByteArray() const;
    Amf3IntVector* asIntVector() const;
    Amf3UintVector* asUintVector() const;
    Amf3DoubleVector* asDoubleVector() const;
    Amf3ObjectVector* asObjectVector() const;
    Amf3Dictionary* asDictionary() const;

    // Stores 'object', taking over the caller's reference (no retain).
    void adopt(Amf3Counted* object);
    void reset();

    uint32_t hash() const;
    bool equals(const Amf3Value& other) const;

private:
    static Amf3Value ofKind(uint8_t kind)
    {
        Amf3Value v;
        v.m_kind = kind;
        return v;
    }
    void copyFrom(const Amf3Value& other);

    union Payload {
        int32_t integer;
        double number;
        std::string* text;
        Amf3Counted* object;
    } m_payload = {0};
    uint8_t m_kind = amf3::kNone;
};

} // namespace services::telemetry
