#include "tools/qvxrun/GlStageClient.h"

#include "player/events/view/View.h"
#include "shell/view/StageGlContexts.h"

namespace coreplayer {

namespace {
constexpr int32_t kHardwareEngine = 1;
constexpr int32_t kModeGpu = 2;
}

DisplayContext* GlStageClient::createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size, const render::SRECT& pixelSize)
{
    if (engine == kHardwareEngine && view() && !size.isEmpty()) {
        const int32_t width = size.xmax - size.xmin, height = size.ymax - size.ymin;
        DisplayContext* made = mode == kModeGpu ? shell::makeGpuDisplayContext(*view(), width, height)
                                                : shell::makeDirectDisplayContext(*view(), width, height);
        if (made)
            return made;
    }
    return RecordingViewClient::createDisplayContext(engine, mode, size, pixelSize);
}

} // namespace coreplayer
