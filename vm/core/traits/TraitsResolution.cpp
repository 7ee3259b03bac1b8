// Resolving a type: bindings with slot types, the made initializer, sizes,
// signatures, override and interface checks and the counted-slot map.

#include "vm/core/traits/Traits.h"

#include "gc/collector/GC.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/SignatureAgreement.h"
#include "vm/core/traits/TraitListReader.h"
#include "vm/core/traits/TraitsBindings.h"

#include <cmath>
#include <vector>

namespace qorex {

using KKgc::GC;
namespace layout = traits_layout;

// Does the resolving of one type, whose supertypes must already be resolved: sizes are computed
// from the base's finished numbers. Traits::resolveSignatures() provides that order.
class TraitsResolver {
public:
    TraitsResolver(Traits* t, PoolChecks checks) : m_t(t), m_core(t->core()), m_checks(checks) { }
    void resolve();

private:
    bool slotsNeedInitCode();
    void computeSizes(TraitsBindings* bindings);
    void checkOverrides(TraitsBindings* bindings);
    bool checkInterfaces(TraitsBindings* bindings);
    void overrideFailed();
    void buildCountedSlotMap(TraitsBindings* bindings);
    void recordCompiledSlotWords(TraitsBindings* bindings);

    Traits* m_t;
    OxmCore* m_core;
    PoolChecks m_checks;
};

void Traits::resolveSignatures(PoolChecks checks)
{
    if (m_resolved)
        return;
    // Unresolved supertypes, each before the first entry that is a subtype of it.
    std::vector<Traits*> work;   // every entry is also held by its pool
    // Placing a type just before its first subtype keeps supertypes ahead of subtypes. With A and
    // C queued and B between them in the hierarchy, B goes before C and the order is A, B, C. A
    // type queued twice does no harm, because resolve() returns at once the second time.
    auto insert = [&](Traits* t) {
        if (t->m_resolved)
            return;
        auto at = work.begin();
        while (at != work.end() && !(*at)->isSubtypeOf(t))
            ++at;
        work.insert(at, t);
    };
    // A secondary type does not appear in its own primary table, so all eight entries are scanned.
    // Otherwise the scan stops at the type's own place.
    uint32_t primaryEnd = isSecondaryType() ? layout::kPrimarySupertypeCount : m_supertypeOffset;
    for (uint32_t d = 0; d < primaryEnd; ++d) {
        if (m_primary[d])
            insert(m_primary[d]);
    }
    // The list ends with a null and can contain the type itself, which is resolved last, on its
    // own.
    for (Traits* const* list = m_secondary; *list; ++list) {
        if (*list != this)
            insert(*list);
    }
    for (Traits* t : work)
        TraitsResolver(t, checks).resolve();
    TraitsResolver(this, checks).resolve();
}

// The steps depend on each other. The sizes come from the typed bindings, and the counted-slot map
// needs the total size. The generated initializer must be in place before initializer signatures
// are resolved.
void TraitsResolver::resolve()
{
    if (m_t->m_resolved)
        return;
    // The bindings, made anew and checked.
    m_t->holdBindings(nullptr);
    TraitsBindings* bindings = m_t->generateBindings(m_checks, true);
    // Slots whose defaults need code get a generated initializer.
    if (!m_t->initializer() && slotsNeedInitCode())
        m_t->setInitializer(MethodInfo::createInitializerFor(m_t));
    computeSizes(bindings);
    recordCompiledSlotWords(bindings);
    // The signatures of the methods this type adds, and of its initializer.
    uint32_t baseMethods = bindings->base() ? bindings->base()->methodCount() : 0;
    for (uint32_t i = baseMethods; i < bindings->methodCount(); ++i) {
        if (MethodInfo* m = bindings->method(i))
            m->resolveSignature(m_checks);
    }
    if (m_t->initializer())
        m_t->initializer()->resolveSignature(m_checks);
    checkOverrides(bindings);
    buildCountedSlotMap(bindings);
    // Set last, so an error thrown by an earlier step leaves the type unresolved and a later call
    // starts over.
    m_t->m_resolved = true;
    if (m_core->isVerbose(VerboseFlag::kTraits)) {
        m_core->console().writeCString("Resolved ");
        m_t->format(m_core->console());
        m_core->console().writeChar('\n');
    }
}

// Whether some slot's declared default differs from what a zero-filled slot means.
bool TraitsResolver::slotsNeedInitCode()
{
    // Without a trait list this level declares no slots; those of the base are the concern of the
    // base's own initializer.
    if (!m_t->traitListPosition())
        return false;
    PoolObject* pool = m_t->pool();
    TraitListReader reader(m_t);
    TraitEntry trait;
    while (reader.next(trait)) {
        if (trait.kind != TraitKind::Slot && trait.kind != TraitKind::Const)
            continue;
        Traits* type = pool->resolveTypeName(trait.typeIndex, PoolChecks::Quiet);
        // A type that cannot be found, or is ambiguous, counts as any. Such a slot and an Object
        // slot ask for an initializer at once, whatever the default is.
        BuiltinType code = type && type != PoolObject::ambiguousTraits() ? type->builtinType() : BuiltinType::Any;
        if (code == BuiltinType::Any || code == BuiltinType::Object)
            return true;
        Atom value = pool->getLegalDefaultValue(PoolChecks::Quiet, trait.valueIndex, trait.valueKind, type);
        switch (code) {
        case BuiltinType::Boolean:
            if (value != kFalseAtom)
                return true;
            break;
        case BuiltinType::Int:
        case BuiltinType::UInt:
            if (value != makeIntegerAtom(0))
                return true;
            break;
        // Zero may arrive as an integer or as a double, and both match zero-filled memory.
        // Negative zero compares equal to 0 but has its sign bit set, so it needs code, as does
        // NaN.
        case BuiltinType::Number:
            if (!(isIntegerAtom(value) && value == makeIntegerAtom(0))
                && !(isDoubleAtom(value) && boxedDoubleValue(value) == 0 && !std::signbit(boxedDoubleValue(value))))
                return true;
            break;
        default:
            if (!isNullAtom(value))
                return true;
            break;
        }
    }
    return false;
}

void TraitsResolver::computeSizes(TraitsBindings* bindings)
{
    Traits* base = m_t->base();
    uint32_t baseSlotBytes = bindings->base() ? bindings->base()->slotBytes() : 0;
    // The bindings count slot bytes over the whole chain. With 24 bytes in the base and 40 here,
    // this level added 16.
    uint32_t added = bindings->slotBytes() - baseSlotBytes;
    bool ownNative = base && base->nativeSize() != m_t->nativeSize();
    // A native part of its own holds the slots before it; the type's own
    // slots laid out from the end of it (slot offset = native size) follow it.
    bool slotsAfterNative = m_t->slotOffset() != 0 && m_t->slotOffset() >= m_t->nativeSize();
    // Without a native part of its own, a type adds its slots to the base's. With one, the base's
    // slots are already within the native size, and only slots laid out after it count. With
    // native size 32, 8 bytes from the base and 16 added, the slot bytes are 24 and the total is
    // 56.
    m_t->m_ownSlotBytes = ownNative ? (slotsAfterNative ? added : 0) : added + (base ? base->m_ownSlotBytes : 0);
    m_t->m_totalSize = m_t->nativeSize() + m_t->m_ownSlotBytes;
    BuiltinType code = m_t->builtinType();
    // The root type's own table offset is not passed on, hence the test for a base of the base.
    // XML and XMLList do not take one over either.
    bool inheritsTable = base && base->base() && base->m_dynamicTableOffset && code != BuiltinType::XML && code != BuiltinType::XMLList;
    if (m_t->isDynamic() || inheritsTable) {
        // The table sits behind this type's last slot, so its offset can differ from the base's.
        // On 64-bit, a total of 56 puts it at 56 and makes the total 72.
        m_t->m_dynamicTableOffset = layout::roundUpToWord(m_t->m_totalSize);
        m_t->m_totalSize = m_t->m_dynamicTableOffset + layout::kDynamicTableBytes;
    }
}

// The layout of this type's slots that compiled classes' accessors read in
// place: each compiled class on the base chain with slot words records where
// this type keeps those slots, so a type laying one out elsewhere (or in
// another kind) refuses the word before any of its instances exists.
void TraitsResolver::recordCompiledSlotWords(TraitsBindings* bindings)
{
    for (Traits* t = m_t; t; t = t->base()) {
        PoolObject* pool = t->pool();
        const CompiledBlockDescriptor* d = pool->descriptor();
        if (!d || !d->slotRowCount)
            continue;
        const CompiledSlotRow* row = d->slotRows;
        const CompiledSlotRow* end = row + d->slotRowCount;
        while (row != end) {
            uint32_t classIndex = row->classIndex;
            // Rows of one class lie next to each other, so the class is looked up once for the
            // run. An index out of range gives null, and the run is then skipped.
            Traits* cls = classIndex < pool->classCount() ? pool->getClassTraits(classIndex) : nullptr;
            bool ours = cls && cls->instanceTraits() == t;
            // The rows are stepped over even when they belong to another class; the outer loop
            // relies on that to advance.
            for (; row != end && row->classIndex == classIndex; ++row) {
                if (!ours)
                    continue;
                // A storage word of 0 stands for a slot this type does not have, and it is
                // recorded as refused.
                uint32_t storage = row->slotIndex < bindings->slotCount() ? bindings->slot(row->slotIndex).storage : 0;
                bool inPlace = storage && storageKind(storage) == SlotStorage(row->kind);
                row->word->record(inPlace ? int32_t(storageOffset(storage)) : CompiledSlotWord::kRefused);
            }
        }
    }
}

// With PoolChecks::Raise this throws and the type stays unresolved. Otherwise it only prints, and
// resolving goes on to the end, so several messages may appear for one type.
void TraitsResolver::overrideFailed()
{
    if (m_checks == PoolChecks::Raise)
        m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kIllegalOverride, m_t->name(), m_t->printedName());
    m_core->console().writeCString("ILLEGAL OVERRIDE\n");
}

