#pragma once
// The run-time environment of a domain for one Toplevel. Its chain mirrors
// the domain's (entry 0 itself, then the base environment's chain), and it
// owns the domain memory: the flat byte range the memory opcodes address.
//
// The domain memory is either the environment's own zero-filled block of
// kDefaultDomainMemorySize bytes or the bytes of a subscribed byte array,
// which calls setMemoryRange (through bytesChanged) whenever its bytes move
// or change length. memoryBase() and memorySize() are valid until then.

#include "vm/core/domain/ByteArraySubscriber.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class Domain;
class HeapHashtable;
class MethodInfo;
class OxmCore;
class ScriptEnv;
class Toplevel;

constexpr uint32_t kDefaultDomainMemorySize = 1024;
constexpr uint32_t kMaxDomainMemorySize = 2147483647;

class DomainEnv final : public ByteArraySubscriber {
public:
    // Also entered, weakly, in the core's list of domain environments.
    static DomainEnv* create(OxmCore* core, Domain* domain, DomainEnv* base);
    ~DomainEnv() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    OxmCore* core() const { return m_core; }
    Domain* domain() const { return m_domain; }
    DomainEnv* base() const { return m_count > 1 ? m_chain[1] : nullptr; }
    int32_t chainLength() const { return m_count; }
    DomainEnv* chainAt(int32_t position) const { return m_chain[position]; }

    // This environment's Toplevel, else the first one along the chain; null when none has one.
    Toplevel* toplevel() const;
    void setToplevel(Toplevel* toplevel);

    // The script environment entered for a defining script's initializer; null when none is.
    ScriptEnv* scriptEnv(MethodInfo* initializer) const;
    void addScriptEnv(MethodInfo* initializer, ScriptEnv* env);

    // A source's bytes become the domain memory; false, changing nothing,
    // when the source refuses (shorter than the default block). Null returns
    // to the zero-filled default block.
    bool setDomainMemory(DomainMemorySource* source);
    DomainMemorySource* memoryObject() const { return m_memoryObject; }
    // A size below the default block's selects the default block; larger
    // sizes are limited to kMaxDomainMemorySize. Records the size in
    // kilobytes to the core's telemetry when it is active.
    void setMemoryRange(uint8_t* base, uint32_t size);
    void bytesChanged(uint8_t* array, uint32_t length) override { setMemoryRange(array, length); }

    uint8_t* memoryBase() const { return m_memoryBase; }
    uint32_t memorySize() const { return m_memorySize; }
    // Whether 'width' bytes at the unsigned address 'address' lie within the
    // domain memory; computed without wrap-around for any address.
    bool memoryRangeFits(uint32_t address, uint32_t width) const;

private:
    DomainEnv(OxmCore* core, Domain* domain, DomainEnv* base, uint8_t* defaultMemory);
    void useDefaultMemory();

    OxmCore* m_core;
    HeapHashtable* m_scriptEnvs = nullptr;   // initializer -> ScriptEnv, both tagged 7
    Domain* m_domain;
    Toplevel* m_toplevel = nullptr;
    uint8_t* m_defaultMemory;   // plain memory, owned
    uint8_t* m_memoryBase;
    uint32_t m_memorySize;
    DomainMemorySource* m_memoryObject = nullptr;
    int32_t m_count;
    DomainEnv* m_chain[1];
};

} // namespace qorex
