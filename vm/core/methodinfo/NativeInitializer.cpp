#include "vm/core/methodinfo/NativeInitializer.h"

#include "vm/core/coreservices/CoreNamespaces.h"

namespace qorex {

NativeInitializer::NativeInitializer(OxmCore* core, const char* versionedURIs,
                                     const CompiledBlockDescriptor* descriptor, uint32_t methodEntryCount,
                                     uint32_t classEntryCount)
    : m_core(core)
    , m_descriptor(descriptor)
    , m_methods(methodEntryCount ? new NativeMethodEntry[methodEntryCount] : nullptr)
    , m_classes(classEntryCount ? new NativeClassEntry[classEntryCount] : nullptr)
    , m_methodEntryCount(methodEntryCount)
    , m_classEntryCount(classEntryCount)
{
    if (versionedURIs)
        CoreNamespaces::of(core).addVersionedURIs(versionedURIs);
}

NativeInitializer::~NativeInitializer() = default;

void NativeInitializer::fillInMethods(const NativeMethodEntry* table)
{
    for (; table->methodId != -1; ++table) {
        if (table->methodId < 0 || uint32_t(table->methodId) >= m_methodEntryCount)
            continue;
        NativeMethodEntry& slot = m_methods[table->methodId];
        if (slot.methodId == -1)
            ++m_nativeEntryCount;
        slot = *table;
    }
}

void NativeInitializer::fillInClasses(const NativeClassEntry* table)
{
    for (; table->classIndex != -1; ++table) {
        if (table->classIndex < 0 || uint32_t(table->classIndex) >= m_classEntryCount)
            continue;
        NativeClassEntry& slot = m_classes[table->classIndex];
        if (slot.classIndex == -1)
            ++m_nativeEntryCount;
        slot = *table;
    }
}

void NativeInitializer::release()
{
    m_methods.reset();
    m_classes.reset();
    m_methodEntryCount = 0;
    m_classEntryCount = 0;
}

const NativeMethodEntry* NativeInitializer::methodEntry(uint32_t methodId) const
{
    if (methodId >= m_methodEntryCount || m_methods[methodId].methodId == -1)
        return nullptr;
    return &m_methods[methodId];
}

const NativeClassEntry* NativeInitializer::classEntry(uint32_t classIndex) const
{
    if (classIndex >= m_classEntryCount || m_classes[classIndex].classIndex == -1)
        return nullptr;
    return &m_classes[classIndex];
}

CompiledMethod NativeInitializer::compiledMethod(uint32_t methodId) const
{
    if (!m_descriptor || !m_descriptor->methodTable || methodId >= m_descriptor->methodCount)
        return nullptr;
    return m_descriptor->methodTable[methodId];
}

} // namespace qorex
