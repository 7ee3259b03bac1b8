#pragma once
// Drawing into a bitmap: one bitmap core into a pixel store (straight copy
// when nothing transforms it, else one bitmap-filled rectangle through a
// raster context on the store), a bitmap into a bitmap, and a display
// subtree into a bitmap through the live render walk, with the access check
// that decides whether the drawing code may read the subtree.
//
// The colour conventions of the script boundary live here too: script
// colours are straight alpha, stores hold premultiplied colour.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <string>

namespace render { class LockablePixelStore; class SBitmapCore; }

namespace coreplayer {

class BitmapDataImpl;
class SObject;
struct BitmapOwner;

// The colour with its own alpha, each channel scaled by it with rounding.
uint32_t premultiplyColour(uint32_t colour);

// What a draw applies: the matrix (translation in twips), the colour
// transform (kind 0: none) and the blend mode when one is set.
struct DrawState {
    render::MATRIX matrix;
    render::ColorTransform colorTransform;
    bool hasBlendMode = false;
    uint8_t blendMode = 1;

    static DrawState identity(bool floatForm);
};

// Why a draw was refused: the security decision and the refused content's URL.
struct DrawRefusal {
    int32_t kind = 0;
    std::string url;
};

// The content a drawing context may read: the owner identity (a URL) of
// every node, and the decision between two identities (1 passes, anything
// else refuses with that kind). A node without owner passes.
class DrawAccess {
public:
    virtual ~DrawAccess() = default;
    // The owner of 'node'; empty when it has none.
    virtual std::string ownerOf(const SObject& node) = 0;
    virtual int32_t checkAccess(const std::string& drawer, const std::string& owner) = 0;
};

// The anti-alias factor and flags of a quality name; false for another name.
struct DrawQuality {
    int32_t factor = -1;
    bool best = false;
    bool linear = false;
};
bool drawQualityFromName(const char* name, DrawQuality& out);

// 'core' into 'store' under 'state' (null: identity), clipped to 'clip'
// (null: the whole core), by the owner's anti-alias factor unless 'factor' > 0.
void drawCoreIntoStore(render::LockablePixelStore& store, render::SBitmapCore& core, const BitmapOwner& owner, DrawState* state,
                       const render::SRECT* clip = nullptr, bool smoothing = false, int32_t factor = 0);
// The resized copy: 'source' (a view of its store) scaled onto 'copy'.
void drawScaledCopy(render::LockablePixelStore& copy, render::SBitmapCore& source, int32_t sourceWidth, int32_t sourceHeight,
                    const BitmapOwner& owner, int32_t antialias);

// A bitmap into a bitmap; the changed rectangle is invalidated.
void drawBitmapData(BitmapDataImpl& destination, BitmapDataImpl& source, DrawState& state, const render::SRECT& clip,
                    bool smoothing, int32_t factor);

// -1 when refused (refusal filled), else the number of nodes in the subtree.
int32_t checkDrawAccess(DrawAccess* access, const std::string& drawer, SObject& node, DrawRefusal& refusal);

// A display subtree into a bitmap: 0, or -5 when access was refused.
// 'factor' -1 takes the node's display list's.
int32_t drawDisplayObject(BitmapDataImpl& destination, DrawAccess* access, const std::string& drawer, SObject& node,
                          DrawState& state, const render::SRECT& clip, DrawRefusal& refusal, int32_t factor, bool best,
                          bool linear);

} // namespace coreplayer
