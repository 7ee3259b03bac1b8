// The constant pools of a block: numbers, strings, namespaces, namespace
// sets and multinames, and the checks between type names.

#include "vm/core/tvx/BytecodeParser.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolArray.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/pool/PoolStringTable.h"
#include "vm/core/strings/String.h"
#include "vm/core/tvx/TvxFormat.h"

#include <algorithm>
#include <cmath>

namespace qorex {

using KKgc::GC;

namespace {

// Entry 0 is implicit: a count of 0 or 1 means none.
uint32_t entriesWithImplicit(uint32_t count) { return std::max<uint32_t>(count, 1); }

// The private kind 0x05 has no case here and would come out as Public; parseNamespaces handles it
// before calling this. It also rejects bytes that are no namespace kind, so the default only has
// to serve 0x08 and 0x16.
NamespaceKind namespaceKindOf(uint8_t kind)
{
    switch (kind) {
    case 0x17: return NamespaceKind::Internal;
    case 0x18: return NamespaceKind::Protected;
    case 0x19: return NamespaceKind::Explicit;
    case 0x1A: return NamespaceKind::StaticProtected;
    default: return NamespaceKind::Public;   // 0x08, 0x16
    }
}

} // namespace

// The order is fixed by what each pool indexes: namespaces name strings, sets name namespaces, and
// multinames name all three. The typename check comes last because a typename may refer to an
// entry further on, so the whole offset table has to be filled first.
void BytecodeParser::parseConstantPools()
{
    parseNumbers();
    parseStrings();
    parseNamespaces();
    parseNamespaceSets();
    parseMultinames();
    checkTypeNames();
}

// Entry 0 is never in the block and keeps the fill value: 0 for both integer pools, NaN for
// doubles. A stored count of 3 therefore means two values follow, at indexes 1 and 2, while 0 and
// 1 both leave just the implicit entry.
void BytecodeParser::parseNumbers()
{
    uint32_t count = entriesWithImplicit(m_reader.readCount());
    m_pool->m_ints.assign(count, 0);
    for (uint32_t i = 1; i < count; ++i)
        m_pool->m_ints[i] = int32_t(m_reader.readU32());

    count = entriesWithImplicit(m_reader.readCount());
    m_pool->m_uints.assign(count, 0);
    for (uint32_t i = 1; i < count; ++i)
        m_pool->m_uints[i] = m_reader.readU32();

    count = entriesWithImplicit(m_reader.readCount());
    m_pool->m_doubles.assign(count, std::nan(""));
    for (uint32_t i = 1; i < count; ++i)
        m_pool->m_doubles[i] = m_reader.readD64();
}

// Makes no strings, only records where each entry starts. The section is first set up to the
// reader's end, as the true end is known only after the last entry, and is then narrowed.
void BytecodeParser::parseStrings()
{
    uint32_t count = entriesWithImplicit(m_reader.readCount());
    PoolStringTable* table = PoolStringTable::create(m_core, m_pool, count);
    GC::writeBarrier(m_core->gc(), m_pool, &m_pool->m_strings, table);
    const uint8_t* start = m_reader.position();
    // Every recorded position lies in [start, end): the table never takes one for a string.
    table->setSection(start, m_reader.end());
    for (uint32_t i = 1; i < count; ++i) {
        // The recorded position is that of the length prefix, not of the first character.
        table->setPosition(i, m_reader.position());
        m_reader.skipBeforeEnd(m_reader.readU30());
    }
    table->setSection(start, m_reader.position());
}

// Private namespaces are created anew for each entry, so two private entries with the same URI
// stay distinct objects. The other kinds go through the core's interning. Name index 0 also
// differs: the empty string for private, the undefined constant for the rest.
void BytecodeParser::parseNamespaces()
{
    uint32_t count = entriesWithImplicit(m_reader.readCount());
    PoolArray* namespaces = PoolArray::create(m_core->gc(), count, PoolArray::Items::Counted);
    GC::writeBarrier(m_core->gc(), m_pool, &m_pool->m_namespaces, namespaces);
    uint32_t stringCount = m_pool->stringCount();
    for (uint32_t i = 1; i < count; ++i) {
        uint8_t kind = m_reader.readU8();
        if (!isNamespaceKind(kind))
            verifyError(kCpoolEntryWrongType, number(i));
        uint32_t nameIndex = readIndexBelow(stringCount);
        Namespace* ns;
        if (kind == uint8_t(TvxNamespaceKind::Private)) {
            String* uri = nameIndex ? m_pool->getString(nameIndex) : m_core->strings().emptyString();
            ns = Namespace::create(m_core->gc(), kNullStringAtom, uri, NamespaceKind::Private, 0);
        } else {
            NamespaceKind type = namespaceKindOf(kind);
            String* uri = nameIndex ? m_pool->getString(nameIndex) : m_core->strings().constants().undefined;
            int32_t version = 0;
            // Both uri and version are passed by address, so a marked name goes on with what this
            // call leaves in them.
            bool marked = nameIndex && m_core->namespaces().stripVersionMarker(&uri, &version);
            // In a block without natives the pool's API version replaces even one taken from a
            // marker. With natives, a marked name keeps its own version, an unmarked name under a
            // versioned URI gets 54, and any other stays at 0. Non-public kinds skip this step.
            if (type == NamespaceKind::Public) {
                if (!m_pool->m_hasNatives)
                    version = m_pool->apiVersion();
                else if (!marked && m_core->namespaces().isVersionedURI(uri))
                    version = kMaxApiVersion;
            }
            ns = m_core->namespaces().internNamespace(m_core->namespaces().newNamespace(uri, type, version));
        }
        namespaces->set(i, ns);
    }
}

void BytecodeParser::parseNamespaceSets()
{
    uint32_t count = entriesWithImplicit(m_reader.readCount());
    PoolArray* sets = PoolArray::create(m_core->gc(), count, PoolArray::Items::Plain);
    GC::writeBarrier(m_core->gc(), m_pool, &m_pool->m_namespaceSets, sets);
    uint32_t namespaceCount = m_pool->namespaceCount();
    for (uint32_t i = 1; i < count; ++i) {
        uint32_t members = m_reader.readCount();
        NamespaceSet* set = NamespaceSet::create(m_core->gc(), int32_t(members));
        sets->set(i, set);
        // Member order is kept, since registeredNamespace treats the first member of a set
        // differently from the others. A set without members is accepted.
        for (uint32_t k = 0; k < members; ++k) {
            uint32_t index = readIndexBelow(namespaceCount);
            if (index == 0)
                verifyError(kIllegalNamespace);
            set->setNamespace(m_core->gc(), int32_t(k), m_pool->getNamespace(index));
        }
    }
}

// Validates each entry and keeps only the address of its kind byte; the fields are decoded again
// from there when needed.
void BytecodeParser::parseMultinames()
{
    uint32_t count = entriesWithImplicit(m_reader.readCount());
    m_pool->m_multinameOffsets.assign(count, nullptr);
    uint32_t strings = m_pool->stringCount();
    uint32_t namespaces = m_pool->namespaceCount();
    uint32_t sets = m_pool->namespaceSetCount();
    // Set index 0 is refused, whereas index 0 passes for the namespace and name fields below.
    auto readSetIndex = [&] {
        uint32_t index = readIndexBelow(sets);
        if (index == 0)
            verifyError(kCpoolIndexOutOfRange, number(index), number(sets));
    };
    for (uint32_t i = 1; i < count; ++i) {
        m_pool->m_multinameOffsets[i] = m_reader.position();
        MultinameFields fields = multinameFields(m_reader.readU8());
        if (!fields.known)
            verifyError(kCpoolEntryWrongType, number(i));
        if (fields.typeName) {
            // Bounded by the full count, not by i, so forward references pass. Base 0 is refused;
            // parameter 0 is allowed and ends a chain in checkTypeNames.
            uint32_t base = readIndexBelow(count);
            if (base == 0)
                verifyError(kCpoolIndexOutOfRange, number(base), number(count));
            if (m_reader.readU30() != 1)
                verifyError(kCorruptData);
            readIndexBelow(count);
            continue;
        }
        if (fields.ns)
            readIndexBelow(namespaces);
        if (fields.name)
            readIndexBelow(strings);
        if (fields.set)
            readSetIndex();
    }
}

void BytecodeParser::checkTypeNames()
{
    const auto& offsets = m_pool->m_multinameOffsets;
    // The index must not be 0, as offsets[0] is null. Callers keep to this: start begins at 1,
    // parseMultinames refused base 0, and the walk breaks on parameter 0.
    auto isTypeName = [&](uint32_t index) { return *offsets[index] == uint8_t(MultinameKind::TypeName); };
    // Base and parameter of a typename entry, read again from its checked bytes.
    auto fields = [&](uint32_t index, uint32_t* base, uint32_t* parameter) {
        BlockReader r(m_core, offsets[index] + 1, m_pool->blockEnd());
        *base = r.readU30();
        r.readU30();
        *parameter = r.readU30();
    };
    // mark[i] == start: index i is on the chain from 'start'; kChecked: the
    // chain from i is known to end without a repeat, so a later chain that
    // reaches i stops there (each typename has one parameter, so chains are
    // fixed and the check stays linear in the number of typenames).
    constexpr uint32_t kChecked = UINT32_MAX;
    std::vector<uint32_t> mark;
    for (uint32_t start = 1; start < offsets.size(); ++start) {
        if (!isTypeName(start))
            continue;
        uint32_t base, parameter;
        fields(start, &base, &parameter);
        // Tested before the kChecked skip, so a typename already covered by an earlier chain still
        // has its base examined.
        if (isTypeName(base))
            verifyError(kCorruptData);
        if (mark.empty())
            mark.assign(offsets.size(), 0);
        if (mark[start] == kChecked)
            continue;
        mark[start] = start;
        std::vector<uint32_t> chain {start};
        // If 5 has parameter 7 and 7 has parameter 5, the walk from 5 marks both with 5, then
        // meets mark[5] == 5 and fails. A parameter that is no typename is marked too, and then
        // ends the loop.
        for (uint32_t current = start; isTypeName(current);) {
            fields(current, &base, &parameter);
            if (parameter == 0 || mark[parameter] == kChecked)
                break;
            if (mark[parameter] == start)
                verifyError(kCorruptData);
            mark[parameter] = start;
            chain.push_back(parameter);
            current = parameter;
        }
        // Between chains a mark is thus either 0 or kChecked, so a mark equal to start can only
        // come from the current walk.
        for (uint32_t index : chain)
            mark[index] = kChecked;
    }
}

} // namespace qorex
