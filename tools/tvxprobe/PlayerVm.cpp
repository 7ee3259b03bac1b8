#include "tools/tvxprobe/PlayerVm.h"

#include "player/events/uncaught/UncaughtErrors.h"
#include "player/host/PlayerScopes.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "tools/tvxrun/ToolHeap.h"
#include "vm/exec/loading/BuiltinRuntime.h"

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
};

PlayerVm::PlayerVm(bool debugging, uint32_t gcMode, const std::string& movieURL, int32_t contentVersion)
    : m_state(std::make_unique<State>(debugging, gcMode, movieURL, contentVersion))
{ }

PlayerVm::~PlayerVm() = default;

coreplayer::PlayerOxmCore* PlayerVm::core() { return &m_state->core; }

coreplayer::PlayerToplevel* PlayerVm::toplevel() { return m_state->core.toplevelFor(m_state->movie); }

ScriptEnv* PlayerVm::lookupScript() { return toplevel()->libraryScript(); }

DomainManager& PlayerVm::domains() { return m_state->core.builtins()->domains(); }

} // namespace qorex::tvxprobe
