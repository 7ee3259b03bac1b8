/*
 * Stores array contents as AMF3 bytes in two streams that share one context and one pair of string
 * and object tables. Appending encodes a value into a stream, and the writer tables register each
 * new string or object and copy it to the reader tables under the same order. Reading decodes the
 * bytes again through those reader tables. The constructor and dropHeld() fix the lifetime: tables
 * and context exist before the streams and outlast the array's hold on them.
 */
#include "services/telemetry/amf3/Amf3Array.h"

#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Value.h"

namespace services::telemetry {

// Additions are plain retains (no table count: nothing here is read from
// outside).
class Amf3Array::ReaderTables final : public Amf3ReaderTables {
public:
    void addObject(Amf3Counted* object) override
    {
        object->retain();
        appendObject(object);
    }
};

class Amf3Array::WriterTables final : public Amf3WriterTables {
public:
    explicit WriterTables(ReaderTables& reader) : m_reader(reader) { }
    // The base class knows nothing of the references taken in addObject, so they must be given
    // back here.
    ~WriterTables() override { clearObjects(); }

    void addString(std::string_view text) override
    {
        Amf3WriterTables::addString(text);
        m_reader.addString(text);
    }
    void addObject(Amf3Counted* object) override
    {
        // This reference belongs to the writer table; the reader table takes its own in its
        // addObject.
        object->retain();
        Amf3WriterTables::addObject(object);
        m_reader.addObject(object);
    }
    int32_t findString(std::string_view text) override
    {
        int32_t index = Amf3WriterTables::findString(text);
        // A miss is registered on the spot and takes the old count as its index: with 3 strings
        // present, a new one gets 3. The caller therefore never sees a negative index.
        if (index < 0) {
            index = stringCount();
            addString(text);
        }
        return index;
    }
    int32_t findObject(Amf3Counted* object) override
    {
        int32_t index = Amf3WriterTables::findObject(object);
        if (index < 0) {
            index = objectCount();
            addObject(object);
        }
        return index;
    }
    void clearObjects() override
    {
        // Released before the base call, which forgets the pointers. The reader tables are left as
        // they are.
        m_objects.forEach([](const void* object, int32_t) { static_cast<Amf3Counted*>(const_cast<void*>(object))->release(); });
        Amf3WriterTables::clearObjects();
    }

private:
    ReaderTables& m_reader;
};

Amf3Array::Amf3Array(const Amf3Context* context, bool isArray) : m_isArray(isArray)
{
    m_readerTables = new ReaderTables;
    m_writerTables = new WriterTables(*m_readerTables);
    m_context = context ? context->clone() : new Amf3Context(nullptr, nullptr);
    // The tables are hooked in before the streams are made, as both streams work through this
    // context.
    m_context->readerTables = m_readerTables;
    m_context->writerTables = m_writerTables;
    m_dense = new Amf3ByteArray(m_context);
    // Counted objects start at 0, so the array must retain each stream to own it.
    m_dense->retain();
    m_associative = new Amf3ByteArray(m_context);
    m_associative->retain();
}

void Amf3Array::dropHeld()
{
    if (m_dense)
        m_dense->release();
    if (m_associative)
        m_associative->release();
    m_dense = m_associative = nullptr;
    // The writer tables hold a reference to the reader tables, so they go first. Everything is
    // nulled afterwards because releaseContents() may run before the destructor calls this again.
    delete m_writerTables;
    delete m_readerTables;
    delete m_context;
    m_writerTables = nullptr;
    m_readerTables = nullptr;
    m_context = nullptr;
    m_associativeCount = 0;
}

uint32_t Amf3Array::denseCount() const
{
    return m_dense ? uint32_t(m_dense->valueCount()) : 0;
}

void Amf3Array::appendDense(const Amf3Value& value)
{
    m_dense->writeValue(value);
}

void Amf3Array::putAssociative(std::string_view key, const Amf3Value& value)
{
    // Key and value must be written as a pair, since nextKey() tells them apart purely by their
    // position.
    m_associative->writeString(key);
    m_associative->writeValue(value);
    ++m_associativeCount;
}

void Amf3Array::addDynamicMembers(Amf3PropertySource& source)
{
    while (const std::string* name = source.nextName()) {
        m_associative->writeString(*name);
        source.writeCurrentValue(*m_associative);
        ++m_associativeCount;
    }
}

const std::string* Amf3Array::nextKey()
{
    m_key.clear();
    std::optional<std::string> key;
    // The end of the stream, a failed read and a missing key are all treated as the end. A caller
    // that skips the value after a key would have that value read as the next key.
    if (!m_associative->available() || !m_associative->readString(key) || !key) {
        m_associative->setReadPosition(0);
        m_associative->clearError();
        return nullptr;
    }
    m_key = std::move(*key);
    return &m_key;
}

void Amf3Array::rewindDense()
{
    m_dense->setReadPosition(0);
    m_dense->clearError();
}

bool Amf3Array::readDense(Amf3Value& out)
{
    // The check for remaining bytes makes the normal end return false without attempting a read.
    return m_dense->available() && m_dense->readValue(out);
}

bool Amf3Array::readAssociativeValue(Amf3Value& out)
{
    return m_associative->available() && m_associative->readValue(out);
}

} // namespace services::telemetry
