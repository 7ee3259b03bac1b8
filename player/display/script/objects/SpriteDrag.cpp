// Sprite's mouse and touch drags over the player's pointer input: the
// bounds cross as a Rectangle whose edges are truncated to whole pixels.

#include "player/display/script/objects/SpriteObject.h"

#include "base/Saturating.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlayerInputState.h"
#include "player/display/list/SObject.h"
#include "scriptblocks/player/classes/Rectangle.h"

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

PointerInputHandler* inputOf(SObject* node)
{
    CorePlayer* player = node ? node->player() : nullptr;
    return player ? pointerInputOf(*player) : nullptr;
}

} // namespace

namespace {

// The bounds' edges truncated to whole pixels.
struct PixelBounds {
    bool given = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

PixelBounds pixelBounds(OxmObject* bounds)
{
    PixelBounds out;
    if (!bounds)
        return out;
    using S = ids::RectangleSlots;
    const double x = S::get_x(bounds), y = S::get_y(bounds);
    out.given = true;
    out.left = base::saturatingCast<int32_t>(x);
    out.top = base::saturatingCast<int32_t>(y);
    out.right = base::saturatingCast<int32_t>(x + S::get_width(bounds));
    out.bottom = base::saturatingCast<int32_t>(y + S::get_height(bounds));
    return out;
}

} // namespace

void SpriteObject::startDrag(bool lockCenter, OxmObject* bounds)
{
    PointerInputHandler* input = inputOf(node());
    if (!input)
        return;
    const PixelBounds b = pixelBounds(bounds);
    input->startDrag(node(), lockCenter, b.given, b.left, b.top, b.right, b.bottom);
}

void SpriteObject::stopDrag()
{
    if (PointerInputHandler* input = inputOf(node()))
        input->stopDrag();
}

void SpriteObject::startTouchDrag(int32_t touchPointID, bool lockCenter, OxmObject* bounds)
{
    PointerInputHandler* input = inputOf(node());
    if (!input)
        return;
    const PixelBounds b = pixelBounds(bounds);
    input->startTouchDrag(touchPointID, node(), lockCenter, b.given, b.left, b.top, b.right, b.bottom);
}

void SpriteObject::stopTouchDrag(int32_t touchPointID)
{
    if (PointerInputHandler* input = inputOf(node()))
        input->stopTouchDrag(touchPointID);
}

DisplayObject* SpriteObject::get_dropTarget() { return node() ? ofNode(node()->aux().dropTarget) : nullptr; }

} // namespace coreplayer
