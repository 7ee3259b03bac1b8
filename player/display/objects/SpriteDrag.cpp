// Sprite's mouse drag over the player's pointer input: the bounds cross as
// a Rectangle whose edges are truncated to whole pixels.

#include "player/display/objects/SpriteObject.h"

#include "base/Saturating.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/node/SObject.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "scriptblocks/player/classes/Rectangle.h"

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

// Null when there is no node, the node has no player, or the player has no pointer input; dragging
// then silently does nothing.
PointerInputHandler* inputOf(SObject* node)
{
    CorePlayer* player = node ? node->player() : nullptr;
    return player ? player->pointerInput() : nullptr;
}

} // namespace

void SpriteObject::startDrag(bool lockCenter, OxmObject* bounds)
{
    PointerInputHandler* input = inputOf(node());
    if (!input)
        return;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (bounds) {
        using S = ids::RectangleSlots;
        const double x = S::get_x(bounds), y = S::get_y(bounds);
        left = base::saturatingCast<int32_t>(x);
        top = base::saturatingCast<int32_t>(y);
        // The far edges are summed as doubles before the cast: x 0.6 and width 0.6 give left 0 and
        // right 1, where casting each part first would give 0.
        right = base::saturatingCast<int32_t>(x + S::get_width(bounds));
        bottom = base::saturatingCast<int32_t>(y + S::get_height(bounds));
    }
    // Without bounds the four edges stay 0, so the flag is what tells a missing rectangle from an
    // empty one at the origin.
    input->startDrag(node(), lockCenter, bounds != nullptr, left, top, right, bottom);
}

void SpriteObject::stopDrag()
{
    if (PointerInputHandler* input = inputOf(node()))
        input->stopDrag();
}

DisplayObject* SpriteObject::get_dropTarget() { return node() ? ofNode(node()->aux().dropTarget) : nullptr; }

} // namespace coreplayer
