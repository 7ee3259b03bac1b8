/*
 * Encodes values as AMF3 bytes and hands them, front to back, to the virtual write. A complex
 * value opens a ComplexScope, puts out its marker and then asks objectReference, which either ends
 * it with a table index or registers it so that its body follows. Strings and traits are shared
 * through tables of their own in the same context, so both ends must add entries in the same order
 * for the indexes to agree. Containers come back through writeValue, copyValues or their own
 * callbacks for their contents, and the depth follows that recursion. Nothing already written is
 * patched, so each count goes out before its elements.
 */
#include "services/telemetry/amf3/Amf3Writer.h"

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Value.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace services::telemetry {

using namespace amf3;

// Raises depth for a complex value; at its end a value back at depth 0 was
// top-level.
class Amf3Writer::ComplexScope {
public:
    explicit ComplexScope(Amf3Writer& writer) : m_writer(writer) { ++m_writer.m_depth; }
    ~ComplexScope()
    {
        // Runs on each way out of a write method, so a null or a bare reference at depth 0 ends a
        // top-level value just as a full body does.
        if (--m_writer.m_depth == 0) {
            ++m_writer.m_valueCount;
            m_writer.onValueEnd();
        }
    }

private:
    Amf3Writer& m_writer;
};

// Counts without calling onValueEnd: a scalar puts nothing in the reference tables, so there is
// nothing to tidy after it.
void Amf3Writer::scalarEnd()
{
    if (m_depth == 0)
        ++m_valueCount;
}

void Amf3Writer::bigEndian32(uint32_t v)
{
    // Shifts fix the byte order whatever the host's is: 0x01020304 goes out as 01 02 03 04.
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    write(b, 4);
}

void Amf3Writer::bigEndian64(double v)
{
    // NaN goes out as the one quiet NaN.
    const uint64_t bits = std::isnan(v) ? 0x7FF8000000000000ull : std::bit_cast<uint64_t>(v);
    uint8_t b[8];
    // The highest byte goes first: 1.0 is 0x3FF0000000000000 and leaves as 3F F0 and six zero
    // bytes.
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(bits >> (56 - 8 * i));
    write(b, 8);
}

// Variable length, highest group first: each byte but a fourth carries seven bits, and its top bit
// says that another byte follows. 300 becomes 0x82 0x2C, since 300 >> 7 is 2 and the low seven
// bits are 0x2C.
void Amf3Writer::writeU29(uint32_t v)
{
    uint8_t b[4];
    size_t n;
    // Keeps 29 bits. This also cuts the sign extension of negative integers: -1 becomes 0x1FFFFFFF
    // and goes out as four 0xFF bytes.
    v &= 0x1FFFFFFF;
    if (v < 0x80) {
        b[0] = uint8_t(v);
        n = 1;
    } else if (v < 0x4000) {
        b[0] = uint8_t(v >> 7 | 0x80);
        b[1] = uint8_t(v & 0x7F);
        n = 2;
    } else if (v < 0x200000) {
        b[0] = uint8_t(v >> 14 | 0x80);
        b[1] = uint8_t((v >> 7 & 0x7F) | 0x80);
        b[2] = uint8_t(v & 0x7F);
        n = 3;
    } else {
        b[0] = uint8_t(v >> 22 | 0x80);
        b[1] = uint8_t((v >> 15 & 0x7F) | 0x80);
        b[2] = uint8_t((v >> 8 & 0x7F) | 0x80);
        // A fourth byte is the last by position, needs no continuation bit and carries eight bits.
        // That is why the shifts above it are 22, 15 and 8 and not multiples of seven.
        b[3] = uint8_t(v);
        n = 4;
    }
    write(b, n);
}

// The low bit of the leading U29 tells the two forms apart: 0 is a table index, 1 a length with
// the bytes after it. Index 3 goes out as 6, and a new "abc" as 7 followed by its three bytes.
void Amf3Writer::writeStringBody(std::string_view text)
{
    // The empty string is always the inline form with length 0 and never enters the table; giving
    // it an entry would shift every later string index.
    if (text.empty()) {
        byte(0x01);
        return;
    }
    Amf3WriterTables* tables = m_context->writerTables;
    const int32_t index = tables->findString(text);
    if (index >= 0) {
        writeU29(uint32_t(index) << 1);
        return;
    }
    // Longer texts than the format carries go out cut at its limit.
    const size_t length = text.size() > kMaxLength ? kMaxLength : text.size();
    tables->addString(text.substr(0, length));
    writeU29(uint32_t(length) << 1 | 1);
    write(text.data(), length);
}

void Amf3Writer::writeBool(bool value)
{
    byte(value ? kTrue : kFalse);
    scalarEnd();
}

void Amf3Writer::writeInt(int32_t value)
{
    // Within the range the low 29 bits hold the value in two's complement; outside it they would
    // lose the sign or the high bits, so a double is sent. Every int32 is exact as a double.
    if (value >= kMinInteger && value <= kMaxInteger) {
        byte(kInteger);
        writeU29(uint32_t(value) & 0x1FFFFFFF);
    } else {
        byte(kDouble);
        bigEndian64(double(value));
    }
    scalarEnd();
}

void Amf3Writer::writeUint(uint32_t value)
{
    // Widened and not cast to int32, so values from 2^31 up stay positive and go out as doubles.
    writeUint64(value);
}

void Amf3Writer::writeUint64(uint64_t value)
{
    if (value <= uint64_t(kMaxInteger)) {
        byte(kInteger);
        writeU29(uint32_t(value));
    } else {
        byte(kDouble);
        // A double has 53 significant bits, so larger magnitudes may be rounded here.
        bigEndian64(double(value));
    }
    scalarEnd();
}

void Amf3Writer::writeInt64(int64_t value)
{
    if (value >= kMinInteger && value <= kMaxInteger) {
        byte(kInteger);
        // The range check came first, so the bits masked off are only copies of the sign.
        writeU29(uint32_t(uint64_t(value) & 0x1FFFFFFF));
    } else {
        byte(kDouble);
        bigEndian64(double(value));
    }
    scalarEnd();
}

void Amf3Writer::writeDouble(double value)
{
    byte(kDouble);
    bigEndian64(value);
    scalarEnd();
}

void Amf3Writer::writeString(const char* text)
{
    // Null has a marker of its own, which keeps it apart from the empty string. It ends as a
    // scalar, so onValueEnd is not called for it.
    if (!text) {
        byte(kNull);
        scalarEnd();
        return;
    }
    writeString(std::string_view(text));
}

void Amf3Writer::writeString(std::string_view text)
{
    byte(kString);
    writeStringBody(text);
    // A string opens no ComplexScope, so it does by hand what the scope's end would do at depth 0.
    // Inside another value it neither counts nor ends anything.
    if (m_depth == 0) {
        ++m_valueCount;
        onValueEnd();
    }
}

// Call it after the marker and before any of the body. On true the value is complete and the
// caller must write nothing more.
bool Amf3Writer::objectReference(Amf3Counted* object, bool skip)
{
    Amf3WriterTables* tables = m_context->writerTables;
    if (!skip) {
        const int32_t index = tables->findObject(object);
        if (index >= 0) {
            writeU29(uint32_t(index) << 1);
            return true;
        }
        // Registered before its contents are written, so an object that holds itself finds its own
        // index there and does not recurse without end.
        tables->addObject(object);
    } else {
        // An inline object takes an index at the reader even if it can't be referred to; without
        // this step later references would point one entry too low.
        tables->skipObject();
    }
    return false;
}

void Amf3Writer::writeDate(Amf3Date* date)
{
    ComplexScope scope(*this);
    if (!date) {
        byte(kNull);
        return;
    }
    byte(kDate);
    if (objectReference(date, false))
        return;
    // An inline value whose remaining bits carry nothing; the time follows as a double.
    byte(0x01);
    bigEndian64(date->milliseconds());
}

void Amf3Writer::writeXml(Amf3Xml* xml)
{
    ComplexScope scope(*this);
    if (!xml) {
        byte(kNull);
        return;
    }
    byte(xml->isDocument() ? kXmlDocument : kXml);
    if (objectReference(xml, false))
        return;
    const size_t length = xml->text().size() > kMaxLength ? kMaxLength : xml->text().size();
    // The text goes out raw, outside the string table: XML is shared as an object, so it must not
    // take a string index.
    writeU29(uint32_t(length) << 1 | 1);
    write(xml->text().data(), length);
}

void Amf3Writer::writeByteArray(Amf3ByteArray* bytes)
{
    ComplexScope scope(*this);
    if (!bytes) {
        byte(kNull);
        return;
    }
    byte(kByteArray);
    // As with objects, an array marked noReference is counted in the table but not looked up.
    if (objectReference(bytes, bytes->noReference()))
        return;
    const uint32_t length = bytes->size() > kMaxLength ? kMaxLength : bytes->size();
    writeU29(length << 1 | 1);
    write(bytes->data(), length);
}

void Amf3Writer::writeObject(Amf3Object* object)
{
    ComplexScope scope(*this);
    if (!object) {
        byte(kNull);
        return;
    }
    byte(kObject);
    // A record built on the stack is counted, never looked up: its address
    // may be reused by the next record.
    if (objectReference(object, object->noReference()))
        return;
    const Amf3Traits* traits = object->traits();
    Amf3WriterTables* tables = m_context->writerTables;
    const int32_t traitsIndex = tables->findTraits(traits);
    if (traitsIndex >= 0) {
        // Low bits 01 mean an inline object with known traits: index 3 gives 13.
        writeU29(uint32_t(traitsIndex) << 2 | 1);
    } else {
        if (traits->noReference())
            tables->skipTraits();
        else
            tables->addTraits(traits);
        // The member count shares its U29 with four flag bits where a length has one, so its limit
        // is three bits lower.
        const uint32_t n = traits->memberCount() > (kMaxLength >> 3) ? (kMaxLength >> 3) : traits->memberCount();
        // Low bits 011 announce an inline object with inline traits, and the bit worth 8 marks it
        // dynamic. Two members on a dynamic class give 0x2B.
        writeU29(n << 4 | (traits->isDynamic() ? 0x0B : 0x03));
        writeStringBody(traits->className());
        for (uint32_t i = 0; i < n; ++i) {
            const std::string* name = traits->memberName(i);
            writeStringBody(name ? std::string_view(*name) : std::string_view());
        }
    }
    // Sealed values carry no names; they rely on the order of the names in the traits.
    object->writeSealedMembers(*this);
    if (traits->isDynamic()) {
        while (const std::string* name = object->nextDynamicName()) {
            // An empty name would end the members early.
            if (name->empty())
                continue;
            writeStringBody(*name);
            object->writeDynamicValue(*this);
        }
        // The empty string closes the name and value pairs. It is written even if there were none,
        // since the traits promised a dynamic part.
        byte(0x01);
    }
}

void Amf3Writer::writeArray(Amf3Array* array)
{
    ComplexScope scope(*this);
    if (!array) {
        byte(kNull);
        return;
    }
    byte(kArray);
    if (objectReference(array, false))
        return;
    // The dense count comes first in the format, ahead of the keyed entries, though the dense
    // values come last.
    const uint32_t dense = array->denseCount() > kMaxLength ? kMaxLength : array->denseCount();
    writeU29(dense << 1 | 1);
    while (const std::string* key = array->nextKey()) {
        // An empty key would read as the end of the keyed part. Its value is still read, so that
        // the next key is paired with its own value.
        if (key->empty()) {
            Amf3Value dropped;
            array->readAssociativeValue(dropped);
            continue;
        }
        writeStringBody(*key);
        copyValues(array->associative(), *this, 1);
    }
    byte(0x01);
    Amf3ByteArray& stream = array->dense();
    // The dense values are kept as a stream. It is copied from its start, and the read position is
    // put back so that writing leaves the array's own reading where it was.
    const uint32_t position = stream.readPosition();
    stream.setReadPosition(0);
    copyValues(stream, *this, dense);
    stream.setReadPosition(position);
}

void Amf3Writer::writeIntVector(Amf3IntVector* vector)
{
    ComplexScope scope(*this);
    if (!vector) {
        byte(kNull);
        return;
    }
    byte(kIntVector);
    if (objectReference(vector, false))
        return;
    writeU29(vector->count() << 1 | 1);
    byte(vector->isFixed());
    // Elements are bare four-byte words with no markers; the vector's marker already gives their
    // type.
    for (uint32_t i = 0; i < vector->count(); ++i)
        bigEndian32(uint32_t(vector->at(i)));
}

void Amf3Writer::writeUintVector(Amf3UintVector* vector)
{
    ComplexScope scope(*this);
    if (!vector) {
        byte(kNull);
        return;
    }
    byte(kUintVector);
    if (objectReference(vector, false))
        return;
    writeU29(vector->count() << 1 | 1);
    byte(vector->isFixed());
    for (uint32_t i = 0; i < vector->count(); ++i)
        bigEndian32(vector->at(i));
}

void Amf3Writer::writeDoubleVector(Amf3DoubleVector* vector)
{
    ComplexScope scope(*this);
    if (!vector) {
        byte(kNull);
        return;
    }
    byte(kDoubleVector);
    if (objectReference(vector, false))
        return;
    writeU29(vector->count() << 1 | 1);
    byte(vector->isFixed());
    // Eight bytes an element, with NaN normalised as for single doubles.
    for (uint32_t i = 0; i < vector->count(); ++i)
        bigEndian64(vector->at(i));
}

void Amf3Writer::writeObjectVector(Amf3ObjectVector* vector)
{
    ComplexScope scope(*this);
    if (!vector) {
        byte(kNull);
        return;
    }
    byte(kObjectVector);
    if (objectReference(vector, false))
        return;
    writeU29(vector->count() << 1 | 1);
    byte(vector->isFixed());
    // The element type goes through the string table like any other string, so a repeated name
    // costs only an index. "*" stands for an untyped vector.
    writeStringBody(vector->typeName().empty() ? std::string_view("*") : std::string_view(vector->typeName()));
    for (uint32_t i = 0; i < vector->count(); ++i)
        writeValue((*vector)[i]);
}

void Amf3Writer::writeDictionary(Amf3Dictionary* dictionary)
{
    ComplexScope scope(*this);
    if (!dictionary) {
        byte(kNull);
        return;
    }
    byte(kDictionary);
    if (objectReference(dictionary, false))
        return;
    writeU29(dictionary->entryCount() << 1 | 1);
    byte(dictionary->weakKeys());
    // The dictionary writes its own entries through this writer, still inside the scope, so they
    // are nested and not counted as top-level.
    dictionary->writeEntries(*this);
}

void Amf3Writer::writeValue(const Amf3Value& value)
{
    switch (value.kind()) {
    case kFalse:
    case kTrue:
        writeBool(value.asBool());
        return;
    case kInteger:
        writeInt(value.asInt());
        return;
    case kDouble:
        writeDouble(value.asDouble());
        return;
    case kString:
        writeString(value.asString());
        return;
    case kXmlDocument:
    case kXml:
        writeXml(value.asXml());
        return;
    case kDate:
        writeDate(value.asDate());
        return;
    case kArray:
        writeArray(value.asArray());
        return;
    case kObject:
        writeObject(value.asObject());
        return;
    case kByteArray:
        writeByteArray(value.asByteArray());
        return;
    case kIntVector:
        writeIntVector(value.asIntVector());
        return;
    case kUintVector:
        writeUintVector(value.asUintVector());
        return;
    case kDoubleVector:
        writeDoubleVector(value.asDoubleVector());
        return;
    case kObjectVector:
        writeObjectVector(value.asObjectVector());
        return;
    case kDictionary:
        writeDictionary(value.asDictionary());
        return;
    // Null, undefined and any kind not listed above end here as one marker byte.
    default:
        byte(kNull);
        scalarEnd();
        return;
    }
}

} // namespace services::telemetry
