#include "player/events/view/ViewResize.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/clock/FramePacing.h"
#include "player/display/list/DisplayList.h"
#include "player/events/pointer/InputVersionRules.h"

namespace coreplayer {

namespace {

constexpr uint32_t kFullScreenSourceFlags = DisplayList::kNoScale | DisplayList::kPlaceAtOrigin;
constexpr int32_t kMaxFullScreenSourceSide = 2880;

}

void handleViewResize(DisplayList& list, int refreshMode)
{
    list.updateStageSize();
    StageViewPort* view = list.view();
    if (!view)
        return;
    CorePlayer* player = list.player();
    // The client rectangle, or the full-screen source rectangle's size.
    render::SRECT client;
    view->getClientRect(client);
    const render::SRECT& source = player ? player->stageState().fullScreenSourceRect : render::SRECT::empty();
    const bool fullScreen = view->isFullScreen();
    if (fullScreen && !source.isEmpty())
        client = { 0, source.xmax - source.xmin, 0, source.ymax - source.ymin };
    // Quality hints.
    const int quality = player ? player->framePacing().renderQuality() : 1;
    const bool best = player && player->stageState().bestQuality;
    if (player && versions::appliesQualityHints(player->contentVersion()))
        list.setQualityOptions(quality == 0, best);
    else
        // Older content keeps anti-aliased edges: no rendering hint is read.
        list.setQualityOptions(false, false);
    // The movie frame: full screen uses the source flags, a zoom replaces the frame unless "noScale".
    render::SRECT movie = list.movieFrame();
    uint32_t flags = list.layoutFlags();
    if (fullScreen && !source.isEmpty()) {
        flags = kFullScreenSourceFlags;
    } else if (!list.zoomRect().isEmpty() && (flags & DisplayList::kScaleModeBits) != DisplayList::kNoScale) {
        movie = list.zoomRect();
    }
    list.updateStageLayout(movie, client, quality, flags);
    // Redraw when asked to.
    if (refreshMode == 1 || refreshMode == 2)
        view->refreshStage(refreshMode);
}

void setFullScreenSourceRect(CorePlayer& player, DisplayList* list, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    if (int64_t(xmax) - xmin >= kMaxFullScreenSourceSide)
        xmax = xmin + kMaxFullScreenSourceSide;
    if (int64_t(ymax) - ymin >= kMaxFullScreenSourceSide)
        ymax = ymin + kMaxFullScreenSourceSide;
    render::SRECT& stored = player.stageState().fullScreenSourceRect;
    const render::SRECT rect { xmin, xmax, ymin, ymax };
    const bool changed = !(stored == rect);
    stored = rect;
    StageViewPort* view = list ? list->view() : nullptr;
    if (changed && view && view->isFullScreen())
        handleViewResize(*list, 2);
}

} // namespace coreplayer
