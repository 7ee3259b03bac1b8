#pragma once
// Amf3Array: an AMF3 array (or, not flagged as an array, the holder of one
// value) kept as encoded bytes: a dense stream of its elements and an
// associative stream of alternating keys and values, both written through
// tables of the array's own. Inside the array every non-empty string and
// every complex value is a reference into those tables (the writer's find
// adds what it misses), and each addition is mirrored into the array's
// reader tables, so the references resolve whichever stream is read
// first. Scalars cost no allocation. The tables hold one reference to each
// object; deleting the array releases them.
//
// The dense count is the number of values written into the dense stream.
// Reading the dense stream consumes it; rewindDense starts it again.
//
// Objects written into an array must be counted objects (records, which
// live on the stack, are written at the top level or as members).

#include "services/telemetry/amf3/Amf3Forward.h"
#include "services/telemetry/amf3/Amf3Counted.h"
#include "services/telemetry/amf3/Amf3Markers.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace services::telemetry {

class Amf3Array final : public Amf3Counted {
public:
    // A clone of 'context' (its registry and dictionary factory) with the
    // array's own tables; a context of its own when null.
    Amf3Array(const Amf3Context* context, bool isArray);
    ~Amf3Array() override { dropHeld(); }

    uint8_t marker() const override { return amf3::kArray; }
    bool isArray() const { return m_isArray; }
    uint32_t denseCount() const;
    uint32_t associativeCount() const { return m_associativeCount; }
    Amf3ByteArray& dense() { return *m_dense; }
    Amf3ByteArray& associative() { return *m_associative; }

    void appendDense(const Amf3Value& value);
    void putAssociative(std::string_view key, const Amf3Value& value);
    // Every (name, value) the source yields, as associative entries.
    void addDynamicMembers(Amf3PropertySource& source);
    // The next associative key (owned by the array until the next call);
    // the caller then reads or copies the value that follows. Null at the
    // end, which rewinds the associative stream.
    const std::string* nextKey();
    void rewindDense();
    // The next dense value, or the value after the current key.
    bool readDense(Amf3Value& out);
    bool readAssociativeValue(Amf3Value& out);

private:
    friend class Amf3Reader;
    class ReaderTables;
    class WriterTables;
    void dropHeld() override;

    Amf3Context* m_context = nullptr;
    ReaderTables* m_readerTables = nullptr;
    WriterTables* m_writerTables = nullptr;
    Amf3ByteArray* m_dense = nullptr;
    Amf3ByteArray* m_associative = nullptr;
    uint32_t m_associativeCount = 0;
    bool m_isArray;
    std::string m_key;
};

} // namespace services::telemetry
