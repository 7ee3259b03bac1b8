#include "services/telemetry/amf3/Amf3Tables.h"

#include "services/telemetry/amf3/Amf3Counted.h"
#include "services/telemetry/amf3/Amf3Traits.h"

namespace services::telemetry {

// The fixed parts of the two table objects as memoryUsed reports them.
constexpr uint32_t kWriterTablesOverhead = 112;
constexpr uint32_t kReaderTablesOverhead = 88;

Amf3WriterTables::Amf3WriterTables() : m_strings(kInitialBuckets), m_traits(kInitialBuckets), m_objects(kInitialBuckets) { }

Amf3WriterTables::~Amf3WriterTables()
{
    // Only the strings and traits: a derived table that holds its objects
    // has cleared them in its own destructor.
    m_strings.clear();
    m_traits.clear();
    m_objects.clear();
}

void Amf3WriterTables::addString(std::string_view text)
{
    m_strings.put(std::string(text), m_nextString++);
}

void Amf3WriterTables::addTraits(const Amf3Traits* traits)
{
    m_traits.put(traits, m_nextTraits++);
}

void Amf3WriterTables::addObject(Amf3Counted* object)
{
    m_objects.put(object, m_nextObject++);
}

int32_t Amf3WriterTables::findString(std::string_view text)
{
    const int32_t* found = m_strings.get(text);
    return found ? *found : -1;
}

int32_t Amf3WriterTables::findTraits(const Amf3Traits* traits)
{
    const int32_t* found = m_traits.get(traits);
    return found ? *found : -1;
}

int32_t Amf3WriterTables::findObject(Amf3Counted* object)
{
    const int32_t* found = m_objects.get(object);
    return found ? *found : -1;
}

void Amf3WriterTables::clearStrings()
{
    m_strings.clear();
    m_nextString = 0;
}

void Amf3WriterTables::clearTraits()
{
    m_traits.clear();
    m_nextTraits = 0;
}

void Amf3WriterTables::clearObjects()
{
    m_objects.clear();
    m_nextObject = 0;
}

void Amf3WriterTables::clearAll()
{
    clearStrings();
    clearObjects();
    clearTraits();
}

uint32_t Amf3WriterTables::memoryUsed() const
{
    return 4 * (m_strings.bucketCount() + m_traits.bucketCount() + m_objects.bucketCount()) + kWriterTablesOverhead;
}

Amf3ReaderTables::~Amf3ReaderTables()
{
    clearStrings();
    clearObjects();
    clearTraits();
}

void Amf3ReaderTables::addObject(Amf3Counted* object)
{
    object->tableRetain();
    m_objects.push(object);
}

void Amf3ReaderTables::hold(Amf3Counted* object)
{
    object->retain();
    m_held.push(object);
}

std::optional<std::string> Amf3ReaderTables::getString(uint32_t index) const
{
    if (index >= m_strings.count())
        return std::nullopt;
    return *m_strings[index];
}

void Amf3ReaderTables::checkpoint()
{
    m_savedStrings = m_strings.count();
    m_savedTraits = m_traits.count();
    m_savedObjects = m_objects.count();
    m_savedHeld = m_held.count();
}

void Amf3ReaderTables::rollback()
{
    for (uint32_t i = m_savedStrings; i < m_strings.count(); ++i)
        delete m_strings[i];
    for (uint32_t i = m_savedTraits; i < m_traits.count(); ++i)
        delete m_traits[i];
    for (uint32_t i = m_savedObjects; i < m_objects.count(); ++i)
        m_objects[i]->release();
    m_strings.truncate(m_savedStrings);
    m_traits.truncate(m_savedTraits);
    for (uint32_t i = m_savedHeld; i < m_held.count(); ++i)
        m_held[i]->release();
    m_objects.truncate(m_savedObjects);
    m_held.truncate(m_savedHeld);
}

void Amf3ReaderTables::clearObjects()
{
    for (uint32_t i = 0; i < m_objects.count(); ++i)
        m_objects[i]->release();
    m_objects.truncate(0);
    for (uint32_t i = 0; i < m_held.count(); ++i)
        m_held[i]->release();
    m_held.truncate(0);
}

void Amf3ReaderTables::clearStrings()
{
    for (uint32_t i = 0; i < m_strings.count(); ++i)
        delete m_strings[i];
    m_strings.truncate(0);
}

void Amf3ReaderTables::clearTraits()
{
    for (uint32_t i = 0; i < m_traits.count(); ++i)
        delete m_traits[i];
    m_traits.truncate(0);
}

void Amf3ReaderTables::clearAll()
{
    clearStrings();
    clearObjects();
    clearTraits();
}

uint32_t Amf3ReaderTables::memoryUsed() const
{
    const uint32_t entries = m_strings.count() + m_traits.count() + m_objects.count();
    return uint32_t(entries * sizeof(void*)) + kReaderTablesOverhead;
}

void Amf3ClassRegistry::registerClass(const Amf3Traits* traits)
{
    m_classes.put(std::string(traits->className()), traits);
}

const Amf3Traits* Amf3ClassRegistry::findClass(std::string_view name)
{
    const Amf3Traits* const* found = m_classes.get(name);
    return found ? *found : nullptr;
}

} // namespace services::telemetry
