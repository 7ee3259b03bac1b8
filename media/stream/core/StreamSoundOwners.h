#pragma once
// The clips a stream's sound is attached to (a legacy clip's attachAudio
// given the stream), in the order they were attached: the stream's sound
// plays under the first one's sound transform while the stream has none of
// its own. A clip leaves the list when it detaches or goes (its timeline
// takes itself off); the list goes with its stream, so a clip holds it
// weakly. Main thread.

#include "media/sound/SoundXform.h"

#include <algorithm>
#include <vector>

namespace media::stream {

class StreamSoundOwners {
public:
    // 'owner' is listed unless it is already; with 'replace' every other
    // owner goes first. 'transform' is the owner's, read while it is
    // listed.
    void add(const void* owner, const SoundXform* transform, bool replace)
    {
        if (replace)
            std::erase_if(m_owners, [owner](const Owner& o) { return o.owner != owner; });
        if (!contains(owner))
            m_owners.push_back({owner, transform});
    }
    void remove(const void* owner)
    {
        std::erase_if(m_owners, [owner](const Owner& o) { return o.owner == owner; });
    }
    bool contains(const void* owner) const
    {
        return std::any_of(m_owners.begin(), m_owners.end(), [owner](const Owner& o) { return o.owner == owner; });
    }
    bool empty() const { return m_owners.empty(); }
    // The first owner's transform, or null without owners.
    const SoundXform* firstTransform() const { return m_owners.empty() ? nullptr : m_owners.front().transform; }

private:
    struct Owner {
        const void* owner;
        const SoundXform* transform;
    };
    std::vector<Owner> m_owners;
};

}
