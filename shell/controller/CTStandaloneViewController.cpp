/*
 * Decides whether the view may turn, carries the turn out at once and keeps the stage told. Turns
 * arrive by two paths: deviceDidRotate asks the rules and then runs the will and did steps, while
 * setOrientation turns a shown stage without asking them. Both end in didReorientFromOrientation.
 * While m_reorienting is set, stage loading and full-screen changes are held back. Until
 * unhideView sets m_stageLoaded, a requested orientation just waits in m_pendingOrientation.
 */
#include "shell/controller/CTStandaloneViewController.h"

#include "shell/controller/ShellVersionRules.h"

#include <utility>

namespace shell {

namespace {

// Written by the device's turns and read by the stage's device-orientation
// query; main thread only.
int32_t g_lastDeviceOrientation = 0;

bool isLandscape(int32_t orientation) { return orientation == 3 || orientation == 4; }

} // namespace

int32_t CTStandaloneViewController::deviceOrientation() { return g_lastDeviceOrientation; }

CTStandaloneViewController::CTStandaloneViewController(StandaloneStage& stage, StandaloneDevice device,
    const ViewRectF& bounds, int32_t launchOrientation, bool hasDefaultOrientation)
    : m_stage(stage)
    , m_device(device)
    , m_hasDefaultOrientation(hasDefaultOrientation)
    , m_bounds(bounds)
    , m_orientation(launchOrientation)
{
    // Before the stage is shown a requested orientation is only recorded.
    setOrientation(launchOrientation);
}

OrientationState CTStandaloneViewController::state() const
{
    OrientationState s;
    s.stageLoaded = m_stageLoaded;
    s.isPad = m_device.isPad;
    s.aspectRatio = m_aspectRatio;
    s.autoOrients = m_autoOrients;
    s.orientation = m_orientation;
    return s;
}

uint32_t CTStandaloneViewController::supportedInterfaceOrientations() const
{
    return shell::supportedInterfaceOrientations(state());
}

bool CTStandaloneViewController::shouldAutorotateAsPerAspectRatio(int32_t target)
{
    return shell::shouldAutorotateAsPerAspectRatio(m_stage.contentVersion(), m_aspectRatio, target);
}

// Applies one of three rule sets: stage shown, not shown with a default orientation, not shown
// without one. A yes has a side effect, since it hands the target to the stage's
// updateOrientation, so deviceDidRotate asks it last, after the mask.
bool CTStandaloneViewController::shouldAutorotateToInterfaceOrientation(int32_t target)
{
    if (m_stageLoaded) {
        if (m_autoOrients) {
            if (m_reorienting || !shouldAutorotateAsPerAspectRatio(target))
                return false;
            // The order of the tests matters: the stage hears orientationChanging only for content
            // up to 23 and a real change of orientation.
            if (versions::stageMayRefuseAutorotation(m_stage.contentVersion()) && target != m_orientation && m_stage.orientationChanging(m_orientation, target))
                return false;
        } else if (target != m_orientation) {
            return false;
        }
    } else if (m_hasDefaultOrientation) {
        const bool landscapeAspect = m_aspectRatio == kAspectLandscape;
        bool accepted = false;
        // With kAspectAny this accepts 1 and 2 but neither landscape. A phone that does not
        // auto-orient gets 3 for landscape content, and never 2 or 4.
        if (m_device.isPad || m_autoOrients || target == 1)
            accepted = target == 1 || target == 2 ? !landscapeAspect : isLandscape(target) && landscapeAspect;
        else
            accepted = target == 3 && landscapeAspect;
        if (!accepted)
            return false;
    } else if (!m_autoOrients) {
        return false;
    }
    m_stage.updateOrientation(target);
    return true;
}

void CTStandaloneViewController::willRotateToInterfaceOrientation(int32_t target)
{
    // The turn is already accepted here, so the stage's answer to orientationChanging is dropped.
    if (versions::launchImageTurnsBeforeStage(m_stage.contentVersion()) && !m_stageLoaded) {
        if (m_device.systemMajorVersion >= 8)
            m_launchImageRotation = launchImageRotationCode(m_device.isPad, m_orientation, target);
        (void)m_stage.orientationChanging(m_orientation, target);
    }
    m_pendingOrientation = target;
    m_reorienting = true;
}

void CTStandaloneViewController::didRotateFromInterfaceOrientation(int32_t previous)
{
    m_orientation = m_pendingOrientation;
    didReorientFromOrientation(previous);
    // didReorientFromOrientation has cleared m_reorienting by now; were it still set,
    // setFullScreen would only postpone the change again.
    if (m_fullScreenChangePending) {
        m_fullScreenChangePending = false;
        setFullScreen(!m_fullScreen);
    }
}

void CTStandaloneViewController::didReorientFromOrientation(int32_t previous)
{
    // Cleared before stageLoaded is called, which returns early while it is set and would leave
    // the stage hidden.
    m_reorienting = false;
    if (m_stageLoaded) {
        m_stage.layout(m_bounds.width, m_bounds.height, false);
        m_stage.updateOrientation(m_orientation);
        m_stage.orientationChanged(previous, m_orientation);
    } else if (m_stageLoadCodeReady) {
        stageLoaded();
    }
}

ViewRectF CTStandaloneViewController::boundsFor(int32_t orientation) const
{
    ViewRectF turned = m_bounds;
    // Only a change between portrait and landscape swaps the sides: 320 by 480 turned from 1 to 3
    // becomes 480 by 320, while 3 to 4 keeps its size.
    if (isLandscape(orientation) != isLandscape(m_orientation))
        std::swap(turned.width, turned.height);
    return turned;
}

void CTStandaloneViewController::deviceDidRotate(int32_t device)
{
    // Recorded ahead of the checks, so a turn refused now can still be taken up by unhideView.
    g_lastDeviceOrientation = device;
    if (device < 1 || device > 4 || device == m_orientation || !shouldAutorotate())
        return;
    if ((supportedInterfaceOrientations() & orientationMask(device)) == 0 || !shouldAutorotateToInterfaceOrientation(device))
        return;
    const int32_t previous = m_orientation;
    willRotateToInterfaceOrientation(device);
    // Must precede the did step: boundsFor compares with m_orientation, which that step
    // overwrites, and the stage is laid out from m_bounds there.
    m_bounds = boundsFor(device);
    didRotateFromInterfaceOrientation(previous);
}

void CTStandaloneViewController::setOrientation(int32_t o)
{
    // 0 and the current orientation turn nothing, but they are still recorded as pending below.
    if (m_stageLoaded && !m_reorienting && o != 0 && o != m_orientation) {
        m_reorienting = true;
        // Status-bar frames of no size, as systems from 7 pass them (and
        // the stand-in shows no status bar).
        const ViewRectF noBar;
        m_context.emplace(m_bounds, m_transform, m_orientation, o, noBar, noBar);
        // The animation's end at once: its transform, its bounds, then its stop.
        m_transform = m_context->newTransform();
        m_bounds = m_context->newBounds();
        if (m_orientation != m_context->afterOrientation()) {
            const int32_t before = m_orientation;
            m_orientation = m_context->afterOrientation();
            didReorientFromOrientation(before);
        } else {
            m_reorienting = false;
        }
    }
    m_pendingOrientation = o;
}

void CTStandaloneViewController::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    // The flag holds no value, only that a flip is due. As 'on' differs from m_fullScreen here,
    // flipping later gives 'on'.
    if (m_reorienting) {
        m_fullScreenChangePending = true;
        return;
    }
    m_fullScreen = on;
    m_stage.fullScreenChanged(on);
}

