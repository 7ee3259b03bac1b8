#pragma once
// The client of a worker's view: worker views draw in software only. With
// the GPU or direct engine chosen for the application (3 or 4) a worker
// view gets no display context at all; otherwise it gets a software
// context of the view's size. Everything else keeps the default client's
// answers (empty rectangles, no bitmap surfaces).

#include "player/events/view/ViewClient.h"

#include <cstdint>

namespace shell {

class CTWorkerViewClient final : public coreplayer::DefaultViewClient {
public:
    // 'renderingEngineType' is the application's (CTPlayerConfiguration).
    CTWorkerViewClient(coreplayer::View* view, int32_t renderingEngineType)
        : DefaultViewClient(view)
        , m_renderingEngineType(renderingEngineType)
    {
    }

    // Null for engines 3 and 4, without a view or player, or when the
    // screen store of the size cannot be made.
    coreplayer::DisplayContext* createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size,
        const render::SRECT& pixelSize) override;

    int32_t renderingEngineType() const { return m_renderingEngineType; }

private:
    const int32_t m_renderingEngineType;
};

} // namespace shell
