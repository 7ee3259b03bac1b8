/*
 * Connects the standalone view controller with the player in both directions. Requests from the
 * player's side arrive at StandaloneViewClient, which passes them to the controller once one is
 * set. The controller's decisions come back through ShellStandaloneStage, which updates the client
 * and stage view and calls the player inside m_session.enter(). Full-screen changes use both
 * paths, so the way back must not ask the controller again.
 */
#include "shell/app/StandaloneStage.h"

#include "shell/sensors/StandInSensors.h"
#include "shell/view/CTStageView.h"

#include "player/core/player/PlayerFacts.h"
#include "player/events/view/View.h"
#include "player/session/PlayerSession.h"

#include <cmath>
#include <cstring>

namespace shell {

int32_t StandaloneViewClient::aspectRatioCode(const char* name)
{
    // A null name is allowed and, like an unknown one, gives kAspectAny. The comparison is exact,
    // so "Portrait" counts as unknown.
    if (name && std::strcmp(name, "portrait") == 0)
        return kAspectPortrait;
    if (name && std::strcmp(name, "landscape") == 0)
        return kAspectLandscape;
    return kAspectAny;
}

void StandaloneViewClient::setOrientation(const char* name)
{
    // The controller replaces the base client here: only one of the two gets the request.
    // setAutoOrients() differs, as it tells the base client in both cases.
    if (m_controller)
        m_controller->setOrientation(valueOfOrientationName(name));
    else
        CTViewClient::setOrientation(name);
}

void StandaloneViewClient::setAutoOrients(bool on)
{
    CTViewClient::setAutoOrients(on);
    if (m_controller)
        m_controller->setAutoOrients(on);
}

void StandaloneViewClient::setAspectRatio(const char* name)
{
    if (m_controller)
        m_controller->setAspectRatio(aspectRatioCode(name));
}

// During a rotation the change waits for its end; the controller then
// applies it (ShellStandaloneStage::fullScreenChanged).
void StandaloneViewClient::setFullScreen(bool on, bool interactive)
{
    if (m_controller && !m_controller->takeFullScreen(on))
        return;
    CTViewClient::setFullScreen(on, interactive);
}

ShellStandaloneStage::ShellStandaloneStage(coreplayer::PlayerSession& session, coreplayer::View& view,
    StandaloneViewClient& client, CTStageView& stageView, float screenScale, double width, double height)
    : m_session(session)
    , m_view(view)
    , m_client(client)
    , m_stageView(stageView)
    , m_scale(screenScale)
    , m_width(width)
    , m_height(height)
{
}

int32_t ShellStandaloneStage::contentVersion() { return m_session.player().contentVersion(); }

bool ShellStandaloneStage::orientationChanging(int32_t before, int32_t after)
{
    // Filled in by the call inside the session, then returned, so the controller learns whether
    // the change was prevented.
    bool prevented = false;
    m_session.enter([&] { prevented = m_view.orientationChanging(nameOfStageOrientation(before), nameOfStageOrientation(after)); });
    return prevented;
}

// The player hears of the change first, then the sensors if any are installed. An orientation
// outside the four stage values is passed to them as 0.
void ShellStandaloneStage::orientationChanged(int32_t before, int32_t after)
{
    m_session.enter([&] { (void)m_view.orientationChanged(nameOfStageOrientation(before), nameOfStageOrientation(after)); });
    // The stage's four orientations are the accelerometer's codes.
    if (StandInSensors* device = StandInSensors::installed())
        device->interfaceDidRotate(after >= kOrientationDefault && after <= kOrientationRotatedLeft ? uint32_t(after) : 0);
}

// The first layout lays the stage out by its scale mode and alignment
// even in the bounds it was made with; later bounds the stage has already
// change nothing.
void ShellStandaloneStage::layout(double width, double height, bool first)
{
    if (!first && width == m_width && height == m_height)
        return;
    // Stored before anything is called, so a nested layout with the same bounds returns early.
    m_width = width;
    m_height = height;
    // Bounds are in points, while the stage view's content and the screen are in pixels. At scale
    // 1.5 a width of 100.5 points gives 150.75, and the screen, which needs whole pixels, gets
    // 150.
    const auto w = float(width), h = float(height);
    m_client.setContentSize(w, h);
    m_client.setBoundsSize(w, h);
    m_stageView.setBounds(w, h, m_scale);
    m_stageView.setContentSize(w * m_scale, h * m_scale);
    // The screen is resized before the view, so the player handles the view resize with the new
    // screen size in place.
    m_session.enter([&] {
        (void)m_session.resizeScreen(int32_t(std::trunc(w * m_scale)), int32_t(std::trunc(h * m_scale)));
        m_session.handleViewResize(first ? 1 : 2);
    });
    if (m_laidOut)
        m_laidOut(width, height);
}

void ShellStandaloneStage::updateOrientation(int32_t orientation) { m_client.setStageOrientation(orientation); }

void ShellStandaloneStage::fullScreenChanged(bool on)
{
    // The base method is named outright to get past StandaloneViewClient's override, which would
    // put the change to the controller again. The client's state is set before the view is told.
    m_client.CTViewClient::setFullScreen(on, false);
    m_session.enter([&] { m_view.onFullScreen(on, false); });
}

} // namespace shell
