// Trait lists: the named slots, methods, accessors and classes of a type,
// the metadata they carry, and the registration of script definitions.

#include "vm/core/tvx/BytecodeParser.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolArray.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/TvxFormat.h"

#include <algorithm>
#include <vector>

namespace qorex {

namespace {

constexpr uint32_t kNoMetadata = UINT32_MAX;

struct MethodToBind {
    MethodInfo* method;   // also held by the pool's method list
    uint32_t flags;
};

} // namespace

Traits* BytecodeParser::readTraitList(const TraitListOwner& owner)
{
    uint32_t count = m_reader.readCount();
    if (owner.base && owner.kind == TraitsKind::Interface)
        verifyError(kCannotExtend, owner.name, typeName(owner.base));
    Traits* traits = Traits::create(m_pool, owner.base, owner.nativeSize, owner.slotOffset, owner.definition, owner.kind);
    traits->setNames(owner.ns, owner.name);
    traits->setProtectedNamespace(owner.protectedNs);

    // A type's trait names are resolved, with their checks, when its
    // bindings are made; only a script's are needed now, to register its
    // definitions. A block whose naming checks wait (the build's own) has
    // the other names left unread until then.
    const bool checksWait = m_natives && m_natives->namingChecksDeferred();
    const bool namesWait = !owner.scriptInit && checksWait;
    auto waitingName = [this] {
        uint32_t index = m_reader.readU30();
        if (index == 0 || index >= m_pool->multinameCount())
            verifyError(kCpoolIndexOutOfRange, number(index), number(m_pool->multinameCount()));
        return QualifiedName {index, nullptr, nullptr, nullptr};
    };
    std::vector<MethodToBind> methods;
    for (uint32_t i = 0; i < count; ++i) {
        QualifiedName name = namesWait ? waitingName() : readQualifiedName();
        uint8_t kindByte = m_reader.readU8();
        uint8_t kind = kindByte & kTraitKindMask;
        uint32_t classIndex = 0;
        MethodInfo* method = nullptr;
        switch (TraitKind(kind)) {
        case TraitKind::Slot:
        case TraitKind::Const:
            m_reader.readU30();   // slot id
            m_reader.readU30();   // type name, resolved with the bindings
            if (m_reader.readU30())
                m_reader.readU8();   // value kind, checked when the value is resolved
            break;
        case TraitKind::Method:
        case TraitKind::Getter:
        case TraitKind::Setter:
            m_reader.readU30();   // disp id, ignored
            method = readMethodIndex();
            break;
        case TraitKind::Class:
            m_reader.readU30();   // slot id
            classIndex = m_reader.readU30();
            break;
        default:
            verifyError(kUnsupportedTraitKind, number(kind));
        }

        const uint8_t* metadataList = nullptr;
        uint32_t execPolicy = kNoMetadata;
        bool needsDxns = false;
        if (kindByte & kTraitMetadata) {
            metadataList = m_reader.position();
            readMetadataList(&execPolicy, &needsDxns);
        }

        if (TraitKind(kind) == TraitKind::Class) {
            if (classIndex >= m_pool->classCount())
                verifyError(kClassIndexOutOfRange, number(classIndex), number(m_pool->classCount()));
            Traits* classTraits = m_pool->getClassTraits(classIndex);
            if (!classTraits)
                verifyError(kClassBeforeDefinition, number(classIndex));
            if (owner.scriptInit)
                registerScriptType(name, classTraits->instanceTraits());
            if (metadataList)
                (owner.scriptInit ? classTraits->instanceTraits() : classTraits)->setMetadataPosition(metadataList);
        }
        if (method) {
            m_pool->m_methodNames[uint32_t(method->methodId())] = -int32_t(name.index);
            uint32_t flags = 0;
            if (TraitKind(kind) == TraitKind::Getter)
                flags |= MethodInfo::kGetter;
            if (TraitKind(kind) == TraitKind::Setter)
                flags |= MethodInfo::kSetter;
            if ((kindByte & kTraitFinal) || owner.isFinal)
                flags |= MethodInfo::kFinal;
            if (kindByte & kTraitOverride)
                flags |= MethodInfo::kOverride;
            if (needsDxns)
                flags |= MethodInfo::kNeedsDxns;
            methods.push_back({method, flags});
            if (execPolicy != kNoMetadata)
                applyExecPolicy(execPolicy, method);
        }
        if (owner.scriptInit)
            registerScriptDefinition(name, owner.scriptInit);
    }
    if (owner.isFinal)
        traits->setFinal();
    for (const MethodToBind& m : methods) {
        m.method->setFlags(m.flags);
        if (!m.method->bindToType(traits))
            verifyError(kCorruptData);
        if (traits->isInterface())
            m.method->clearBodyExpected();
    }
    // Naming errors (overrides, duplicate names, slots of interfaces) surface here.
    if (!checksWait)
        traits->generateBindingsFor(PoolChecks::Raise);
    return traits;
}

void BytecodeParser::readMetadataList(uint32_t* execPolicy, bool* needsDxns)
{
    uint32_t count = m_reader.readCount();
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t index = m_reader.readU30();
        if (index >= m_pool->metadataCount())
            verifyError(kCorruptData);
        String* name = metadataName(index);
        if (name == m_needsDxnsName)
            *needsDxns = true;
        else if (name == m_execPolicyName)
            *execPolicy = index;
    }
}

