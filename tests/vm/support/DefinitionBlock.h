#pragma once
// A block whose script defines one class (based on Object) and optionally a
// public and a private global slot, so that loading it registers every kind
// of definition the loader registers.

#include "tools/tvx/PoolBuilder.h"
#include "tools/tvx/TvxBlock.h"

namespace qorex::test {

struct DefinitionBlock {
    tvx::Block block;
    uint32_t privateNs = 0;   // pool namespace index of the private slot's namespace
};

// Script 0 (initializer method 2) defines class <package>::<className>
// (instance initializer 0, class initializer 1), then the slots.
inline DefinitionBlock makeDefinitionBlock(const char* package, const char* className, const char* publicSlot = nullptr,
                                           const char* privateSlot = nullptr)
{
    DefinitionBlock d;
    tvx::Block& b = d.block;
    tvx::PoolBuilder pool(b.pool);
    uint32_t name = pool.internPackageQName(package, className);
    b.methods.resize(3);
    tvx::InstanceInfo instance;
    instance.name = name;
    instance.superName = pool.internPackageQName("", "Object");
    instance.iinit = 0;
    b.instances = {instance};
    b.classes = {{1, {}}};
    tvx::Trait classTrait;
    classTrait.name = name;
    classTrait.kind = TraitKind::Class;
    std::vector<tvx::Trait> traits = {classTrait};
    if (publicSlot) {
        tvx::Trait slot;
        slot.name = pool.internPackageQName(package, publicSlot);
        traits.push_back(slot);
    }
    if (privateSlot) {
        d.privateNs = pool.internNamespace(TvxNamespaceKind::Private, "");
        tvx::Trait slot;
        slot.name = pool.internQName(d.privateNs, privateSlot);
        traits.push_back(slot);
    }
    b.scripts = {{2, traits}};
    for (uint32_t m = 0; m < 3; ++m)
        b.bodies.push_back({m, 1, 1, 0, 1, {}, {}, {}});
    return d;
}

} // namespace qorex::test
