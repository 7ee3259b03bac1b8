#include "tools/qvxrun/GlStageClient.h"

#include "player/events/view/View.h"
#include "shell/view/StageGlContexts.h"

namespace coreplayer {

namespace {
constexpr int32_t kHardwareEngine = 1;
}

DisplayContext* GlStageClient::createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size, const render::SRECT& pixelSize)
{
    if (engine == kHardwareEngine && view() && !size.isEmpty()) {
        if (DisplayContext* made = shell::makeDirectDisplayContext(*view(), size.xmax - size.xmin, size.ymax - size.ymin))
            return made;
    }
    return RecordingViewClient::createDisplayContext(engine, mode, size, pixelSize);
}

} // namespace coreplayer
