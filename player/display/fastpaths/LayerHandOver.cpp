/*
 * Walks a display subtree depth first and offers its visible nodes to a compositing store,
 * children ahead of their parent. Outside GPU rendering a node's flag is set on entry and taken
 * back when the node or anything below it refuses, so the flag ends up agreeing with the returned
 * result. Colour transforms accumulate on the way down.
 */
#include "player/display/fastpaths/LayerHandOver.h"

#include "player/display/list/SObject.h"
#include "player/display/list/SObjectAuxiliaryData.h"
#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/GpuCompositing.h"

namespace coreplayer {

namespace {

// Subtract, invert, alpha, erase and shader blends.
bool storeCannotBlend(uint8_t mode)
{
    return mode == 9 || mode == 10 || mode == 11 || mode == 12 || mode == 15;
}

bool refuse(SObject& node)
{
    node.setHandedOverAsLayer(false);
    return false;
}

} // namespace

bool composeLayers(SObject& node, bool& usedBlend, render::IGPUCompositing& store, const render::ColorTransform& parent,
    bool gpuRenderer)
{
    if (gpuRenderer)
        return true;
    usedBlend = false;
    node.setHandedOverAsLayer(true);
    const SObjectAuxiliaryData& aux = node.aux();
    // A mask pair composites in the rasteriser, except a mask drawn in 3D.
    const bool isMask = node.flags() & SObject::kIsMask;
    if (aux.clipDepth != 0 || (aux.maskPartner && !(node.is3DRendered() && isMask)))
        return refuse(node);
    // An invisible node counts as handed over, with no layer added and its children not visited.
    if (!(node.flags() & SObject::kVisible))
        return true;
    const render::ColorTransform concatenated = concatColorTransforms(aux.colorTransform, parent);
    const uint8_t mode = aux.blendMode;
    if (storeCannotBlend(mode) || (mode > 1 && node.is3D()))
        return refuse(node);
    // One refusal does not end the loop: later siblings are still tried, and those accepted keep
    // their flag and layer.
    bool all = true;
    for (SObject* child = node.firstChild(); child; child = child->nextSibling()) {
        bool childBlend = false;
        if (!composeLayers(*child, childBlend, store, concatenated, gpuRenderer)) {
            node.setHandedOverAsLayer(false);
            all = false;
        }
    }
    if (!all)
        return false;
    bool added;
    // A node with its own blend mode passes just its own colour transform, without its ancestors'
    // terms.
    if (mode <= 1) {
        added = store.addLayer(&node, mode, &concatenated);
    } else {
        usedBlend = true;
        added = store.addLayer(&node, mode, &aux.colorTransform);
    }
    return added || refuse(node);
}

} // namespace coreplayer
