/*
 * Decodes AMF3 values from a byte source into plain values and counted objects. A typed read takes
 * the marker and, for the complex kinds, a header that either refers to an earlier object by index
 * or announces a new one. New objects, strings and traits enter the context's reader tables in
 * wire order, since later references count on those indexes. An error stops further reads.
 * Containers call back into the reader for their contents, while a stack of open objects limits
 * nesting and reveals cycles; copyValues passes values straight on to a writer.
 */
#include "services/telemetry/amf3/Amf3Reader.h"

#include "base/Saturating.h"
#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Value.h"
#include "services/telemetry/amf3/Amf3Writer.h"

#include <algorithm>
#include <bit>

namespace services::telemetry {

using namespace amf3;

namespace {

uint32_t bigEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The high half is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
// undefined. The bytes 3F F0 followed by six zeros give 1.0.
double bigEndianDouble(const uint8_t* b)
{
    return std::bit_cast<double>(uint64_t(bigEndian32(b)) << 32 | bigEndian32(b + 4));
}

} // namespace

// Pops the in-progress stack when a complex read ends, however it ends.
class InProgressScope {
public:
    InProgressScope(Amf3Reader& reader, Amf3Counted* object) : m_reader(reader) { m_reader.enterObject(object); }
    ~InProgressScope() { m_reader.finishObject(); }
    InProgressScope(const InProgressScope&) = delete;
    InProgressScope& operator=(const InProgressScope&) = delete;

private:
    Amf3Reader& m_reader;
};

Amf3Reader::~Amf3Reader() = default;

// Checks that the whole length is there before it consumes anything, so a short source fails with
// kNeedMoreData and not with a partial read.
bool Amf3Reader::bytes(void* destination, size_t length)
{
    if (m_error)
        return false;
    if (available() < length)
        return fail(kNeedMoreData);
    return read(destination, length) == length || fail(kNeedMoreData);
}

// Called before memory is sized from a count on the wire. A need above limit() is bad data, as
// waiting would not help; one that is only above available() asks for more data.
bool Amf3Reader::room(uint64_t needed)
{
    if (needed > limit())
        return fail(kBadData);
    return needed <= available() || fail(kNeedMoreData);
}

// Takes one byte from the source and keeps it, so repeated calls give the same marker. bytes()
// knows nothing of the kept byte, so the marker has to be consumed before the value's own bytes
// are read. A failure gives kNone, but a wire byte of 255 looks the same: callers test the error
// or m_hasPeeked, not the value.
uint8_t Amf3Reader::peekMarker()
{
    if (m_hasPeeked)
        return m_peeked;
    uint8_t b;
    if (m_error || available() < 1 || read(&b, 1) != 1) {
        setError(kNeedMoreData);
        return kNone;
    }
    m_peeked = b;
    m_hasPeeked = true;
    return b;
}

bool Amf3Reader::consumeMarker(uint8_t& marker)
{
    if (m_error)
        return false;
    marker = peekMarker();
    if (!m_hasPeeked)
        return false;
    m_hasPeeked = false;
    m_peeked = kNone;
    return true;
}

// A marker that is not accepted has already been consumed when this fails.
bool Amf3Reader::expectMarker(std::initializer_list<uint8_t> accepted, uint8_t& marker)
{
    if (!consumeMarker(marker))
        return false;
    return std::find(accepted.begin(), accepted.end(), marker) != accepted.end() || fail(kBadData);
}

// Up to three bytes give 7 bits each, high bit meaning that more follow; a fourth gives all its 8
// bits, 29 in total. 81 00 gives 1 << 7 | 0 = 128, and FF FF FF FF gives 536870911.
bool Amf3Reader::readU29(uint32_t& out)
{
    out = 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!bytes(&b, 1))
            return false;
        if (i == 3) {
            value = value << 8 | b;
            break;
        }
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    out = value;
    return true;
}

