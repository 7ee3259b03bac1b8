/*
 * Feeds the base class's stage rules with the caller's standing and the view, both looked up
 * afresh at each question.
 */
#include "player/events/legacystage/LegacyStageView.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"

namespace coreplayer {

// Code running without a security context counts as outside the application sandbox.
bool LegacyStageView::callerInApplicationSandbox() const
{
    const SecurityContext* current = securityOf(m_player).currentSecurityContext();
    return current && current->isApplicationSandbox();
}

bool LegacyStageView::callerPrivileged() const
{
    PlayerSecurity& security = securityOf(m_player);
    return security.isPrivilegedContext(security.currentSecurityContext());
}

// Null when the list has no view or its port is not a View.
View* LegacyStageView::view() const { return dynamic_cast<View*>(m_list.view()); }

} // namespace coreplayer
