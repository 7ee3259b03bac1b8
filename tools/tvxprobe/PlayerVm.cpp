#include "tools/tvxprobe/PlayerVm.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/enter/GCAutoEnter.h"
#include "gc/enter/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "player/events/uncaught/UncaughtErrors.h"
#include "player/host/PlayerScopes.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/exec/loading/BuiltinRuntime.h"

namespace qorex::tvxprobe {

namespace {

KKgc::GCConfig collectorConfig(uint32_t mode)
{
    KKgc::GCConfig config;
    if (mode)
        config.mode = mode;
    return config;
}

} // namespace

struct PlayerVm::State {
    struct HeapScope {
        HeapScope()
        {
            KKgc::GCHeapConfig config;
            config.initialPages = 1024;
            KKgc::GCHeap::init(config);
        }
        ~HeapScope() { KKgc::GCHeap::destroy(); }
    };

    State(bool debugging, uint32_t gcMode, const std::string& movieURL, int32_t contentVersion)
        : gc(KKgc::GCHeap::instance(), collectorConfig(gcMode)), core(&gc, nullptr, debugging), realm(&gc),
          movie(&gc, &realm, movieURL, contentVersion)
    { }
    ~State() { realm.clear(); }

    HeapScope heap;
    KKgc::HeapEnterFrame frame;
    KKgc::GC gc;
    KKgc::GCAutoEnter enter {&gc};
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
