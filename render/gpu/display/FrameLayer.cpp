#include "render/gpu/display/FrameLayer.h"

#include <utility>

namespace render {

void FrameLayer::unmapPixels(bool discard)
{
    // Discarded writes stay in the layer's own memory, which later uploads
    // carry up: the area counts as changed all the same.
    const PixelRect area = dirtyRect();
    if (!area.isEmpty()) {
        if (m_changed.size() < kMaxAreas) {
            m_changed.push_back(area);
        } else {
            PixelRect all = area;
            for (const PixelRect& changed : m_changed)
                all = PixelRect::unite(all, changed);
            m_changed.assign(1, all);
        }
    }
    GLTexture::unmapPixels(discard);
}

std::vector<PixelRect> FrameLayer::takeChangedAreas() { return std::exchange(m_changed, {}); }

} // namespace render
