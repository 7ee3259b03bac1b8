/*
 * Limits a request to the pretend pool's size, less one reserved worker unless 'useAll'.
 */
#include "render/bitmaps/bands/BandWorkers.h"

#include <algorithm>

namespace render {

int32_t InlineBandWorkers::available(int32_t wanted, bool useAll)
{
    int32_t candidates = useAll ? m_count : m_count - 1;
    return std::clamp(std::min(wanted, candidates), 0, kMaxBandWorkers);
}

} // namespace render
