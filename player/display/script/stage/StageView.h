#pragma once
// What a Stage's support object asks of the window: the View of the
// Stage's display list (ViewStageSupport) and the script code that calls
// (privilege). A list without a View answers a window that is not shown:
// never full screen, size 0, orientation "default".

#include "player/events/view/ViewStageSupport.h"

namespace coreplayer {

class StageObject;

class StageView final : public ViewStageSupport {
public:
    explicit StageView(StageObject& stage) : m_stage(stage) { }

    bool callerInApplicationSandbox() const override { return callerPrivileged(); }
    // Application content: code of a movie loaded from "app:".
    bool callerPrivileged() const override;

protected:
    View* view() const override;

private:
    StageObject& m_stage;
};

} // namespace coreplayer
