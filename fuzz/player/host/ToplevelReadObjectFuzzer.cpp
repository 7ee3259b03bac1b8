// Any bytes handed to a player toplevel's readObject (tag data, decoded
// values) give a value or a script error, never a crash, a hang or a read
// past the source's end.

#include "fuzz/support/PlayerFuzzWorld.h"
#include "player/vm/serialization/NativeByteStreams.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerFuzzEntry entry;
    coreplayer::PlayerOxmCore* core = entry.core();
    qorex::ExceptionFrame exceptions(core);
    coreplayer::MemoryByteSource source(data, size);
    try {
        coreplayer::PlayerToplevel* toplevel = core->toplevelFor(entry.movie());
        toplevel->readObject(3, source);
    } catch (const qorex::ScriptException&) {
        exceptions.beginCatch();
    }
    if (source.position() > size)
        std::abort();
    return 0;
}
