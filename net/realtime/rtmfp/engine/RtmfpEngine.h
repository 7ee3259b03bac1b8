#pragma once
// The groups front object of a connection: made with the instance at
// connect (with the instance's group service, which takes every group
// flow), started when the groups are ready (with the server's return flow
// when there is one, which it holds), and closed before the instance goes,
// closing every group. Groups are kept by their 65-byte name; a join
// whose specifier names a group already joined shares it.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/engine/MulticastAddressSpec.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupEvents.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RtmfpGroup;
class RtmfpGroupHandle;
class RtmfpGroupListener;
class RtmfpGroupService;
class RtmfpInstance;
class RtmfpMulticastSockets;
class RtmfpSocketAddress;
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

    // The connection's IP multicast sockets and the cookie they are called
    // with (not held: the connection closes the engine before they go).
    // Without them groups keep their addresses and announce nowhere.
    void setMulticastSockets(RtmfpMulticastSockets* sockets, void* cookie);
    RtmfpMulticastSockets* multicastSockets() const { return m_multicastSockets; }
    void* multicastCookie() const { return m_multicastCookie; }
    // The addresses groups use, by index (each added one takes the next);
    // an index given back stays empty.
    int32_t addMulticastAddress(RtmfpGroup* group, const MulticastAddressSpec& spec);
    // The group using the index, or null.
    RtmfpGroup* multicastGroup(int32_t index) const;
    void removeMulticastAddress(int32_t index, const RtmfpGroup* group);
    // A datagram a multicast socket opened with 'index' received; it goes
    // to the group using that index (dropped when none does).
    void onMulticastDatagram(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source, int32_t index);
    // The own peer ID's 32 bytes; false when it has none.
    bool ownFingerprint(uint8_t out[32]) const;
    // 4 bytes of the instance's random source, as one number.
    uint32_t randomNumber() const;

    // Closes every group and lets the server flows go; the engine takes
    // nothing from then on.
    void close();
    bool closed() const { return m_closed; }

private:
    explicit RtmfpEngine(RtmfpInstance* instance) : m_instance(instance) {}
    // A new group in the table, made in 'made'; null when its core cannot
    // be opened or its keys set (a group already in the table is then
    // closed by the caller).
    RtmfpGroup* openGroup(const GroupBytes& name, const GroupBytes& memberKey, const class GroupSpecifier& specifier, bool hasServer,
                          const rtmfpgroup::WireAddress& server, class RtmfpReleasePool& made);

    RtmfpInstance* m_instance;
    RtmfpGroupService* m_service = nullptr;
    RtmfpGroupEventDispatcher m_dispatcher;
    RtmfpRecvFlow* m_serverReturnFlow = nullptr;
    RtmfpSendFlow* m_serverLink = nullptr;
    // Each held.
    std::map<GroupBytes, RtmfpGroup*> m_groups;
    std::string m_ownPeerId;
    RtmfpMulticastSockets* m_multicastSockets = nullptr;
    void* m_multicastCookie = nullptr;
    // By index: the group (null once given back) and its address.
    std::vector<std::pair<RtmfpGroup*, MulticastAddressSpec>> m_multicastAddresses;
    bool m_started = false;
    bool m_closed = false;
};