bool CTStandaloneViewController::takeFullScreen(bool on)
{
    if (m_reorienting) {
        if (on != m_fullScreen)
            m_fullScreenChangePending = true;
        return false;
    }
    m_fullScreen = on;
    return true;
}

void CTStandaloneViewController::stageViewDidLoad() { stageLoaded(); }

void CTStandaloneViewController::stageLoaded()
{
    // Set even when a turn delays the rest, because didReorientFromOrientation reads it to call
    // this method again.
    m_stageLoadCodeReady = true;
    if (m_reorienting)
        return;
    m_stage.layout(m_bounds.width, m_bounds.height, true);
    unhideView();
}

void CTStandaloneViewController::unhideView()
{
    // Must be set before the setOrientation calls below, which otherwise would only record their
    // value.
    m_stageLoaded = true;
    if (m_pendingOrientation != 0 && m_pendingOrientation != m_orientation)
        setOrientation(m_pendingOrientation);
    // A pad that auto-orients catches up with the last device turn, now judged by the rules for a
    // shown stage. The range check drops 0 and values that are no interface orientation.
    if (m_autoOrients && m_device.isPad) {
        const int32_t device = deviceOrientation();
        if (device >= 1 && device <= 4 && device != m_orientation && shouldAutorotateToInterfaceOrientation(device))
            setOrientation(device);
    }
}

} // namespace shell
