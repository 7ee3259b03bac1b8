// The View's Stage3D slot and its per-tick step.

#include "player/events/view/ViewStage3D.h"

#include "player/core/player/PlayerFacts.h"

#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"

namespace coreplayer {

void Stage3DTicker::tick(CorePlayer&) { m_view.tickStage3Ds(); }

void View::setStage3D(int32_t index, qorex::OxmObject* object, ViewStage3D* slot)
{
    if (index != 0)
        return;
    ViewStage3D* previous = m_stage3DSlot;
    m_stage3D = object;
    m_stage3DSlot = object ? slot : nullptr;
    if (previous && previous != m_stage3DSlot)
        previous->leaveView();
    if (m_stage3DSlot && !m_stage3DTicker && m_player) {
        m_stage3DTicker = std::make_unique<Stage3DTicker>(*this);
        coreplayer::addEventListener(*m_player, m_stage3DTicker.get());
    }
}

void View::tickStage3Ds()
{
    // A session that draws the list into a screen of its own (the runners'
    // and the shell's) gives the view no context of its own: the list's
    // render target counts as the view's display context.
    if (m_stage3DSlot && (displayContext() || (m_displayList && m_displayList->renderTarget())))
        m_stage3DSlot->tick();
}

} // namespace coreplayer
