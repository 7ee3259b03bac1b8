/*
 * Dispatches calls made through an interface: the address of the interface method serves as its
 * id, and the id picks a slot in a dispatch table. A slot starts with a resolver stub and is
 * worked out on first use, ending as a method environment when one method falls into it, or as a
 * conflict stub that searches by id when several do. A type whose own interfaces put nothing into
 * a slot takes over its base's. The table has to go through prepare before InterfaceTable::call or
 * findImtMethodEnv may use it.
 */
#include "vm/exec/execmgr/InterfaceTable.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qorex {

using KKgc::GC;

namespace {

constexpr uint32_t kImtSize = DispatchTable::kImtSize;
constexpr uint32_t kStubFlags = GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced;

// A slot word is either a plain MethodEnv pointer or an ImtStub pointer with the tag set; the tag
// has to be masked off before the stub is used.
bool isStub(uintptr_t word) { return word & DispatchTable::kImtStubTag; }
ImtStub* stubOf(uintptr_t word) { return reinterpret_cast<ImtStub*>(word & ~DispatchTable::kImtStubTag); }
uintptr_t stubWord(ImtStub* stub) { return reinterpret_cast<uintptr_t>(stub) | DispatchTable::kImtStubTag; }
bool isResolverWord(uintptr_t word) { return isStub(word) && stubOf(word)->isResolver(); }

// Appends the (id, class dispatch id) pairs of one interface binding falling into 'slot'.
template<class Add>
void addBinding(const OxmCore* core, TraitsBindings* own, TraitsBindings* face, String* name, Namespace* ns,
                Binding b, uint32_t slot, Add add)
{
    BindingKind kind = bindingKind(b);
    // The interface's binding supplies the id, and the class's binding of the same name supplies
    // the dispatch id to call.
    Binding implementation = own->findBinding(name, ns);
    auto record = [&](uint32_t faceId, uint32_t ownId) {
        uintptr_t id = reinterpret_cast<uintptr_t>(face->method(faceId));
        if (InterfaceTable::slotOf(core, id) == slot)
            add(ImtStub::Pair {id, ownId});
    };
    uint32_t faceIndex = bindingIndex(b), ownIndex = bindingIndex(implementation);
    // A setter sits one index after its getter. A GetSet binding with interface index 4 and class
    // index 9 pairs interface method 4 with dispatch id 9, and 5 with 10; a lone setter records
    // only the second pair.
    if (kind == BindingKind::Method || kind == BindingKind::Get || kind == BindingKind::GetSet)
        record(faceIndex, ownIndex);
    if (kind == BindingKind::Set || kind == BindingKind::GetSet)
        record(faceIndex + 1, ownIndex + 1);
}

// Fills the slot from the type's own interfaces; false when none of their methods falls into it.
bool buildSlot(DispatchTable* table, uint32_t slot)
{
    Traits* traits = table->traits();
    if (!traits || !traits->hasInterfaces())
        return false;
    TraitsBindings* own = traits->getTraitsBindings();
    OxmCore* core = traits->core();
    ImtStub::Pair inlinePairs[16];
    ImtStub::Pair* pairs = inlinePairs;
    uint32_t count = 0, capacity = 16;
    std::unique_ptr<ImtStub::Pair[]> grown;   // ids and indexes only: nothing collected
    auto add = [&](ImtStub::Pair p) {
        // The first 16 pairs fit on the stack; the 17th moves them to a heap block of 32, and the
        // size doubles from then on. The copy comes before grown is reassigned, because pairs may
        // point into the block that this frees.
        if (count == capacity) {
            std::unique_ptr<ImtStub::Pair[]> bigger(new ImtStub::Pair[capacity * 2]);
            std::copy(pairs, pairs + count, bigger.get());
            grown = std::move(bigger);
            pairs = grown.get();
            capacity *= 2;
        }
        pairs[count++] = p;
    };
    for (Traits* const* s = traits->secondarySupertypes(); s && *s; ++s) {
        if (!(*s)->isInterface())
            continue;
        TraitsBindings* face = (*s)->getTraitsBindings();
        MultinameTable* names = face->table();
        for (int32_t p = names->next(0); p; p = names->next(p))
            addBinding(core, own, face, names->nameAt(p), names->namespaceAt(p), names->valueAt(p), slot, add);
    }
    if (count == 0)
        return false;
    // A single method needs no stub: the slot holds its environment, and callers do not compare
    // the id.
    if (count == 1) {
        table->setImtSlot(slot, reinterpret_cast<uintptr_t>(table->methodEnv(pairs[0].dispatchId)));
        return true;
    }
    // ImtStub::lowerBound searches by halves, so the pairs must be in id order before the stub
    // copies them.
    ImtStub::sortPairs(pairs, count);
    table->setImtSlot(slot, stubWord(ImtStub::createConflict(KKgc::pageHeaderOf(table)->gc, pairs, count)));
    return true;
}

// The base's slot into the derived table: a method environment of the
// base becomes the derived table's own one of the same dispatch id.
void copyDown(DispatchTable* base, DispatchTable* derived, uint32_t slot)
{
    uintptr_t word = base->imtSlot(slot);
    // A conflict stub can be shared as it stands, because it holds dispatch ids and not
    // environments. An environment belongs to the base's table, and copying it unchanged would
    // bypass an override in the derived type.
    if (!isStub(word)) {
        for (uint32_t d = 0; d < base->methodCount() && d < derived->methodCount(); ++d)
            if (reinterpret_cast<uintptr_t>(base->methodEnv(d)) == word) {
                word = reinterpret_cast<uintptr_t>(derived->methodEnv(d));
                break;
            }
    }
    derived->setImtSlot(slot, word);
}

bool resolveSlot(DispatchTable* table, uint32_t slot)
{
    if (buildSlot(table, slot))
        return true;
    DispatchTable* base = table->base();
    // The base's slot is resolved first, recursively if need be, because its resolver stub must
    // not be copied: that stub names the base as its table and would fill the base's slot, not
    // this one. The climb ends with false at a table without a base.
    if (!base || (isResolverWord(base->imtSlot(slot)) && !resolveSlot(base, slot)))
        return false;
    copyDown(base, table, slot);
    return true;
}

void resolveOrFail(DispatchTable* table, uint32_t slot)
{
    // Verified code calls only implemented interface methods; anything else is a corrupt block.
    if (!resolveSlot(table, slot))
        table->toplevel()->throwVerifyError(kCorruptData);
}

} // namespace

