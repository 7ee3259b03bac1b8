#include "player/display/script/stage/StageView.h"

#include "player/display/list/DisplayList.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/view/View.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"

namespace coreplayer {

namespace {

constexpr const char* kDefaultOrientation = "default";

std::string orDefault(const char* text) { return text ? text : kDefaultOrientation; }

}

View* StageView::view() const
{
    DisplayList* list = m_stage.getDisplayList();
    return list ? dynamic_cast<View*>(list->view()) : nullptr;
}

bool StageView::isFullScreen() const { return view() && view()->isFullScreen(); }

bool StageView::isInteractiveFullScreen() const { return view() && view()->isFullScreenInteractive(); }

bool StageView::isChangingFullScreen() const { return view() && view()->inFullScreenChange(); }

void StageView::switchFullScreen(bool on, bool interactive)
{
    if (View* v = view())
        v->requestFullScreen(on, interactive);
}

bool StageView::callerPrivileged() const
{
    PlayerToplevel* top = m_stage.playerToplevel();
    PlayerCodeContext* running = top ? top->currentCodeContext() : nullptr;
    const ScriptMovie* movie = running ? running->movie() : nullptr;
    return movie && movie->url().rfind("app:", 0) == 0;
}

void StageView::devicePixelSize(int32_t& width, int32_t& height) const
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

std::string StageView::deviceOrientation() const { return view() ? orDefault(view()->client().deviceOrientation()) : kDefaultOrientation; }

void StageView::setOrientation(const std::string& orientation)
{
    if (View* v = view())
        v->client().setOrientation(orientation.c_str());
}

void StageView::setAspectRatio(const std::string& aspectRatio)
{
    m_aspect = aspectRatio == "portrait" ? 1 : aspectRatio == "landscape" ? 2 : 0;
    if (View* v = view())
        v->client().setAspectRatio(aspectRatio.c_str());
}

bool StageView::autoOrients() const { return view() && view()->client().autoOrients(); }

void StageView::setAutoOrients(bool on)
{
    if (View* v = view())
        v->client().setAutoOrients(on);
}

std::vector<std::string> StageView::supportedOrientations() const
{
    std::vector<std::string> out;
    const char* const* names = view() ? view()->client().supportedOrientations() : nullptr;
    for (; names && *names; ++names)
        out.emplace_back(*names);
    return out;
}

int32_t StageView::renderMode() const { return view() ? int32_t(view()->renderMode()) : 0; }

} // namespace coreplayer
