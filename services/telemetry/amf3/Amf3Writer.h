#pragma once
// The AMF3 writer: every value kind, markers 1 to 17, through the
// reference tables of its context. A concrete writer gives the byte sink
// (write) and what happens when a top-level value ends (onValueEnd).
//
// depth counts the complex values being written; when it returns to 0 (or
// a string is written at depth 0) the value was top-level: valueCount
// grows and onValueEnd is called. Scalars at depth 0 only count.
// Undefined is written as null; integers outside the 29-bit range as
// doubles; the externalizable form of objects is never written.

#include "services/telemetry/amf3/Amf3Forward.h"
#include "services/telemetry/amf3/Amf3Markers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace services::telemetry {

class Amf3Writer {
public:
    explicit Amf3Writer(Amf3Context* context) : m_context(context) { }
    virtual ~Amf3Writer() = default;
    Amf3Writer(const Amf3Writer&) = delete;
    Amf3Writer& operator=(const Amf3Writer&) = delete;

    virtual void write(const void* bytes, size_t length) = 0;
    virtual void onValueEnd() { }

    Amf3Context* context() const { return m_context; }
    int32_t depth() const { return m_depth; }
    int32_t valueCount() const { return m_valueCount; }

    void writeBool(bool value);
    void writeInt(int32_t value);
    void writeUint(uint32_t value);
    void writeUint64(uint64_t value);
    void writeInt64(int64_t value);
    void writeDouble(double value);
    // Null for a missing string: marker 1.
    void writeString(const char* text);
    void writeString(std::string_view text);
    void writeDate(Amf3Date* date);
    void writeArray(Amf3Array* array);
    void writeObject(Amf3Object* object);
    void writeXml(Amf3Xml* xml);
    void writeByteArray(Amf3ByteArray* bytes);
    void writeIntVector(Amf3IntVector* vector);
    void writeUintVector(Amf3UintVector* vector);
    void writeDoubleVector(Amf3DoubleVector* vector);
    void writeObjectVector(Amf3ObjectVector* vector);
    void writeDictionary(Amf3Dictionary* dictionary);
    void writeValue(const Amf3Value& value);

    // Within values, no marker.
    void writeU29(uint32_t value);
    void writeStringBody(std::string_view text);

protected:
    void setValueCount(int32_t count) { m_valueCount = count; }

private:
    class ComplexScope;
    void byte(uint8_t b) { write(&b, 1); }
    void bigEndian32(uint32_t v);
    void bigEndian64(double v);
    void scalarEnd();
    // Writes the reference and answers true for an object written before;
    // otherwise adds (or, for 'skip', counts) it.
    bool objectReference(Amf3Counted* object, bool skip);

    Amf3Context* m_context;
    int32_t m_depth = 0;
    int32_t m_valueCount = 0;
};

} // namespace services::telemetry
