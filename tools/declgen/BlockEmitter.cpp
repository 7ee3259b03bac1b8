/*
 * Turns a resolved block model into a TVX block description, and later looks up the pool indexes
 * its names were given. The emitter walks the methods, then the classes, then the script,
 * interning names, types and constants in the pool of the block it builds, so the order of the
 * walk decides the indexes. The empty bodies come last and intern nothing. PoolIndexes repeats the
 * same interning on a copy of a finished block's pool, where growth of the multiname or string
 * table means the block lacks the name.
 */
#include "tools/declgen/BlockEmitter.h"

#include <map>
#include <stdexcept>

#include "tools/declgen/BlockModel.h"
#include "tools/tvx/PoolBuilder.h"
#include "tools/tvx/TvxBlock.h"
#include "vm/core/tvx/TvxFormat.h"

namespace qorex::declgen {

namespace {

auto tvxNamespaceKind(NsKind kind)
{
    using K = decltype(tvx::Namespace::kind);
    switch (kind) {
    case NsKind::Package: return K::Package;
    case NsKind::PackageInternal: return K::PackageInternal;
    case NsKind::Private: return K::Private;
    case NsKind::Protected: return K::Protected;
    case NsKind::StaticProtected: return K::StaticProtected;
    case NsKind::Namespace: return K::Namespace;
    }
    return K::Package;
}

// Good for one run: the pool builder is bound to the pool inside m_block, which run() moves out at
// the end. m_block must stay declared before m_pool, because members are constructed in
// declaration order.
class Emitter {
public:
    explicit Emitter(const BlockModel& model) : m_model(model), m_pool(m_block.pool) {}

    tvx::Block run()
    {
        // A method's position here is its id, which traits, initializers and bodies refer to, so
        // none may be skipped or reordered, native ones included.
        for (const MethodModel& m : m_model.methods)
            m_block.methods.push_back(methodInfo(m));
        // Instances and classes are filled in step, so that one class id indexes both lists.
        for (const ClassModel& c : m_model.classes) {
            m_block.instances.push_back(instanceInfo(c));
            m_block.classes.push_back({c.classInit, traits(c.classTraits)});
            // Prototype functions have no trait: their public names are in the
            // pool for the class initializer to store them under.
            for (uint32_t id : c.prototypeFunctions) {
                // The returned index is dropped on purpose: interning is the effect wanted.
                // Without it a later PoolIndexes::qname for this name could throw.
                qname({NsKind::Package, "", m_model.methods[id].name});
                for (const std::string& alias : m_model.methods[id].aliases)
                    qname({NsKind::Package, "", alias});
                if (!m_model.methods[id].installName.empty())
                    qname({NsKind::Package, "", m_model.methods[id].installName});
            }
        }
        m_block.scripts.push_back({m_model.scriptInit, traits(m_model.scriptTraits)});
        for (const MethodModel& m : m_model.methods)
            if (m.impl == MethodImpl::Compiled)
                m_block.bodies.push_back(emptyBody(m));
        return std::move(m_block);
    }

private:
    uint32_t namespaceIndex(NsKind kind, const std::string& uri) { return m_pool.internNamespace(tvxNamespaceKind(kind), uri); }

    uint32_t qname(const QualifiedName& qn) { return m_pool.internQName(namespaceIndex(qn.kind, qn.uri), qn.name); }

    // Index 0 stands for "*". For Vector.<int> the plain Vector name is interned first, then a
    // TypeName multiname with that base and the index of int as its parameter; Vector.<*> gets
    // parameter 0. The recursion handles nested vectors, and only the first type parameter is
    // written.
    uint32_t typeName(const TypeName& t)
    {
        if (t.any)
            return 0;
        uint32_t base = qname(t.name);
        if (t.params.empty())
            return base;
        tvx::Multiname applied;
        applied.kind = MultinameKind::TypeName;
        applied.base = base;
        applied.params.push_back(typeName(t.params[0]));
        return m_pool.internMultiname(applied);
    }

