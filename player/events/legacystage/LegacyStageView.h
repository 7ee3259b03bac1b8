#pragma once
// What the TV1/TV2 Stage's display state and full-screen size ask of the
// View of a display list: the View's answers (ViewStageSupport), with the
// running code's security context as the caller. That code may switch to
// full screen only while the player handles a user action, or as
// application or otherwise privileged content.

#include "player/events/view/ViewStageSupport.h"

namespace coreplayer {

class CorePlayer;
class DisplayList;

class LegacyStageView final : public ViewStageSupport {
public:
    LegacyStageView(CorePlayer& player, DisplayList& list) : m_player(player), m_list(list) { }

    bool callerInApplicationSandbox() const override;
    bool callerPrivileged() const override;

protected:
    View* view() const override;

private:
    CorePlayer& m_player;
    DisplayList& m_list;
};

} // namespace coreplayer
