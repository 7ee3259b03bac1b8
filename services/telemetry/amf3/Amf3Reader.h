#pragma once
// The AMF3 reader: every value kind through the reference tables of its
// context. A concrete reader gives the byte source: read (all of 'length'
// or, for a stream, what there is), available, and limit, the most bytes
// the source can ever hold, against which announced sizes are judged.
//
// Errors: 1 bad data (an unexpected marker, a reference to nothing, a size
// no source of this reader can hold), 2 need more data, 3 out of memory.
// Once set, every read fails until the owner clears it. Announced counts
// and lengths are checked against the bytes available, in 64 bits, before
// anything is allocated. A read never blocks.
//
// The reader keeps the objects whose members it is reading and the cycle
// group being built (Amf3Counted.h): a reference to an object on that
// stack, or to a member of the pending group, makes every object on the
// stack a member.

#include "services/telemetry/amf3/Amf3Forward.h"
#include "services/telemetry/amf3/Amf3Markers.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace services::telemetry {

// The deepest nesting of complex values a reader follows (bad data beyond).
constexpr uint32_t kMaxAmf3ReadDepth = 256;

class Amf3Reader {
public:
    explicit Amf3Reader(Amf3Context* context) : m_context(context) { }
    virtual ~Amf3Reader();
    Amf3Reader(const Amf3Reader&) = delete;
    Amf3Reader& operator=(const Amf3Reader&) = delete;

    virtual size_t read(void* destination, size_t length) = 0;
    virtual size_t available() const = 0;
    virtual uint64_t limit() const = 0;

    Amf3Context* context() const { return m_context; }
    int32_t error() const { return m_error; }
    void clearError() { m_error = amf3::kNoError; }
    void setError(int32_t error)
    {
        if (!m_error)
            m_error = error;
    }

    bool readBool(bool& out);
    bool readInt(int32_t& out);
    bool readUint(uint32_t& out);
    // -1.0 when fewer than 8 bytes are there.
    bool readDouble(double& out);
    // Null (nullopt) for markers 0 and 1.
    bool readString(std::optional<std::string>& out);
    // The complex readers give an object the reader's object table holds
    // (null for markers 0 and 1); keep it beyond that table's clearing by
    // retaining it.
    bool readDate(Amf3Date*& out);
    bool readArray(Amf3Array*& out);
    bool readObject(Amf3Object*& out);
    bool readXml(Amf3Xml*& out);
    bool readByteArray(Amf3ByteArray*& out);
    bool readIntVector(Amf3IntVector*& out);
    bool readUintVector(Amf3UintVector*& out);
    bool readDoubleVector(Amf3DoubleVector*& out);
    bool readObjectVector(Amf3ObjectVector*& out);
    bool readDictionary(Amf3Dictionary*& out);
    // Any value; a marker above 17 fails without setting the error.
    bool readValue(Amf3Value& out);
    bool skipValue();

    // The marker byte, taken from the source and kept until consumed; 255
    // and error 2 with no byte there.
    uint8_t peekMarker();
    bool readU29(uint32_t& out);
    bool readStringBody(std::string& out);

    // The cycle-group bookkeeping of the complex readers.
    void noteBackReference(Amf3Counted* object);
    void enterObject(Amf3Counted* object);
    void finishObject();
    size_t inProgressDepth() const { return m_inProgress.size(); }

protected:
protected:
    // Forgets the peeked marker (the source was moved back).
    void dropPeeked()
    {
        m_hasPeeked = false;
        m_peeked = amf3::kNone;
    }

private:
    bool fail(int32_t error)
    {
        setError(error);
        return false;
    }
    // Takes the peeked marker and answers whether it is one of 'accepted'
    // (error 1 when not); 'nullish' tells a 0 or 1 that the caller accepts
    // as no value.
    bool expectMarker(std::initializer_list<uint8_t> accepted, uint8_t& marker);
    bool consumeMarker(uint8_t& marker);
    bool bytes(void* destination, size_t length);
    // Error 2 when fewer than 'needed' bytes are available, 1 when the
    // source could never hold them.
    bool room(uint64_t needed);
    // A reference of kind 'kind' (either XML marker for XML).
    bool referenceOfKind(uint32_t header, uint8_t kind, Amf3Counted*& out);
    bool readTraits(uint32_t header, const Amf3Traits*& out);
    // The header of an inline complex value: its marker (0 or 1: no value),
    // and U29 (bit 0 clear: 'reference' is set).
    bool complexHeader(std::initializer_list<uint8_t> accepted, uint8_t kind, uint8_t& marker, uint32_t& header, Amf3Counted*& reference);
    template<class Vector, class Element>
    bool readScalarVector(std::initializer_list<uint8_t> accepted, Vector*& out);

    Amf3Context* m_context;
    int32_t m_error = amf3::kNoError;
    uint8_t m_peeked = amf3::kNone;
    bool m_hasPeeked = false;
    std::vector<Amf3Counted*> m_inProgress;
    Amf3CycleGroup* m_pendingGroup = nullptr;
};

// Copies up to 'count' values from 'reader' to 'writer' (references made
// again in the writer's numbering); stops at a marker above 17, a failed
// read or a set error. The number copied.
uint32_t copyValues(Amf3Reader& reader, Amf3Writer& writer, uint32_t count);

} // namespace services::telemetry
