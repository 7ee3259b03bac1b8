// A debugger's requests to a player without a script core, as frames from
// outside, with debug-information files and movie removals between them:
// random movie indexes, module ids, lines, object ids and option values
// reach the movie list, its breakpoints and the option table, and the
// legacy objects' ids (an object, a clip and a gone one have ids, handed
// out first, so small ids meet them) through the focus requests, whose
// property writes reach the host, and the watch requests (the object has a
// member "a" to watch), and the value, frame and write requests (the
// root is legacy content: id 0 reads and writes paths, and the running
// context's frame is the object's). Never a crash or a read past anything;
// the movie list only ever grows, by at most one slot a file, and every
// listed movie's breakpoints name one of its own modules; a property is
// written only to the clip.
//
// Input: records of one op byte and a u16 length, then that many bytes:
// op % 3 == 0 a frame (type word and payload, as the socket thread hands
// it on), 1 a debug-information file for movie (length % 4), 2 the removal
// of movie (first byte % 4).

#include "fuzz/support/FuzzBytes.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/connection/DebuggerEventQueue.h"
#include "services/debugger/player/PlayerDebugger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace services::debugger;

struct QuietHost final : PlayerDebuggerHost {
    bool debuggingEnabled() override { return false; }
    coreplayer::DebuggerSettings readSettings() override { return {}; }
    void writeSettings(const coreplayer::DebuggerSettings&) override { }
    std::optional<std::string> promptHost() override { return std::nullopt; }
    int listenForDebugger(const std::string&, uint16_t) override { return -1; }
    int32_t contentVersion() override { return 13; }
    std::string rootUrl() override { return "app:/main.qvx"; }
    legacy::ScriptHeap* legacyHeap() override { return &heap; }
    bool clipProperty(legacy::ScriptObject& clip, int32_t index, legacy::ScriptAtom& out) override
    {
        out = heap.number(index);
        return &clip == focusClip;
    }
    void setClipProperty(legacy::ScriptObject& clip, int32_t, const legacy::ScriptAtom&) override { wrongWrites += &clip != focusClip; }
    bool legacyContent() override { return true; }
    bool legacyVariable(std::string_view path, legacy::ScriptAtom& out) override
    {
        out = heap.string(path);
        return path == "a";
    }
    legacy::ScriptObject* legacyActivation(int32_t depth) override { return depth == 0 ? activation : nullptr; }
    NamedClips legacyChildClips(legacy::ScriptObject& clip) override { return { { "child", focusClip } }; }

    legacy::ScriptHeap heap;
    legacy::ScriptObject* focusClip = nullptr;
    legacy::ScriptObject* activation = nullptr;
    int wrongWrites = 0;
};

struct Timeline final : legacy::ScriptTimeline { };

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzBytes input { data, size };
    QuietHost host;
    Timeline timeline;
    host.focusClip = timeline.ensureClipObject(host.heap);
    auto agent = std::make_shared<coreplayer::PlayerDebuggerAgent>();
    PlayerDebugger player(host, agent, true, 7935, "127.0.0.1");
    legacy::ScriptObject* watchable = host.heap.makeObject();
    watchable->setNumberMemberByName("a", 1);
    host.activation = watchable;
    {
        Timeline gone;
        LegacyReports& reports = *player.legacyReports();
        reports.idOf(watchable);
        reports.idOf(host.focusClip);
        reports.idOf(gone.ensureClipObject(host.heap));
    }
    DebuggerEventQueue* queue = agent->queueOf(player.playerId());
    check(queue != nullptr);
    int movies[4] = {};
    size_t listed = 0;
    size_t files = 0;
    while (input.n) {
        const uint8_t op = input.byte();
        size_t length = input.byte();
        length |= size_t(input.byte()) << 8;
        length = std::min(length, input.n);
        const uint8_t* bytes = input.p;
        input.p += length;
        input.n -= length;
        switch (op % 3) {
        case 0:
            queue->push(DebuggerEvent::message(bytes, length));
            player.processEvents();
            player.reportProperties();
            player.sendMenuState();
            check(host.wrongWrites == 0);
            // A watch on the object's member: in the table exactly while
            // its slot keeps watch flags.
            check(player.legacyReports()->watched("a") == ((watchable->findVariable("a")->annotation & 0xFFFF) != 0));
            break;
        case 1:
            files += player.loadDebugInfo(&movies[length % 4], "app:/m.qvx", bytes, length) ? 1 : 0;
            break;
        default:
            player.movieRemoved(&movies[length ? bytes[0] % 4 : 0]);
            break;
        }
        const DebuggerMovies& list = player.movies();
        check(list.size() >= listed && list.size() <= files);
        listed = list.size();
        for (size_t i = 0; i < list.size(); ++i) {
            const DebuggerMovie* movie = list.at(i);
            if (!movie)
                continue;
            for (uint32_t location : movie->breakpoints) {
                bool own = false;
                for (const MovieModule& module : movie->modules)
                    own = own || module.id == (location & 0xFFFF);
                check(own);
            }
        }
    }
    return 0;
}
