/*
 * Serves rectangles by best fit from a free list whose descending area order lets the search stop
 * early. reset has to give the page a size before allocate can succeed. An allocation takes one
 * free rectangle out, splits it, returns the remainders in order and widens the used bounds, which
 * dropFreeOutsideUsed later reads.
 */
#include "render/gpu/atlas/RectPacker.h"

#include <algorithm>

namespace render::gpu {

void RectPacker::reset(int32_t width, int32_t height)
{
    m_free.clear();
    if (width > 0 && height > 0)
        m_free.push_back({0, 0, width, height});
    m_pageWidth = width;
    m_xmin = m_xmax = m_ymin = m_ymax = 0;
    m_used = false;
}

void RectPacker::insert(const PackedRect& r)
{
    auto at = std::find_if(m_free.begin(), m_free.end(), [&](const PackedRect& f) { return f.area() < r.area(); });
    m_free.insert(at, r);
}

void RectPacker::split(PackedRect& r, int32_t width, int32_t height)
{
    const int32_t dh = r.height - height;
    const int32_t dw = r.width - width;
    // The cut that leaves the larger full-length remainder goes first. For 100x20 from a 256x256
    // page, 236*256 beats 156*256, so 256x236 below is kept, and the second call keeps 156x20 on
    // the right.
    if (int64_t(dh) * r.width >= int64_t(dw) * r.height || (dh > kNarrowestStrip && r.width == m_pageWidth)) {
        if (dh > kNarrowestStrip)
            insert({r.x, r.y + height, r.width, dh});
        r.height = height;
    } else {
        if (dw > kNarrowestStrip)
            insert({r.x + width, r.y, dw, r.height});
        r.width = width;
    }
}

std::optional<PackedRect> RectPacker::allocate(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const int64_t need = int64_t(width) * height;
    size_t candidate = m_free.size();
    // Areas descend, so the last fit seen is the smallest.
    for (size_t i = 0; i < m_free.size() && m_free[i].area() >= need; ++i) {
        if (m_free[i].width >= width && m_free[i].height >= height)
            candidate = i;
    }
    if (candidate == m_free.size())
        return std::nullopt;
    PackedRect r = m_free[candidate];
    // Erased before splitting, because insert shifts the indices.
    m_free.erase(m_free.begin() + std::ptrdiff_t(candidate));
    split(r, width, height);
    split(r, width, height);
    r.width = width;
    r.height = height;
    // The first rectangle sets the bounds outright; a minimum with the initial 0 would stay at 0.
    if (!m_used) {
        m_xmin = r.x;
        m_ymin = r.y;
        m_xmax = r.x + width;
        m_ymax = r.y + height;
        m_used = true;
    } else {
        m_xmin = std::min(m_xmin, r.x);
        m_ymin = std::min(m_ymin, r.y);
        m_xmax = std::max(m_xmax, r.x + width);
        m_ymax = std::max(m_ymax, r.y + height);
    }
    return r;
}

void RectPacker::dropFreeOutsideUsed()
{
    std::erase_if(m_free, [&](const PackedRect& f) { return !(f.x + f.width < m_xmax && f.y + f.height < m_ymax); });
}

} // namespace render::gpu