ImtStub* ImtStub::createResolver(GC* gc, DispatchTable* table)
{
    auto* stub = new (gc->alloc(sizeof(ImtStub), kStubFlags)) ImtStub(&resolverEntry, nullptr, 0);
    // The constructor gets null and the table is stored through the write barrier, so that the
    // collector learns of the reference.
    GC::writeBarrier(gc, stub, &stub->m_table, table);
    return stub;
}

ImtStub* ImtStub::createConflict(GC* gc, const Pair* pairs, uint32_t count)
{
    // The pairs lie in the same allocation, behind the stub itself.
    void* memory = gc->allocExtra(sizeof(ImtStub), size_t(count) * sizeof(Pair), kStubFlags);
    auto* stub = new (memory) ImtStub(&conflictEntry, nullptr, count);
    std::copy(pairs, pairs + count, stub->pairs());
    return stub;
}

bool ImtStub::gcTrace(GC* gc, size_t)
{
    // Only the table is marked. The ids are addresses used as plain numbers, so a stub does not
    // keep the interface methods alive.
    gc->markPointer(m_table);
    return false;
}

uint32_t ImtStub::lowerBound(uintptr_t id) const
{
    const Pair* first = pairs();
    // With ids 10, 30 and 50, a search for 30 gives the second pair's dispatch id, and one for 60
    // the last pair's. The pair found is not compared with the id, so callers must pass an id that
    // is among the pairs.
    const Pair* found = std::lower_bound(first, first + m_count, id, [](const Pair& p, uintptr_t v) { return p.id < v; });
    return found == first + m_count ? first[m_count - 1].dispatchId : found->dispatchId;
}

