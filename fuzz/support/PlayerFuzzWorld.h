#pragma once
// The collector, player core, security realm and movie a player fuzzer keeps
// for its whole run: the heap and collector made with the world (on the
// first input), the player's part inside the collector (the process ends
// with the run, so nothing is torn down).

#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"

#include <memory>
#include <string_view>

struct PlayerFuzzWorld {
    PlayerFuzzWorld()
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 4096;
        KKgc::GCHeap::init(config);
        gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), KKgc::GCConfig {});
    }

    // The core (its trace dropped), the realm and a movie; called once,
    // inside the collector.
    void makePlayer(bool debugging)
    {
        core = std::make_unique<coreplayer::PlayerOxmCore>(gc.get(), nullptr, debugging);
        core->setHeadlessTraceSink([](std::string_view) { });
        realm = std::make_unique<coreplayer::SecurityRealm>(gc.get());
        movie = std::make_unique<coreplayer::ScriptMovie>(gc.get(), realm.get(), "app:/fuzz.qvx", 32);
    }

    std::unique_ptr<KKgc::GC> gc;
    std::unique_ptr<coreplayer::PlayerOxmCore> core;
    std::unique_ptr<coreplayer::SecurityRealm> realm;
    std::unique_ptr<coreplayer::ScriptMovie> movie;
};

// One input's entry into the run's world: the world is made on the first
// input, then the heap frame and the collector entry last as long as this
// object, and the player is made inside them once.
class PlayerFuzzEntry {
public:
    explicit PlayerFuzzEntry(bool debugging = false) : m_world(world()), m_enter(m_world.gc.get())
    {
        if (!m_world.core)
            m_world.makePlayer(debugging);
    }
    coreplayer::PlayerOxmCore* core() const { return m_world.core.get(); }
    coreplayer::ScriptMovie& movie() const { return *m_world.movie; }

private:
    static PlayerFuzzWorld& world()
    {
        static PlayerFuzzWorld* made = new PlayerFuzzWorld;
        return *made;
    }

    PlayerFuzzWorld& m_world;
    KKgc::HeapEnterFrame m_frame;
    KKgc::GCAutoEnter m_enter;
};