// The low bit of the header tells text from reference: 07 announces 3 bytes of text, 04 refers to
// string 2. The empty string (01) is never entered in the table; giving it an index would shift
// the later references.
bool Amf3Reader::readStringBody(std::string& out)
{
    out.clear();
    uint32_t u;
    if (!readU29(u))
        return false;
    if (!(u & 1)) {
        std::optional<std::string> text = m_context->readerTables->getString(u >> 1);
        if (!text)
            return fail(kBadData);
        out = std::move(*text);
        return true;
    }
    const uint32_t length = u >> 1;
    if (!length)
        return true;
    if (!room(length))
        return false;
    out.resize(length);
    if (!bytes(out.data(), length))
        return false;
    m_context->readerTables->addString(out);
    return true;
}

bool Amf3Reader::readBool(bool& out)
{
    uint8_t marker;
    if (!expectMarker({kFalse, kTrue}, marker))
        return false;
    out = marker == kTrue;
    return true;
}

bool Amf3Reader::readInt(int32_t& out)
{
    out = 0;
    uint8_t marker;
    if (!expectMarker({kInteger, kDouble}, marker))
        return false;
    if (marker == kInteger) {
        uint32_t u;
        if (!readU29(u))
            return false;
        // Moves bit 28, the sign of a 29-bit integer, up to bit 31 and back down, copying it on
        // the way: 0x1FFFFFFF becomes 0xFFFFFFF8, then -1.
        out = int32_t(u << 3) >> 3;
        return true;
    }
    uint8_t b[8];
    if (!bytes(b, 8))
        return false;
    out = base::saturatingToInt32(bigEndianDouble(b));
    return true;
}

bool Amf3Reader::readUint(uint32_t& out)
{
    out = 0;
    uint8_t marker;
    if (!expectMarker({kInteger, kDouble}, marker))
        return false;
    // The 29 bits are taken as unsigned here: the bytes that readInt gives as -1 come out as
    // 536870911.
    if (marker == kInteger)
        return readU29(out);
    uint8_t b[8];
    if (!bytes(b, 8))
        return false;
    out = base::saturatingToUInt32(bigEndianDouble(b));
    return true;
}

// Takes the double marker only, without converting an integer, and leaves -1.0 in 'out' when it
// fails.
bool Amf3Reader::readDouble(double& out)
{
    out = -1.0;
    uint8_t marker;
    if (!expectMarker({kDouble}, marker))
        return false;
    uint8_t b[8];
    if (!bytes(b, 8))
        return false;
    out = bigEndianDouble(b);
    return true;
}

// Null and undefined both succeed with no string, which is distinct from an empty one. A caller
// that must tell the two apart has to peek at the marker first.
bool Amf3Reader::readString(std::optional<std::string>& out)
{
    out.reset();
    uint8_t marker;
    if (!expectMarker({kString, kNull, kUndefined}, marker))
        return false;
    if (marker != kString)
        return true;
    std::string text;
    if (!readStringBody(text))
        return false;
    out = std::move(text);
    return true;
}

// The kind check is what makes the callers' static_cast valid, since the table holds objects of
// every counted kind. Both XML markers count as one because both are Amf3Xml; an int vector and a
// uint vector are different classes, so a reference to one does not pass for the other.
bool Amf3Reader::referenceOfKind(uint32_t header, uint8_t kind, Amf3Counted*& out)
{
    Amf3Counted* object = m_context->readerTables->getObject(header >> 1);
    if (!object)
        return fail(kBadData);
    const uint8_t actual = object->marker() == kXmlDocument ? uint8_t(kXml) : object->marker();
    if (actual != (kind == kXmlDocument ? uint8_t(kXml) : kind))
        return fail(kBadData);
    noteBackReference(object);
    out = object;
    return true;
}

