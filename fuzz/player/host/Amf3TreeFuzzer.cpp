// Any bytes read as an AMF3 value tree give a tree or a stated error; a
// tree becomes script values, which go back to a tree and bytes that read
// again. Never a crash, a hang or a read past the input.

#include "fuzz/support/PlayerFuzzWorld.h"
#include "player/vm/telemetry/Amf3Tree.h"
#include "player/vm/telemetry/ScriptAmf3.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    coreplayer::Amf3Tree tree;
    std::string error;
    size_t consumed = 0;
    const coreplayer::Amf3Node* root = coreplayer::readAmf3Tree(data, size, tree, error, &consumed);
    if (!root) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (consumed > size)
        std::abort();
    PlayerFuzzEntry entry;
    coreplayer::PlayerOxmCore* core = entry.core();
    qorex::ExceptionFrame exceptions(core);
    try {
        coreplayer::PlayerToplevel* toplevel = core->toplevelFor(entry.movie());
        const qorex::Atom value = coreplayer::fromAmf(root, toplevel);
        std::vector<uint8_t> bytes;
        if (coreplayer::writeAmf(bytes, toplevel, value)) {
            coreplayer::Amf3Tree again;
            if (!coreplayer::readAmf3Tree(bytes.data(), bytes.size(), again, error))
                std::abort();
        }
    } catch (const qorex::ScriptException&) {
        exceptions.beginCatch();
    }
    return 0;
}
