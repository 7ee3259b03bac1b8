/*
 * Builds its two class definitions in memory as a tvx block, writes the block to bytes, parses
 * those into the caller's domain and makes a dispatch table from each class's instance traits. The
 * constructor does this in a fixed order: the native class entry is filled in first because the
 * parse takes it, and the tables come last because they need the parsed pool. The accessors read
 * the tables back from root memory. The collector must outlive the object, since the destructor
 * frees that memory through it.
 */
#pragma once
// The types the Array tests and benchmarks need, without a builtin
// library: a block defining a dynamic Object and a dynamic Array with the
// native size of ArrayObject, parsed into a domain, and one dispatch table
// for each, kept in root memory until destroyed.

#include "tests/vm/support/BlockParsing.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BytecodeParser.h"

namespace qorex::test {

class ArrayTypes {
public:
    ArrayTypes(OxmCore* core, KKgc::GC* gc, DefinitionDomain* domain) : m_gc(gc)
    {
        NativeInitializer natives(core, nullptr, nullptr, 0, 2);
        NativeClassEntry entries[2];
        // Index 1 is Array, the second name in block(); Object at index 0 is given no native size
        // here.
        entries[0].classIndex = 1;
        entries[0].instanceSize = uint16_t(sizeof(ArrayObject));
        natives.fillInClasses(entries);
        std::vector<uint8_t> bytes = tvx::writeBlock(block());
        PoolObject* pool = BytecodeParser::parse(core, bytes.data(), bytes.size(), nullptr, domain, &natives, 0);
        natives.release();
        m_roots = static_cast<Roots*>(gc->allocRootMemory(sizeof(Roots)));
        m_roots->object = tableOf(pool, 0);
        m_roots->array = tableOf(pool, 1);
    }
    ~ArrayTypes() { m_gc->freeRootMemory(m_roots); }
    // Two copies would hold the same root block and free it twice.
    ArrayTypes(const ArrayTypes&) = delete;
    ArrayTypes& operator=(const ArrayTypes&) = delete;

    DispatchTable* arrayTable() const { return m_roots->array; }
    DispatchTable* objectTable() const { return m_roots->object; }
    ArrayMaker maker() const { return {m_gc, m_roots->array, nullptr}; }

private:
    struct Roots {
        DispatchTable* object;
        DispatchTable* array;
    };

    static tvx::Block block()
    {
        tvx::Block b;
        tvx::PoolBuilder pool(b.pool);
        uint32_t names[] = {pool.internPackageQName("", "Object"), pool.internPackageQName("", "Array")};
        // Class i takes method 2i as its instance initializer and 2i + 1 in its class entry:
        // Object has 0 and 1, Array 2 and 3. Method 4 is left for the script.
        b.methods.resize(5);
        for (uint32_t m = 0; m < 5; ++m)
            b.bodies.push_back({m, 1, 1, 0, 1, {0x47}, {}, {}});
        tvx::Trait traits[2];
        for (uint32_t i = 0; i < 2; ++i) {
            tvx::InstanceInfo instance;
            instance.name = names[i];
            // Array names Object as its base, while Object gets name index 0 and so has none.
            instance.superName = i ? names[0] : 0;
            instance.iinit = 2 * i;
            b.instances.push_back(instance);
            b.classes.push_back({2 * i + 1, {}});
            traits[i].name = names[i];
            traits[i].kind = TraitKind::Class;
            traits[i].classIndex = i;
        }
        b.scripts.push_back({4, {traits[0], traits[1]}});
        return b;
    }
    DispatchTable* tableOf(PoolObject* pool, uint32_t classIndex)
    {
        Traits* traits = pool->getClassTraits(classIndex)->instanceTraits();
        traits->resolveSignatures(PoolChecks::Raise);
        return DispatchTable::create(m_gc, traits, nullptr, nullptr, 0);
    }

    KKgc::GC* m_gc;
    Roots* m_roots = nullptr;
};

} // namespace qorex::test
