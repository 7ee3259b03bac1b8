#include "lab/shell/main/FrameSteps.h"

#include <utility>

namespace lab::main {

namespace {
// Only the main thread runs script code, and so the frame loop.
std::function<void(std::string_view)>& observer()
{
    static std::function<void(std::string_view)> current;
    return current;
}
} // namespace

void setFrameStepObserver(std::function<void(std::string_view step)> watcher) { observer() = std::move(watcher); }

void reportFrameStep(std::string_view step)
{
    if (observer())
        observer()(step);
}

} // namespace lab::main
