#pragma once
// What a block parsed by the runtime itself brings along: the native method
// and class entries of its library (by method id and by class index) and
// the compiled-block descriptor whose method table holds the functions
// compiled ahead of time. A block without native entries and without a
// descriptor is parsed as plain bytecode.

#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"

#include <cstdint>
#include <memory>

namespace qorex {

class OxmCore;

// Input table entry; a table ends at an entry whose method id is -1.
struct NativeMethodEntry {
    void (*implementation)() = nullptr;
    uintptr_t extra = 0;
    void (*thunk)() = nullptr;
    int32_t methodId = -1;
};

// Input table entry; a table ends at an entry whose class index is -1. A
// size of 0 means the default size.
struct NativeClassEntry {
    void (*createClassClosure)() = nullptr;
    int32_t classIndex = -1;
    uint16_t classSize = 0;
    uint16_t classSlotOffset = 0;
    uint16_t instanceSize = 0;
    uint16_t instanceSlotOffset = 0;
    uint8_t flags[3] = {};
};

class NativeInitializer {
public:
    // 'versionedURIs' (zero-terminated strings ended by an empty one, or
    // null) are added to the core's versioned URIs.
    NativeInitializer(OxmCore* core, const char* versionedURIs, const CompiledBlockDescriptor* descriptor,
                      uint32_t methodEntryCount, uint32_t classEntryCount);
    ~NativeInitializer();
    NativeInitializer(const NativeInitializer&) = delete;
    NativeInitializer& operator=(const NativeInitializer&) = delete;

    // Enter the tables by id and index; ids beyond the counts are ignored.
    void fillInMethods(const NativeMethodEntry* table);
    void fillInClasses(const NativeClassEntry* table);
    // Frees the two entry arrays.
    void release();

    OxmCore* core() const { return m_core; }
    const CompiledBlockDescriptor* descriptor() const { return m_descriptor; }
    // Null when there is no entry for the id or index.
    const NativeMethodEntry* methodEntry(uint32_t methodId) const;
    const NativeClassEntry* classEntry(uint32_t classIndex) const;
    bool hasNativeEntries() const { return m_nativeEntryCount != 0; }
    // The function compiled for method 'methodId', or null.
    CompiledMethod compiledMethod(uint32_t methodId) const;
    // For a block the build generated, which a test parses with every check:
    // the naming checks of its types (overrides, duplicate names, slots of
    // interfaces) wait for each type's resolution, which makes them again.
    void deferNamingChecks() { m_namingChecksDeferred = true; }
    bool namingChecksDeferred() const { return m_namingChecksDeferred; }

private:
    OxmCore* m_core;
    const CompiledBlockDescriptor* m_descriptor;
    std::unique_ptr<NativeMethodEntry[]> m_methods;
    std::unique_ptr<NativeClassEntry[]> m_classes;
    uint32_t m_methodEntryCount;
    uint32_t m_classEntryCount;
    uint32_t m_nativeEntryCount = 0;
    bool m_namingChecksDeferred = false;
};

} // namespace qorex
