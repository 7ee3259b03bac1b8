#pragma once
// The standalone view controller's stage in the shell: the player's main
// View, its client, the session's screen and the stage view. A turn of the
// view lays the stage out for the new bounds (the screen, the client's
// sizes, the stage view's bounds, then the player's view resize) and gives
// the stage its orientation events. The client routes the script side's
// orientation, auto-orientation, aspect and full-screen requests to the
// controller.

#include "shell/controller/CTStandaloneViewController.h"
#include "shell/view/CTViewClient.h"

#include <functional>

namespace coreplayer {
class PlayerSession;
class View;
}

namespace shell {

class CTStageView;

class StandaloneViewClient final : public CTViewClient {
public:
    // Requests made before a controller is given go to the client alone.
    void setController(CTStandaloneViewController* controller) { m_controller = controller; }

    void setOrientation(const char* name) override;
    void setAutoOrients(bool on) override;
    void setAspectRatio(const char* name) override;
    void setFullScreen(bool on, bool interactive) override;

    // "portrait" 1, "landscape" 2, anything else 3.
    static int32_t aspectRatioCode(const char* name);

private:
    CTStandaloneViewController* m_controller = nullptr;
};

class ShellStandaloneStage final : public StandaloneStage {
public:
    ShellStandaloneStage(coreplayer::PlayerSession& session, coreplayer::View& view, StandaloneViewClient& client,
        CTStageView& stageView, float screenScale, double width, double height);

    int32_t contentVersion() override;
    bool orientationChanging(int32_t before, int32_t after) override;
    void orientationChanged(int32_t before, int32_t after) override;
    void layout(double width, double height, bool first) override;
    void updateOrientation(int32_t orientation) override;
    void fullScreenChanged(bool on) override;
    // Told the bounds (points) of each layout, after the player's.
    void onLaidOut(std::function<void(double width, double height)> observer) { m_laidOut = std::move(observer); }

private:
    coreplayer::PlayerSession& m_session;
    coreplayer::View& m_view;
    StandaloneViewClient& m_client;
    CTStageView& m_stageView;
    float m_scale;
    double m_width, m_height;   // the bounds laid out last, in points
    std::function<void(double, double)> m_laidOut;
};

} // namespace shell
