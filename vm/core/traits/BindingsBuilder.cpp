/*
 * Turns the trait list of a type into its bindings: a table from names to binding words, slot and
 * dispatch counts that continue those of the base, and, when types are wanted, slot storage and
 * method entries. build() runs the steps in a fixed order. The first pass hands out indices and
 * records an entry for each trait, the layout and method steps read those entries, and interface
 * names come last because they alias bindings already made. Depending on the checks given, broken
 * input raises a VerifyError or is passed over.
 */
#include "vm/core/traits/BindingsBuilder.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <algorithm>

namespace qorex {

namespace layout = traits_layout;

namespace {

bool isNumberType(const Traits* t) { return t && t->builtinType() == BuiltinType::Number; }
bool isValueType(const Traits* t)
{
    return t && (t->builtinType() == BuiltinType::Boolean || t->builtinType() == BuiltinType::Int
                 || t->builtinType() == BuiltinType::UInt);
}

// A missing type counts as untyped and is stored as an atom. Types without a case of their own are
// stored as object references.
SlotStorage storageOf(const Traits* t)
{
    switch (t ? t->builtinType() : BuiltinType::Any) {
    case BuiltinType::Any:
    case BuiltinType::Object:
    case BuiltinType::Void: return SlotStorage::Atom;
    case BuiltinType::String: return SlotStorage::String;
    case BuiltinType::Namespace: return SlotStorage::Namespace;
    case BuiltinType::Int: return SlotStorage::Int;
    case BuiltinType::UInt: return SlotStorage::UInt;
    case BuiltinType::Boolean: return SlotStorage::Boolean;
    case BuiltinType::Number: return SlotStorage::Double;
    default: return SlotStorage::Object;
    }
}

// The binding kind a trait has or needs: a method, a getter or a setter.
bool hasOwnKind(Binding b, TraitKind kind)
{
    switch (kind) {
    case TraitKind::Method: return bindingKind(b) == BindingKind::Method;
    case TraitKind::Getter: return hasGetter(b);
    case TraitKind::Setter: return hasSetter(b);
    default: return false;
    }
}

// Whether a trait of this kind may stand over the base's binding 'b'. No binding admits every
// kind, a method only a method, and an accessor either half of a pair. Slots and ambiguous
// bindings admit none of them.
bool allows(Binding b, TraitKind kind)
{
    if (b == kNoBinding)
        return true;
    if (bindingKind(b) == BindingKind::Method)
        return kind == TraitKind::Method;
    return isAccessorBinding(b) && (kind == TraitKind::Getter || kind == TraitKind::Setter);
}

} // namespace

// Asks for the base's bindings right away, because slot and dispatch indices here continue from
// the base's counts.
BindingsBuilder::BindingsBuilder(Traits* traits, PoolChecks checks, bool withTypes)
    : m_traits(traits)
    , m_core(traits->core())
    , m_pool(traits->pool())
    , m_checks(checks)
    , m_withTypes(withTypes)
    , m_base(traits->base() ? traits->base()->getTraitsBindings() : nullptr)
{
}

// Tells the two ways of treating bad input apart: when true, the passes call fail(); otherwise
// they skip the trait and carry on.
bool BindingsBuilder::raises() const
{
    return m_checks == PoolChecks::Raise;
}

void BindingsBuilder::fail(int32_t id, String* a1, String* a2)
{
    m_core->errors().throwErrorV(BuiltinClassId::VerifyError, id, a1, a2);
}

String* BindingsBuilder::typeName() const
{
    return m_traits->printedName();
}

TraitsBindings* BindingsBuilder::build()
{
    if (m_core->isVerbose(VerboseFlag::kTraits)) {
        m_core->console().writeCString("Generate TraitsBindings for ");
        m_traits->print(m_core->console());
        m_core->console().writeChar('\n');
    }
    // A size remembered from an earlier build is reused, so log2 4 starts the table at 16 entries;
    // without one it starts at 2.
    int32_t capacity = m_traits->m_bindingTableLog2 ? 1 << m_traits->m_bindingTableLog2 : 2;
    m_table = MultinameTable::create(m_core->gc(), capacity, MultinameTable::Values::Plain, kNoBinding,
                                     kAmbiguousBinding);
    // Counting goes on from the base, so an inherited index means the same slot or method in the
    // derived type.
    m_slotCount = m_base ? m_base->slotCount() : 0;
    m_methodCount = m_base ? m_base->methodCount() : 0;
    // Runs before the type's own traits are bound, so that inherited protected names already count
    // as taken under the type's protected namespace.
    copyProtectedBindings();
    firstPass();
    // The result takes the counts as they stand now, so the first pass has to be finished; the
    // steps below fill in storage and methods.
    m_result = TraitsBindings::create(m_traits, m_base, m_table, m_slotCount, m_methodCount, m_withTypes);
    if (m_withTypes) {
        uint32_t newBytes = layOutSlots();
        // Only the bytes added by this type come from the layout; the base's bytes are added to
        // give the total.
        m_result->m_slotBytes = newBytes + (m_base ? m_base->slotBytes() : 0);
        fillMethods();
    }
    if (!m_traits->isInterface() && m_traits->hasInterfaces())
        addInterfaceNames();
    m_result->m_slotBytes = layout::roundUpToWord(m_result->m_slotBytes);
    // Recorded only once, from the capacity the table ended with: 16 entries give log2 4.
    if (!m_traits->m_bindingTableLog2) {
        int32_t log2 = 0;
        while ((1 << log2) < m_table->capacity())
            ++log2;
        m_traits->m_bindingTableLog2 = uint8_t(log2);
    }
    if (m_core->isVerbose(VerboseFlag::kTraits)) {
        ValuePrinter& out = m_core->console();
        m_traits->print(out);
        out.writeCString(" bindings\n");
        for (int32_t p = m_table->next(0); p > 0; p = m_table->next(p)) {
            out.writeString(m_table->nameAt(p)).writeChar(':').writeUint(uint32_t(m_table->valueAt(p)));
            out.writeChar('\n');
        }
        m_traits->print(out);
        out.writeCString(" end bindings \n");
    }
    return m_result;
}

// A subclass has its own protected namespace, so protected names of the base would not be found
// under it. Each is entered again with the same binding under the type's namespace. Without a
// protected namespace on both sides there is nothing to translate.
void BindingsBuilder::copyProtectedBindings()
{
    Traits* base = m_traits->base();
    Namespace* own = m_traits->protectedNamespace();
    if (!base || !own || !base->protectedNamespace())
        return;
    // Levels are visited from the nearest base upwards and a name already present is kept, so the
    // closest definition wins.
    for (const TraitsBindings* level = m_base; level; level = level->base()) {
        MultinameTable* table = level->table();
        for (int32_t p = table->next(0); p > 0; p = table->next(p)) {
            if (table->namespaceAt(p) == base->protectedNamespace() && !m_table->get(table->nameAt(p), own))
                m_table->add(table->nameAt(p), own, table->valueAt(p));
        }
    }
}

// Compares the pool of each base level with this type's pool. The walk ends at the first level
// whose slot count is zero, since counts include those of the levels above and none can remain
// there.
bool BindingsBuilder::slotIdsTrusted() const
{
    for (const TraitsBindings* level = m_base; level && level->slotCount(); level = level->base()) {
        if (level->owner()->pool() != m_pool)
            return false;
    }
    return true;
}

void BindingsBuilder::firstPass()
{
    // A catch type has no trait list to read; its single variable is made up from the type itself.
    if (m_traits->kind() == TraitsKind::Catch) {
        bindCatchVariable();
        return;
    }
    if (!m_traits->traitListPosition())
        return;
    TraitListReader reader(m_traits);
    m_traitCount = reader.count();
    bool trusted = slotIdsTrusted();
    uint32_t nextSlot = m_slotCount;
    TraitEntry trait;
    while (reader.next(trait)) {
        Multiname name;
        // A trait whose name does not resolve still gets an entry, but with a null name and slot
        // 0, which makes the later passes skip it.
        if (!m_pool->resolveMultiname(trait.nameIndex, name, m_checks)) {
            m_entries.push_back({trait, nullptr, nullptr, 0, kNoBinding});
            continue;
        }
        Entry e {trait, name.name(), name.getNamespace(0), 0, kNoBinding};
        if (trait.isSlotKind()) {
            if (trait.slotId == 0 || !trusted)
                trait.slotId = 0;
            bindSlot(e, nextSlot);
        } else if (trait.kind == TraitKind::Getter || trait.kind == TraitKind::Setter) {
            bindAccessor(e);
        } else {
            bindMethod(e);
        }
        m_entries.push_back(e);
    }
    // Keeps the count at least as large as the base's, which the slot layout relies on when it
    // steps past the base's slots.
    m_slotCount = std::max(m_slotCount, nextSlot);
}

// A catch type's one slot: the variable named like the type, typed by the handler's exception type.
void BindingsBuilder::bindCatchVariable()
{
    TraitEntry trait;
    trait.typeIndex = m_traits->catchTypeIndex();
    Entry e {trait, m_traits->name(), m_traits->ns(), 0, kNoBinding};
    uint32_t nextSlot = m_slotCount;
    bindSlot(e, nextSlot);
    m_entries.push_back(e);
    m_slotCount = nextSlot;
}

// Gives a trait its slot and binds its name. Slot numbers count from 1 and binding indices from 0:
// with three base slots, the first automatic slot is number 4 and is bound as index 3. With types
// wanted, it also counts the slot by storage size, from which the layout sizes its areas.
void BindingsBuilder::bindSlot(Entry& e, uint32_t& nextSlot)
{
    uint32_t baseSlots = m_base ? m_base->slotCount() : 0;
    uint32_t slot;
    if (e.trait.slotId == 0) {
        slot = ++nextSlot;
    } else {
        slot = e.trait.slotId;
        if (raises() && slot > m_traitCount)
            fail(kCorruptData);
        nextSlot = std::max(nextSlot, slot);
    }
    if (raises()) {
        // Slots of the base cannot be redefined: with three base slots, number 3 gives 2 < 3 and
        // is refused, while number 4 is accepted.
        if (slot - 1 < baseSlots)
            fail(kIllegalOverride, e.name, typeName());
        if (m_table->get(e.name, e.ns))
            fail(kCorruptData);
        if (m_traits->isInterface())
            fail(kSlotInInterface, typeName());
    }
    // The slot number has already been used up by now. The entry keeps slot 0, so if no other
    // trait defines that number, the layout fills it as an untyped reference.
    if (slot - 1 < baseSlots || m_table->get(e.name, e.ns))
        return;   // refused quietly
    e.slot = slot;
    BindingKind kind = e.trait.kind == TraitKind::Slot ? BindingKind::Var : BindingKind::Const;
    m_table->add(e.name, e.ns, makeBinding(kind, slot - 1));
    // The counts are needed only for a layout, so the type is not resolved when types are not
    // wanted.
    if (m_withTypes) {
        Traits* type = slotType(e);
        if (isNumberType(type))
            ++m_doubleSlots;
        else if (isValueType(type))
            ++m_valueSlots;
        else
            ++m_referenceSlots;
    }
}

// Class traits are typed by the traits of the class they name. For the others, an ambiguous type
// name is turned into null, which means untyped, so the marker pointer is never used as a real
// type.
Traits* BindingsBuilder::slotType(const Entry& e)
{
    if (e.trait.kind == TraitKind::Class)
        return m_pool->getClassTraits(e.trait.classIndex);
    Traits* t = m_pool->resolveTypeName(e.trait.typeIndex, m_checks);
    return t == PoolObject::ambiguousTraits() ? nullptr : t;
}

// Finds what the base binds to the name and checks it against the trait's override mark. The mark
// must be set exactly when the base already has that same kind: a marked method with nothing to
// override is illegal, and so is an unmarked one that hides a base method. A mismatch raises an
// error or gives no binding, which the callers then treat as a new name.
Binding BindingsBuilder::inheritedBinding(Traits* traits, PoolChecks checks, TraitKind kind, bool isOverride,
                                          String* name, Namespace* ns)
{
    Traits* base = traits->base();
    if (!base)
        return kNoBinding;
    // A protected name of this type is known to the base under the base's own protected namespace,
    // so the lookup switches to that one.
    if (ns == traits->protectedNamespace() && base->protectedNamespace())
        ns = base->protectedNamespace();
    Binding b = base->getTraitsBindings()->findBinding(name, ns);
    // Adding a getter to a base that has only a setter passes without the mark, because the base
    // has no getter to override.
    if (allows(b, kind) && isOverride == hasOwnKind(b, kind))
        return b;
    OxmCore* core = traits->core();
    if (core->isVerbose(VerboseFlag::kTraits) || core->configuration().verifyOnly) {
        core->console().writeCString("illegal override in ");
        traits->print(core->console());
        core->console().writeCString(": ").writeString(name).writeChar('\n');
    }
    if (checks == PoolChecks::Raise)
        core->errors().throwErrorV(BuiltinClassId::VerifyError, kIllegalOverride, name, traits->printedName());
    return kNoBinding;
}

// Getter and setter of one name share a single binding. The half read first creates or inherits
// it, and the other half finds it in the table and adds its bit.
void BindingsBuilder::bindAccessor(Entry& e)
{
    Binding own = m_table->get(e.name, e.ns);
    Binding b = own;
    // The base is consulted only when the table has no binding for the name yet; an entry found in
    // the table leaves 'inherited' empty.
    if (!b) {
        b = inheritedBinding(m_traits, m_checks, e.trait.kind, e.trait.attributes & kTraitOverride, e.name, e.ns);
        e.inherited = b;
    }
    Binding half = e.trait.kind == TraitKind::Getter ? 1 : 2;   // the getter bit, the setter bit
    if (b == kNoBinding) {
        // Two dispatch indices are reserved even if only one half is ever defined, so that a later
        // half, here or in a subclass, fits without moving anything.
        uint32_t d = m_methodCount;
        m_methodCount += 2;
        m_table->add(e.name, e.ns, makeBinding(BindingKind(4 | half), d));
        return;
    }
    // The name is already taken by something that is not an accessor, such as a slot or a method.
    if (!isAccessorBinding(b)) {
        if (raises())
            fail(kCorruptData);
        return;
    }
    // The index stays and only the kind grows: a setter at index 4 is 38, and adding the getter
    // bit gives 39, a getter and setter pair at index 4.
    m_table->add(e.name, e.ns, b | half);
}

// An override keeps the dispatch index of the base's method, so calls made through the base type
// reach the new body. Only a method new to the type takes the next free index.
void BindingsBuilder::bindMethod(Entry& e)
{
    Binding b = inheritedBinding(m_traits, m_checks, TraitKind::Method, e.trait.attributes & kTraitOverride, e.name, e.ns);
    e.inherited = b;
    if (b == kNoBinding) {
        // With nothing inherited, the name must still be free in this type, or one name would
        // stand for two members.
        if (m_table->get(e.name, e.ns)) {
            if (raises())
                fail(kCorruptData);
            return;
        }
        m_table->add(e.name, e.ns, makeBinding(BindingKind::Method, m_methodCount++));
        return;
    }
    if (bindingKind(b) != BindingKind::Method) {
        if (raises())
            fail(kCorruptData);
        return;
    }
    m_table->add(e.name, e.ns, b);
}

// Places the type's new slots in separate areas for values, references and doubles, and returns
// the number of bytes they add. The areas are sized from counts made in the first pass, and each
// slot then takes the next place in the area of its type.
uint32_t BindingsBuilder::layOutSlots()
{
    Traits* base = m_traits->base();
    uint32_t start = m_traits->slotOffset();
    // Without an explicit offset, new slots begin at the base's dynamic table if it has one, else
    // at the end of the base. A type with no base starts after its native part.
    if (!start)
        start = base ? (base->dynamicTableOffset() ? base->dynamicTableOffset() : base->totalSize()) : m_traits->nativeSize();
    uint32_t baseSlots = m_base ? m_base->slotCount() : 0;
    // Slots no trait defines are laid out as untyped references.
    std::vector<bool> defined(m_slotCount, false);
    for (const Entry& e : m_entries) {
        if (e.slot && e.slot - 1 < m_slotCount)
            defined[e.slot - 1] = true;
    }
    // Gaps in the numbering need room too: if the base has two slots and traits define numbers 3
    // and 5, number 4 is one undefined slot and enlarges the reference area.
    uint32_t undefinedSlots = uint32_t(std::count(defined.begin() + baseSlots, defined.end(), false));
    layout::SlotAreas areas = layout::slotAreas(start, m_valueSlots, m_referenceSlots + undefinedSlots, m_doubleSlots);
    uint32_t nextValue = areas.values, nextReference = areas.references, nextDouble = areas.doubles;

    std::vector<bool> laidOut(m_slotCount, false);
    for (const Entry& e : m_entries) {
        if (!e.slot)
            continue;
        uint32_t index = e.slot - 1;
        // Two traits may name the same slot number; only the first is laid out.
        if (index >= m_slotCount || laidOut[index]) {
            if (raises())
                fail(kCorruptData);
            continue;
        }
        Traits* type = slotType(e);
        uint32_t offset;
        if (isNumberType(type)) {
            offset = nextDouble;
            nextDouble += layout::kDoubleSlotBytes;
        } else if (isValueType(type)) {
            offset = nextValue;
            nextValue += layout::kValueSlotBytes;
        } else {
            offset = nextReference;
            nextReference += layout::kReferenceSlotBytes;
        }
        m_result->setSlot(index, type, makeStorageWord(storageOf(type), offset));
        laidOut[index] = true;
    }
    // Gives each gap left by the traits a null type and atom storage, using the room added to the
    // reference area above.
    for (uint32_t i = baseSlots; i < m_slotCount; ++i) {
        if (laidOut[i])
            continue;
        if (m_core->isVerbose(VerboseFlag::kTraits)) {
            m_core->console().writeCString("WARNING: slot ").writeUint(i + 1).writeCString(" on ");
            m_traits->print(m_core->console());
            m_core->console().writeCString(" not defined by compiler.  Using *\n");
        }
        m_result->setSlot(i, nullptr, makeStorageWord(SlotStorage::Atom, nextReference));
        nextReference += layout::kReferenceSlotBytes;
    }
    // Types are resolved once for counting and again for placing, so the areas must come out
    // exactly full. The value area is checked by its count, the reference area by reaching the
    // start of the doubles, and the double area by its end, if there are any doubles.
    bool filled = nextValue == areas.values + layout::kValueSlotBytes * m_valueSlots
        && nextReference == areas.doubles && (m_doubleSlots == 0 || nextDouble == areas.end);
    if (!filled && raises())
        fail(kCorruptData);
    return areas.end - start;
}

// Stores each method body at its dispatch index. It works from the finished table, so both halves
// of an accessor see the same binding, whichever came first.
void BindingsBuilder::fillMethods()
{
    for (const Entry& e : m_entries) {
        if (!e.trait.method || !e.name)
            continue;
        Binding b = m_table->get(e.name, e.ns);
        if (!b || b == kAmbiguousBinding)
            continue;
        // A setter sits one after its getter: for a pair at index 6, the getter goes to 6 and the
        // setter to 7.
        uint32_t index = bindingIndex(b) + (e.trait.kind == TraitKind::Setter ? 1 : 0);
        // The final check applies only when the base really has this kind of member at this index;
        // a half newly added to an inherited accessor overrides nothing.
        if (hasOwnKind(e.inherited, e.trait.kind) && m_base && index < m_base->methodCount()) {
            MethodInfo* inherited = m_base->method(index);
            if (inherited && (inherited->flags() & MethodInfo::kFinal)) {
                if (m_core->isVerbose(VerboseFlag::kTraits)) {
                    m_core->console().writeCString("illegal override of final ").writeString(inherited->getMethodName());
                    m_core->console().writeCString(" in ");
                    m_traits->print(m_core->console());
                    m_core->console().writeChar('\n');
                }
                if (raises())
                    fail(kIllegalOverride, inherited->getMethodName(), typeName());
                // Quiet mode does not install the overriding body.
                continue;
            }
        }
        if (index < m_methodCount)
            m_result->setMethod(index, e.trait.method);
    }
}

// Lets a call through an interface's namespace reach the public member of the class. For each
// interface name without a fitting binding, the public binding of the same name is entered under
// the interface's namespace, so both names share one dispatch index. If no public member fits
// either, nothing is added and no error is raised here.
void BindingsBuilder::addInterfaceNames()
{
    Traits* base = m_traits->base();
    // The parser interns a native block's unmarked public names at the largest version.
    int32_t version = m_pool->hasNatives() ? kMaxApiVersion : m_pool->apiVersion();
    Namespace* publicNs = m_core->namespaces().getPublicNamespace(version);
    // Only the family is compared, method with method and accessor with accessor, without regard
    // to which halves exist.
    auto fits = [](Binding found, Binding wanted) {
        if (bindingKind(wanted) == BindingKind::Method)
            return bindingKind(found) == BindingKind::Method;
        return isAccessorBinding(wanted) && isAccessorBinding(found);
    };
    // The list ends with a null entry. Interfaces the base already implements are skipped, as the
    // base's bindings cover them.
    for (Traits* const* list = m_traits->secondarySupertypes(); *list; ++list) {
        Traits* iface = *list;
        if (!iface->isInterface() || (base && base->isSubtypeOf(iface)))
            continue;
        MultinameTable* table = iface->getTraitsBindings()->table();
        for (int32_t p = table->next(0); p > 0; p = table->next(p)) {
            String* name = table->nameAt(p);
            Namespace* ns = table->namespaceAt(p);
            Binding wanted = table->valueAt(p);
            // The type's own table is asked first and the base second, so a redefinition in this
            // type takes precedence.
            Binding found = m_table->get(name, ns);
            if (!found && m_base)
                found = m_base->findBinding(name, ns);
            if (found && fits(found, wanted))
                continue;
            Binding pub = m_table->get(name, publicNs);
            if (!pub && m_base)
                pub = m_base->findBinding(name, publicNs);
            if (pub && fits(pub, wanted))
                m_table->add(name, ns, pub);
        }
    }
}

} // namespace qorex
