#pragma once
// Members for engine tests: instances on UDP sockets on 127.0.0.1, each
// with the groups engine of a connection (which makes the instance's group
// service) and the flow signature codec, on one thread and one manual
// clock, each with a listener that logs what a handle hears.

#include "tests/net/realtime/rtmfp/engine/LoggingListener.h"
#include "tests/net/realtime/rtmfp/group/LoopbackInstance.h"
#include "tests/net/realtime/rtmfp/group/MemberPump.h"

#include "net/realtime/rtmfp/engine/GroupAddressText.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupListener.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

#include <memory>
#include <string>
#include <vector>

struct EngineMember : LoopbackInstance {
    explicit EngineMember(uint32_t seed) : LoopbackInstance(seed) { engine = RtmfpEngine::create(instance); }
    ~EngineMember()
    {
        for (RtmfpGroupHandle* handle : handles)
            handle->release();
        if (engine)
            engine->close();
        rtmfpRelease(engine);
    }
    RtmfpGroupHandle* join(const std::string& specifier, LoggingListener* with = nullptr)
    {
        RtmfpGroupHandle* handle = engine->joinGroup(specifier, this, with ? with : &listener);
        if (handle)
            handles.push_back(handle);
        return handle;
    }
    const GroupBytes& identity() const { return engine->service()->ownIdentity(); }

    RtmfpEngine* engine;
    LoggingListener listener;
    std::vector<RtmfpGroupHandle*> handles;
};

struct EngineMembers {
    EngineMembers(int count, uint32_t seed)
    {
        for (int i = 0; i < count; ++i)
            members.push_back(std::make_unique<EngineMember>(seed + uint32_t(i) * 7));
    }
    bool ready() const
    {
        for (auto& m : members)
            if (!m->bound || !m->engine)
                return false;
        return true;
    }
    EngineMember& operator[](size_t i) { return *members[i]; }
    // Hands the datagrams over until all sockets are quiet (bounded).
    void exchange() { exchangeDatagrams(members); }
    void advance(int32_t ms, int32_t step = 200) { advanceMembers(members, ms, step); }
    std::vector<std::unique_ptr<EngineMember>> members;
};
