#pragma once
// A core with a definition domain for parsing blocks made by the TVX
// writer. The domain keeps its two tables in root memory. A block that
// names "Object" as a base parses after parseObjectLibrary() has put an
// Object class into the domain.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "tools/tvx/PoolBuilder.h"
#include "tools/tvx/TvxBlock.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/pool/DefinitionDomain.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BytecodeParser.h"

#include <vector>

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

    Traits* findNamedTraits(String* name, Namespace* ns) override
    {
        return reinterpret_cast<Traits*>(m_tables->types->get(name, ns));
    }
    MethodInfo* findNamedScript(String* name, Namespace* ns) override
    {
        return reinterpret_cast<MethodInfo*>(m_tables->scripts->get(name, ns));
    }
    void addNamedTraits(String* name, Namespace* ns, Traits* traits) override
    {
        m_tables->types->add(name, ns, uintptr_t(traits));
    }
    void addNamedScript(String* name, Namespace* ns, MethodInfo* script) override
    {
        m_tables->scripts->add(name, ns, uintptr_t(script));
    }

private:
    struct Tables {
        MultinameTable* types;
        MultinameTable* scripts;
    };
    KKgc::GC* m_gc;
    Tables* m_tables;
};

class ParserTest : public CoreTest {
protected:
    void TearDown() override
    {
        m_domain.reset();
        CoreTest::TearDown();
    }

    PoolObject* parseBytes(const std::vector<uint8_t>& bytes, const NativeInitializer* natives)
    {
        return BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain.get(), natives, 0);
    }
    // A plain block, parsed the way the runtime parses its own blocks.
    PoolObject* parseBytes(const std::vector<uint8_t>& bytes)
    {
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        return parseBytes(bytes, &plain);
    }
    PoolObject* parse(const tvx::Block& block) { return parseBytes(tvx::writeBlock(block)); }

    // A block whose script defines the public class Object.
    static tvx::Block objectLibrary()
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
    void parseObjectLibrary() { parse(objectLibrary()); }

    std::unique_ptr<RootedDomain> m_domain = std::make_unique<RootedDomain>(gc());
};

} // namespace qorex::test
