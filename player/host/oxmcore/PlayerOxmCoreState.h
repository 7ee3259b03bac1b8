#pragma once
// The parts of PlayerOxmCore that its source files share: the root memory
// and what the builtin start-up installs.

#include "gc/rooted/RootedPointerArray.h"
#include "player/host/oxmcore/PlayerEnvironmentHooks.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"

namespace coreplayer {

// Every package of both blocks.
inline constexpr int32_t kMaxPackageNames = 64;

struct PlayerOxmCore::Rooted {
    qorex::String* constants[kConstantStringCount];
    qorex::String* packages[kMaxPackageNames];
    qorex::Domain* builtinDomain;
    qorex::Domain* playerDomain;
    qorex::PoolObject* playerPool;
};

// The execution manager and hooks the builtin start-up installs, made first
// and torn down last.
struct PlayerOxmCore::Startup {
    explicit Startup(PlayerOxmCore* core) : manager(qorex::ExecutionManager::install(core)), deferred(core->gc())
    {
        hooks.setCore(core);
        manager->setBytecodeSupport(&bytecode);
    }
    PlayerEnvironmentHooks hooks;
    std::unique_ptr<qorex::ExecutionManager> manager;
    qorex::InterpreterSupport bytecode;
    // Deferred script initializers: code context and script environment, in pairs.
    KKgc::RootedPointerArray deferred;
    int32_t packageCount = 0;
};

} // namespace coreplayer
