#pragma once
// The controller of the view that shows the stage: which interface
// orientations the stage may turn to, the rotations the device or the
// script side ask for, and full screen.
//
// Linux has no rotating device and no view animation. The device's turns
// come from the shell (a "rotate N" input line, or Ctrl+Left and Ctrl+Right
// in the window) through deviceDidRotate, which runs the platform's rotation
// steps when the rules allow the turn. A rotation is applied at once:
// the view's bounds swap between portrait and landscape, the stage is laid
// out for them and hears "orientationChange". A requested rotation still
// computes its full rotation context (CTViewRotationContext) and takes its
// bounds from it. The stand-in has no status bar, so full screen is a
// stored flag; a change asked for during a rotation is applied when the
// rotation ends.
//
// Orientations are the interface's: 1 portrait, 2 upside down, 3 landscape
// right, 4 landscape left (OrientationRules.h).

#include "shell/controller/CTViewRotationContext.h"
#include "shell/controller/OrientationRules.h"

#include <cstdint>
#include <optional>

namespace shell {

// What the controller drives: the stage of the player's main view.
class StandaloneStage {
public:
    virtual ~StandaloneStage() = default;
    // The player's content version.
    virtual int32_t contentVersion() = 0;
    // The stage's cancelable "orientationChanging"; true when prevented.
    virtual bool orientationChanging(int32_t before, int32_t after) = 0;
    virtual void orientationChanged(int32_t before, int32_t after) = 0;
    // The view's bounds in points: the player's content size follows and
    // the window is laid out again, the whole stage dirty ('first' for the
    // layout that shows the stage).
    virtual void layout(double width, double height, bool first) = 0;
    // The stage view's orientation.
    virtual void updateOrientation(int32_t orientation) = 0;
    // Full screen changed (not by the user's interaction).
    virtual void fullScreenChanged(bool on) = 0;
};

struct StandaloneDevice {
    bool isPad = false;
    int systemMajorVersion = 9;
};

class CTStandaloneViewController {
public:
    // 'bounds' are the view's in the launch orientation; 'hasDefaultOrientation'
    // is whether the descriptor declares one.
    CTStandaloneViewController(StandaloneStage& stage, StandaloneDevice device, const ViewRectF& bounds,
        int32_t launchOrientation, bool hasDefaultOrientation);

    // ---- The script side's requests ----
    int32_t orientation() const { return m_orientation; }
    int32_t pendingOrientation() const { return m_pendingOrientation; }
    void setOrientation(int32_t orientation);
    bool autoOrients() const { return m_autoOrients; }
    void setAutoOrients(bool on) { m_autoOrients = on; }
    int32_t aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(int32_t aspect) { m_aspectRatio = aspect; }
    bool isReorienting() const { return m_reorienting; }
    bool isFullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);
    // Full screen as the view itself switched it (it tells the stage);
    // during a rotation it waits, as setFullScreen's does. False when it waits.
    bool takeFullScreen(bool on);

    // ---- The platform's questions and rotation steps ----
    bool shouldAutorotate() const { return !m_stageLoaded || m_autoOrients; }
    uint32_t supportedInterfaceOrientations() const;
    bool shouldAutorotateToInterfaceOrientation(int32_t target);
    bool shouldAutorotateAsPerAspectRatio(int32_t target);
    void willRotateToInterfaceOrientation(int32_t target);
    // The view's bounds are the new orientation's by now.
    void didRotateFromInterfaceOrientation(int32_t previous);

    // The device turned: its orientation is recorded, and the platform's
    // rotation runs when the controller allows the turn.
    void deviceDidRotate(int32_t deviceOrientation);
    // The stage view has loaded: the stage is laid out and shown.
    void stageViewDidLoad();

    bool isStageLoaded() const { return m_stageLoaded; }
    const ViewRectF& bounds() const { return m_bounds; }
    const ViewTransform& transform() const { return m_transform; }
    // The rotation code the launch image was last turned with (0 until a
    // turn before the stage is shown).
    int32_t launchImageRotation() const { return m_launchImageRotation; }
    // The context of the last requested rotation.
    const std::optional<CTViewRotationContext>& lastRotation() const { return m_context; }

    // The process-wide last device orientation (0 until a turn).
    static int32_t deviceOrientation();

private:
    OrientationState state() const;
    void didReorientFromOrientation(int32_t previous);
    void stageLoaded();
    void unhideView();
    // The bounds of the view turned to 'orientation' from the current one.
    ViewRectF boundsFor(int32_t orientation) const;

    StandaloneStage& m_stage;
    StandaloneDevice m_device;
    bool m_hasDefaultOrientation;
    ViewRectF m_bounds;
    ViewTransform m_transform;
    bool m_stageLoaded = false;
    bool m_stageLoadCodeReady = false;
    int32_t m_orientation;
    bool m_reorienting = false;
    bool m_fullScreenChangePending = false;
    int32_t m_pendingOrientation = 0;
    std::optional<CTViewRotationContext> m_context;
    int32_t m_aspectRatio = kAspectAny;
    bool m_autoOrients = false;
    bool m_fullScreen = false;
    int32_t m_launchImageRotation = 0;
};

} // namespace shell