// Success has three outcomes. A null or undefined marker leaves 'reference' null and 'header' 0;
// an even header sets 'reference'; an odd header means that the contents follow and the caller
// must build the object. Callers handle the first two together, by casting 'reference', null or
// not. Depth is checked only for the third, as a reference nests nothing.
bool Amf3Reader::complexHeader(std::initializer_list<uint8_t> accepted, uint8_t kind, uint8_t& marker, uint32_t& header, Amf3Counted*& reference)
{
    reference = nullptr;
    header = 0;
    if (!consumeMarker(marker))
        return false;
    if (marker == kUndefined || marker == kNull)
        return true;
    if (std::find(accepted.begin(), accepted.end(), marker) == accepted.end())
        return fail(kBadData);
    if (!readU29(header))
        return false;
    if (!(header & 1))
        return referenceOfKind(header, kind, reference);
    if (m_inProgress.size() >= kMaxAmf3ReadDepth)
        return fail(kBadData);
    return true;
}

bool Amf3Reader::readDate(Amf3Date*& out)
{
    out = nullptr;
    uint8_t marker;
    uint32_t header;
    Amf3Counted* reference;
    if (!complexHeader({kDate}, kDate, marker, header, reference))
        return false;
    if (reference || marker != kDate) {
        out = static_cast<Amf3Date*>(reference);
        return true;
    }
    // The header bits above the flag carry nothing for a date; the eight bytes of the time always
    // follow.
    uint8_t b[8];
    if (!bytes(b, 8))
        return false;
    out = new Amf3Date(bigEndianDouble(b));
    m_context->readerTables->addObject(out);
    return true;
}

bool Amf3Reader::readXml(Amf3Xml*& out)
{
    out = nullptr;
    uint8_t marker;
    uint32_t header;
    Amf3Counted* reference;
    if (!complexHeader({kXmlDocument, kXml}, kXml, marker, header, reference))
        return false;
    if (reference || (marker != kXml && marker != kXmlDocument)) {
        out = static_cast<Amf3Xml*>(reference);
        return true;
    }
    const uint32_t length = header >> 1;
    if (!room(length))
        return false;
    std::string text(length, '\0');
    if (!bytes(text.data(), length))
        return false;
    // The text goes into the object table only, not the string table, so it takes no string index.
    out = new Amf3Xml(std::move(text), marker == kXmlDocument);
    m_context->readerTables->addObject(out);
    return true;
}

bool Amf3Reader::readByteArray(Amf3ByteArray*& out)
{
    out = nullptr;
    uint8_t marker;
    uint32_t header;
    Amf3Counted* reference;
    if (!complexHeader({kByteArray}, kByteArray, marker, header, reference))
        return false;
    if (reference || marker != kByteArray) {
        out = static_cast<Amf3ByteArray*>(reference);
        return true;
    }
    const uint32_t length = header >> 1;
    if (!room(length))
        return false;
    auto* array = new Amf3ByteArray(m_context);
    m_context->readerTables->addObject(array);
    uint8_t chunk[512];
    // Copied in pieces through a fixed buffer: 1300 bytes go as 512, 512 and 276.
    for (uint32_t left = length; left;) {
        const uint32_t n = std::min<uint32_t>(left, sizeof chunk);
        if (!bytes(chunk, n))
            return false;
        array->write(chunk, n);
        left -= n;
    }
    out = array;
    return true;
}

// The caller's Vector type decides how elements are taken, not the marker: FF FF FF FF is -1 in an
// int vector and 4294967295 in a uint vector, whichever of the two markers came. The object is
// entered under its own class, so later references must ask for that class.
template<class Vector, class Element>
bool Amf3Reader::readScalarVector(std::initializer_list<uint8_t> accepted, Vector*& out)
{
    out = nullptr;
    uint8_t marker;
    uint32_t header;
    Amf3Counted* reference;
    if (!complexHeader(accepted, Vector::kMarker, marker, header, reference))
        return false;
    // Undefined (0) and null (1) are the markers up to kNull; they give a null vector and succeed.
    if (reference || marker <= kNull) {
        out = static_cast<Vector*>(reference);
        return true;
    }
    const uint32_t count = header >> 1;
    // The fixed byte, then every element, before anything is allocated.
    if (!room(1) || !room(1 + uint64_t(count) * sizeof(Element)))
        return false;
    uint8_t fixed;
    if (!bytes(&fixed, 1))
        return false;
    auto* vector = new Vector(count, fixed != 0);
    m_context->readerTables->addObject(vector);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t b[sizeof(Element)];
        if (!bytes(b, sizeof b))
            return false;
        if constexpr (sizeof(Element) == 8)
            (*vector)[i] = bigEndianDouble(b);
        else
            (*vector)[i] = Element(bigEndian32(b));
    }
    out = vector;
    return true;
}

