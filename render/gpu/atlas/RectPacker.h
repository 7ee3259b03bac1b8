#pragma once
// Rectangles of one atlas page handed out from a list of free rectangles
// kept largest first: the smallest free rectangle that fits is split, the
// cut-off parts go back to the list unless they are strips of 7 pixels or
// less, and the union of everything handed out is kept as the used bounds.

#include <cstdint>
#include <optional>
#include <vector>

namespace render::gpu {

struct PackedRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int64_t area() const { return int64_t(width) * height; }
};

class RectPacker {
public:
    // Strips this narrow are not kept as free rectangles.
    static constexpr int32_t kNarrowestStrip = 7;

    RectPacker() { reset(0, 0); }
    void reset(int32_t width, int32_t height);
    std::optional<PackedRect> allocate(int32_t width, int32_t height);
    // Gives up the free rectangles that do not end strictly inside the
    // used bounds (the part a page's texture does not cover).
    void dropFreeOutsideUsed();

    // Union of the handed-out rectangles; xmax and ymax 0 before the first.
    int32_t usedXmin() const { return m_xmin; }
    int32_t usedXmax() const { return m_xmax; }
    int32_t usedYmin() const { return m_ymin; }
    int32_t usedYmax() const { return m_ymax; }
    int32_t usedWidth() const { return m_xmax > m_xmin ? m_xmax - m_xmin : 0; }
    int32_t usedHeight() const { return m_ymax > m_ymin ? m_ymax - m_ymin : 0; }
    const std::vector<PackedRect>& freeRects() const { return m_free; }

private:
    void insert(const PackedRect& r);
    void split(PackedRect& r, int32_t width, int32_t height);

    std::vector<PackedRect> m_free;
    int32_t m_pageWidth = 0;
    int32_t m_xmin = 0, m_xmax = 0, m_ymin = 0, m_ymax = 0;
    bool m_used = false;
};

} // namespace render::gpu
