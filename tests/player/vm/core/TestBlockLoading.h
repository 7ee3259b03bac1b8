#pragma once
// A test block compiled into the test program, loaded as a movie's code
// with its native classes bound (a movie's compiled block handed over in its
// reference form gets its compiled bodies, not its native classes).

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <cstdint>
#include <span>

namespace coreplayer::test {

// What a block's generated ids header names: its descriptor, counts and
// native tables.
struct TestBlock {
    const qorex::CompiledBlockDescriptor& descriptor;
    uint32_t methodCount;
    uint32_t classCount;
    const qorex::NativeMethodEntry* methods;
    const qorex::NativeClassEntry* classes;
};

// The block's script in the movie's domain under 'top'. Its initializer has
// not run: the caller keeps the script, then calls initGlobal.
inline qorex::ScriptEnv* prepareTestBlock(PlayerOxmCore& core, PlayerToplevel* top, ScriptMovie& movie,
                                          const TestBlock& block)
{
    using namespace qorex;
    NativeInitializer natives(&core, nullptr, &block.descriptor, block.methodCount, block.classCount);
    natives.fillInMethods(block.methods);
    natives.fillInClasses(block.classes);
    BlockLoader loader(&core, core.builtins()->domains());
    std::span<const uint8_t> bytes(block.descriptor.block, block.descriptor.blockLength);
    DomainEnv* env = movie.domainEnv();
    PoolObject* pool = loader.parseActionBlock(bytes, top, env->domain(), &natives, kMaxApiVersion);
    return loader.prepareActionPool(top, BytecodeEnv::create(pool, top->domainEnvironment()->asCodeContext(), env));
}

// The class whose instance traits are 'itraits': the player library's or
// the builtin block's class of that index, else testClass(i) for class i of
// the test block; null when no class of the pool has them.
template<class TestClass>
qorex::ClassClosure* classOfTraits(PlayerOxmCore& core, PlayerToplevel* top, qorex::Traits* itraits, TestClass&& testClass)
{
    qorex::PoolObject* pool = itraits->pool();
    for (uint32_t i = 0; i < pool->classCount(); ++i) {
        if (pool->getClassTraits(i)->instanceTraits() != itraits)
            continue;
        if (pool == top->playerLibraryPool())
            return top->playerClass(i);
        if (pool == core.builtins()->toplevel()->bytecodeEnv()->pool())
            return top->getBuiltinClass(qorex::BuiltinClassId(i));
        return testClass(i);
    }
    return nullptr;
}

} // namespace coreplayer::test
