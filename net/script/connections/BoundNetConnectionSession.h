#pragma once
// The session of a script-VM NetConnection: the legacy connection's
// session with the script-VM object bound to it. Its statuses are
// "netStatus" events of that object, the server's calls go to the object's
// client (through bridgeCallback), replies reach script-VM Responders
// through ResponderObject::invoke, and its call values are written in the
// object's encoding (AMF3 behind marker 0x11 from encoding 3, with kind-17
// commands); the shared-object messages it receives go to the object's
// connection core, and its remote shared objects are disconnected when the
// session lets go of the object. The session holds the object (a collector root) until it lets
// go of it; the encoding is kept then, so the session still answers it.
//
// Main thread only.

#include "gc/roots/GCRoot.h"
#include "net/script/connections/NetConnectionSession.h"

#include <memory>

namespace coreplayer {

class NetConnectionObject;
class PlayerAmfClasses;
class RtmfpGroupSession;

class BoundNetConnectionSession final : public NetConnectionSession {
public:
    BoundNetConnectionSession(NetConnectionList& list, legacy::ScriptHeap& heap, legacy::ScriptObject* peer, Kind kind,
        NetConnectionObject* object);
    ~BoundNetConnectionSession() override;

    // Null once the session let go of it.
    NetConnectionObject* scriptVmObject() const { return m_roots.object; }
    // The object is going (its destructor): forgotten, nothing called on it.
    void forgetScriptVmObject();
    bool isBound() const override { return true; }
    // The stream leaves the object's unconnectedPeerStreams.
    void peerStreamEnded(media::stream::NetStreamCore& stream) override;
    const void* creatorMovie() const override;
    // The object's encoding, or the one it had when the session let go.
    uint32_t objectEncoding() const override;

protected:
    bool deliverStatus(legacy::ScriptObject* info) override;
    bool invokeResponder(legacy::ScriptObject* responder, bool isResult, const legacy::ScriptAtom& value) override;
    bool callClientMethod(const std::string& name, std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom& result) override;
    std::unique_ptr<legacy::Amf0Writer> newWriter(bool strictArrays) override;
    void detachScriptObject() override;
    // The object's connection core: its groups' closes and statuses.
    void serviceScriptObject() override;
    // To the object's remote shared objects, through its connection core.
    void receiveSharedObjectMessage(uint8_t kind, const uint8_t* body, size_t size) override;
    // Each peer under the limit gets a new "LocalPublisher" NetStream of
    // the object; once the peer's flow is attached the stream is listed in
    // unconnectedPeerStreams and "NetStream.Connect.Success" carries it.
    bool takesUpPeerFlows() const override { return m_roots.object != nullptr; }
    bool takeUpPeerFlow(int32_t pending) override;
    // The object's groups are served by the adapter's groups engine.
    void peerSessionStarted() override;
    // Stream statuses name the stream's script-VM object.
    void dispatchStreamEvent(media::stream::NetStreamCore& stream, const char* code, const char* level) override;

private:
    struct Roots {
        NetConnectionObject* object = nullptr;
    } m_roots;
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::unique_ptr<PlayerAmfClasses> m_classes;   // what the writers ask of the player
    std::unique_ptr<RtmfpGroupSession> m_groups;   // while the object has a peer session
    std::unique_ptr<RtmfpGroupSession> m_retiredGroups;   // let go during its own pass
    bool m_servicingGroups = false;
    uint32_t m_savedEncoding = 0;
};

} // namespace coreplayer
