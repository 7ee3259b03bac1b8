#pragma once
// The process-wide registry of compiled-block descriptors that the 24-byte
// reference form can name, searched in registration order. The runtime
// registers its descriptors at start-up; tests add their own and remove
// them before the descriptor goes away.

#include <cstdint>

namespace qorex {

struct CompiledBlockDescriptor;

class CompiledBlockRegistry {
public:
    static void add(const CompiledBlockDescriptor* descriptor);
    static void remove(const CompiledBlockDescriptor* descriptor);
    // The first descriptor whose identifier equals the 20 bytes at 'identifier', or null.
    static const CompiledBlockDescriptor* find(const uint8_t* identifier);
};

// Registers a descriptor for the lifetime of the guard.
class ScopedCompiledBlock {
public:
    explicit ScopedCompiledBlock(const CompiledBlockDescriptor* descriptor) : m_descriptor(descriptor)
    {
        CompiledBlockRegistry::add(descriptor);
    }
    ~ScopedCompiledBlock() { CompiledBlockRegistry::remove(m_descriptor); }
    ScopedCompiledBlock(const ScopedCompiledBlock&) = delete;
    ScopedCompiledBlock& operator=(const ScopedCompiledBlock&) = delete;

private:
    const CompiledBlockDescriptor* m_descriptor;
};

} // namespace qorex
