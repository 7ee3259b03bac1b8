// Any bytes read as an AMF3 value by telemetry's reader give a value or a
// stated error; a value becomes script values, which go back to AMF3 bytes
// that read again. Never a crash, a leak, a hang or a read past the input.

#include "fuzz/support/PlayerFuzzWorld.h"
#include "player/vm/telemetry/ScriptAmf3.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace services::telemetry;

namespace {

// One value of 'bytes', read in 'context' (whose tables hold its traits).
bool readOne(Amf3Context& context, const uint8_t* data, size_t size, Amf3Value& out)
{
    auto* stream = new Amf3ByteArray(&context);
    const Amf3Value held = Amf3Value::object(stream);
    stream->write(data, size);
    stream->setReadPosition(0);
    const bool read = stream->readValue(out);
    if (!read && stream->error() == amf3::kNoError && stream->available() && *data <= amf3::kLastMarker)
        std::abort();
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Amf3OwnedContext context;
    Amf3Value root;
    if (!size || !readOne(context, data, size, root))
        return 0;
    PlayerFuzzEntry entry;
    coreplayer::PlayerOxmCore* core = entry.core();
    qorex::ExceptionFrame exceptions(core);
    try {
        coreplayer::PlayerToplevel* toplevel = core->toplevelFor(entry.movie());
        const qorex::Atom value = coreplayer::fromAmf(root, toplevel);
        std::vector<uint8_t> bytes;
        coreplayer::writeAmf(bytes, toplevel, value);
        Amf3OwnedContext again;
        Amf3Value back;
        if (!readOne(again, bytes.data(), bytes.size(), back))
            std::abort();
        back.reset();
        again.readerTables->clearObjects();
    } catch (const qorex::ScriptException&) {
        exceptions.beginCatch();
    }
    root.reset();
    context.readerTables->clearObjects();
    return 0;
}
