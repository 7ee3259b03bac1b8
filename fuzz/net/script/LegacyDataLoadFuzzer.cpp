// The data path of legacy loads over arbitrary bytes arriving in pieces:
// a LoadVars-style receiver collects them, reads them as text at the end
// (a byte-order mark decides the form) and hands the text to its onData,
// which decodes it as URL-encoded variables into a new object. Whatever
// the pieces, the object's "_bytesLoaded" is the byte count, and from
// version 6 the text onData hears is that of the whole response read at
// once, never holding a zero byte. The first byte picks the content
// version, the piece size and whether the load fails.

#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ValueConversions.h"
#include "net/script/legacyloads/LegacyDataLoad.h"
#include "net/script/legacyloads/LegacyLoadObject.h"
#include "net/script/legacyloads/LegacyLoads.h"
#include "net/script/legacyloads/LoadedText.h"
#include "player/core/player/CorePlayer.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using namespace coreplayer;

namespace {

// onData: keeps the text and decodes it into a new object.
class OnData final : public legacy::NativeHandler {
public:
    explicit OnData(CorePlayer& player) : m_player(player) { }
    void call(legacy::NativeCall& call) override
    {
        ++calls;
        const legacy::ScriptAtom text = call.arg(0);
        heard = text.isUndefined() ? std::nullopt : std::optional<std::string>(text.toCStringCopy());
        if (heard) {
            legacy::ScriptObject* variables = call.heap.makeObject();
            m_player.decodeURLVariables(variables, heard->c_str(), false, call.heap.contentVersion(), false, false, nullptr,
                false);
        }
    }
    int calls = 0;
    std::optional<std::string> heard;

private:
    CorePlayer& m_player;
};

struct World {
    World()
        : fixture(std::make_unique<test::TreeFixture>())
        , loads(*fixture->player, path, nullptr)
        , onData(*fixture->player)
    {
    }
    std::unique_ptr<test::TreeFixture> fixture;
    legacy::DirectCallPath path;
    LegacyLoads loads;
    OnData onData;
};

World* g_world;
size_t g_runs = 0;
// The heap keeps every string it made until it goes: a fresh world now and
// then keeps the run's memory bounded.
constexpr size_t kRunsPerWorld = 20000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (!g_world || ++g_runs % kRunsPerWorld == 0) {
        delete g_world;
        g_world = new World;
    }
    World& w = *g_world;
    legacy::ScriptHeap& heap = w.fixture->player->legacyHeap();
    const uint8_t mode = data[0];
    static constexpr int32_t kVersions[] = { 5, 6, 8, 10 };
    const int32_t version = kVersions[mode & 3];
    const size_t piece = size_t((mode >> 2) & 31) + 1;
    const bool fails = (mode & 0x80) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    heap.setContentVersion(version);
    legacy::ScriptObjectRoot target(heap.makeObject());
    target->setMemberByName("onData", legacy::ScriptAtom::object(heap.makeNativeFunction(&w.onData, 0)));
    LegacyLoadObject* receiver = LegacyLoadObject::make(w.path, target.get(), nullptr);
    receiver->retain();
    w.onData.calls = 0;
    {
        LegacyDataLoad load(w.loads, LoadTarget::ofObject(receiver), receiver);
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const size_t n = std::min(piece, bytes.size() - at);
            load.streamData(reinterpret_cast<const uint8_t*>(bytes.data() + at), n);
            load.progress(int64_t(at + n), int64_t(bytes.size()), false);
        }
        if (target->getMember("_bytesLoaded").numberValue() != double(bytes.size()) && !bytes.empty())
            std::abort();
        if (fails)
            load.failed(version);
        else
            load.complete(version);
        if (w.onData.calls != 1 || !load.ended())
            std::abort();
    }
    receiver->release();
    if (fails || bytes.empty()) {
        if (w.onData.heard)
            std::abort();
        return 0;
    }
    if (version >= 6) {
        const std::optional<std::string> whole = loadedText(bytes);
        if (w.onData.heard != whole || (whole && whole->find('\0') != std::string::npos))
            std::abort();
    }
    return 0;
}
