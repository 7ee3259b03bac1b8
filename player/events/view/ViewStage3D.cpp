// The View's Stage3D slot and its per-tick step.

#include "player/events/view/ViewStage3D.h"

#include "player/core/player/PlayerFacts.h"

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
    if (m_stage3DSlot && displayContext())
        m_stage3DSlot->tick();
}

} // namespace coreplayer
