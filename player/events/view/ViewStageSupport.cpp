#include "player/events/view/ViewStageSupport.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/view/View.h"

namespace coreplayer {

namespace {

constexpr const char* kDefaultOrientation = "default";

std::string orDefault(const char* text) { return text ? text : kDefaultOrientation; }

} // namespace

bool ViewStageSupport::isFullScreen() const { return view() && view()->isFullScreen(); }

bool ViewStageSupport::isInteractiveFullScreen() const { return view() && view()->isFullScreenInteractive(); }

bool ViewStageSupport::isChangingFullScreen() const { return view() && view()->inFullScreenChange(); }

void ViewStageSupport::switchFullScreen(bool on, bool interactive)
{
    if (View* v = view())
        v->requestFullScreen(on, interactive);
}

bool ViewStageSupport::permitsFullScreen() const
{
    View* v = view();
    return !v || !v->player() || v->player()->isFullScreenAllowed();
}

bool ViewStageSupport::permitsInteractiveFullScreen() const
{
    View* v = view();
    return !v || !v->player() || v->player()->isFullScreenInteractiveAllowed();
}

bool ViewStageSupport::administratorForbidsFullScreen() const
{
    View* v = view();
    return v && v->player() && globalsOf(*v->player()).settings().fullScreenDisable;
}

void ViewStageSupport::devicePixelSize(int32_t& width, int32_t& height) const
{
    width = height = 0;
    if (View* v = view()) {
        render::SRECT r;
        v->getClientRect(r);
        if (!r.isEmpty()) {
            width = r.xmax - r.xmin;
            height = r.ymax - r.ymin;
        }
    }
}

int32_t ViewStageSupport::aspectSetting() const { return view() ? view()->orientationMode() : 0; }

std::string ViewStageSupport::deviceOrientation() const
{
    return view() ? orDefault(view()->client().deviceOrientation()) : kDefaultOrientation;
}

void ViewStageSupport::setOrientation(const std::string& orientation)
{
    if (View* v = view())
        v->client().setOrientation(orientation.c_str());
}

void ViewStageSupport::setAspectRatio(const std::string& aspectRatio)
{
    if (View* v = view())
        v->setAspectRatio(aspectRatio.c_str());
}

bool ViewStageSupport::autoOrients() const { return view() && view()->client().autoOrients(); }

void ViewStageSupport::setAutoOrients(bool on)
{
    if (View* v = view())
        v->client().setAutoOrients(on);
}

std::vector<std::string> ViewStageSupport::supportedOrientations() const
{
    std::vector<std::string> out;
    const char* const* names = view() ? view()->client().supportedOrientations() : nullptr;
    for (; names && *names; ++names)
        out.emplace_back(*names);
    return out;
}

int32_t ViewStageSupport::renderMode() const { return view() ? int32_t(view()->renderMode()) : 0; }

} // namespace coreplayer
