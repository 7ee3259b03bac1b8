/*
 * Adapts a display node to the VideoNode interface used by video sources. It holds only a
 * reference to the node, so the bitmap and change marks live on in the node after the adapter is
 * gone.
 */
#include "player/display/nodevideo/SObjectVideoNode.h"

#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "render/bitmaps/core/SBitmapCore.h"

namespace coreplayer {

render::SBitmapCore& SObjectVideoNode::bitmap()
{
    // setBitmapCore has to leave the new core in aux(), because the return below reads it from
    // there.
    if (!m_node.aux().bitmapCore)
        m_node.setBitmapCore(new render::SBitmapCore());
    return *m_node.aux().bitmapCore;
}

bool SObjectVideoNode::isVideoCharacter() const
{
    const SCharacter* character = m_node.character();
    return character && character->kind == kCharVideo;
}

bool SObjectVideoNode::rotatedOrSkewed() const
{
    // Moving, scaling or mirroring along the axes leaves both of these terms zero and gives false.
    const render::MATRIX& m = m_node.matrix();
    return render::MATRIX::getB(m) != 0 || render::MATRIX::getC(m) != 0;
}

int64_t SObjectVideoNode::stageArea() const
{
    const DisplayList* list = m_node.getDisplayList();
    if (!list)
        return 0;
    if (list->stageWidth() > 0 && list->stageHeight() > 0)
        return int64_t(list->stageWidth()) * list->stageHeight();
    // No view has sized the stage yet (headless): the movie's frame.
    const render::SRECT& frame = list->movieFrame();
    // Twips become whole pixels on each side before multiplying: 11000 by 8000 twips is 550 by
    // 400, or 220000. The 64-bit casts keep the subtraction from overflowing.
    return frame.isEmpty() ? 0 : (int64_t(frame.xmax) - frame.xmin) / 20 * ((int64_t(frame.ymax) - frame.ymin) / 20);
}

void SObjectVideoNode::markChanged() { m_node.modify(SObject::kChanged | SObject::kBitmapChanged); }

void SObjectVideoNode::freeCache() { m_node.freeCache(); }

bool SObjectVideoNode::rootMovieTrusted() const { return m_node.player() && isRootFromVendorHost(*m_node.player()); }

void SObjectVideoNode::dispatchRenderState(const char* status, const std::string* codecInfo)
{
    CorePlayer* player = m_node.player();
    // Without a player or script hooks the status is dropped.
    if (NodeScriptHooks* hooks = player ? displayTreeOf(*player).scriptHooks : nullptr)
        hooks->queueRenderState(&m_node, status, codecInfo);
}

int32_t SObjectVideoNode::deblocking() const
{
    const SCharacter* character = m_node.character();
    return character ? (character->videoFlags & SCharacter::kVideoDeblockingMask) >> SCharacter::kVideoDeblockingShift : 0;
}

} // namespace coreplayer
