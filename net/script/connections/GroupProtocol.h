#pragma once
// The group operations of a connection's peer-protocol session, as a group
// core uses them. The real-time subsystem's session implements them; until
// it exists, nothing in the player makes one, and tests give a connection a
// recording implementation.
//
// Every operation runs synchronously and only while the session is
// connected. An operation on a core that has not joined answers its stated
// default (false, 0, the empty text or none).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace coreplayer {

class NetGroupCore;

using OptionalText = std::optional<std::string>;

class GroupProtocol {
public:
    virtual ~GroupProtocol() = default;

    // Connected, and the connect exchange has completed.
    virtual bool isGroupReady() = 0;
    // True when the group named by 'specifier' was joined for 'core'.
    virtual bool joinGroup(const std::string& specifier, NetGroupCore* core) = 0;
    virtual void leaveGroup(NetGroupCore* core) = 0;
    // The core goes off its connection (it may be deleted next): nothing
    // of the session may refer to it afterwards.
    virtual void forgetGroup(NetGroupCore*) { }

    virtual bool post(NetGroupCore* core, const uint8_t* bytes, size_t count) = 0;
    // The send results: "sent", "no route" or "error"; the empty text when
    // the core has no group (the script then sees null).
    virtual std::string sendToNearest(NetGroupCore* core, const uint8_t* bytes, size_t count, const OptionalText& groupAddress,
                                      const OptionalText& second, const OptionalText& third) = 0;
    // "error" for a mode other than "nextIncreasing", "nextDecreasing" and "allNeighbors".
    virtual std::string sendToNeighbor(NetGroupCore* core, const uint8_t* bytes, size_t count, const OptionalText& mode) = 0;

    // None when the core has no group.
    virtual OptionalText receiveMode(NetGroupCore* core) = 0;
    virtual void setReceiveMode(NetGroupCore* core, const std::string& mode) = 0;
    virtual double estimatedMemberCount(NetGroupCore* core) = 0;
    virtual double neighborCount(NetGroupCore* core) = 0;
    virtual std::string localCoverageFrom(NetGroupCore* core) = 0;
    virtual std::string localCoverageTo(NetGroupCore* core) = 0;
    virtual OptionalText convertPeerIDToGroupAddress(NetGroupCore* core, const std::string& peerID) = 0;
    virtual std::string replicationStrategy(NetGroupCore* core) = 0;
    virtual void setReplicationStrategy(NetGroupCore* core, const std::string& strategy) = 0;

    virtual void updateHaveObjects(NetGroupCore* core, uint64_t start, uint64_t end, bool add) = 0;
    virtual void updateWantObjects(NetGroupCore* core, uint64_t start, uint64_t end, bool add) = 0;
    virtual void writeRequestedObject(NetGroupCore* core, int32_t requestID, const uint8_t* bytes, size_t count) = 0;
    virtual void denyRequestedObject(NetGroupCore* core, int32_t requestID) = 0;
    virtual bool addNeighbor(NetGroupCore* core, const std::string& peerID) = 0;
    virtual bool addMemberHint(NetGroupCore* core, const std::string& peerID) = 0;

    // The eight rates in the order of NetGroupInfo's constructor.
    virtual std::array<double, 8> groupInfo(NetGroupCore* core) = 0;
};

} // namespace coreplayer