void ImtStub::sortPairs(Pair* pairs, uint32_t count)
{
    // Tokuda's gaps: g(k) = ceil((9 * (9/4)^k - 4) / 5).
    uint32_t gaps[48];
    uint32_t n = 0;
    // For 10 pairs the gaps are 1, 4 and 9, since the next one, 20, is too large. With one pair
    // there is no gap, and nothing moves.
    for (double g = 1, k = 1; uint32_t(g) < count && n < 48; ++k) {
        gaps[n++] = uint32_t(g);
        double power = 1;
        for (int i = 0; i < int(k); ++i)
            power *= 9.0 / 4.0;
        g = std::ceil((9 * power - 4) / 5);
    }
    // The gaps are used from the largest down. The last is 1, a plain insertion sort, which
    // completes the order whatever the earlier passes left.
    while (n--) {
        uint32_t gap = gaps[n];
        for (uint32_t i = gap; i < count; ++i) {
            Pair item = pairs[i];
            uint32_t j = i;
            for (; j >= gap && pairs[j - gap].id > item.id; j -= gap)
                pairs[j] = pairs[j - gap];
            pairs[j] = item;
        }
    }
}

uint64_t ImtStub::resolverEntry(ImtStub* stub, int32_t argc, uint64_t* args, uintptr_t id)
{
    DispatchTable* table = stub->m_table;
    resolveOrFail(table, InterfaceTable::slotOf(table->traits()->core(), id));
    // The slot no longer holds the resolver, so the repeated call goes on to the real target; a
    // slot that could not be resolved has thrown before this.
    return InterfaceTable::call(table, id, argc, args);
}

uint64_t ImtStub::conflictEntry(ImtStub* stub, int32_t argc, uint64_t* args, uintptr_t id)
{
    // Slot 0 carries the receiver as an unboxed object pointer, and the environment comes from
    // that object's own table.
    auto* receiver = reinterpret_cast<OxmObject*>(args[0]);
    MethodEnv* env = receiver->vtable()->methodEnv(stub->lowerBound(id));
    return env->invokeUnboxed(argc, args);
}

namespace InterfaceTable {

void prepare(DispatchTable* table)
{
    // One resolver can serve all slots of the table, since the id passed with the call tells which
    // slot to work out.
    ImtStub* resolver = ImtStub::createResolver(KKgc::pageHeaderOf(table)->gc, table);
    for (uint32_t i = 0; i < kImtSize; ++i)
        table->setImtSlot(i, stubWord(resolver));
}

uint32_t slotOf(const OxmCore* core, uintptr_t id)
{
    // Ids with the same remainder share a slot. In verify-only mode all of them share slot 0.
    return core->configuration().verifyOnly ? 0 : uint32_t(id % kImtSize);
}

uint64_t call(DispatchTable* table, uintptr_t id, int32_t argc, uint64_t* args)
{
    uintptr_t word = table->imtSlot(slotOf(table->traits()->core(), id));
    if (isStub(word))
        return stubOf(word)->enter(argc, args, id);
    return reinterpret_cast<MethodEnv*>(word)->invokeUnboxed(argc, args);
}

MethodEnv* findImtMethodEnv(DispatchTable* table, uintptr_t id)
{
    uint32_t slot = slotOf(table->traits()->core(), id);
    // Nothing is called here, so the resolver stub gets no chance to run and the slot is resolved
    // directly. The word is read again below because resolving replaces it.
    if (isResolverWord(table->imtSlot(slot)))
        resolveOrFail(table, slot);
    uintptr_t word = table->imtSlot(slot);
    if (isStub(word))
        return table->methodEnv(stubOf(word)->lowerBound(id));
    return reinterpret_cast<MethodEnv*>(word);
}

} // namespace InterfaceTable

} // namespace qorex
