// Decoding and checked access of a pool's multinames, and type names.

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/pool/PrecomputedMultinames.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/tvx/BlockReader.h"
#include "vm/core/tvx/TvxFormat.h"

#include <array>

namespace qorex {

using KKgc::GC;

namespace {

// What a kind byte says, with the Multiname flags it gives, by byte.
struct KindEntry {
    MultinameFields fields;
    int32_t flags;
};

constexpr auto kKinds = [] {
    std::array<KindEntry, 256> kinds {};
    for (uint32_t kind = 0; kind < kinds.size(); ++kind) {
        MultinameFields f = multinameFields(uint8_t(kind));
        kinds[kind] = {f, (f.set ? Multiname::kNamespaceSet : Multiname::kQualified)
                              | (f.runtimeNamespace ? Multiname::kRuntimeNamespace : 0)
                              | (f.runtimeName ? Multiname::kRuntimeName : 0) | (f.attribute ? Multiname::kAttribute : 0)};
    }
    return kinds;
}();

} // namespace

void PoolObject::parseMultiname(const uint8_t* entry, Multiname& out)
{
    BlockReader r(m_core, entry, m_blockEnd);
    auto name = [&] {
        uint32_t index = r.readU30();
        return index ? getString(index) : nullptr;
    };
    out = Multiname();
    const KindEntry& kind = kKinds[r.readU8()];
    if (!kind.fields.known)
        return;   // refused by the parse
    if (kind.fields.typeName) {
        uint32_t base = r.readU30();
        r.readU30();   // parameter count, checked to be 1
        uint32_t parameter = r.readU30();
        // The parse refuses a typename whose base is a typename, so this recursion is one level deep.
        parseMultiname(m_multinameOffsets[base], out);
        out.setFlags(out.flags() | Multiname::kTypeName);
        out.setTypeParameter(int32_t(parameter));
        return;
    }
    if (kind.fields.ns) {
        uint32_t ns = r.readU30();
        out.setNamespace(ns ? getNamespace(ns) : nullptr);
    }
    if (kind.fields.name)
        out.setName(name());
    if (kind.fields.set)
        out.setNamespaceSet(getNamespaceSet(r.readU30()));
    out.setFlags(kind.flags);
}

void PoolObject::parseMultiname(uint32_t index, Multiname& out)
{
    if (m_precomputed) {
        // Every decoded entry has flags (qualified or a set); an entry
        // without is decoded on its first read and kept.
        const Multiname& kept = m_precomputed->get(index);
        if (kept.flags()) {
            out = kept;
            return;
        }
        parseMultiname(m_multinameOffsets[index], out);
        m_precomputed->set(index, out);
        return;
    }
    parseMultiname(m_multinameOffsets[index], out);
}

bool PoolObject::resolveMultiname(uint32_t index, Multiname& out, PoolChecks checks)
{
    bool raise = checks == PoolChecks::Raise;
    if (raise && (index == 0 || index >= multinameCount()))
        m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kCpoolIndexOutOfRange, m_core->uintToString(index),
                            m_core->uintToString(multinameCount()));
    if (index == 0 || index >= multinameCount())
        return false;
    parseMultiname(index, out);
    bool ok = !out.isAnyName() && !out.isAnyNamespace() && !out.isAttribute() && !out.isRuntimeName()
        && !out.isRuntimeNamespace();
    if (ok && raise && !m_hasNatives && !out.isQualified())
        ok = false;
    if (!ok && raise)
        m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kCpoolEntryWrongType, m_core->uintToString(index));
    return ok;
}

// The table's entries are filled as they are first read: a library pool
// of which a program reads a few names interns only those.
void PoolObject::decodeAllMultinames()
{
    if (m_precomputed)
        return;
    PrecomputedMultinames* table = PrecomputedMultinames::create(gc(), multinameCount());
    GC::writeBarrier(gc(), this, &m_precomputed, table);
}

Traits* PoolObject::resolveTypeName(uint32_t index, PoolChecks checks)
{
    bool raise = checks == PoolChecks::Raise;
    if (index == 0)
        return nullptr;
    if (index >= multinameCount()) {
        if (raise)
            m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kCpoolIndexOutOfRange, m_core->uintToString(index),
                                m_core->uintToString(multinameCount()));
        return nullptr;
    }
    Multiname name;
    parseMultiname(index, name);
    // A type has a name known before run time; a typename entry names its base type.
    bool named = name.name() && !name.isRuntimeName() && !name.isRuntimeNamespace() && !name.isAttribute();
    Traits* found = named ? getNamedTraits(name) : nullptr;
    if (found == ambiguousTraits()) {
        if (raise) {
            StringBuffer text(m_core);
            name.print(text, Multiname::kPrintNameOnly);
            m_core->errors().throwErrorV(BuiltinClassId::ReferenceError, kAmbiguousName, text.toString());
        }
        return nullptr;
    }
    if (found && name.isTypeName()) {
        // Nested applied types recurse.
        m_core->stackOverflowCheck();
        uint32_t parameterIndex = uint32_t(name.typeParameter());
        Traits* parameter = resolveTypeName(parameterIndex, checks);
        found = parameterIndex && !parameter ? nullptr : resolveParameterizedType(found, parameter, checks);
    }
    if (!found && raise) {
        StringBuffer text(m_core);
        name.print(text, Multiname::kPrintNameOnly);
        m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kClassNotFound, text.toString());
    }
    return found;
}

bool PoolObject::metadataListHasName(const uint8_t* listPosition, String* name)
{
    BlockReader r(m_core, listPosition, m_blockEnd);
    uint32_t count = r.readU30();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = r.readU30();
        if (index >= metadataCount())
            continue;
        BlockReader entry(m_core, m_metadataPositions[index], m_blockEnd);
        uint32_t nameIndex = entry.readU30();
        if (nameIndex > 0 && nameIndex < stringCount() && getString(nameIndex) == name)
            return true;
    }
    return false;
}

} // namespace qorex
