#pragma once
// What a Stage's support object asks, answered from the View that shows
// the Stage's display list and from that View's player: the full-screen
// state and switch, the player's full-screen permissions and the
// administrator's full-screen setting, the size in device pixels, the
// orientation the view keeps and the client's orientation operations.
// Without a View the answers are those of a window nobody sees: never
// full screen, size 0, orientation "default", full screen permitted.
//
// Who the caller is (privileged, application content) differs between the
// engines: each engine's Stage answers those itself.

#include "player/display/stagesupport/StageSupportView.h"

namespace coreplayer {

class View;

class ViewStageSupport : public StageSupportView {
public:
    bool isFullScreen() const override;
    bool isInteractiveFullScreen() const override;
    bool isChangingFullScreen() const override;
    void switchFullScreen(bool on, bool interactive) override;

    bool contentRefusesFullScreen() const override { return false; }
    bool permitsFullScreen() const override;
    bool permitsInteractiveFullScreen() const override;
    bool administratorForbidsFullScreen() const override;

    void devicePixelSize(int32_t& width, int32_t& height) const override;
    // The View's orientation mode: 0 as the device holds it, 1 portrait, 2 landscape.
    int32_t aspectSetting() const override;
    std::string deviceOrientation() const override;
    void setOrientation(const std::string& orientation) override;
    void setAspectRatio(const std::string& aspectRatio) override;
    bool autoOrients() const override;
    void setAutoOrients(bool on) override;
    std::vector<std::string> supportedOrientations() const override;
    int32_t renderMode() const override;

protected:
    // The View showing the Stage now, or null.
    virtual View* view() const = 0;
};

} // namespace coreplayer
