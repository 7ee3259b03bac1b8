#pragma once
// The interpreter's per-instruction caches. A name-taking instruction whose
// pool multiname has no run-time part keeps that multiname, parsed once,
// and the binding last found for it in a receiver's type: the next
// execution with a receiver of the same type skips the parse and the
// lookup. A type's bindings never change once made, so a hit needs no
// other check.
//
// A name without a binding in a type with a dynamic table is a table key:
// for a receiver that is a plain object (the C++ class whose table
// operations are the base ones), the instruction reads and stores the
// receiver's own table directly, the general path serving only a miss.
//
// A call site whose callee is an interpreted method that takes the lean
// loop keeps that callee's environment: the next call with a receiver of
// the same type whose dispatch table still holds that environment, and
// whose arguments carry tags their parameters keep, enters the callee's
// loop without the entry's checks (the count was checked for the site's
// own argument count, which never changes).
//
// One block per method, made on the method's first cached instruction and
// kept by its MethodInfo. Entries are direct-mapped by code offset (a
// colliding instruction takes the entry over). The block is scanned
// conservatively, so the type an entry names lives as long as the entry:
// its address is never reused by another type while cached. Fills store
// through the write barrier.

#include "vm/core/atoms/Atom.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>

namespace qorex {

class MethodEnv;
class PoolObject;
class Traits;

namespace interp {

struct SiteEntry {
    uint32_t offset;       // the instruction's code offset + 1; 0: empty
    uint32_t multiname;    // its pool multiname index
    Traits* type;          // the receiver type 'binding' was found in; null: none yet
    Binding binding;
    // With no binding in 'type' and a dynamic table in its instances: the
    // table's offset in the object; 0: no table access.
    uint32_t tableOffset;
    uint32_t tableWord;    // the key's word in the table last probed (a hint)
    Atom key;              // the name's table key; 0: it reaches no table
    const void* plainClass;   // the C++ class word of a plain object seen here; null: none yet
    // The interpreted callee of 'binding' (a method of 'type') last entered
    // from here, the boxed invoker it had then, and the tags its parameters
    // keep for the site's arguments (byte i: argument i + 1); null: none.
    // Cleared whenever 'type' is recorded again.
    MethodEnv* directEnv;
    MethodEntryWord directInvoker;
    uint64_t directKept;
    Multiname name;
};

// The C++ class word of an object: what tells a plain object from the
// subclasses with table operations of their own.
inline const void* classWordOf(const void* object) { return *static_cast<const void* const*>(object); }

class SiteCache {
public:
    // The entry of the instruction at 'offset' naming pool multiname
    // 'index' (which has no run-time part), its name parsed; the block is
    // made on first use.
    static SiteEntry& entryFor(MethodInfo* method, PoolObject* pool, uint32_t offset, uint32_t index)
    {
        if (auto* cache = static_cast<SiteCache*>(method->interpreterCache())) {
            SiteEntry& e = cache->m_entries[offset & cache->m_mask];
            if (e.offset == offset + 1)
                return e;
        }
        return claim(method, pool, offset, index);
    }

    // Records 'binding' as found for 'type' in 'entry' (of 'method's block),
    // the receiver being 'receiver'.
    static void record(MethodInfo* method, SiteEntry& entry, Traits* type, Binding binding, Atom receiver);
    // Records 'callee' (an interpreted method's environment whose invoker
    // is a plain interpreter entry, 'coerce' telling the coercing one)
    // as the direct callee of 'entry', called from there with 'argc'
    // arguments after the entry's checks passed: when its method has no
    // handler, no frame over 'maxFrameWords' words and at most eight
    // arguments are to be tested.
    static void recordDirect(MethodInfo* method, SiteEntry& entry, MethodEnv* callee, int32_t argc, bool coerce,
                             int32_t maxFrameWords);

    // Entries for a method of 'codeLength' bytes: a power of two.
    static uint32_t capacityFor(uint32_t codeLength);

private:
    static SiteEntry& claim(MethodInfo* method, PoolObject* pool, uint32_t offset, uint32_t index);

    uint32_t m_mask;
    uint32_t m_unused;
    SiteEntry m_entries[1];
};

// Whether pool multiname 'name' can be cached: no run-time part.
inline bool isCacheableName(const Multiname& name)
{
    return !(name.flags() & (Multiname::kRuntimeName | Multiname::kRuntimeNamespace));
}

} // namespace interp
} // namespace qorex