String* BytecodeParser::metadataName(uint32_t metadataIndex)
{
    BlockReader entry(m_core, m_pool->metadataPosition(metadataIndex), m_pool->blockEnd());
    return m_pool->getString(entry.readU30());   // checked by the metadata parse
}

int64_t BytecodeParser::execPolicyThreshold(uint32_t metadataIndex)
{
    constexpr int64_t kUnread = -2;
    if (m_policyThresholds.empty())
        m_policyThresholds.assign(m_pool->metadataCount(), kUnread);
    int64_t& threshold = m_policyThresholds[metadataIndex];
    if (threshold != kUnread)
        return threshold;
    threshold = -1;
    BlockReader entry(m_core, m_pool->metadataPosition(metadataIndex), m_pool->blockEnd());
    entry.readU30();   // name
    uint32_t items = entry.readU30();
    std::vector<uint32_t> keys(items);   // bounded by the block: checked by the metadata parse
    for (uint32_t& key : keys)
        key = entry.readU30();
    uint32_t strings = m_pool->stringCount();
    for (uint32_t key : keys) {
        uint32_t value = entry.readU30();
        if (key >= strings || value >= strings)
            verifyError(kCorruptData);
        if (key == 0 || m_pool->getString(key) != m_osrName)
            continue;
        uint32_t number;
        if (!String::parseIndex(m_pool->getString(value), number))
            verifyError(kCorruptData);
        threshold = number;
    }
    return threshold;
}

void BytecodeParser::applyExecPolicy(uint32_t metadataIndex, MethodInfo* method)
{
    int64_t threshold = execPolicyThreshold(metadataIndex);
    // On-stack replacement is a setting of the execution manager, which does
    // not exist yet: the threshold is checked but not given to the method.
    (void)threshold;
    (void)method;
}

// The namespace a script definition is registered under: the first member
// of the name's set, for the smallest API version among the members.
Namespace* BytecodeParser::registeredNamespace(const QualifiedName& name)
{
    if (name.ns->isPrivate())
        return name.ns;
    if (m_apiVersions.empty()) {
        for (int32_t index = 0; index < kMaxApiVersion; ++index)
            m_apiVersions.push_back(apiVersionFor(m_core->apiSeries(), index));
    }
    auto versionIndexOf = [this](const Namespace* ns) {
        auto found = std::find(m_apiVersions.begin(), m_apiVersions.end(), ns->apiVersion());
        return int32_t(found - m_apiVersions.begin());
    };
    int32_t smallest = versionIndexOf(name.ns);
    if (name.set) {
        for (int32_t i = 1; i < name.set->count(); ++i)
            smallest = std::min(smallest, versionIndexOf(name.set->namespaceAt(i)));
    }
    return m_core->namespaces().getVersionedNamespace(name.ns, smallest);
}

void BytecodeParser::registerScriptDefinition(const QualifiedName& name, MethodInfo* script)
{
    m_pool->addNamedScript(name.name, registeredNamespace(name), script);
}

void BytecodeParser::registerScriptType(const QualifiedName& name, Traits* traits)
{
    Namespace* ns = registeredNamespace(name);
    if (!ns->isPrivate())
        m_pool->addNamedTraits(name.name, ns, traits);
}

} // namespace qorex
