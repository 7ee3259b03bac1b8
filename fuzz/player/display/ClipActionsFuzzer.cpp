// A placed clip's clip-action block read and walked for every event: each
// queued block lies inside the input, none is queued past a malformed
// length, and nothing reads past the bytes. The first byte picks the
// movie's version (bit 0: 6, else 5), the second the key code.

#include "player/display/timeline/ActionList.h"
#include "player/display/timeline/ClipActionList.h"
#include "player/display/timeline/NodeTimeline.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace coreplayer;

namespace {

class FuzzTimeline : public NodeTimeline {
public:
    explicit FuzzTimeline(int32_t version) : m_version(version) { }
    int32_t movieVersion() const override { return m_version; }
    const void* securityContext() const override { return this; }

private:
    int32_t m_version;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t version = (data[0] & 1) ? 6 : 5;
    const uint8_t key = data[1];
    const std::vector<uint8_t> block(data + 2, data + size);
    ClipActionList list;
    if (!list.parse(block.data(), int32_t(block.size()), version))
        return 0;
    FuzzTimeline timeline(version);
    for (int32_t n = 0; n <= 21; ++n) {
        ActionList queue;
        const ClipActionList::Queued q = list.queueForEvent(timeline, 1u << n, key, queue, 0);
        if (q.queued != (queue.size() > 0))
            std::abort();
        for (size_t i = 0; i < queue.size(); ++i) {
            const ActionEntry& e = queue.at(i);
            if (e.actionData < block.data() || e.length < 0 || e.actionData + e.length > block.data() + block.size())
                std::abort();
            list.containsActions(e.actionData, ActionEntry::kPlainActions);
        }
    }
    return 0;
}
