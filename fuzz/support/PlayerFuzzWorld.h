#pragma once
// The collector, player core, security realm and movie a player fuzzer keeps
// for its whole run: the heap and collector made with the world (on the
// first input), the player's part inside the collector (the process ends
// with the run, so nothing is torn down).

#include "gc/collector/GC.h"
#include "gc/collector/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"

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
