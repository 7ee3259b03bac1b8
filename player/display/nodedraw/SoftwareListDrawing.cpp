/*
 * Hooks a raster context into one display list: the constructor sets up scale, painter and drawer,
 * and the destructor unhooks the last two.
 */
#include "player/display/nodedraw/SoftwareListDrawing.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/renderpass/Units.h"

namespace coreplayer {

SoftwareListDrawing::SoftwareListDrawing(DisplayList& list, CorePlayer& player, int32_t antialias, Drawer drawer)
    : m_list(list)
    , m_player(player)
    , m_raster(&player.rasterHost())
    , m_painter(m_raster)
{
    list.setAntialiasFactor(antialias);
    // A stage matrix that already scales is left alone.
    if (render::MATRIX::isIdentity(list.stageMatrix())) {
        const float scale = float(antialias) / float(kTwipsPerPixel);
        render::MATRIX::setScaleFloat(scale, scale, list.stageMatrix());
    }
    m_drawer.setContentSeam(&m_listContent);
    list.setPainter(&m_painter);
    if (drawer == Drawer::Install)
        player.displayTree().drawer = &m_drawer;
}

SoftwareListDrawing::~SoftwareListDrawing()
{
    m_list.setPainter(nullptr);
    // Another drawer may have replaced this one, or Drawer::Leave never installed it; only its own
    // pointer is cleared.
    if (m_player.displayTree().drawer == &m_drawer)
        m_player.displayTree().drawer = nullptr;
}

} // namespace coreplayer
