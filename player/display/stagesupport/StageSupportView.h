#pragma once
// What the Stage's platform support objects ask of the view that shows the
// stage and of the player that runs the calling code. The platform view
// implements it; a Stage without a view gets one that answers "none".

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

class StageSupportView {
public:
    virtual ~StageSupportView() = default;

    // ---- Full screen ----
    virtual bool isFullScreen() const = 0;
    virtual bool isInteractiveFullScreen() const = 0;
    // Between a switch's request and its end.
    virtual bool isChangingFullScreen() const = 0;
    virtual void switchFullScreen(bool on, bool interactive) = 0;
    virtual bool settingsDialogVisible() const { return false; }

    // ---- The player and the calling code ----
    // The player refused full screen for its content.
    virtual bool contentRefusesFullScreen() const = 0;
    virtual bool permitsFullScreen() const = 0;
    virtual bool permitsInteractiveFullScreen() const = 0;
    // The administrator's full-screen-disable setting.
    virtual bool administratorForbidsFullScreen() const = 0;
    virtual bool callerInApplicationSandbox() const = 0;
    virtual bool callerPrivileged() const = 0;
    virtual void clearInteractiveFullScreenBlock() { }

    // ---- Size, orientation ----
    // The view's size in device pixels (its bounds times the screen scale); 0 without a view.
    virtual void devicePixelSize(int32_t& width, int32_t& height) const = 0;
    // 0 as the view is, 1 portrait, 2 landscape.
    virtual int32_t aspectSetting() const = 0;
    virtual std::string deviceOrientation() const = 0;
    virtual void setOrientation(const std::string& orientation) = 0;
    virtual void setAspectRatio(const std::string& aspectRatio) = 0;
    virtual bool autoOrients() const = 0;
    virtual void setAutoOrients(bool on) = 0;
    virtual std::vector<std::string> supportedOrientations() const = 0;
    // 2 for the GPU.
    virtual int32_t renderMode() const = 0;
};

} // namespace coreplayer
