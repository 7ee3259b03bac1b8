#pragma once
// Members for engine tests: instances on UDP sockets on 127.0.0.1, each
// with the groups engine of a connection (which makes the instance's group
// service) and the flow signature codec, on one thread and one manual
// clock; and a listener that logs what a handle hears.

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

// One line a call: "+address peer" / "-address peer", "P message",
// "S from local message", "F index" (fetch send), "X index" (failed),
// "Q index id", "R index object", "C" (coverage); streams: "N name"
// (published), "U name" (unpublished), "A" (attached), "M first count
// message".
struct LoggingListener : RtmfpGroupListener {
    static std::string text(const uint8_t* bytes, size_t length) { return std::string(reinterpret_cast<const char*>(bytes), length); }
    void onNeighborConnect(RtmfpGroupHandle*, void*, const char* address, const char* peerId) override
    {
        log.push_back(std::string("+") + address + " " + peerId);
    }
    void onNeighborDisconnect(RtmfpGroupHandle*, void*, const char* address, const char* peerId) override
    {
        log.push_back(std::string("-") + address + " " + peerId);
    }
    void onLocalCoverageNotify(RtmfpGroupHandle*, void*) override { log.push_back("C"); }
    void onPostingNotify(RtmfpGroupHandle*, void*, const uint8_t* bytes, size_t length) override
    {
        log.push_back("P " + text(bytes, length));
    }
    void onSendToNotify(RtmfpGroupHandle*, void*, const char* address, bool local, const uint8_t* bytes, size_t length) override
    {
        log.push_back(std::string("S ") + address + (local ? " 1 " : " 0 ") + text(bytes, length));
    }
    void onFetchSendNotify(RtmfpGroupHandle*, void*, uint64_t index) override { log.push_back("F " + std::to_string(index)); }
    void onFetchFailed(RtmfpGroupHandle*, void*, uint64_t index) override { log.push_back("X " + std::to_string(index)); }
    void onReplicationRequest(RtmfpGroupHandle*, void*, uint64_t index, uint32_t id) override
    {
        log.push_back("Q " + std::to_string(index));
        requests.push_back(id);
    }
    void onFetchResult(RtmfpGroupHandle*, void*, uint64_t index, const uint8_t* bytes, size_t length) override
    {
        log.push_back("R " + std::to_string(index) + " " + text(bytes, length));
    }
    void onStreamPublishNotify(RtmfpGroupHandle*, void*, const char* name) override { log.push_back(std::string("N ") + name); }
    void onStreamUnpublishNotify(RtmfpGroupHandle*, void*, const char* name) override { log.push_back(std::string("U ") + name); }
    void onStreamAttached(RtmfpGroupHandle*, void*) override { log.push_back("A"); }
    void onStreamMessage(RtmfpGroupHandle*, void*, const uint8_t* bytes, size_t length, uint64_t first, uint32_t count) override
    {
        log.push_back("M " + std::to_string(first) + " " + std::to_string(count) + " " + text(bytes, length));
    }
    // The stream lines, in order.
    std::vector<std::string> streamLines() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (!line.empty() && std::string("NUAM").find(line[0]) != std::string::npos)
                out.push_back(line);
        return out;
    }
    // The lines that begin with 'kind'.
    std::vector<std::string> lines(char kind) const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (!line.empty() && line[0] == kind)
                out.push_back(line);
        return out;
    }
    std::vector<std::string> log;
    std::vector<uint32_t> requests;
};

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
