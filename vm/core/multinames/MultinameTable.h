#pragma once
// A map from (name, namespace) to a value word, with lookups by one
// namespace or by a namespace set and API-version filtering: an entry made
// under a public-kind namespace is found through any namespace with the
// same URI-and-kind word whose version is at least the entry's smallest.
// Open addressing over one collected storage block of four-word entries
// {name, namespace, value, version word}, probed from (name >> 3) with
// steps 7, 8, 9, ...; names compare by identity (they are interned).
//
// Version word: bit 0 set when another entry of the name has a different
// URI-and-kind word; bits 1-31 the smallest version stored (55 at first).
// Values are plain words or collected pointers (stored with the barrier);
// the storage marks them conservatively. A pointer value is not counted:
// a counted object stored as a value must be kept by a counted reference too.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class Multiname;
class MultinameTableStorage;
class Namespace;
class NamespaceSet;
class String;

class MultinameTable final : public KKgc::GCTraceableObject {
public:
    enum class Values { Plain, Pointers };
    struct Found {
        Namespace* ns;
        uintptr_t value;
    };

    // Capacity: the smallest power of two >= max(2, request); 0 makes no storage.
    static MultinameTable* create(KKgc::GC* gc, int32_t capacity, Values values, uintptr_t notFound, uintptr_t ambiguous);
    ~MultinameTable() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    void add(String* name, Namespace* ns, uintptr_t value);
    uintptr_t get(String* name, Namespace* ns) const;
    // The match through a set; {null, ambiguous} when two matching entries hold different values.
    Found find(String* name, const NamespaceSet* set) const;
    uintptr_t get(const Multiname& name, Namespace** matched = nullptr) const;
    // The first entry of the name in storage order, whatever its namespace.
    Found firstByName(String* name) const;

    // Iteration: next(0) first; a result p > 0 reads entry p - 1; 0 ends.
    int32_t next(int32_t index) const;
    String* nameAt(int32_t position) const;
    Namespace* namespaceAt(int32_t position) const;
    uintptr_t valueAt(int32_t position) const;

    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    uintptr_t notFound() const { return m_notFound; }
    uintptr_t ambiguous() const { return m_ambiguous; }

private:
    MultinameTable(Values values, uintptr_t notFound, uintptr_t ambiguous)
        : m_values(values), m_notFound(notFound), m_ambiguous(ambiguous) { }
    void grow();

    MultinameTableStorage* m_storage = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    Values m_values;
    uintptr_t m_notFound;
    uintptr_t m_ambiguous;
};

} // namespace qorex