bool Amf3Reader::readIntVector(Amf3IntVector*& out)
{
    return readScalarVector<Amf3IntVector, int32_t>({kIntVector, kUintVector}, out);
}

bool Amf3Reader::readUintVector(Amf3UintVector*& out)
{
    return readScalarVector<Amf3UintVector, uint32_t>({kIntVector, kUintVector}, out);
}

bool Amf3Reader::readDoubleVector(Amf3DoubleVector*& out)
{
    return readScalarVector<Amf3DoubleVector, double>({kDoubleVector}, out);
}

bool Amf3Reader::readObjectVector(Amf3ObjectVector*& out)
{
    out = nullptr;
    uint8_t marker;
    uint32_t header;
    Amf3Counted* reference;
    if (!complexHeader({kObjectVector}, kObjectVector, marker, header, reference))
        return false;
    if (reference || marker != kObjectVector) {
        out = static_cast<Amf3ObjectVector*>(reference);
        return true;
    }
    const uint32_t count = header >> 1;
    // The fixed byte, the type name and at least a byte per element.
    if (!room(2 + uint64_t(count)))
        return false;
    uint8_t fixed;
    if (!bytes(&fixed, 1))
        return false;
    // Entered in the table and put on the stack before its elements are read, so that an element
    // may refer back to the vector and the cycle is noticed.
    auto* vector = new Amf3ObjectVector(0, std::string(), fixed != 0);
    m_context->readerTables->addObject(vector);
    InProgressScope scope(*this, vector);
    std::string typeName;
    if (!readStringBody(typeName))
        return false;
    // "*" on the wire means elements of any type, which the vector stores as an empty name.
    vector->setTypeName(typeName == "*" ? std::string() : std::move(typeName));
    for (uint32_t i = 0; i < count; ++i)
        if (!readValue(vector->append()))
            return fail(kBadData);
    out = vector;
    return true;
}

bool Amf3Reader::readDictionary(Amf3Dictionary*& out)
{
    out = nullptr;
    uint8_t marker;
    uint32_t header;
    Amf3Counted* reference;
    if (!complexHeader({kDictionary}, kDictionary, marker, header, reference))
        return false;
    if (reference || marker != kDictionary) {
        out = static_cast<Amf3Dictionary*>(reference);
        return true;
    }
    const uint32_t count = header >> 1;
    // The weak-keys byte and two bytes an entry.
    if (!room(1 + 2 * uint64_t(count)))
        return false;
    uint8_t weak;
    if (!bytes(&weak, 1))
        return false;
    // The context may supply its own dictionary class; a null from its factory ends the read as
    // out of memory. Whichever class is made reads its own entries by calling back into this
    // reader.
    Amf3DictionaryFactory factory = m_context->dictionaryFactory;
    Amf3Dictionary* dictionary = factory ? factory(count, weak != 0, m_context) : new Amf3Dictionary(count, weak != 0);
    if (!dictionary)
        return fail(kOutOfMemory);
    m_context->readerTables->addObject(dictionary);
    InProgressScope scope(*this, dictionary);
    if (!dictionary->readEntries(*this))
        return false;
    out = dictionary;
    return true;
}