    // The declared type picks the pool of a numeric literal: 5 for an int goes to the int pool,
    // for a uint to the uint pool, and for Number or "*" to the double pool. Null, true and false
    // have no pool entry, so their kind doubles as the index.
    tvx::ConstantValue constant(const Literal& value, const TypeName& type)
    {
        // Left empty for "*" and for a type with a namespace URI, so a class named int in some
        // package isn't taken for the built-in one.
        const std::string simple = type.any || !type.name.uri.empty() ? std::string() : type.name.name;
        switch (value.kind) {
        case Literal::Kind::Undefined: return {};
        case Literal::Kind::Null: return {uint32_t(ConstantKind::Null), ConstantKind::Null};
        case Literal::Kind::True: return {uint32_t(ConstantKind::True), ConstantKind::True};
        case Literal::Kind::False: return {uint32_t(ConstantKind::False), ConstantKind::False};
        case Literal::Kind::String: return {m_pool.internString(value.text), ConstantKind::Utf8};
        case Literal::Kind::Namespace: return {namespaceIndex(NsKind::Namespace, value.text), ConstantKind::Namespace};
        case Literal::Kind::Number:
            if (simple == "int")
                return {m_pool.internInt(static_cast<int32_t>(value.number)), ConstantKind::Int};
            if (simple == "uint")
                return {m_pool.internUInt(static_cast<uint32_t>(value.number)), ConstantKind::UInt};
            return {m_pool.internDouble(value.number), ConstantKind::Double};
        }
        return {};
    }

    tvx::MethodInfo methodInfo(const MethodModel& m)
    {
        tvx::MethodInfo info;
        info.returnType = typeName(m.returnType);
        for (const ParamModel& p : m.params) {
            info.paramTypes.push_back(typeName(p.type));
            // Options hold values without parameter positions: (a, b = 1) gives two types and one
            // option, which can only be matched up if the defaults belong to the last parameters.
            if (p.defaultValue)
                info.options.push_back(constant(*p.defaultValue, p.type));
        }
        info.name = m_pool.internString(m.debugName);
        if (m.impl == MethodImpl::Native)
            info.flags |= NATIVE_METHOD;
        if (m.hasRest)
            info.flags |= NEED_REST_ARRAY;
        if (!info.options.empty())
            info.flags |= HAS_DEFAULT_VALUES;
        return info;
    }

    // Equal entries share one index. The key is the name's index followed by key and value
    // indexes, so a name at 5 with one keyless item whose value is at 7 gives {5, 0, 7}. The
    // generator's own keys are left out of it, so two [native] entries that differ only in header
    // are written once.
    uint32_t metadataIndex(const MetadataEntry& entry)
    {
        tvx::MetadataInfo info;
        info.name = m_pool.internString(entry.name);
        std::vector<uint32_t> key {info.name};
        for (const MetadataEntry::Item& item : entry.items) {
            // The generator's own keys are not part of the block.
            if (entry.name == "native" && (item.key == "header" || item.key == "bodies"))
                continue;
            uint32_t k = item.key.empty() ? 0 : m_pool.internString(item.key);
            uint32_t v = m_pool.internString(item.value);
            info.items.push_back({k, v});
            key.push_back(k);
            key.push_back(v);
        }
        // The size is read before the push below, so it is the index the new entry will get.
        auto [it, added] = m_metadata.try_emplace(key, static_cast<uint32_t>(m_block.metadata.size()));
        if (added)
            m_block.metadata.push_back(std::move(info));
        return it->second;
    }

    // Follows the base chain through the block's own classes. With A declaring a slot, B extending
    // A and C extending B, the answer is true for C even if B has no slots. Slots from used blocks
    // are counted in usedBaseSlots, so the walk can stop at a base the block doesn't declare.
    bool baseHasSlots(const ClassModel& c) const
    {
        if (c.usedBaseSlots > 0)
            return true;
        const QualifiedName* base = c.base ? &c.base->name : nullptr;
        while (base) {
            const ClassModel* b = nullptr;
            for (const ClassModel& k : m_model.classes)
                if (k.name.name == base->name && k.name.uri == base->uri)
                    b = &k;
            if (!b)
                return false;
            for (const TraitModel& t : b->instanceTraits)
                if (t.kind == TraitModel::Kind::Slot)
                    return true;
            base = b->base ? &b->base->name : nullptr;
        }
        return false;
    }

    // Keeps the list's order, which the VM relies on when it assigns slot ids itself.
    std::vector<tvx::Trait> traits(const std::vector<TraitModel>& list)
    {
        std::vector<tvx::Trait> out;
        for (const TraitModel& t : list) {
            tvx::Trait trait;
            trait.name = qname(writtenName(t));
            if (t.isFinal)
                trait.attributes |= kTraitFinal;
            if (t.isOverride)
                trait.attributes |= kTraitOverride;
            for (const MetadataEntry& e : t.metadata)
                trait.metadata.push_back(metadataIndex(e));
            switch (t.kind) {
            case TraitModel::Kind::Slot:
                // The model has one kind for both, so later tests on written traits must look for
                // Slot and Const.
                trait.kind = t.slot.isConst ? TraitKind::Const : TraitKind::Slot;
                trait.slotId = t.slotId;
                trait.typeName = typeName(t.slot.type);
                if (t.slot.value)
                    trait.value = constant(*t.slot.value, t.slot.type);
                break;
            case TraitModel::Kind::Method: trait.kind = TraitKind::Method; trait.method = t.methodId; break;
            case TraitModel::Kind::Getter: trait.kind = TraitKind::Getter; trait.method = t.methodId; break;
            case TraitModel::Kind::Setter: trait.kind = TraitKind::Setter; trait.method = t.methodId; break;
            case TraitModel::Kind::Class:
                trait.kind = TraitKind::Class;
                trait.slotId = t.slotId;
                trait.classIndex = static_cast<uint32_t>(t.classId);
                break;
            }
            out.push_back(std::move(trait));
        }
        return out;
    }

