// Any bytes handed to a player toplevel's readObject (tag data, decoded
// values) give a value or a script error, never a crash, a hang or a read
// past the source's end.

#include "gc/collector/GC.h"
#include "gc/collector/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/enter/GCAutoEnter.h"
#include "gc/enter/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/serialization/NativeByteStreams.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// One core for the run, made on the first input and kept (the process ends with the run).
struct World {
    World()
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 4096;
        KKgc::GCHeap::init(config);
        gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), KKgc::GCConfig {});
    }
    std::unique_ptr<KKgc::GC> gc;
    std::unique_ptr<coreplayer::PlayerOxmCore> core;
    std::unique_ptr<coreplayer::SecurityRealm> realm;
    std::unique_ptr<coreplayer::ScriptMovie> movie;
};

World* g_world;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_world)
        g_world = new World;
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(g_world->gc.get());
    if (!g_world->core) {
        g_world->core = std::make_unique<coreplayer::PlayerOxmCore>(g_world->gc.get(), nullptr, false);
        g_world->core->setHeadlessTraceSink([](std::string_view) { });
        g_world->realm = std::make_unique<coreplayer::SecurityRealm>(g_world->gc.get());
        g_world->movie = std::make_unique<coreplayer::ScriptMovie>(g_world->gc.get(), g_world->realm.get(), "app:/fuzz.qvx", 32);
    }
    coreplayer::PlayerOxmCore* core = g_world->core.get();
    qorex::ExceptionFrame exceptions(core);
    coreplayer::MemoryByteSource source(data, size);
    try {
        coreplayer::PlayerToplevel* toplevel = core->toplevelFor(*g_world->movie);
        toplevel->readObject(3, source);
    } catch (const qorex::ScriptException&) {
        exceptions.beginCatch();
    }
    if (source.position() > size)
        std::abort();
    return 0;
}
