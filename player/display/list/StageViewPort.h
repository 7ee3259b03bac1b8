#pragma once
// What a display list's stage layout, resize and focus operations ask of the
// platform view that shows it. The View implements it; a list without one
// lays out against its movie and sends no view notifications.

#include "render/raster/primitives/SRect.h"

#include <vector>

namespace coreplayer {

class VideoPlane;

class StageViewPort {
public:
    virtual ~StageViewPort() = default;
    // Pixels from 0: the content size times the screen scale.
    virtual void getClientRect(render::SRECT& out) = 0;
    // The client's second rectangle (pixels from 0).
    virtual void getUnscaledClientRect(render::SRECT& out) = 0;
    virtual bool isFullScreen() = 0;
    // The screen (pixels) when the platform reports one.
    virtual bool getScreenRect(render::SRECT& out) { return false; }
    virtual bool hasGpuRenderer() { return false; }
    // Repaints the view with its whole display list; tells its stage video.
    virtual void invalidateStage() { }
    // The stage's anti-alias factor changed.
    virtual void antialiasChanged() { }
    // Mode 1: render and present now; 2: ask for a refresh.
    virtual void refreshStage(int mode) { }
    // The platform's text entry ends (committed or cancelled).
    virtual void endTextInput() { }
    // The view client wants the stage background filled.
    virtual bool needsBackgroundFill() { return true; }
    virtual bool isKeyboardActive() { return false; }
    // Shows or hides the soft keyboard (a request only on this platform).
    virtual void setKeyboardActive(bool show) { }
    virtual void notifyReadOnlyFocus() { }
    virtual void notifyNoTextFocus() { }
    // The display object the last focus change left (weak; the view keeps it).
    virtual void setRelatedFocusObject(const void* object) { }
    // The stage-video plane the display list composites itself (the one at
    // position 0 that the display context did not take), or null.
    virtual VideoPlane* compositedVideoPlane() { return nullptr; }
    // By position, the planes the display context took and draws under
    // the stage (null entries: none there).
    virtual const std::vector<VideoPlane*>* takenVideoPlanes() { return nullptr; }
};

} // namespace coreplayer