void TraitsResolver::checkOverrides(TraitsBindings* bindings)
{
    TraitsBindings* base = bindings->base();
    if (base && base->typesValid()) {
        // The bindings started as a copy of the base's method table, so an entry that still equals
        // the base's was not overridden and needs no comparison. An empty entry on either side is
        // passed over.
        for (uint32_t i = 0; i < base->methodCount(); ++i) {
            MethodInfo* inherited = base->method(i);
            MethodInfo* own = bindings->method(i);
            if (inherited && own && inherited != own && !signaturesAgree(inherited, own))
                overrideFailed();
        }
    }
    if (!m_t->isInterface() && !checkInterfaces(bindings))
        overrideFailed();
}

bool TraitsResolver::checkInterfaces(TraitsBindings* bindings)
{
    for (Traits* const* list = m_t->secondarySupertypes(); *list; ++list) {
        Traits* iface = *list;
        if (!iface->isInterface())
            continue;
        // Returns at once for an interface that is already resolved. It is needed before the
        // bindings are fetched, because typed bindings come only from a resolved type.
        iface->resolveSignatures(m_checks);
        TraitsBindings* ib = iface->getTraitsBindings();
        MultinameTable* table = ib->table();
        for (int32_t p = table->next(0); p > 0; p = table->next(p)) {
            Binding wanted = table->valueAt(p);
            // The search covers the base levels too, so an inherited method can satisfy the
            // interface. A missing member comes back as kNoBinding and fails the kind tests below.
            Binding found = bindings->findBinding(table->nameAt(p), table->namespaceAt(p));
            if (bindingKind(wanted) == BindingKind::Method) {
                if (bindingKind(found) != BindingKind::Method)
                    return false;
                if (ib->typesValid() && !signaturesAgree(ib->method(bindingIndex(wanted)), bindings->method(bindingIndex(found))))
                    return false;
                continue;
            }
            // An interface member that is not a method must be an accessor on both sides. Having
            // more than was asked is accepted: a getter and setter pair satisfies an interface
            // that wants the getter alone.
            if (!isAccessorBinding(wanted) || !isAccessorBinding(found))
                return false;
            if (hasGetter(wanted)) {
                if (!hasGetter(found))
                    return false;
                if (ib->typesValid() && !signaturesAgree(ib->method(bindingIndex(wanted)), bindings->method(bindingIndex(found))))
                    return false;
            }
            if (hasSetter(wanted)) {
                if (!hasSetter(found))
                    return false;
                if (ib->typesValid()
                    && !signaturesAgree(ib->method(bindingIndex(wanted) + 1), bindings->method(bindingIndex(found) + 1)))
                    return false;
            }
        }
    }
    return true;
}

