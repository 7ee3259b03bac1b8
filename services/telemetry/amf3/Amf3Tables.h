#pragma once
// The reference tables of AMF3 and the context that bundles them.
//
// Indexes are assigned as the format assigns them: every string sent
// inline but the empty one, every traits sent inline and every complex
// value sent inline takes the next index of its kind in order of
// appearance, so writer and reader number alike as long as each side adds
// (or skips) every inline item. On the telemetry connection strings and
// traits stay for the whole connection; the object tables are emptied
// after every top-level value.
//
// The writer side maps contents and pointers to indexes (chained maps of
// 128 buckets); the reader side keeps lists (strings as owned copies,
// traits owned, objects each holding one table reference) with a
// checkpoint of the three lengths for the input's rollback. Amf3Array
// derives its own pair (Amf3Array.h).

#include "services/telemetry/amf3/Amf3Forward.h"
#include "services/telemetry/tables/ChainedMap.h"
#include "services/telemetry/tables/GrowableList.h"
#include "services/telemetry/tables/TableHashes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace services::telemetry {

struct StringKey {
    using Key = std::string;
    static uint32_t hash(std::string_view key) { return textHash(key.data(), key.size()); }
    static bool equal(const Key& a, std::string_view b) { return a == b; }
    static void destroy(Key&) { }
};

struct PointerKey {
    using Key = const void*;
    static uint32_t hash(Key key) { return pointerHash(key); }
    static bool equal(Key a, Key b) { return a == b; }
    static void destroy(Key&) { }
};

class Amf3WriterTables {
public:
    static constexpr uint32_t kInitialBuckets = 128;

    Amf3WriterTables();
    virtual ~Amf3WriterTables();
    Amf3WriterTables(const Amf3WriterTables&) = delete;
    Amf3WriterTables& operator=(const Amf3WriterTables&) = delete;

    virtual void addString(std::string_view text);
    void addTraits(const Amf3Traits* traits);
    virtual void addObject(Amf3Counted* object);
    void skipString() { ++m_nextString; }
    void skipTraits() { ++m_nextTraits; }
    void skipObject() { ++m_nextObject; }
    // The index, or -1.
    virtual int32_t findString(std::string_view text);
    int32_t findTraits(const Amf3Traits* traits);
    virtual int32_t findObject(Amf3Counted* object);
    void clearStrings();
    void clearTraits();
    virtual void clearObjects();
    void clearAll();
    uint32_t memoryUsed() const;

    int32_t stringCount() const { return m_nextString; }
    int32_t traitsCount() const { return m_nextTraits; }
    int32_t objectCount() const { return m_nextObject; }

protected:
    ChainedMap<StringKey, int32_t> m_strings;
    ChainedMap<PointerKey, int32_t> m_traits;
    ChainedMap<PointerKey, int32_t> m_objects;
    int32_t m_nextString = 0;
    int32_t m_nextTraits = 0;
    int32_t m_nextObject = 0;
};

class Amf3ReaderTables {
public:
    Amf3ReaderTables() = default;
    virtual ~Amf3ReaderTables();
    Amf3ReaderTables(const Amf3ReaderTables&) = delete;
    Amf3ReaderTables& operator=(const Amf3ReaderTables&) = delete;

    void addString(std::string_view text) { m_strings.push(new std::string(text)); }
    // The list owns 'traits'.
    void addTraits(Amf3Traits* traits) { m_traits.push(traits); }
    virtual void addObject(Amf3Counted* object);
    // Keeps 'object' (a plain retain) with the objects, without an index:
    // the holder a reader makes around a value that is not an array.
    void hold(Amf3Counted* object);
    std::optional<std::string> getString(uint32_t index) const;
    Amf3Traits* getTraits(uint32_t index) const { return index < m_traits.count() ? m_traits[index] : nullptr; }
    Amf3Counted* getObject(uint32_t index) const { return index < m_objects.count() ? m_objects[index] : nullptr; }

    void checkpoint();
    // Frees, deletes and releases what came after the checkpoint.
    void rollback();
    void clearObjects();
    void clearStrings();
    void clearTraits();
    void clearAll();
    uint32_t memoryUsed() const;

    uint32_t stringCount() const { return m_strings.count(); }
    uint32_t traitsCount() const { return m_traits.count(); }
    uint32_t objectCount() const { return m_objects.count(); }

protected:
    void appendObject(Amf3Counted* object) { m_objects.push(object); }

private:
    GrowableList<std::string*> m_strings;
    GrowableList<Amf3Traits*> m_traits;
    GrowableList<Amf3Counted*> m_objects;
    GrowableList<Amf3Counted*> m_held;
    uint32_t m_savedStrings = 0;
    uint32_t m_savedHeld = 0;
    uint32_t m_savedTraits = 0;
    uint32_t m_savedObjects = 0;
};

// Record classes the reader may construct, by class name (case-sensitive).
// The registry does not own the traits.
class Amf3ClassRegistry {
public:
    static constexpr uint32_t kInitialBuckets = 15;

    Amf3ClassRegistry() : m_classes(kInitialBuckets) { }
    void registerClass(const Amf3Traits* traits);
    const Amf3Traits* findClass(std::string_view name);

private:
    ChainedMap<StringKey, const Amf3Traits*> m_classes;
};

// Makes the dictionary of a 'readDictionary' (null: the default one).
using Amf3DictionaryFactory = Amf3Dictionary* (*)(uint32_t count, bool weakKeys, Amf3Context* context);

// One per connection, shared by its output and input; owns none of its
// four parts.
class Amf3Context {
public:
    Amf3Context(Amf3WriterTables* writerTables, Amf3ReaderTables* readerTables, Amf3ClassRegistry* registry = nullptr,
                Amf3DictionaryFactory dictionaryFactory = nullptr)
        : writerTables(writerTables), readerTables(readerTables), registry(registry), dictionaryFactory(dictionaryFactory) { }
    virtual ~Amf3Context() = default;
    virtual Amf3Context* clone() const { return new Amf3Context(writerTables, readerTables, registry, dictionaryFactory); }

    Amf3WriterTables* writerTables;
    Amf3ReaderTables* readerTables;
    Amf3ClassRegistry* registry;
    Amf3DictionaryFactory dictionaryFactory;
};

// A context that owns fresh tables of its own (no registry), for tests,
// tools and values built apart from a connection.
class Amf3OwnedContext : public Amf3Context {
public:
    explicit Amf3OwnedContext(Amf3ClassRegistry* registry = nullptr)
        : Amf3Context(new Amf3WriterTables, new Amf3ReaderTables, registry) { }
    ~Amf3OwnedContext() override
    {
        delete writerTables;
        delete readerTables;
    }
};

} // namespace services::telemetry
