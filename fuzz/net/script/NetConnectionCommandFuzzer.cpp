// A legacy NetConnection's handling of one received command message over
// any bytes: replies, "onStatus" and the server's own calls reach the
// script object's natives (a status listener and a client method), and
// nothing is sent on a connection without a transport. A message whose
// values do not begin with a name and two more values is refused. The
// first byte picks the content version (5 to 10) and, with its top bit,
// the AMF3 command kind (17), whose values follow a 0 byte.

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/LegacyHeapWorld.h"
#include "base/Clock.h"
#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/NetConnectionSession.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Counts its calls; the client method answers a string.
class Listener final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override
    {
        ++calls;
        if (call.id == 1)
            call.result = call.heap.string("answer");
    }
    int calls = 0;
};

struct World : fuzz::LegacyHeapWorld {
    using LegacyHeapWorld::LegacyHeapWorld;
    Listener listener;
};

// Whether the bytes begin with a string and two more whole values.
bool wellFormedHead(legacy::ScriptHeap& heap, const uint8_t* data, size_t size)
{
    legacy::Amf0Writer reader(data, size, heap);
    for (int i = 0; i < 3; ++i) {
        legacy::ScriptAtom value;
        reader.writeTopValue(value);
        if (reader.stream().failed() || (i == 0 && !value.isString()))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    World world(5 + data[0] % 6);
    coreplayer::NetConnectionList list(base::Clock::system());
    legacy::ScriptObject* object = legacy::constructGlobalByName(world.heap, "NetConnection", world.heap.makeObject());
    fuzz::fuzzCheck(object != nullptr);
    object->setMemberByName("onStatus", legacy::ScriptAtom::object(world.heap.makeNativeFunction(&world.listener, 0)));
    object->setMemberByName("greet", legacy::ScriptAtom::object(world.heap.makeNativeFunction(&world.listener, 1)));
    auto session = std::make_unique<coreplayer::NetConnectionSession>(list, world.heap, object,
        coreplayer::NetConnectionSession::Kind::Null);
    const bool amf3 = (data[0] & 0x80) != 0;
    const bool handled = session->handleCommand(data + 1, size - 1, amf3 ? 17 : 20);
    if (amf3 && (size < 2 || data[1] != 0))
        fuzz::fuzzCheck(!handled);
    else if (!wellFormedHead(world.heap, data + 1 + (amf3 ? 1 : 0), size - 1 - (amf3 ? 1 : 0)))
        fuzz::fuzzCheck(!handled);
    fuzz::fuzzCheck(session->pendingCallCount() == 0);
    fuzz::fuzzCheck(world.listener.calls <= 1);
    session.reset();
    fuzz::fuzzCheck(object->nativeData() == nullptr);
    return 0;
}
