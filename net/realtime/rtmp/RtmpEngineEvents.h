#pragma once
// Joins the engine's halves as a connection does: every event of the
// reading half but UserControl goes to the writing half, whose answer the
// reader takes (false stops it). User Control messages go to 'userControl'
// when one is given.

#include "net/realtime/rtmp/RtmpProtocolEngine.h"

#include <functional>

namespace qnet {

class RtmpEngineEvents final : public RtmpEventSink {
public:
    explicit RtmpEngineEvents(RtmpProtocolEngine& engine, std::function<void(const KmxTag&)> userControl = {})
        : m_engine(engine)
        , m_userControl(std::move(userControl))
    {
    }

    bool onRtmpEvent(RtmpEvent event, const RtmpEventArgument& argument) override
    {
        if (event != RtmpEvent::UserControl)
            return m_engine.handleEvent(event, argument);
        if (m_userControl)
            m_userControl(*argument.message);
        return true;
    }

private:
    RtmpProtocolEngine& m_engine;
    std::function<void(const KmxTag&)> m_userControl;
};

} // namespace qnet
