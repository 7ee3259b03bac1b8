#pragma once
// The builtin block loaded into a core and the core's first Toplevel.
// initBuiltins parses the block with its native method and class tables
// and gives the builtin types their codes (the null and void types made);
// initTopLevel builds the Object and Class class objects by hand, makes the
// block's script environments and the global object, and makes every other
// builtin class object on first request (the Toplevel's class table asks
// this object): dispatch tables over its base class's, the class's native
// factory (or the plain one), then its class initializer.
//
// Blocks with natives not bound yet load only with the core's
// allowUnboundNatives flag set.

#include "gc/roots/GCRoot.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/exec/domainlookup/DomainManager.h"

#include <cstdint>
#include <memory>

namespace qorex {

class BytecodeEnv;
class ClassClosure;
class Domain;
class DomainEnv;
class OxmCore;
class OxmObject;
class PoolObject;
class ScriptEnv;
class Toplevel;
struct CompiledBlockDescriptor;
struct NativeClassEntry;
struct NativeMethodEntry;
class XmlSupport;

// What the generator emits for a block: its descriptor and its two tables.
struct BuiltinBlockTables {
    const CompiledBlockDescriptor* descriptor = nullptr;
    const NativeMethodEntry* methods = nullptr;
    const NativeClassEntry* classes = nullptr;
    uint32_t methodCount = 0;
    uint32_t classCount = 0;
    // The XML classes' part of each Toplevel (null: E4X names raise VerifyError 1107).
    std::unique_ptr<XmlSupport> (*makeXmlSupport)(Toplevel* toplevel) = nullptr;
};

class BuiltinRuntime final : public BuiltinClassSource {
public:
    // Loads the block into 'domain' and makes the first Toplevel; errors of
    // parsing and of the initializers propagate as script errors.
    BuiltinRuntime(OxmCore* core, Domain* domain, const BuiltinBlockTables& tables);
    ~BuiltinRuntime() override;
    BuiltinRuntime(const BuiltinRuntime&) = delete;
    BuiltinRuntime& operator=(const BuiltinRuntime&) = delete;

    PoolObject* pool() const { return m_rooted.pool; }
    DomainEnv* domainEnv() const { return m_rooted.domainEnv; }
    BytecodeEnv* env() const { return m_rooted.env; }
    Toplevel* toplevel() const { return m_rooted.toplevel; }
    ScriptEnv* entryScript() const { return m_rooted.entryScript; }
    OxmObject* global() const;
    DomainManager& domains() { return m_domains; }

    ClassClosure* findClass(const Multiname& name) override;

private:
    void initBuiltins(Domain* domain, const BuiltinBlockTables& tables);
    void initTopLevel(Domain* domain, const BuiltinBlockTables& tables);
    void makeObjectAndClass();
    void makeCoreClasses();
    ClassClosure* makeClass(uint32_t id);
    ClassClosure* classOfInstanceTraits(Traits* itraits);
    void runClassInit(ClassClosure* cls);

    OxmCore* m_core;
    DomainManager m_domains;
    struct Rooted {
        PoolObject* pool = nullptr;
        DomainEnv* domainEnv = nullptr;
        BytecodeEnv* env = nullptr;
        Toplevel* toplevel = nullptr;
        ScriptEnv* entryScript = nullptr;
    } m_rooted;
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::unique_ptr<XmlSupport> m_xmlSupport;   // outlives the toplevel's use of it
};

} // namespace qorex
