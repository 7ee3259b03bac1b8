#include "vm/exec/interpreter/SiteCache.h"

#include "gc/collector/GC.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>
#include <cstddef>
#include <typeinfo>

namespace qorex::interp {

namespace {

constexpr uint32_t kMinEntries = 4;
constexpr uint32_t kMaxEntries = 1024;

// The dynamic-table key of a name that reaches the table (OxmObject's
// normalizeKey of its string), else 0.
Atom tableKeyOf(const Multiname& name)
{
    if (!isCacheableName(name) || !OxmObject::isPublicSimpleName(name))
        return 0;
    String* s = name.name();
    const Atom index = String::asIntegerAtom(s);
    return index ? index : Atom(s) | AtomTag::kString;
}

} // namespace

uint32_t SiteCache::capacityFor(uint32_t codeLength)
{
    // A name-taking instruction is at least two bytes long; half the code
    // length keeps most methods free of collisions.
    uint32_t want = codeLength / 2;
    uint32_t n = kMinEntries;
    while (n < want && n < kMaxEntries)
        n *= 2;
    return n;
}

SiteEntry& SiteCache::claim(MethodInfo* method, PoolObject* pool, uint32_t offset, uint32_t index)
{
    auto* cache = static_cast<SiteCache*>(method->interpreterCache());
    KKgc::GC* gc = pool->gc();
    if (!cache) {
        uint32_t capacity = capacityFor(method->callSignature()->codeLength());
        size_t bytes = offsetof(SiteCache, m_entries) + size_t(capacity) * sizeof(SiteEntry);
        cache = static_cast<SiteCache*>(gc->alloc(bytes, KKgc::GC::kZero | KKgc::GC::kContainsPointers));
        cache->m_mask = capacity - 1;
        method->setInterpreterCache(cache);
    }
    SiteEntry& e = cache->m_entries[offset & cache->m_mask];
    Multiname name;
    pool->parseMultiname(index, name);
    // The block may be black already: the barrier on the type's store
    // greys it again, so the name's pointers are scanned too.
    e.offset = 0;
    e.multiname = index;
    e.binding = kNoBinding;
    e.tableOffset = 0;
    e.tableWord = 0;
    e.key = tableKeyOf(name);
    e.plainClass = nullptr;
    e.directEnv = nullptr;
    e.directInvoker = nullptr;
    e.directKept = 0;
    e.name = name;
    KKgc::GC::writeBarrier(gc, cache, &e.type, nullptr);
    e.offset = offset + 1;
    return e;
}

void SiteCache::record(MethodInfo* method, SiteEntry& entry, Traits* type, Binding binding, Atom receiver)
{
    entry.directEnv = nullptr;
    entry.binding = binding;
    // A dictionary's table is an object of its own; a plain object is one
    // whose C++ class is OxmObject itself.
    const bool table = bindingKind(binding) == BindingKind::None && entry.key && type && type->dynamicTableOffset()
        && !type->isDictionary();
    entry.tableOffset = table ? type->dynamicTableOffset() : 0;
    if (table && !entry.plainClass && isObjectAtom(receiver)) {
        OxmObject* object = atomPointer<OxmObject>(receiver);
        if (typeid(*object) == typeid(OxmObject))
            entry.plainClass = classWordOf(object);
    }
    KKgc::GC::writeBarrier(method->pool()->gc(), method->interpreterCache(), &entry.type, type);
}

void SiteCache::recordDirect(MethodInfo* method, SiteEntry& entry, MethodEnv* callee, int32_t argc, bool coerce,
                             int32_t maxFrameWords)
{
    MethodInfo* const target = callee->method();
    MethodSignature* const signature = target->callSignature();
    if (argc > 8 || target->exceptionHandlers() || signature->frameSize() > maxFrameWords)
        return;
    // Arguments past the declared ones are never coerced.
    uint64_t kept = ~uint64_t(0);
    if (coerce) {
        const int32_t declared = std::min(argc, signature->paramCount());
        const uint64_t mask = declared == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * declared)) - 1;
        kept = (signature->paramTagWord() & mask) | ~mask;
    }
    entry.directInvoker = target->boxedInvoker();
    entry.directKept = kept;
    KKgc::GC::writeBarrier(method->pool()->gc(), method->interpreterCache(), &entry.directEnv, callee);
}

} // namespace qorex::interp
