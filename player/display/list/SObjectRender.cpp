// The render walk: for one set of dirty rectangles, every visible node that
// touches them adds its edges to the raster in depth order, with clip
// layers and masks turned into clips, colour transforms and blend entries
// carried down in the state, and nodes with a 3D surface drawn from it.
// A content abort stops the walk after the current node.

#include "player/display/list/SObject.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/DisplayRegions.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/TextNodes.h"
#include "player/display/renderpass/NodeDrawer.h"
#include "player/display/renderpass/RenderPass.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/surface/CachedSurface.h"
#include "player/display/surface/RenderSurface.h"
#include "render/raster/blend/BlendMode.h"
#include "render/raster/context/RasterContext.h"

namespace coreplayer {

namespace {

bool aborted(const CorePlayer* player) { return player && isContentAborted(*player); }

CachedSurface* cachedOf(const SObject* node)
{
    RenderSurface* own = node->aux().cacheSurface;
    return own ? own->cached() : nullptr;
}

uintptr_t nestedIn(render::RColor* clip) { return clip ? reinterpret_cast<uintptr_t>(clip) : RenderRaster::kClipLevel; }

// The node's blend entry on 'state', when the stack has room and the node
// blends or sits inside a blend. A transformed group takes the colour
// transform along so that the layer applies it when composited.
bool pushBlendEntry(RenderPass& pass, const SObject& node, TransformState& state)
{
    const uint8_t mode = node.aux().blendMode;
    if (state.blend.full() || (mode <= SObjectAuxiliaryData::kNormalBlend && state.blend.empty()))
        return false;
    BlendEntry entry;
    entry.group = pass.newBlendGroup();
    entry.mode = mode;
    if (mode == render::kBlendShader)
        entry.shader = node.aux().blendShader;
    if (!isIdentityTransform(state.colorTransform) && node.firstChild() && mode > SObjectAuxiliaryData::kNormalBlend) {
        entry.colorTransform = state.colorTransform;
        state.colorTransform = render::ColorTransform();
    }
    return state.blend.push(std::move(entry));
}

// The masked siblings of a clip layer end at the first depth above its clip depth.
SObject* afterMaskedRange(const SObject* clipLayer)
{
    SObject* s = clipLayer->nextSibling();
    while (s && s->depth() <= int32_t(clipLayer->aux().clipDepth))
        s = s->nextSibling();
    return s;
}

}

void SObject::setDrewNothing(bool on)
{
    // Written only on a change: most visits clear a clear bit, and writing
    // would make every rendered node's shared record private.
    const uint8_t bits = on ? uint8_t(m_aux->optionBits | DisplayList::kDirectSkipOption)
                            : uint8_t(m_aux->optionBits & ~DisplayList::kDirectSkipOption);
    if (bits != m_aux->optionBits)
        privateAux().optionBits = bits;
}

bool SObject::drewNothing() const { return (m_aux->optionBits & DisplayList::kDirectSkipOption) != 0; }

const CacheAsBitmapRecord* SObject::getBitmapCacheInfo() const
{
    CachedSurface* cached = cachedOf(this);
    if (!cached || !cached->cachesAsBitmap() || (m_flags & kIsMask) || cached->has3DData())
        return nullptr;
    return m_aux->cacheAsBitmap;
}

void SObject::renderNode(RenderPass& pass, const TransformState& parent, render::RColor* clip)
{
    setDrewNothing(false);
    // A node draws into its parent's child surface.
    if (m_parent)
        setSurface(m_parent->childSurface());
    // Masks and hidden nodes draw nothing.
    if ((m_flags & (kIsMask | kVisible)) != kVisible)
        return;
    // A parent drawn through its own 3D surface draws its children there.
    if (m_parent) {
        if (CachedSurface* parentSurface = cachedOf(m_parent); parentSurface && parentSurface->drawsChildren())
            return;
    }
    if (aborted(m_player))
        return;
    // A mask clips the node; a bitmap mask is applied to the node's cached pixels instead.
    SObject* const mask = m_aux->maskPartner;
    const bool clipsByMask = mask && !is3DRendered() && !pass.prePass && !pass.clipSourceOf(mask);
    const bool masksPixels = clipsByMask && pass.drawer && pass.drawer->masksWithPixels(this);
    if (clipsByMask && !masksPixels)
        pushMaskClip(pass, mask, clip, nullptr);
    TransformState state = concatenated(parent, *this);
    RenderRaster& raster = pass.raster;
    // A node that keeps its pixels in its own surface (or a 3D node, drawn
    // projected) draws from it, inside its own blend layer and clipped like
    // its content would be. A blend painted early around the node is left
    // to the direct walk.
    const bool blends = m_aux->blendMode > SObjectAuxiliaryData::kNormalBlend;
    if (!pass.prePass && m_aux->cacheSurface && (!is3DRendered() || !cachedOf(this)) && pass.drawer
        && !(blends && raster.drawsThroughDisplay())) {
        TransformState drawn = state;
        pushBlendEntry(pass, *this, drawn);
        if (pass.drawer->drawCached(this, parent, drawn, pass, clip)) {
            m_flags |= kRendered;
            return;
        }
    }
    if (masksPixels)
        pushMaskClip(pass, mask, clip, nullptr);
    // Drawn directly, the content ('state' moved by the scroll position)
    // is clipped to the scroll rectangle.
    if (!pass.prePass)
        clip = pushScrollClip(pass, state.matrix, clip);
    // A 3D node draws through its own surface, inside its blend layer.
    if (is3DRendered()) {
        CachedSurface* own = cachedOf(this);
        TransformState surfaceState = state;
        pushBlendEntry(pass, *this, surfaceState);
        if (!pass.prePass && own) {
            if (raster.drawsThroughDisplay()) {
                raster.paint();
                if (clip)
                    reinstallClips(pass);
            }
            if (own->updateCached(this, surfaceState, raster)) {
                m_flags |= kRendered;
                return;
            }
        }
    }
    pushBlendEntry(pass, *this, state);
    // A blend painted through the display paints what lies below first.
    const bool paintsAround = blends && raster.drawsThroughDisplay();
    if (paintsAround && !clip)
        raster.paint();
    // A 3D node's pre-pass renders in its surface's state and updates a 3D layer.
    if (pass.prePass && is3DRendered()) {
        CachedSurface* own = cachedOf(this);
        TransformState surfaceState = own ? own->prePassState() : state;
        updateForRender(pass, surfaceState, clip);
        if (own && own->is3DLayer())
            own->update();
    } else {
        updateForRender(pass, state, clip);
    }
    // Then paints the blended node on its own, and restores the clips.
    if (paintsAround) {
        raster.paint();
        if (clip)
            reinstallClips(pass);
    }
}

void SObject::renderDeviceText(RenderPass& pass, const TransformState& state, render::RColor* clip, bool paintOnly)
{
    TextFields* fields = m_player ? displayTreeOf(*m_player).textFields : nullptr;
    RichEditView* edit = fields ? fields->richEditOf(*this) : nullptr;
    if (!edit || (edit->flags() & RichEditView::kEmbeddedOutlines))
        return;
    // Asked for only when device text may write through it.
    render::RasterContext* context = pass.raster.rasterContext();
    if (!context || !context->target().store)
        return;
    // A field with no text, border or background draws nothing: nothing is
    // painted early for it.
    if (edit->textLength() == 0 && !(edit->flags() & (RichEditView::kBorder | RichEditView::kBackground)))
        return;
    // The field lays out in the stage's pixels: not inside a cached surface.
    for (const SObject* n = this; n; n = n->parent())
        if (n->aux().cacheSurface)
            return;
    const int32_t rects = std::max(context->target().dirtyCount, 1);
    for (int32_t i = 0; i < rects; ++i) {
        TextCanvas canvas;
        canvas.hasStore = true;
        canvas.store = context->target().store;
        canvas.runs = pass.raster.deviceTextRuns();
        render::SRECT dirty = context->target().dirtyCount ? context->target().dirtyRects[i] : context->target().clip;
        if (dirty.isEmpty())
            continue;
        render::SRECT::divideBySubsamples(dirty, pass.raster.antialias());
        render::SRECT::intersect(canvas.clip, dirty, context->target().pixelClip);
        if (canvas.clip.isEmpty())
            continue;
        TextDrawRequest request;
        request.node = this;
        request.edit = edit;
        request.state = &state;
        request.canvas = &canvas;
        request.pass = &pass;
        request.clip = clip;
        request.paintOnly = paintOnly;
        drawText(request);
    }
}

void SObject::updateForRender(RenderPass& pass, const TransformState& state, render::RColor* clip)
{
    RenderRaster& raster = pass.raster;
    const uint64_t start = pass.regions ? pass.regions->now() : 0;
    const bool touches = raster.intersectsDirtyRects(drawnBounds);
    // A 3D layer draws its flat content and its 3D children in two phases.
    CachedSurface* own = cachedOf(this);
    const bool phased = own && own->hasPhases();
    const bool flatPhase = !phased || own->flatPhase();
    // The node's own shape, where it touches the dirty rectangles.
    const bool drawsItself = !pass.prePass && touches && flatPhase;
    if (drawsItself) {
        if (!isFullyTransparent(state.colorTransform) && !clip && state.blend.empty() && raster.takesDefinitions() && pass.drawer
            && pass.drawer->drawnByRaster(this, state, raster)) {
            // The raster drew the definition itself.
        } else if (!isFullyTransparent(state.colorTransform)) {
            NodeShape shape = pass.shapeOf(this, state);
            if (aborted(m_player))
                return;
            if (shape.edges && !raster.addShape(shape.edges, shape.colors, clip ? reinterpret_cast<uintptr_t>(clip) : RenderRaster::kNoClip,
                    state.blend.empty() ? nullptr : &state.blend))
                setDrewNothing(true);
            if (kinds::isTextField(m_characterType))
                renderDeviceText(pass, state, clip);
        } else {
            setDrewNothing(true);
        }
        m_flags |= kRendered;
    }
    // A field outside the dirty rectangles still paints where drawing its
    // text would: the paints, and so the bytes, of a repaint of part of the
    // stage are those of a repaint of all of it.
    if (!pass.prePass && !touches && flatPhase && kinds::isTextField(m_characterType) && !isFullyTransparent(state.colorTransform))
        renderDeviceText(pass, state, clip, true);
    // A blend group whose node is not drawn still opens a layer for its children.
    if (!pass.prePass && !touches && m_firstChild && !state.blend.empty() && !raster.drawsThroughDisplay())
        raster.nextLayer(state.blend);
    // The children, in depth order: a clip layer takes its masked siblings with it.
    for (SObject* c = m_firstChild; c;) {
        const bool clipsOrMasks = c->aux().clipDepth || (c->flags() & kIsMask);
        if (phased && !pass.prePass && !clipsOrMasks && c->is3DRendered() == flatPhase) {
            c = c->m_nextSibling;
            continue;
        }
        if (c->aux().clipDepth) {
            c = c->updateClipBrackets(pass, state, clip);
        } else {
            c->renderNode(pass, state, clip);
            c = c->m_nextSibling;
        }
        if (aborted(m_player))
            break;
    }
    // The node's region, timed over it and its children: a container that
    // drew nothing itself reports its empty bounds after its children's. A
    // 3D layer's own content is its surface's.
    if (pass.regions && !pass.prePass && (drawsItself || drawnBounds.isEmpty()) && !(own && own->is3DLayer()))
        pass.regions->nodeDrawn(".rend.update.object", *this, drawnBounds.r, start);
}

SObject* SObject::updateClipBrackets(RenderPass& pass, const TransformState& state, render::RColor* clip)
{
    RenderRaster& raster = pass.raster;
    const uint64_t start = pass.regions ? pass.regions->now() : 0;
    bool ownEdges = false;
    // A 3D clip layer does not clip.
    if (is3DRendered())
        return m_nextSibling;
    SObject* const end = afterMaskedRange(this);
    render::RColor* head = nullptr;
    if (m_firstChild) {
        // A clip layer with children clips by its whole subtree.
        if (!pass.prePass) {
            render::RColor* nested = clip;
            TransformState maskState = state;
            pushMaskClip(pass, this, nested, &maskState);
            head = nested;
        }
    } else {
        // Empty bounds do not clip: the masked siblings draw unclipped.
        if (drawnBounds.isEmpty())
            return m_nextSibling;
        if (!raster.intersectsDirtyRects(drawnBounds))
            return end;
        if (!pass.prePass) {
            NodeShape shape = pass.shapeOf(this, concatenated(state, *this));
            if (!shape.colors || shape.colors->kind != render::ColorKind::ClipMask)
                return m_nextSibling;
            m_flags |= kRendered;
            raster.addShape(shape.edges, shape.colors, nestedIn(clip), nullptr);
            pass.setClipSource(this, shape.colors);
            head = shape.colors;
            ownEdges = true;
        }
    }
    // The masked siblings draw inside the clip.
    for (SObject* s = m_nextSibling; s != end;) {
        if (s->aux().clipDepth) {
            s = s->updateClipBrackets(pass, state, head);
        } else {
            s->renderNode(pass, state, head);
            s = s->m_nextSibling;
        }
        if (aborted(m_player))
            break;
    }
    if (ownEdges && pass.regions)
        pass.regions->nodeDrawn(".rend.update.object.clipbracket", *this, drawnBounds.r, start);
    return end;
}

void SObject::pushMaskClip(RenderPass& pass, SObject* mask, render::RColor*& clip, const TransformState* maskState)
{
    // The mask's own state, moved from the mask's layer to the node's.
    TransformState state;
    if (maskState) {
        state = *maskState;
    } else {
        state = mask->parentChainState(false);
        const render::SPOINT maskOffset = mask->layerOffset(), nodeOffset = layerOffset();
        state.matrix.tx -= maskOffset.x - nodeOffset.x;
        state.matrix.ty -= maskOffset.y - nodeOffset.y;
        if (pass.stageToSurface) {
            render::MATRIX chain = state.matrix, toSurface = *pass.stageToSurface;
            render::MATRIX::concat(chain, toSurface, state.matrix);
        }
    }
    // Its edges become a clip source nested in the current clip.
    render::RColor* source = pass.newClipSource();
    mask->drawMaskEdges(pass, state, source);
    pass.setClipSource(mask, source);
    pass.raster.addShape(nullptr, source, nestedIn(clip), nullptr);
    clip = source;
}

void SObject::drawMaskEdges(RenderPass& pass, const TransformState& state, render::RColor* clipSource)
{
    m_flags |= kRendered;
    TransformState own = concatenated(state, *this);
    if (is3DRendered())
        return;
    lendClipEdges(pass, pass.shapeOf(this, own).edges, clipSource);
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling)
        c->drawMaskEdges(pass, own, clipSource);
}

