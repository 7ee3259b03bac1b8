// Class 900's display properties: cache as bitmap, opaque background,
// scroll rectangle and filters (on the node's cached surface, made on
// first need), transform, blend mode and the smoothing of the children's
// bitmap fills. Writes from movies after version 8 mark the node moved by
// script.

#include "player/display/clipnatives/ClipNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/clipnatives/LegacyFilterObjects.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/surface/RenderSurface.h"

#include <cmath>

namespace coreplayer {

using legacy::NativeCall;
using legacy::Preconversion;
using legacy::ScriptAtom;

namespace {

// The surface options that make a node draw through its cached surface.
constexpr uint32_t kSurfaceDrawingOptions = RenderSurface::kOpaqueBackgroundOption | RenderSurface::kScrollRectOption |
                                            RenderSurface::kFiltersOption | RenderSurface::kRenderObjectOption;

RenderSurface* ensureSurface(SObject* node)
{
    // An existing surface is reused, so its options, filters and scroll rectangle survive from one
    // property write to the next.
    if (RenderSurface* own = node->aux().cacheSurface)
        return own;
    auto* made = new RenderSurface(node->getDisplayList(), node->player());
    node->setCacheSurface(made);
    made->release();   // the node holds the one reference
    if (CorePlayer* player = node->player())
        displayTreeOf(*player).hasCachedSurfaceContent = true;
    return made;
}

void rebuild(RenderSurface* surface)
{
    // Both marks are set together, so a change to the surface's settings asks for a repaint and
    // also invalidates the cached picture.
    surface->setRepaint(true);
    surface->setCacheDirty(true);
}

// A write's last step: the node changed and, for newer movies, is script's.
void written(SObject* node)
{
    node->modify(SObject::kChanged);
    if (node->movieVersion() > 8)
        node->setFlags(SObject::kScriptMoved);
}

} // namespace

void ClipNatives::displayPropertyAs(NativeCall& call, SObject* node, int32_t clipIndex)
{
    // Runs the call again under the clip's id with the same object, arguments and result. The
    // movie is not among the braced values, so it is copied on its own line.
    NativeCall asClip { call.heap, call.thisObject, clipIndex, call.args, call.result };
    asClip.movie = call.movie;
    displayProperty(asClip, node);
}

void ClipNatives::displayProperty(NativeCall& call, SObject* node)
{
    if (!node)
        return;
    legacy::ScriptHeap& heap = call.heap;
    const bool surfaceProperty = call.id >= 401 && call.id <= 406;
    // Even the reads among 401 to 406 make a surface when the node has none, which is why those
    // cases use 'surface' without a null check. The later cases must look it up or make it
    // themselves.
    RenderSurface* surface = surfaceProperty ? ensureSurface(node) : nullptr;
    switch (call.id) {
    case 401:
        // Filters force caching, so a node with filters reads true here even after false was
        // written through 402.
        call.result.setBoolean(surface->cacheAsBitmap() || (surface->options() & RenderSurface::kFiltersOption));
        return;
    case 402: {
        if (call.args.empty())
            return;
        const bool on = legacy::atomToBoolean(legacy::preconvert(heap, call.args[0], Preconversion::None), heap.rules());
        // Writing the value already held skips the rebuild, but the node is still marked as
        // written below.
        if (surface->cacheAsBitmap() != on) {
            surface->setCacheAsBitmap(on);
            rebuild(surface);
        }
        written(node);
        return;
    }
    case 403:
        // Without the option the result is left alone, which tells "no background" apart from
        // black, which reads as 0. The mask removes the alpha that 404 adds.
        if (surface->options() & RenderSurface::kOpaqueBackgroundOption)
            call.result.setInt(heap, int32_t(surface->opaqueColour() & 0xffffffu));
        return;
    case 404: {
        const ScriptAtom value = call.args.empty() ? ScriptAtom() : legacy::preconvert(heap, call.args[0], Preconversion::None).value();
        if (value.isNumber()) {
            surface->setOptions(surface->options() | RenderSurface::kOpaqueBackgroundOption);
            // Keeps the low 24 bits and forces full alpha: 0x123456 is stored as 0xff123456, and
            // 0x1ff0000 as 0xffff0000.
            surface->setOpaqueColour(0xff000000u | (uint32_t(legacy::atomToInt(value, heap.rules())) & 0xffffffu));
        } else {
            // A missing argument or a value that is no number turns the background off. The old
            // colour stays in the surface, but 403 no longer reports it.
            surface->setOptions(surface->options() & ~RenderSurface::kOpaqueBackgroundOption);
        }
        rebuild(surface);
        written(node);
        return;
    }
    case 405:
        if (surface->options() & RenderSurface::kScrollRectOption) {
            const RenderSurface::ScrollRect& r = surface->scrollRect();
            const int32_t t = TV2Natives::kTwipsPerPixel;
            call.result = TV2Natives::newRectangle(heap, r.x / t, r.y / t, r.width / t, r.height / t);
        }
        return;
    case 406: {
        const ScriptAtom value = call.args.empty() ? ScriptAtom() : call.args[0].value();
        // Anything but an object turns scrolling off. The stored rectangle is not cleared, though
        // 405 stops answering it.
        if (!value.isObject()) {
            surface->setOptions(surface->options() & ~RenderSurface::kScrollRectOption);
            rebuild(surface);
            written(node);
            return;
        }
        // Set before the rectangle is read, so scrolling is on even when the object does not read
        // as one.
        surface->setOptions(surface->options() | RenderSurface::kScrollRectOption);
        rebuild(surface);
        // A rectangle that does not read keeps the one before.
        const std::optional<TV2Natives::Rect> r = TV2Natives::readRect(heap, value);
        if (!r)
            return;
        // Whole pixels: fractions are dropped.
        auto twips = [](double pixels) { return TV2Natives::toTwips(std::trunc(pixels)); };
        // A width of 10.7 pixels is cut to 10, stored as 200 twips and read back by 405 as 10.
        surface->setScrollRect({twips(r->x), twips(r->y), twips(r->width), twips(r->height)});
        written(node);
        return;
    }
    case 417: {
        // New filter objects on each read; a node without a surface has none.
        if (RenderSurface* own = node->aux().cacheSurface) {
            call.result = filtersToScriptArray(heap, own->filters());
        } else {
            // Converting an empty list gives the script an array in this case too, without making
            // a surface just for a read.
            const render::FilterEffectList none;
            call.result = filtersToScriptArray(heap, none);
        }
        return;
    }
    case 418: {
        if (call.args.empty())
            return;
        RenderSurface* own = ensureSurface(node);
        filtersFromScriptArray(heap, own->filters(), call.args[0]);
        own->setFilterFlags(own->filterFlags() | RenderSurface::kFiltersReplaced);
        // The option is cleared first and set again only when the new list has entries, so writing
        // an empty array switches filtering off. It must follow filtersFromScriptArray, because
        // the count is that of the new list.
        const uint32_t options = own->options() & ~RenderSurface::kFiltersOption;
        own->setOptions(own->filters().count() == 0 ? options : options | RenderSurface::kFiltersOption);
        own->setOptionsChanged(true);
        rebuild(own);
        written(node);
        return;
    }
    case 419: {
        const ScriptAtom clip = m_clips.clipValue(node);
        call.result = TV2Natives::construct(heap, "zolvo.geom.Transform", std::span<const ScriptAtom>(&clip, 1));
        return;
    }
    case 420: {
        legacy::ScriptObject* transform = call.args.empty() ? nullptr : call.args[0].value().objectValue();
        // Only an object carrying the Transform payload is accepted. Its handle is resolved at the
        // time of the write, so the source clip's present matrix and colour transform are copied;
        // if the clip or its node is gone, nothing changes.
        auto* handle = transform ? static_cast<legacy::ScriptObjectHandle*>(transform->nativePayloadOf(TV2Natives::kTransformKind)) : nullptr;
        ScriptThread* from = handle ? LegacyClips::timelineOf(handle->resolve()) : nullptr;
        SObject* source = from ? from->displayNode() : nullptr;
        if (!source)
            return;
        node->setMatrix(source->matrix());
        node->setColorTransform(source->aux().colorTransform);
        node->modify(SObject::kChanged);
        return;
    }
    case 500: {
        const uint8_t mode = node->aux().blendMode;
        // Mode 0 means none was set, and the result is then left alone.
        if (const char* name = mode >= 1 ? TV2Natives::blendModeName(mode) : nullptr)
            call.result.setString(heap, name);
        return;
    }
    case 501: {
        const ScriptAtom value = call.args.empty() ? ScriptAtom() : legacy::preconvert(heap, call.args[0], Preconversion::None);
        uint8_t mode = 0;
        // An unrecognised mode, or the one already in place, leaves the node unmarked.
        if (!TV2Natives::blendModeOf(heap, value, mode) || mode == node->aux().blendMode)
            return;
        node->setBlendMode(mode);
        node->modify(SObject::kChanged);
        const RenderSurface* own = node->aux().cacheSurface;
        // The surface is only looked up here, never made. A node that draws through it gets
        // kAreaChanged as well, unless it has a clip depth.
        if (own && (own->cacheAsBitmap() || (own->options() & kSurfaceDrawingOptions)) && !node->aux().clipDepth)
            node->setFlags(SObject::kAreaChanged);
        return;
    }
    case 503:
        // Whether the bitmap fills of the clip's child shapes and bitmaps
        // are smoothed; read as those children draw. Not a move by script.
        if (!call.args.empty())
            node->setSmoothChildBitmaps(legacy::atomToBoolean(legacy::preconvert(heap, call.args[0], Preconversion::None), heap.rules()));
        return;
    default:
        return;
    }
}

} // namespace coreplayer
