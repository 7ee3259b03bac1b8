#include "tools/tvxprobe/PlayerVm.h"

#include "player/events/uncaught/UncaughtErrors.h"
#include "player/entry/PlayerScopes.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "tools/tvxrun/ToolHeap.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/tvx/TvxFormat.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <array>
#include <cstring>
#include <optional>

namespace qorex::tvxprobe {

struct PlayerVm::State {
    State(bool debugging, uint32_t gcMode, const std::string& movieURL, int32_t contentVersion)
        : own(gcMode), core(&own.gc, nullptr, debugging), realm(&own.gc), movie(&own.gc, &realm, movieURL, contentVersion)
    { }
    ~State() { realm.clear(); }

    tvxrun::ToolHeap own;
    coreplayer::PlayerOxmCore core;
    coreplayer::PlayerOxmCoreEnterScope coreScope {&core};
    coreplayer::UncaughtErrorEventDispatcher uncaughtErrors {core};
    coreplayer::SecurityRealm realm;
    coreplayer::ScriptMovie movie;
    std::optional<ScopedCompiledBlock> movieBlock;
};

PlayerVm::PlayerVm(bool debugging, uint32_t gcMode, const std::string& movieURL, int32_t contentVersion,
                   const CompiledBlockDescriptor* movieBlock)
    : m_state(std::make_unique<State>(debugging, gcMode, movieURL, contentVersion))
{
    if (!movieBlock)
        return;
    // Handed over as a movie hands over a block built into the program: its reference form.
    m_state->movieBlock.emplace(movieBlock);
    std::array<uint8_t, kTvxReferenceFormLength> reference {};
    std::memcpy(reference.data() + 4, movieBlock->identifier, kCompiledBlockIdLength);
    m_state->core.decodeBytecodeBlock(reference.data(), reference.size(), m_state->movie, false);
}

PlayerVm::~PlayerVm() = default;

coreplayer::PlayerOxmCore* PlayerVm::core() { return &m_state->core; }

coreplayer::PlayerToplevel* PlayerVm::toplevel() { return m_state->core.toplevelFor(m_state->movie); }

ScriptEnv* PlayerVm::lookupScript() { return toplevel()->libraryScript(); }

DomainManager& PlayerVm::domains() { return m_state->core.builtins()->domains(); }

DomainEnv* PlayerVm::movieDomain() { return m_state->movie.domainEnv(); }

} // namespace qorex::tvxprobe
