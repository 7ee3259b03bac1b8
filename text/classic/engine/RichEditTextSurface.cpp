// The field's device text drawn as an image: the field draws into its
// cached text surface through the device-font target, with the surface's
// corner as the target's origin (the layout itself does not move, so line
// runs stay cached), and the surface is shown through the node's edges as
// one rectangle, mapped from layout units to the device as the outlines of
// the same text would be.

#include "text/classic/engine/RichEdit.h"

#include "text/fontdraw/DeviceDrawTarget.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/nodedraw/TextBitmapStore.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/renderpass/Units.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "text/classic/engine/EDevice.h"

namespace coreplayer::text {

namespace {

int32_t antialiasOf(const NodeDrawRequest& r) { return r.display && r.display->antialias > 0 ? r.display->antialias : 1; }

}

bool RichEdit::drawAsImage(const NodeDrawRequest& r, NodeEdges& out)
{
    if (!m_player || !m_owner || !r.state || !r.context)
        return false;
    updateDeviceMatrix();
    if (!layoutMatrixInvertible)
        return false;
    // Layout units to the device's sub-samples.
    render::MATRIX toNode = pixelMatrix, nodeToDevice = r.state->matrix, toDevice;
    render::MATRIX::concat(toNode, nodeToDevice, toDevice);
    // The field's box (one pixel wider and taller) with a background or a
    // border, else the layout rectangle.
    render::SRECT area = layoutRect;
    if (flags & (kBackground | kBorder)) {
        render::SRECT box;
        render::MATRIX::transformRect(layoutMatrix, bounds, box);
        area = render::SRECT { box.xmin, box.xmax + 1, box.ymin, box.ymax + 1 };
    }
    // Cut to the target, taken back to layout units.
    const int32_t aa = antialiasOf(r);
    const render::SRECT pixels = textTargetPixels(r);
    render::MATRIX fromDevice;
    if (render::MATRIX::invert(toDevice, fromDevice, toDevice.isFloat())) {
        const render::SRECT target { pixels.xmin * aa, pixels.xmax * aa, pixels.ymin * aa, pixels.ymax * aa };
        render::SRECT onTarget, cut;
        render::MATRIX::transformRect(fromDevice, target, onTarget);
        render::SRECT::intersect(cut, area, onTarget);
        area = cut;
    }
    if (!m_textSurface)
        m_textSurface = std::make_unique<TextBitmapStore>(true);
    if (area.xmax - area.xmin < 1 || area.ymax - area.ymin < 1) {
        // A field wholly off its target keeps no pixels.
        m_textSurface->drop();
        return false;
    }
    const int32_t width = area.xmax - area.xmin, height = area.ymax - area.ymin;
    render::LockablePixelStore* store = m_textSurface->beginDrawing(*m_player, *m_owner, width, height);
    if (!store)
        return false;
    {
        platform::fontdraw::DeviceDrawTarget target(*store, area.xmin, area.ymin);
        const PlatformClipScope scope { &target, area };
        colorTransform = r.state->colorTransform;
        draw(nullptr, nullptr, nullptr, &scope);
    }
    render::SBitmapCore* bitmap = m_textSurface->endDrawing();
    // Bitmap twips (20 a pixel) to layout units at the surface's corner,
    // then to the device. The text's colours are transformed already.
    render::MATRIX toLayout, place;
    render::MATRIX::set(toLayout, 1.0 / kTwipsPerPixel, 0, 0, 1.0 / kTwipsPerPixel, area.xmin, area.ymin);
    render::MATRIX::concat(toLayout, toDevice, place);
    return addTextBitmapRectangle(r, bitmap, place, render::ColorTransform(), out);
}

void RichEdit::releaseTextSurface()
{
    if (m_textSurface)
        m_textSurface->drop();
}

void RichEdit::freeTextCache()
{
    releaseTextSurface();
    m_textSurface.reset();
}

} // namespace coreplayer::text