// The caller has already found bit 0 set. Bit 1 clear makes the rest a traits index: header 5
// (binary 101) refers to traits 1. Bit 1 set means that the traits follow, with bit 3 for dynamic
// and the member count from bit 4 up: header 43 (binary 101011) is a dynamic class with 2 sealed
// members.
bool Amf3Reader::readTraits(uint32_t header, const Amf3Traits*& out)
{
    out = nullptr;
    Amf3ReaderTables* tables = m_context->readerTables;
    if (!(header & 2)) {
        out = tables->getTraits(header >> 2);
        return out || fail(kBadData);
    }
    std::string className;
    if (!readStringBody(className))
        return false;
    const bool dynamic = header & 8;
    const uint32_t count = header >> 4;
    // A byte at least for each member name.
    if (!room(count))
        return false;
    // A registered class is wrapped in new traits with the count, names and dynamic flag of the
    // wire, so its members are read in the sender's order, whatever order the class itself
    // declares.
    const Amf3Traits* registered = m_context->registry ? m_context->registry->findClass(className) : nullptr;
    Amf3Traits* traits = registered ? static_cast<Amf3Traits*>(new Amf3RegisteredTraits(registered, count, dynamic))
                                    : new Amf3AnonymousTraits(std::move(className), count, dynamic);
    tables->addTraits(traits);
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!readStringBody(name))
            return false;
        traits->addMemberName(std::move(name));
    }
    out = traits;
    return true;
}

bool Amf3Reader::readObject(Amf3Object*& out)
{
    out = nullptr;
    uint8_t marker;
    uint32_t header;
    Amf3Counted* reference;
    if (!complexHeader({kObject}, kObject, marker, header, reference))
        return false;
    if (reference || marker != kObject) {
        out = static_cast<Amf3Object*>(reference);
        return true;
    }
    const Amf3Traits* traits;
    if (!readTraits(header, traits))
        return false;
    // The traits must be complete before this point, as an anonymous object sizes its slots from
    // their member count.
    Amf3Object* object = traits->createInstance(m_context);
    if (!object)
        return fail(kOutOfMemory);
    m_context->readerTables->addObject(object);
    InProgressScope scope(*this, object);
    for (uint32_t i = 0; i < traits->memberCount() && !m_error; ++i) {
        const std::string* name = traits->memberName(i);
        if (!name)
            return fail(kBadData);
        // False without an error means that the object left the value unread, so it is skipped
        // here to reach the next member. A class that consumes the value must therefore return
        // true, or the following value would be lost.
        if (!object->readSealedMember(*this, *name) && !m_error)
            skipValue();
    }
    // Name and value pairs run until an empty name. A failed name read leaves the loop too, and
    // the error test after it tells the two ends apart.
    while (traits->isDynamic() && !m_error) {
        std::string name;
        if (!readStringBody(name) || name.empty())
            break;
        if (!object->readDynamicMember(*this, name) && !m_error)
            skipValue();
    }
    if (m_error)
        return false;
    out = object;
    return true;
}

bool Amf3Reader::readArray(Amf3Array*& out)
{
    out = nullptr;
    if (m_error)
        return false;
    const uint8_t peeked = peekMarker();
    if (m_error)
        return false;
    Amf3ReaderTables* tables = m_context->readerTables;
    if (peeked != kArray && peeked != kUndefined && peeked != kNull) {
        // Not an array: a holder of the one value, kept by the tables
        // without an index (the value has none on the wire).
        if (m_inProgress.size() >= kMaxAmf3ReadDepth)
            return fail(kBadData);
        auto* holder = new Amf3Array(m_context, false);
        tables->hold(holder);
        // copyValues can stop at an unknown marker without setting an error, so the missing value
        // is turned into one here.
        if (copyValues(*this, holder->dense(), 1) != 1 && !m_error)
            setError(kBadData);
        if (m_error)
            return false;
        out = holder;
        return true;
    }
    uint8_t marker;
    uint32_t header;
    Amf3Counted* reference;
    if (!complexHeader({kArray}, kArray, marker, header, reference))
        return false;
    if (reference || marker != kArray) {
        out = static_cast<Amf3Array*>(reference);
        return true;
    }
    // In 09 05 01 04 01 04 02 the header 5 announces 2 dense values, 01 is the empty key that ends
    // the associative part, and the integers 1 and 2 follow. Both parts are stored by writing them
    // again through the array's own writers, not as Amf3Value elements.
    const uint32_t dense = header >> 1;
    // The end of the associative part and a byte for each dense value.
    if (!room(1 + uint64_t(dense)))
        return false;
    auto* array = new Amf3Array(m_context, true);
    tables->addObject(array);
    InProgressScope scope(*this, array);
    for (;;) {
        std::string key;
        if (!readStringBody(key))
            return false;
        if (key.empty())
            break;
        array->associative().writeString(key);
        if (copyValues(*this, array->associative(), 1) != 1)
            return fail(kBadData);
        // Counted once both key and value are stored.
        ++array->m_associativeCount;
    }
    if (copyValues(*this, array->dense(), dense) != dense)
        return fail(kBadData);
    out = array;
    return true;
}

