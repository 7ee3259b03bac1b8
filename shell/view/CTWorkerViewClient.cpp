/*
 * Builds a worker view's display context from the engine type stored at construction, ignoring the
 * call's own engine argument.
 */
#include "shell/view/CTWorkerViewClient.h"

#include "shell/view/ViewDisplayContext.h"

namespace shell {

coreplayer::DisplayContext* CTWorkerViewClient::createDisplayContext(int32_t, int32_t, const render::SRECT& size,
    const render::SRECT&)
{
    return displayContextForEngine(view(), m_renderingEngineType, size, nullptr, false);
}

} // namespace shell
