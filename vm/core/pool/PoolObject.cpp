/*
 * Builds a pool around a block's bytes, keeps its collected parts alive and gives indexed access
 * to its constants and definitions. The bytes are copied or used in place, then the four name
 * tables are made, so lookups can rely on those tables from the start. The lists and the string
 * table begin as null and count as empty until they are filled. Getters by index do no check of
 * their own against these counts, so callers must compare first.
 */
#include "vm/core/pool/PoolObject.h"

#include "gc/collector/GC.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/DefinitionDomain.h"
#include "vm/core/pool/PoolArray.h"
#include "vm/core/pool/PoolStringTable.h"
#include "vm/core/pool/PrecomputedMultinames.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

#include <cstring>

namespace qorex {

using KKgc::GC;

namespace {

constexpr int32_t kNamedTableSlots = 8;
// Table values are pointers kept as words, so neither marker may equal an object's address. Zero
// lets a miss cast straight to null, and 1 is the same word as ambiguousTraits().
constexpr uintptr_t kNotFound = 0;
constexpr uintptr_t kAmbiguous = 1;

} // namespace

PoolObject::PoolObject(OxmCore* core, int32_t apiVersion)
    : m_core(core)
    , m_apiVersion(apiVersion)
    , m_verboseFlags(core->verboseFlags())
{
}

PoolObject* PoolObject::create(OxmCore* core, const uint8_t* block, size_t length, int32_t apiVersion, bool readInPlace)
{
    GC* gc = core->gc();
    void* memory = gc->alloc(sizeof(PoolObject), GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    PoolObject* pool = new (memory) PoolObject(core, apiVersion);
    const uint8_t* bytes = block;
    if (!readInPlace) {
        // An empty block still gets one byte. The buffer holds plain bytes, so it is allocated
        // without the pointer flags used for the pool.
        uint8_t* buffer = static_cast<uint8_t*>(gc->alloc(length ? length : 1, 0));
        std::memcpy(buffer, block, length);
        // Marking this field is what keeps the copy alive, since the start and end pointers below
        // are not traced. It stays null for a block read in place.
        GC::writeBarrier(gc, pool, &pool->m_blockBuffer, buffer);
        bytes = buffer;
    }
    pool->m_blockStart = bytes;
    // The end is one past the last byte: a block of 100 bytes covers offsets 0 to 99.
    pool->m_blockEnd = bytes + length;
    pool->makeTables();
    return pool;
}

void PoolObject::makeTables()
{
    GC* g = gc();
    // The slot is taken by reference so that the barrier writes the pool's field itself, not a
    // local copy.
    auto table = [&](MultinameTable*& slot) {
        MultinameTable* t = MultinameTable::create(g, kNamedTableSlots, MultinameTable::Values::Pointers, kNotFound, kAmbiguous);
        GC::writeBarrier(g, this, &slot, t);
    };
    table(m_privateTypes);
    table(m_typeCache);
    table(m_privateScripts);
    table(m_scriptCache);
}

PoolObject::~PoolObject()
{
    // Takes the pool off the descriptor's list, which would otherwise still name a destroyed pool.
    if (m_descriptor)
        m_descriptor->pools.remove(this);
}

// Tracing is exact, so a new field that refers to a collected object needs its own line here. The
// work is done in one call, hence false and the unused cursor.
bool PoolObject::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_namespaces);
    gc->markPointer(m_namespaceSets);
    gc->markPointer(m_methods);
    gc->markPointer(m_classes);
    gc->markPointer(m_scripts);
    gc->markPointer(m_strings);
    gc->markPointer(m_precomputed);
    gc->markPointer(m_privateTypes);
    gc->markPointer(m_typeCache);
    gc->markPointer(m_privateScripts);
    gc->markPointer(m_scriptCache);
    gc->markPointer(m_blockBuffer);
    gc->markPointer(m_domainObject);
    return false;
}

void PoolObject::setDomain(DefinitionDomain* domain)
{
    m_domain = domain;
    GC::writeBarrier(gc(), this, &m_domainObject, domain ? domain->collectedObject() : nullptr);
}

GC* PoolObject::gc() const { return m_core->gc(); }

uint32_t PoolObject::stringCount() const { return m_strings ? m_strings->count() : 0; }
uint32_t PoolObject::namespaceCount() const { return m_namespaces ? m_namespaces->length() : 0; }
uint32_t PoolObject::namespaceSetCount() const { return m_namespaceSets ? m_namespaceSets->length() : 0; }
uint32_t PoolObject::methodCount() const { return m_methods ? m_methods->length() : 0; }
uint32_t PoolObject::classCount() const { return m_classes ? m_classes->length() : 0; }
uint32_t PoolObject::scriptCount() const { return m_scripts ? m_scripts->length() : 0; }

String* PoolObject::getString(uint32_t index) { return m_strings->get(index); }
bool PoolObject::isStringMade(uint32_t index) const { return m_strings->isMade(index); }
Namespace* PoolObject::getNamespace(uint32_t index) const { return poolArrayItem<Namespace>(m_namespaces, index); }
NamespaceSet* PoolObject::getNamespaceSet(uint32_t index) const { return poolArrayItem<NamespaceSet>(m_namespaceSets, index); }
MethodInfo* PoolObject::getMethodInfo(uint32_t id) const { return poolArrayItem<MethodInfo>(m_methods, id); }
Traits* PoolObject::getClassTraits(uint32_t index) const { return poolArrayItem<Traits>(m_classes, index); }
Traits* PoolObject::getScriptTraits(uint32_t index) const { return poolArrayItem<Traits>(m_scripts, index); }

String* PoolObject::methodDebugName(uint32_t methodId)
{
    if (methodId >= m_methodNames.size())
        return nullptr;
    int32_t entry = m_methodNames[methodId];
    // Widening before the negation keeps the lowest int32_t valid. An entry of -5 means multiname
    // 5; -2147483648 becomes 2147483648 and is compared with the count like any other index.
    if (entry < 0 && uint32_t(-int64_t(entry)) < multinameCount()) {
        Multiname name;
        parseMultiname(uint32_t(-int64_t(entry)), name);
        StringBuffer buffer(m_core);
        // A name without a single namespace is printed with the first one of its set.
        printQualifiedName(buffer, name.singleNamespace() ? name.singleNamespace() : name.getNamespace(0), name.name());
        return buffer.toString();
    }
    if (entry > 0 && uint32_t(entry) < stringCount())
        return getString(uint32_t(entry));
    return nullptr;
}

} // namespace qorex
