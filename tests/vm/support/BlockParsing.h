#pragma once
// Parsing blocks outside a full runtime: a definition domain that keeps its
// two tables in root memory, and a block defining the public class Object,
// which blocks naming "Object" as a base need in their domain first.

#include "gc/collector/GC.h"
#include "tools/tvx/PoolBuilder.h"
#include "tools/tvx/TvxBlock.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/pool/DefinitionDomain.h"

namespace qorex::test {

class RootedDomain final : public DefinitionDomain {
public:
    explicit RootedDomain(KKgc::GC* gc) : m_gc(gc)
    {
        m_tables = static_cast<Tables*>(gc->allocRootMemory(sizeof(Tables)));
        m_tables->types = MultinameTable::create(gc, 8, MultinameTable::Values::Pointers, 0, 1);
        m_tables->scripts = MultinameTable::create(gc, 8, MultinameTable::Values::Pointers, 0, 1);
    }
    ~RootedDomain() override { m_gc->freeRootMemory(m_tables); }

    Traits* findNamedTraits(String* name, Namespace* ns, LookupCache) override
    {
        return reinterpret_cast<Traits*>(m_tables->types->get(name, ns));
    }
    MethodInfo* findNamedScript(String* name, Namespace* ns, LookupCache) override
    {
        return reinterpret_cast<MethodInfo*>(m_tables->scripts->get(name, ns));
    }
    MethodInfo* findNamedScript(const Multiname& name, LookupCache) override
    {
        uintptr_t found = m_tables->scripts->get(name);
        return found == 1 ? nullptr : reinterpret_cast<MethodInfo*>(found);
    }
    MethodInfo* findNamedScriptByName(String* name, LookupCache) override
    {
        return reinterpret_cast<MethodInfo*>(m_tables->scripts->firstByName(name).value);
    }
    void addNamedTraits(String* name, Namespace* ns, Traits* traits) override
    {
        m_tables->types->add(name, ns, uintptr_t(traits));
    }
    void addNamedScript(String* name, Namespace* ns, MethodInfo* script) override
    {
        m_tables->scripts->add(name, ns, uintptr_t(script));
    }
    const void* collectedObject() const override { return nullptr; }

private:
    struct Tables {
        MultinameTable* types;
        MultinameTable* scripts;
    };
    KKgc::GC* m_gc;
    Tables* m_tables;
};

// A block whose script defines the public class Object.
inline tvx::Block makeObjectLibraryBlock()
{
    tvx::Block b;
    tvx::PoolBuilder pool(b.pool);
    uint32_t object = pool.internPackageQName("", "Object");
    b.methods.resize(3);
    tvx::InstanceInfo instance;
    instance.name = object;
    instance.iinit = 0;
    b.instances = {instance};
    b.classes = {{1, {}}};
    tvx::Trait classTrait;
    classTrait.name = object;
    classTrait.kind = TraitKind::Class;
    b.scripts = {{2, {classTrait}}};
    for (uint32_t m = 0; m < 3; ++m)
        b.bodies.push_back({m, 1, 1, 0, 1, {}, {}, {}});
    return b;
}

} // namespace qorex::test
