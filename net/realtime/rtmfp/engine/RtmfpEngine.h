#pragma once
// The groups front object of a connection, as far as the connection
// adapter uses it so far: made with the instance at connect, started when
// the groups are ready (with the server's return flow when there is one,
// which it holds), closed before the instance goes. The groups themselves
// (specifiers, joined groups, posting, replication, multicast) come with
// the group layer.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

class RtmfpInstance;
class RtmfpRecvFlow;

class RtmfpEngine : public RtmfpObject {
public:
    // Null without an instance.
    static RtmfpEngine* create(RtmfpInstance* instance);
    ~RtmfpEngine() override;

    RtmfpInstance* instance() const { return m_instance; }
    // False when closed or started already.
    bool start(RtmfpRecvFlow* serverReturnFlow);
    bool started() const { return m_started; }
    RtmfpRecvFlow* serverReturnFlow() const { return m_serverReturnFlow; }
    // Lets the return flow go; the engine takes nothing from then on.
    void close();
    bool closed() const { return m_closed; }

private:
    explicit RtmfpEngine(RtmfpInstance* instance) : m_instance(instance) {}

    RtmfpInstance* m_instance;
    RtmfpRecvFlow* m_serverReturnFlow = nullptr;
    bool m_started = false;
    bool m_closed = false;
};
