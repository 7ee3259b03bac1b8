#include "services/telemetry/amf3/Amf3Value.h"

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Counted.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/tables/TableHashes.h"

#include <cstdio>

namespace services::telemetry {

using namespace amf3;

Amf3Value& Amf3Value::operator=(const Amf3Value& other)
{
    if (this != &other) {
        Amf3Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Amf3Value& Amf3Value::operator=(Amf3Value&& other) noexcept
{
    if (this != &other) {
        reset();
        m_payload = other.m_payload;
        m_kind = other.m_kind;
        other.m_kind = kNone;
    }
    return *this;
}

Amf3Value Amf3Value::integer(int32_t i)
{
    Amf3Value v = ofKind(kInteger);
    v.m_payload.integer = i;
    return v;
}

Amf3Value Amf3Value::number(double d)
{
    Amf3Value v = ofKind(kDouble);
    v.m_payload.number = d;
    return v;
}

Amf3Value Amf3Value::string(std::string_view text)
{
    Amf3Value v = ofKind(kString);
    v.m_payload.text = new std::string(text);
    return v;
}

Amf3Value Amf3Value::object(Amf3Counted* object)
{
    if (!object)
        return null();
    object->retain();
    Amf3Value v;
    v.adopt(object);
    return v;
}

void Amf3Value::adopt(Amf3Counted* object)
{
    reset();
    if (!object) {
        m_kind = kNull;
        return;
    }
    m_kind = object->marker();
    m_payload.object = object;
}

void Amf3Value::copyFrom(const Amf3Value& other)
{
    m_kind = other.m_kind;
    m_payload = other.m_payload;
    if (m_kind == kString)
        m_payload.text = new std::string(*other.m_payload.text);
    else if (isComplex())
        m_payload.object->retain();
}

void Amf3Value::reset()
{
    if (m_kind == kString)
        delete m_payload.text;
    else if (isComplex())
        m_payload.object->release();
    m_kind = kNone;
    m_payload.integer = 0;
}

template<class T>
static T* ofMarker(const Amf3Value& value, std::initializer_list<uint8_t> markers)
{
    for (uint8_t marker : markers)
        if (value.kind() == marker)
            return static_cast<T*>(value.asCounted());
    return nullptr;
}

Amf3Date* Amf3Value::asDate() const { return ofMarker<Amf3Date>(*this, {kDate}); }
Amf3Xml* Amf3Value::asXml() const { return ofMarker<Amf3Xml>(*this, {kXml, kXmlDocument}); }
Amf3Array* Amf3Value::asArray() const { return ofMarker<Amf3Array>(*this, {kArray}); }
Amf3Object* Amf3Value::asObject() const { return ofMarker<Amf3Object>(*this, {kObject}); }
Amf3ByteArray* Amf3Value::asByteArray() const { return ofMarker<Amf3ByteArray>(*this, {kByteArray}); }
Amf3IntVector* Amf3Value::asIntVector() const { return ofMarker<Amf3IntVector>(*this, {kIntVector}); }
Amf3UintVector* Amf3Value::asUintVector() const { return ofMarker<Amf3UintVector>(*this, {kUintVector}); }
Amf3DoubleVector* Amf3Value::asDoubleVector() const { return ofMarker<Amf3DoubleVector>(*this, {kDoubleVector}); }
Amf3ObjectVector* Amf3Value::asObjectVector() const { return ofMarker<Amf3ObjectVector>(*this, {kObjectVector}); }
Amf3Dictionary* Amf3Value::asDictionary() const { return ofMarker<Amf3Dictionary>(*this, {kDictionary}); }

uint32_t Amf3Value::hash() const
{
    char text[400];
    int n = 0;
    switch (m_kind) {
    case kNone:
    case kUndefined:
    case kNull:
    case kFalse:
        return textHash("0", 1);
    case kTrue:
        return textHash("1", 1);
    case kInteger:
        n = std::snprintf(text, sizeof text, "%d", m_payload.integer);
        return textHash(text, size_t(n));
    case kDouble:
        n = std::snprintf(text, sizeof text, "%f", m_payload.number);
        return textHash(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
    case kString:
        return textHash(m_payload.text->data(), m_payload.text->size());
    default:
        return pointerHash(m_payload.object);
    }
}

bool Amf3Value::equals(const Amf3Value& other) const
{
    if (m_kind != other.m_kind) {
        return isNullish() && other.isNullish();
    }
    switch (m_kind) {
    case kInteger:
        return m_payload.integer == other.m_payload.integer;
    case kDouble:
        return m_payload.number == other.m_payload.number;
    case kString:
        return *m_payload.text == *other.m_payload.text;
    default:
        return !isComplex() || m_payload.object == other.m_payload.object;
    }
}

} // namespace services::telemetry
