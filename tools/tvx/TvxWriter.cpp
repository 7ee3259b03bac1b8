#include "tools/tvx/TvxWriter.h"

#include "tools/tvx/ByteWriter.h"
#include "tools/tvx/TvxBlock.h"

namespace qorex::tvx {

namespace {

// A pool of n entries is written with the count n + 1 (entry 0 is implicit),
// or 0 when it is empty.
template<typename Entry>
void writePoolCount(ByteWriter& out, const std::vector<Entry>& entries)
{
    out.writeU30(entries.empty() ? 0 : static_cast<uint32_t>(entries.size() + 1));
}

void writeCount(ByteWriter& out, size_t count) { out.writeU30(static_cast<uint32_t>(count)); }

void writeMultiname(ByteWriter& out, const Multiname& mn)
{
    out.writeU8(static_cast<uint8_t>(mn.kind));
    MultinameFields fields = multinameFields(static_cast<uint8_t>(mn.kind));
    if (fields.typeName) {
        out.writeU30(mn.base);
        writeCount(out, mn.params.size());
        for (uint32_t p : mn.params)
            out.writeU30(p);
        return;
    }
    if (fields.ns)
        out.writeU30(mn.ns);
    if (fields.name)
        out.writeU30(mn.name);
    if (fields.set)
        out.writeU30(mn.nsSet);
    // Any other kind byte is written alone.
}

void writePool(ByteWriter& out, const ConstantPool& pool)
{
    writePoolCount(out, pool.ints);
    for (int32_t v : pool.ints)
        out.writeS32(v);
    writePoolCount(out, pool.uints);
    for (uint32_t v : pool.uints)
        out.writeU30(v);
    writePoolCount(out, pool.doubles);
    for (double v : pool.doubles)
        out.writeD64(v);
    writePoolCount(out, pool.strings);
    for (const std::string& s : pool.strings)
        out.writeString(s);
    writePoolCount(out, pool.namespaces);
    for (const Namespace& ns : pool.namespaces) {
        out.writeU8(static_cast<uint8_t>(ns.kind));
        out.writeU30(ns.name);
    }
    writePoolCount(out, pool.namespaceSets);
    for (const NamespaceSet& set : pool.namespaceSets) {
        writeCount(out, set.size());
        for (uint32_t ns : set)
            out.writeU30(ns);
    }
    writePoolCount(out, pool.multinames);
    for (const Multiname& mn : pool.multinames)
        writeMultiname(out, mn);
}

void writeMethodInfo(ByteWriter& out, const MethodInfo& method)
{
    writeCount(out, method.paramTypes.size());
    out.writeU30(method.returnType);
    for (uint32_t t : method.paramTypes)
        out.writeU30(t);
    out.writeU30(method.name);
    uint8_t flags = method.flags;
    if (!method.options.empty())
        flags |= HAS_DEFAULT_VALUES;
    if (!method.paramNames.empty())
        flags |= HAS_PARAMETER_NAMES;
    out.writeU8(flags);
    if (flags & HAS_DEFAULT_VALUES) {
        writeCount(out, method.options.size());
        for (const ConstantValue& option : method.options) {
            out.writeU30(option.index);
            out.writeU8(static_cast<uint8_t>(option.kind));
        }
    }
    if (flags & HAS_PARAMETER_NAMES) {
        for (uint32_t name : method.paramNames)
            out.writeU30(name);
    }
}

void writeMetadata(ByteWriter& out, const MetadataInfo& metadata)
{
    out.writeU30(metadata.name);
    writeCount(out, metadata.items.size());
    for (const MetadataItem& item : metadata.items)
        out.writeU30(item.key);
    for (const MetadataItem& item : metadata.items)
        out.writeU30(item.value);
}

void writeTraits(ByteWriter& out, const std::vector<Trait>& traits)
{
    writeCount(out, traits.size());
    for (const Trait& trait : traits) {
        out.writeU30(trait.name);
        uint8_t attributes = trait.attributes & ~kTraitKindMask;
        if (!trait.metadata.empty())
            attributes |= kTraitMetadata;
        out.writeU8(static_cast<uint8_t>(static_cast<uint8_t>(trait.kind) | attributes));
        switch (trait.kind) {
        case TraitKind::Slot:
        case TraitKind::Const:
            out.writeU30(trait.slotId);
            out.writeU30(trait.typeName);
            out.writeU30(trait.value.index);
            if (trait.value.index != 0)
                out.writeU8(static_cast<uint8_t>(trait.value.kind));
            break;
        case TraitKind::Method:
        case TraitKind::Getter:
        case TraitKind::Setter:
            out.writeU30(trait.dispId);
            out.writeU30(trait.method);
            break;
        case TraitKind::Class:
            out.writeU30(trait.slotId);
            out.writeU30(trait.classIndex);
            break;
        }
        // Any other kind byte is written without data.
        if (attributes & kTraitMetadata) {
            writeCount(out, trait.metadata.size());
            for (uint32_t m : trait.metadata)
                out.writeU30(m);
        }
    }
}

void writeInstance(ByteWriter& out, const InstanceInfo& instance)
{
    out.writeU30(instance.name);
    out.writeU30(instance.superName);
    uint8_t flags = instance.flags;
    if (instance.protectedNs != 0)
        flags |= kInstanceProtectedNs;
    out.writeU8(flags);
    if (flags & kInstanceProtectedNs)
        out.writeU30(instance.protectedNs);
    writeCount(out, instance.interfaces.size());
    for (uint32_t i : instance.interfaces)
        out.writeU30(i);
    out.writeU30(instance.iinit);
    writeTraits(out, instance.traits);
}

void writeBody(ByteWriter& out, const MethodBody& body)
{
    out.writeU30(body.method);
    out.writeU30(body.maxStack);
    out.writeU30(body.localCount);
    out.writeU30(body.initScopeDepth);
    out.writeU30(body.maxScopeDepth);
    writeCount(out, body.code.size());
    out.writeBytes(body.code);
    writeCount(out, body.exceptions.size());
    for (const ExceptionInfo& e : body.exceptions) {
        out.writeU30(e.from);
        out.writeU30(e.to);
        out.writeU30(e.target);
        out.writeU30(e.type);
        out.writeU30(e.varName);
    }
    writeTraits(out, body.traits);
}

} // namespace

std::vector<uint8_t> writeBlock(const Block& block)
{
    ByteWriter out;
    out.writeU16(block.minorVersion);
    out.writeU16(block.majorVersion);
    writePool(out, block.pool);
    writeCount(out, block.methods.size());
    for (const MethodInfo& m : block.methods)
        writeMethodInfo(out, m);
    writeCount(out, block.metadata.size());
    for (const MetadataInfo& m : block.metadata)
        writeMetadata(out, m);
    writeCount(out, block.instances.size());
    for (const InstanceInfo& i : block.instances)
        writeInstance(out, i);
    for (const ClassInfo& c : block.classes) {
        out.writeU30(c.cinit);
        writeTraits(out, c.traits);
    }
    writeCount(out, block.scripts.size());
    for (const ScriptInfo& s : block.scripts) {
        out.writeU30(s.init);
        writeTraits(out, s.traits);
    }
    writeCount(out, block.bodies.size());
    for (const MethodBody& b : block.bodies)
        writeBody(out, b);
    return out.take();
}

std::vector<uint8_t> writeReferenceForm(const CompiledBlockId& id)
{
    std::vector<uint8_t> bytes(kTvxReferenceFormLength, 0);
    for (size_t i = 0; i < id.size(); ++i)
        bytes[4 + i] = id[i];
    return bytes;
}

} // namespace qorex::tvx
