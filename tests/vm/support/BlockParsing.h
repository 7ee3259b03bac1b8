#pragma once
// Parsing blocks outside a full runtime: a rooted domain to load them into,
// and a block defining the public class Object, which blocks naming "Object"
// as a base need in their domain first.

#include "gc/roots/GCRoot.h"
#include "tools/tvx/PoolBuilder.h"
#include "tools/tvx/TvxBlock.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::test {

// A root domain kept alive by root memory for as long as the object lives.
class RootedDomain {
public:
    explicit RootedDomain(OxmCore* core) : m_root(core->gc(), m_domain, sizeof m_domain)
    {
        m_domain[0] = Domain::create(core, nullptr);
    }
    Domain* domain() const { return m_domain[0]; }

private:
    Domain* m_domain[1] = {};
    KKgc::GCRoot m_root;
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
