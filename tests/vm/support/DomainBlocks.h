#pragma once
// Blocks parsed into real domains: a fixture with a core, names, and a block
// whose script defines one class (based on Object) and optionally a public
// and a private global slot, so every kind of definition is registered the
// way the loader registers it.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/BlockParsing.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BytecodeParser.h"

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

class DomainTestBase : public CoreTest {
protected:
    PoolObject* parseInto(Domain* domain, const tvx::Block& block)
    {
        std::vector<uint8_t> bytes = tvx::writeBlock(block);
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        return BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, domain, &plain, 0);
    }
    // A root domain holding the public class Object.
    Domain* newRootDomain()
    {
        Domain* root = Domain::create(core(), nullptr);
        parseInto(root, makeObjectLibraryBlock());
        return root;
    }
    String* str(const char* text) { return core()->internStringLatin1(text); }
    Namespace* package(const char* uri, int32_t versionIndex = 0)
    {
        return core()->internNamespace(
            core()->newNamespace(core()->internStringLatin1(uri), NamespaceKind::Public, versionIndex));
    }
    // The instance type the block itself made for <package>::<className>.
    Traits* ownType(PoolObject* pool, const char* package, const char* className)
    {
        return pool->getOwnNamedTraits(Multiname(this->package(package), str(className)));
    }
    MethodInfo* scriptInit(PoolObject* pool) { return pool->getMethodInfo(2); }
};

} // namespace qorex::test