// The pass gets copies, filling 'clipSource' non-zero when there is one, else
// as drawn: the drawer's cached edges keep their own rule and colours, and
// nothing outlives the pass's clip sources.
void SObject::lendClipEdges(RenderPass& pass, const render::REdge* edges, render::RColor* clipSource)
{
    render::REdge* first = nullptr;
    render::REdge** link = &first;
    for (const render::REdge* e = edges; e; e = e->next) {
        render::REdge* copy = pass.lendEdge(*e);
        if (clipSource) {
            copy->rule = render::REdge::kRuleNonZero;
            copy->color1 = clipSource;
            copy->color2 = e->color2 ? clipSource : nullptr;
        }
        *link = copy;
        link = &copy->next;
    }
    if (first)
        pass.raster.addClipEdges(first);
}

bool SObject::subtreeDeviceBounds(const TransformState& state, SubsampleRect& out, int32_t aa)
{
    if (is3DRendered())
        return false;
    return contentDeviceBounds(concatenated(state, *this), out, aa);
}

bool SObject::contentDeviceBounds(const TransformState& own, SubsampleRect& out, int32_t aa, bool skip3DChildren)
{
    // Nothing shows outside a scroll rectangle.
    if (render::SRECT window; scrollWindow(window)) {
        render::SRECT device;
        render::MATRIX::transformRect(own.matrix, window, device);
        out.unite(SubsampleRect(device));
        return true;
    }
    if (CachedSurface* cached = cachedOf(this)) {
        if (SubsampleRect clip = cached->projectionClip(); !clip.isEmpty()) {
            out.unite(clip);
            return true;
        }
    }
    out.unite(SubsampleRect(getBounds(own.matrix)));
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling) {
        if (c->is3DRendered()) {
            if (!skip3DChildren && !c->projectedDeviceBounds(own, out))
                return false;
            continue;
        }
        // A child with filters of its own brings its filtered pixels.
        SubsampleRect child = SubsampleRect::empty();
        if (!c->subtreeDeviceBounds(own, child, aa))
            return false;
        if (!child.isEmpty())
            out.unite(SubsampleRect(c->filteredArea(child.r, aa)));
    }
    return true;
}

