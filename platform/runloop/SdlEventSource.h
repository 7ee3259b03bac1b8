#pragma once
// SDL's event queue as one run-loop source: each turn hands every pending
// event to the handler. SDL offers no descriptor to wait on, so the source
// bounds a turn's wait to its poll interval. The caller initialises SDL's
// event subsystem before the first turn.

#include "platform/runloop/RunLoopSource.h"

#include <functional>

union SDL_Event;

namespace platform {

class SdlEventSource final : public RunLoopSource {
public:
    using Handler = std::function<void(const SDL_Event&)>;
    static constexpr int kDefaultPollMillis = 4;

    explicit SdlEventSource(Handler handler, int pollMillis = kDefaultPollMillis);

    int maxWaitMillis() const override { return m_pollMillis; }
    void dispatch() override;

private:
    Handler m_handler;
    int m_pollMillis;
};

} // namespace platform