bool Amf3Reader::readValue(Amf3Value& out)
{
    out.reset();
    if (m_error)
        return false;
    // Only peeked at, because the typed read chosen below consumes the marker itself.
    const uint8_t marker = peekMarker();
    if (m_error)
        return false;
    if (marker > kLastMarker) {
        // Inside a value the bytes are wrong; at the top the input stays here.
        if (!m_inProgress.empty())
            setError(kBadData);
        return false;
    }
    // Reads with 'readKind' and retains what it gives in 'out'.
    auto complex = [&]<class T>(bool (Amf3Reader::*readKind)(T*&)) {
        // Never null after a successful read: null and undefined are dispatched as strings, so
        // these kinds give a new object or a checked reference.
        T* object = nullptr;
        if (!(this->*readKind)(object))
            return false;
        out = Amf3Value::object(object);
        return true;
    };
    switch (marker) {
    case kUndefined:
    case kNull:
    case kString: {
        std::optional<std::string> text;
        if (!readString(text))
            return false;
        // readString gives the same result for null and undefined, so the peeked marker decides
        // between them.
        out = text ? Amf3Value::string(*text) : marker == kUndefined ? Amf3Value::undefined() : Amf3Value::null();
        return true;
    }
    case kFalse:
    case kTrue: {
        bool b;
        if (!readBool(b))
            return false;
        out = Amf3Value::boolean(b);
        return true;
    }
    case kInteger: {
        int32_t i;
        if (!readInt(i))
            return false;
        out = Amf3Value::integer(i);
        return true;
    }
    case kDouble: {
        double d;
        if (!readDouble(d))
            return false;
        out = Amf3Value::number(d);
        return true;
    }
    case kXmlDocument:
    case kXml: {
        return complex(&Amf3Reader::readXml);
    }
    case kDate: {
        return complex(&Amf3Reader::readDate);
    }
    case kArray: {
        return complex(&Amf3Reader::readArray);
    }
    case kObject: {
        return complex(&Amf3Reader::readObject);
    }
    case kByteArray: {
        return complex(&Amf3Reader::readByteArray);
    }
    case kIntVector: {
        return complex(&Amf3Reader::readIntVector);
    }
    case kUintVector: {
        return complex(&Amf3Reader::readUintVector);
    }
    case kDoubleVector: {
        return complex(&Amf3Reader::readDoubleVector);
    }
    case kObjectVector: {
        return complex(&Amf3Reader::readObjectVector);
    }
    // Only kDictionary gets here, as larger markers were turned away above.
    default: {
        return complex(&Amf3Reader::readDictionary);
    }
    }
}

// Decodes the value in full and drops it instead of jumping over its bytes: the strings, traits
// and objects inside must still take their table indexes, or later references would reach the
// wrong entries.
bool Amf3Reader::skipValue()
{
    Amf3Value dropped;
    return readValue(dropped);
}

// The stack size is the nesting depth that complexHeader limits, and an empty stack tells
// readValue that it is at the top level.
void Amf3Reader::enterObject(Amf3Counted* object)
{
    m_inProgress.push_back(object);
}

void Amf3Reader::finishObject()
{
    m_inProgress.pop_back();
    // The group is closed only when the outermost object ends, because until then a further back
    // reference may add members to it. The next top-level value starts without a group.
    if (m_inProgress.empty() && m_pendingGroup) {
        m_pendingGroup->finish();
        m_pendingGroup = nullptr;
    }
}

