/*
 * Chooses, for one text node, between drawing into the text canvas and adding glyph outlines to
 * the raster, as a chain of early returns whose order sets the priority: GPU, 16-bit store, no
 * canvas, device fonts, then outlines over painted content. The device branch gets its clip from
 * the masks found by walking up the tree. Each exit reports its branch through one helper, so the
 * return value and the optional path always agree. With paintOnly set the same branch is taken and
 * the same raster paints run, but the edit view is left untouched.
 */
#include "player/display/list/TextNodes.h"

#include "player/display/hooks/TextFields.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "player/display/renderpass/RenderPass.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"

namespace coreplayer {

namespace {

constexpr int16_t kIdentityMultiplier = 256;

// A term counts only when its kind bit is set: aMul 128 with kMultiply changes alpha, while the
// same 128 without that bit is ignored.
bool changesAlpha(const render::ColorTransform& ct)
{
    return ((ct.kind & render::ColorTransform::kMultiply) && ct.terms.aMul != kIdentityMultiplier)
        || ((ct.kind & render::ColorTransform::kAdd) && ct.terms.aAdd != 0);
}

// The device clip of 'node' in sub-samples: the intersection of the drawn
// bounds of the script masks of the node and its ancestors, up to one drawn
// through a 3D layer. Empty with 'none' set when nothing clips.
render::SRECT deviceClip(SObject& node, bool& none)
{
    // Tells "no mask" apart from masks that do not overlap: both leave an empty rectangle, but the
    // first draws unclipped and the second draws nothing.
    none = true;
    render::SRECT clip;
    for (SObject* n = &node; n; n = n->parent()) {
        // The node's own surface never ends the walk; an ancestor that does is left before its
        // mask is read.
        if (n != &node && n->childSurface() != n->surface())
            break;
        SObject* mask = n->aux().maskPartner;
        if (!mask || (n->flags() & SObject::kIsMask) || (n->is3DRendered() && mask->is3DRendered()))
            continue;
        const render::SRECT bounds = mask->drawnBounds.r;
        if (none) {
            clip = bounds;
            none = false;
        } else {
            render::SRECT both;
            render::SRECT::intersect(both, clip, bounds);
            clip = both;
        }
    }
    return clip;
}

int handled(TextDrawPath* out, TextDrawPath path)
{
    if (out)
        *out = path;
    return path == TextDrawPath::NotHandled ? 0 : 1;
}

}

bool alphaForcesOutlines(const SObject& node, const render::ColorTransform& ct)
{
    return versions::textForcesOutlines(node.movieVersion()) && changesAlpha(ct);
}

int drawText(const TextDrawRequest& r, TextDrawPath* path)
{
    SObject& node = *r.node;
    RichEditView& edit = *r.edit;
    const TransformState& state = *r.state;
    TextCanvas* canvas = r.canvas;
    // GPU: the canvas or nothing; never outlines in place of it.
    if (r.gpu) {
        if (!canvas)
            return handled(path, TextDrawPath::NotHandled);
        // Without a store nothing is drawn, yet the result is still 1, so the caller adds no
        // outlines.
        if (canvas->hasStore && !r.paintOnly) {
            edit.setDrawColorTransform(state.colorTransform);
            edit.drawToCanvas(*canvas, state.blend.empty() ? nullptr : &state.blend, nullptr);
        }
        return handled(path, TextDrawPath::GpuCanvas);
    }
    bool forced = false;
    // A canvas without a store is never forced; only a blend can then keep it from device fonts.
    if (versions::textForcesOutlines(node.movieVersion()) && (!canvas || canvas->hasStore))
        forced = alphaForcesOutlines(node, state.colorTransform) || (r.clip && !r.clipIsRectangle);
    // A 16-bit store takes outlines.
    if (canvas && canvas->hasStore && canvas->pixelFormat == 0) {
        if (!r.paintOnly)
            edit.addGlyphOutlines(state, node, r.clip);
        return handled(path, TextDrawPath::EngineOutlines);
    }
    // Outlines without a canvas go to the raster.
    const bool outlines = forced || !state.blend.empty();
    if (outlines && !canvas) {
        if (!r.paintOnly)
            edit.addGlyphOutlines(state, node, r.clip);
        return handled(path, TextDrawPath::EngineOutlines);
    }
    if (!canvas)
        return handled(path, TextDrawPath::NotHandled);
    // Device fonts, after painting what the raster holds.
    if (!outlines && (!canvas->hasStore || canvas->acceptsDeviceText)) {
        // Device glyphs bypass the raster, so shapes still held there must be painted first or
        // they would land over the text.
        if (r.pass)
            r.pass->raster.paint();
        bool none = true;
        const render::SRECT clip = deviceClip(node, none);
        if (!r.paintOnly)
            edit.setDrawColorTransform(state.colorTransform);
        if (none) {
            if (!r.paintOnly)
                edit.drawToCanvas(*canvas, nullptr, nullptr);
            return handled(path, TextDrawPath::Device);
        }
        render::SRECT touched;
        // The overlap only decides whether to draw; the canvas receives the whole clip.
        render::SRECT::intersect(touched, clip, node.drawnBounds.r);
        if (!touched.isEmpty() && !r.paintOnly) {
            render::SRECT pixels = clip;
            if (r.pass)
                render::SRECT::divideBySubsamples(pixels, r.pass->raster.antialias());
            edit.drawToCanvas(*canvas, nullptr, &pixels);
        }
        // Needed even when no text was drawn, because the paint above has already run.
        if (r.pass)
            node.reinstallClips(*r.pass);
        return handled(path, TextDrawPath::Device);
    }
    // Outlines over what the raster painted so far.
    if (canvas->hasStore && canvas->hasDrawingInterface && r.pass) {
        r.pass->raster.paint();
        if (r.clip)
            node.reinstallClips(*r.pass);
    }
    if (!r.paintOnly)
        edit.addGlyphOutlines(state, node, r.clip);
    return handled(path, TextDrawPath::OutlinesAfterPaint);
}

} // namespace coreplayer
