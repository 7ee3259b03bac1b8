#pragma once
// A display world's list drawn by the software rasteriser over a
// transparent stage into a software screen, read back as 0xAARRGGBB words.

#include "tests/player/display/nodedraw/ScreenWords.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"

#include <cstdint>
#include <vector>

namespace coreplayer::test {

class WorldScreen {
public:
    WorldScreen(DisplayWorld& w, int32_t width, int32_t height)
        : m_list(w.list), m_context(nullptr, w.player->globals().pixelStoreLock(), width, height),
          m_drawing(w.list, *w.player)
    {
        m_list.setTransparent(true);
        m_list.setBackgroundColour(0);
        m_list.setRenderTarget(&m_context);
    }
    ~WorldScreen() { m_list.setRenderTarget(nullptr); }
    WorldScreen(const WorldScreen&) = delete;
    WorldScreen& operator=(const WorldScreen&) = delete;

    std::vector<uint32_t> render()
    {
        m_list.invalidateAll();
        return renderChanges();
    }
    // Only what the change calculation invalidated.
    std::vector<uint32_t> renderChanges()
    {
        m_list.render();
        return storeWords(*m_context.getScreenSurface());
    }
    SoftwareNodeDrawer& drawer() { return m_drawing.drawer(); }

private:
    DisplayList& m_list;
    SoftwareDisplayContext m_context;
    SoftwareListDrawing m_drawing;
};

} // namespace coreplayer::test
