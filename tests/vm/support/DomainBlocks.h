#pragma once
// Blocks parsed into real domains: a fixture with a core and names.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/DefinitionBlock.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BytecodeParser.h"

namespace qorex::test {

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
    // The environments of a new root domain and of a child domain below it,
    // stored in kept[0] and kept[1], which the caller roots.
    void newRootAndChildEnvs(void** kept, DomainEnv*& rootEnv, DomainEnv*& childEnv)
    {
        rootEnv = DomainEnv::create(core(), newRootDomain(), nullptr);
        kept[0] = rootEnv;
        childEnv = DomainEnv::create(core(), Domain::create(core(), rootEnv->domain()), rootEnv);
        kept[1] = childEnv;
    }
    String* str(const char* text) { return core()->strings().internStringLatin1(text); }
    Namespace* package(const char* uri, int32_t versionIndex = 0)
    {
        return core()->namespaces().internNamespace(
            core()->namespaces().newNamespace(core()->strings().internStringLatin1(uri), NamespaceKind::Public, versionIndex));
    }
    // The instance type the block itself made for <package>::<className>.
    Traits* ownType(PoolObject* pool, const char* package, const char* className)
    {
        return pool->getOwnNamedTraits(Multiname(this->package(package), str(className)));
    }
    MethodInfo* scriptInit(PoolObject* pool) { return pool->getMethodInfo(2); }
};

} // namespace qorex::test
