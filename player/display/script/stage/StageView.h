#pragma once
// What a Stage's support object asks of the window: the View of the
// Stage's display list (full-screen state and switch, size, orientation
// through its client) and the player with the running code (permissions,
// privilege). A list without a View answers a window that is not shown:
// never full screen, size 0, orientation "default".

#include "player/display/stagesupport/StageSupportView.h"

namespace coreplayer {

class CorePlayer;
class StageObject;
class View;

class StageView final : public StageSupportView {
public:
    explicit StageView(StageObject& stage) : m_stage(stage) { }

    bool isFullScreen() const override;
    bool isInteractiveFullScreen() const override;
    bool isChangingFullScreen() const override;
    void switchFullScreen(bool on, bool interactive) override;

    bool contentRefusesFullScreen() const override { return false; }
    bool permitsFullScreen() const override { return true; }
    bool permitsInteractiveFullScreen() const override { return true; }
    bool administratorForbidsFullScreen() const override { return false; }
    bool callerInApplicationSandbox() const override { return callerPrivileged(); }
    // Application content: code of a movie loaded from "app:".
    bool callerPrivileged() const override;

    void devicePixelSize(int32_t& width, int32_t& height) const override;
    // 0 any, 1 portrait, 2 landscape: the aspect ratio last asked for.
    int32_t aspectSetting() const override { return m_aspect; }
    std::string deviceOrientation() const override;
    void setOrientation(const std::string& orientation) override;
    void setAspectRatio(const std::string& aspectRatio) override;
    bool autoOrients() const override;
    void setAutoOrients(bool on) override;
    std::vector<std::string> supportedOrientations() const override;
    int32_t renderMode() const override;

private:
    View* view() const;
    StageObject& m_stage;
    int32_t m_aspect = 0;
};

} // namespace coreplayer