    tvx::InstanceInfo instanceInfo(const ClassModel& c)
    {
        tvx::InstanceInfo info;
        info.name = qname(c.name);
        info.superName = c.base ? typeName(*c.base) : 0;
        if (!c.isDynamic)
            info.flags |= kInstanceSealed;
        if (c.isFinal)
            info.flags |= kInstanceFinal;
        if (c.isInterface)
            info.flags |= kInstanceInterface;
        if (!c.protectedUri.empty())
            info.protectedNs = namespaceIndex(NsKind::Protected, c.protectedUri);
        for (const TypeName& i : c.interfaces)
            info.interfaces.push_back(typeName(i));
        info.iinit = c.instanceInit;
        info.traits = traits(c.instanceTraits);
        // The VM takes explicit slot ids only above the base's slots and up
        // to the class's own trait count: below a base with slots, the ids
        // are left for it to assign in declaration order.
        if (baseHasSlots(c))
            for (tvx::Trait& t : info.traits)
                if (t.kind == TraitKind::Slot || t.kind == TraitKind::Const)
                    t.slotId = 0;
        return info;
    }

    // Compiled methods run as C++ functions; the body only carries the frame
    // shape: the receiver, the parameters and the rest array as locals.
    static tvx::MethodBody emptyBody(const MethodModel& m)
    {
        tvx::MethodBody body;
        body.method = m.id;
        // Two parameters and a rest array make 4 locals.
        body.localCount = static_cast<uint32_t>(1 + m.params.size() + (m.hasRest ? 1 : 0));
        return body;
    }

    const BlockModel& m_model;
    tvx::Block m_block;
    tvx::PoolBuilder m_pool;
    std::map<std::vector<uint32_t>, uint32_t> m_metadata;
};

} // namespace

// Appends the marker as a three-byte UTF-8 sequence, which is right for units from 0x800 to
// 0xFFFF: a unit of 0xE294 would add EE 8A 94. The unit is the first marker plus the version
// index, so index 0 is versioned too and only a negative one leaves the name alone.
QualifiedName writtenName(const TraitModel& trait)
{
    QualifiedName name = trait.name;
    if (trait.versionIndex >= 0) {
        const uint32_t unit = uint32_t(kVersionMarkerFirst) + uint32_t(trait.versionIndex);
        name.uri += char(0xE0 | (unit >> 12));
        name.uri += char(0x80 | ((unit >> 6) & 0x3F));
        name.uri += char(0x80 | (unit & 0x3F));
    }
    return name;
}

tvx::Block emitBlock(const BlockModel& model)
{
    return Emitter(model).run();
}

// The builder interns into the copy, so lookups never alter the block. The copy is on the heap and
// declared before the builder that refers to it; the two sizes record the tables before any
// lookup.
PoolIndexes::PoolIndexes(const tvx::Block& block)
    : m_copy(std::make_unique<tvx::ConstantPool>(block.pool)),
      m_builder(std::make_unique<tvx::PoolBuilder>(*m_copy)),
      m_multinames(m_copy->multinames.size()),
      m_strings(m_copy->strings.size())
{
}

// Defined here because the header only forward-declares the types the unique_ptrs delete.
PoolIndexes::~PoolIndexes() = default;

uint32_t PoolIndexes::qname(const QualifiedName& name)
{
    return checked(m_builder->internQName(m_builder->internNamespace(tvxNamespaceKind(name.kind), name.uri), name.name));
}

uint32_t PoolIndexes::string(const std::string& text) { return checked(m_builder->internString(text)); }

// Runs after the interning, when a missing name has already been added to the copy. The recorded
// sizes stay as they were, so after one failure every later lookup throws as well.
uint32_t PoolIndexes::checked(uint32_t index)
{
    if (m_copy->multinames.size() != m_multinames || m_copy->strings.size() != m_strings)
        throw std::logic_error("declgen: a name the block does not hold");
    return index;
}

} // namespace qorex::declgen
