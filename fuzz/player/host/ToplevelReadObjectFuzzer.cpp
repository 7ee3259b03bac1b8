// Any bytes handed to a player toplevel's readObject (tag data, decoded
// values) give a value or a script error, never a crash, a hang or a read
// past the source's end.

#include "fuzz/support/PlayerFuzzWorld.h"
#include "gc/enter/GCAutoEnter.h"
#include "gc/enter/HeapEnterFrame.h"
#include "player/host/serialization/NativeByteStreams.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

PlayerFuzzWorld* g_world;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_world)
        g_world = new PlayerFuzzWorld;
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(g_world->gc.get());
    if (!g_world->core)
        g_world->makePlayer(false);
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