void TraitsResolver::buildCountedSlotMap(TraitsBindings* bindings)
{
    uint32_t native = m_t->nativeSize();
    // The area runs from the end of the native part to the end of the instance, so the dynamic
    // table's words are part of it. On 64-bit, native size 32 and total 72 give 5 words.
    uint32_t areaWords = m_t->m_totalSize > native ? (m_t->m_totalSize - native + layout::kWordBytes - 1) / layout::kWordBytes : 0;
    std::vector<uint32_t> counted;
    for (uint32_t i = 0; i < bindings->slotCount(); ++i) {
        uint32_t storage = bindings->slot(i).storage;
        SlotStorage kind = storageKind(storage);
        uint32_t offset = storageOffset(storage);
        // Slots inside the native part lie outside this map, and subtracting the native size from
        // their offsets would wrap around. The four plain value kinds hold no counted reference.
        if (offset < native || kind == SlotStorage::Int || kind == SlotStorage::UInt || kind == SlotStorage::Boolean
            || kind == SlotStorage::Double)
            continue;
        counted.push_back((offset - native) / layout::kWordBytes);
    }
    // On 64-bit up to 62 words fit, the last of them using bit 63. With native size 32 and one
    // counted slot at offset 48, the slot is word 2 and sets bit 4, so the map is 1 + 2 + 16 = 19.
    if (areaWords <= layout::kInlineSlotMapWords) {
        uintptr_t map = 1;
        for (uint32_t word : counted)
            map |= uintptr_t(1) << (word + 2);
        if (!counted.empty())
            map |= 2;
        m_t->m_countedSlotMap = map;
        return;
    }
    uint32_t bits = areaWords + 2;
    GC* gc = m_t->pool()->gc();
    // The first element holds the number of bits and the bits follow in 32-bit units. For 70 words
    // there are 72 bits, which take 3 units after the count; word 68 is bit 70, found in array[3]
    // at bit 6.
    auto* array = static_cast<uint32_t*>(gc->alloc(sizeof(uint32_t) * (1 + (bits + 31) / 32), GC::kZero));
    array[0] = bits;
    auto set = [&](uint32_t bit) { array[1 + bit / 32] |= 1u << (bit % 32); };
    for (uint32_t word : counted)
        set(word + 2);
    if (!counted.empty())
        set(1);
    // The same field holds either the inline map or this array's address. The address is aligned,
    // so its bit 0 is clear, while an inline map has bit 0 set; readers tell the two apart by that
    // bit.
    GC::writeBarrier(gc, m_t, &m_t->m_countedSlotMap, array);
}

} // namespace qorex