bool SObject::projectedDeviceBounds(const TransformState& parentContent, SubsampleRect& out)
{
    const render::Projection3D* p = getPerspectiveProjection();
    if (!p || !m_parent)
        return false;
    SubsampleRect area = projectedArea(*p, DisplayList::antialiasFactorOfNode(this));
    if (area.isEmpty())
        return true;
    // The projection lands on the stage; the parent's content here is drawn
    // under 'parentContent' instead of its stage matrix.
    render::MATRIX placed = m_parent->contentMatrix(), chain = m_parent->parentChainState(false).matrix, onStage, fromStage;
    render::MATRIX::concat(placed, chain, onStage);
    if (!render::MATRIX::invert(onStage, fromStage, true))
        return false;
    render::MATRIX toContent, content = parentContent.matrix;
    render::MATRIX::concat(fromStage, content, toContent);
    // The drawn polygon covers whole stored pixels: one pixel of slack.
    const int32_t aa = DisplayList::antialiasFactorOfNode(this);
    render::SRECT r = area.r, mapped;
    r.xmin -= aa;
    r.ymin -= aa;
    r.xmax += aa;
    r.ymax += aa;
    render::MATRIX::transformRect(toContent, r, mapped);
    out.unite(SubsampleRect(mapped));
    return true;
}

void SObject::reinstallClips(RenderPass& pass)
{
    for (SObject* n = this; n; n = n->m_parent) {
        if (SObject* mask = n->m_aux->maskPartner; mask && !(n->m_flags & kIsMask)) {
            if (render::RColor* source = pass.clipSourceOf(mask))
                mask->reinstallClipEdges(pass, source);
        } else if (SObject* parent = n->m_parent) {
            for (SObject* s = parent->m_firstChild; s && s != n; s = s->m_nextSibling) {
                // A clip layer without children clips by its own clip-mask colours.
                if (render::RColor* source = s->m_aux->clipDepth ? pass.clipSourceOf(s) : nullptr)
                    s->reinstallClipEdges(pass, s->m_firstChild ? source : nullptr);
            }
        }
        if (n != this && n->childSurface() != n->m_surface)
            break;   // drawn through a 3D layer
    }
}

void SObject::reinstallClipEdges(RenderPass& pass, render::RColor* clipSource)
{
    if (is3DRendered())
        return;
    lendClipEdges(pass, pass.drawnShape(this).edges, clipSource);
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling)
        c->reinstallClipEdges(pass, clipSource);
}

} // namespace coreplayer
