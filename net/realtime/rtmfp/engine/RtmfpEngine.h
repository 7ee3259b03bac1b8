#pragma once
// The groups front object of a connection: made with the instance at
// connect (with the instance's group service, which takes every group
// flow), started when the groups are ready (with the server's return flow
// when there is one, which it holds), and closed before the instance goes,
// closing every group. Groups are kept by their 65-byte name; a join
// whose specifier names a group already joined shares it.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupEvents.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <map>
#include <string>
#include <string_view>

class RtmfpGroup;
class RtmfpGroupHandle;
class RtmfpGroupListener;
class RtmfpGroupService;
class RtmfpInstance;
class RtmfpRecvFlow;
class RtmfpSendFlow;

class RtmfpEngine : public RtmfpObject {
public:
    static constexpr uint32_t kMemberLifetime = 360000;
    // Bootstrap peers are linked while the group has fewer neighbours.
    static constexpr int kBootstrapLinkBelow = 10;
    static constexpr uint8_t kServerAddressOrigin = 3;

    // Null without an instance or when its group service cannot be made.
    static RtmfpEngine* create(RtmfpInstance* instance);
    ~RtmfpEngine() override;

    RtmfpInstance* instance() const { return m_instance; }
    RtmfpGroupService* service() const { return m_service; }
    // False when closed or started already.
    bool start(RtmfpRecvFlow* serverReturnFlow);
    bool started() const { return m_started; }
    RtmfpRecvFlow* serverReturnFlow() const { return m_serverReturnFlow; }
    // The connection's flow to its server, once connected (held); joins
    // reach bootstrap peers through it.
    void setServerLink(RtmfpSendFlow* flow);
    RtmfpSendFlow* serverLink() const { return m_serverLink; }
    // The server's address as group cores take it (origin 3); false
    // without a server flow whose session has an address.
    bool serverAddress(rtmfpgroup::WireAddress& out) const;
    const std::string& ownPeerId() const { return m_ownPeerId; }

    // A new handle (the caller's reference) on the group the specifier
    // names, or null: no listener, a text that is no specifier, closed, or
    // the group core could not be opened.
    RtmfpGroupHandle* joinGroup(std::string_view specifier, void* cookie, RtmfpGroupListener* listener);
    RtmfpGroup* group(const GroupBytes& name) const;
    size_t groupCount() const { return m_groups.size(); }
    // A closing group leaves the table (only when the entry is this group).
    void forgetGroup(RtmfpGroup* group);

    // Closes every group and lets the server flows go; the engine takes
    // nothing from then on.
    void close();
    bool closed() const { return m_closed; }

private:
    explicit RtmfpEngine(RtmfpInstance* instance) : m_instance(instance) {}
    RtmfpGroup* openGroup(const GroupBytes& name, const GroupBytes& memberKey, const class GroupSpecifier& specifier, bool hasServer,
                          const rtmfpgroup::WireAddress& server);

    RtmfpInstance* m_instance;
    RtmfpGroupService* m_service = nullptr;
    RtmfpGroupEventDispatcher m_dispatcher;
    RtmfpRecvFlow* m_serverReturnFlow = nullptr;
    RtmfpSendFlow* m_serverLink = nullptr;
    // Each held.
    std::map<GroupBytes, RtmfpGroup*> m_groups;
    std::string m_ownPeerId;
    bool m_started = false;
    bool m_closed = false;
};
