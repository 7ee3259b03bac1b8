#pragma once
// A worker's platform window: a worker has no screen, so it never becomes
// active, shows no title and reports no moves; it is never closed, since it
// lasts as long as its player. It keeps only the size its player gives it,
// and reports its bounds as (0, 0) to that size.

#include "player/window/PlatformWindow.h"
#include "player/window/WindowOptions.h"

#include <algorithm>
#include <cstdint>

namespace coreplayer {

class WorkerWindow final : public PlatformWindow {
public:
    void activate() override { }
    bool isActive() override { return false; }
    void setTitle(const std::u16string&) override { }
    bool isClosed() override { return false; }
    void setMoveEventsWanted(bool) override { }

    void setSize(int32_t width, int32_t height)
    {
        m_width = std::max(width, 0);
        m_height = std::max(height, 0);
    }
    // The size of 'bounds' becomes the window's; its place is ignored.
    void setBounds(const WindowBounds& bounds) { setSize(extent(bounds.left, bounds.right), extent(bounds.top, bounds.bottom)); }
    WindowBounds bounds() const { return WindowBounds {0, m_width, 0, m_height}; }

private:
    static int32_t extent(int32_t from, int32_t to)
    {
        return int32_t(std::clamp<int64_t>(int64_t(to) - from, 0, INT32_MAX));
    }

    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace coreplayer
