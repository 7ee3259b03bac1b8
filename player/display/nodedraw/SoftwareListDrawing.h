#pragma once
// A display list drawn by the software rasteriser: the player's node drawer
// and a raster context behind the list's painter, installed for the
// object's life. A stage matrix still at the identity becomes one stage
// pixel per 20 twips at the anti-alias factor (what the stage shows before
// any layout scales it). Nodes carrying a drawing list draw it.

#include "player/display/nodedraw/DrawingListContent.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/list/RasterContextPainter.h"
#include "render/raster/context/RasterContext.h"

#include <cstdint>

namespace coreplayer {

class CorePlayer;
class DisplayList;

class SoftwareListDrawing {
public:
    static constexpr int32_t kDefaultAntialias = 4;

    // Whether the drawing becomes the player's node drawer (the stage's
    // does; another list drawn with the stage's drawer does not).
    enum class Drawer { Install, Leave };

    SoftwareListDrawing(DisplayList& list, CorePlayer& player, int32_t antialias = kDefaultAntialias,
        Drawer drawer = Drawer::Install);
    ~SoftwareListDrawing();
    SoftwareListDrawing(const SoftwareListDrawing&) = delete;
    SoftwareListDrawing& operator=(const SoftwareListDrawing&) = delete;

    SoftwareNodeDrawer& drawer() { return m_drawer; }
    render::RasterContext& raster() { return m_raster; }

private:
    DisplayList& m_list;
    CorePlayer& m_player;
    render::RasterContext m_raster;
    RasterContextPainter m_painter;
    DrawingListContent m_listContent;
    SoftwareNodeDrawer m_drawer;
};

} // namespace coreplayer