// Looks for cycles as references are resolved. With A open, B open inside it and B referring to A,
// A is on the stack, so a group is made and both belong to it. A reference to a finished object
// outside the pending group closes no cycle and changes nothing.
void Amf3Reader::noteBackReference(Amf3Counted* object)
{
    const bool onStack = std::find(m_inProgress.begin(), m_inProgress.end(), object) != m_inProgress.end();
    // A reference into the pending group from an object outside it makes
    // that object (and its open ancestors) members too: otherwise its hold
    // on the member would not be counted.
    const bool intoPending = m_pendingGroup && object->cycleGroup() == m_pendingGroup;
    if (!onStack && !intoPending)
        return;
    // Only a reference to an open object gets here without a group, as the other case needs one to
    // exist.
    if (!m_pendingGroup)
        m_pendingGroup = new Amf3CycleGroup(object);
    for (Amf3Counted* open : m_inProgress)
        if (!open->cycleGroup())
            m_pendingGroup->add(open);
}

// Passes up to 'count' values from reader to writer and returns how many went through whole. It
// stops at an error, a failed read or an unknown marker; the last sets no error here, so callers
// compare the result with the count they asked for. Nested contents are first read into objects by
// the typed reads, then written from them.
uint32_t copyValues(Amf3Reader& reader, Amf3Writer& writer, uint32_t count)
{
    uint32_t copied = 0;
    for (; copied < count && !reader.error(); ++copied) {
        const uint8_t marker = reader.peekMarker();
        if (reader.error() || marker > kLastMarker)
            break;
        bool ok = false;
        switch (marker) {
        case kUndefined:
        case kNull:
        case kString: {
            std::optional<std::string> text;
            // Null and undefined are both written as a null string, so the difference that
            // readValue keeps is not carried over.
            if ((ok = reader.readString(text)))
                text ? writer.writeString(std::string_view(*text)) : writer.writeString(static_cast<const char*>(nullptr));
            break;
        }
        case kFalse:
        case kTrue: {
            bool b;
            if ((ok = reader.readBool(b)))
                writer.writeBool(b);
            break;
        }
        case kInteger: {
            int32_t i;
            if ((ok = reader.readInt(i)))
                writer.writeInt(i);
            break;
        }
        case kDouble: {
            double d;
            if ((ok = reader.readDouble(d)))
                writer.writeDouble(d);
            break;
        }
        case kXmlDocument:
        case kXml: {
            Amf3Xml* xml;
            if ((ok = reader.readXml(xml)))
                writer.writeXml(xml);
            break;
        }
        case kDate: {
            Amf3Date* date;
            if ((ok = reader.readDate(date)))
                writer.writeDate(date);
            break;
        }
        case kArray: {
            Amf3Array* array;
            if ((ok = reader.readArray(array)))
                writer.writeArray(array);
            break;
        }
        case kObject: {
            Amf3Object* object;
            if ((ok = reader.readObject(object)))
                writer.writeObject(object);
            break;
        }
        case kByteArray: {
            Amf3ByteArray* bytes;
            if ((ok = reader.readByteArray(bytes)))
                writer.writeByteArray(bytes);
            break;
        }
        case kIntVector: {
            Amf3IntVector* vector;
            if ((ok = reader.readIntVector(vector)))
                writer.writeIntVector(vector);
            break;
        }
        case kUintVector: {
            Amf3UintVector* vector;
            if ((ok = reader.readUintVector(vector)))
                writer.writeUintVector(vector);
            break;
        }
        case kDoubleVector: {
            Amf3DoubleVector* vector;
            if ((ok = reader.readDoubleVector(vector)))
                writer.writeDoubleVector(vector);
            break;
        }
        case kObjectVector: {
            Amf3ObjectVector* vector;
            if ((ok = reader.readObjectVector(vector)))
                writer.writeObjectVector(vector);
            break;
        }
        default: {
            Amf3Dictionary* dictionary;
            if ((ok = reader.readDictionary(dictionary)))
                writer.writeDictionary(dictionary);
            break;
        }
        }
        // Leaves before the increment, so a value that failed halfway is not counted.
        if (!ok)
            break;
    }
    return copied;
}

} // namespace services::telemetry
