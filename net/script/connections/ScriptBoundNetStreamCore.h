#pragma once
// The core of a script-VM NetStream: the one stream core, whose statuses
// are "netStatus" events of the bound NetStreamObject, whose data handlers
// and server calls go to that object's client (through bridgeCallback),
// and whose data messages also raise "mediaTypeData" events (for movies of
// version 12 and later). Made by
// makeNetStreamCore when the legacy class constructs a stream for a
// script-VM object (method 203 with the object as the call's binder).
//
// The object owns its legacy stand-in, whose native data is this core; the
// object's destructor forgets it here before the core goes, so the core
// never reaches a dead object. Main thread only.

#include "media/stream/core/NetStreamCore.h"

#include <memory>

namespace coreplayer {

class NetStreamObject;

class ScriptBoundNetStreamCore final : public media::stream::NetStreamCore {
public:
    // The first content version whose data messages are also events.
    static constexpr int32_t kFirstDataEventVersion = 12;

    ScriptBoundNetStreamCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection, NetStreamObject* object);
    ~ScriptBoundNetStreamCore() override;

    // Null once forgotten.
    NetStreamObject* scriptVmObject() const { return m_object; }
    // The object is going: nothing is called on it any more.
    void forgetScriptVmObject() { m_object = nullptr; }

    // The core of a script-VM object's stand-in, or null.
    static ScriptBoundNetStreamCore* boundOf(const legacy::ScriptObject* standIn);
    bool scriptBound() const override { return true; }

protected:
    bool callClientHandler(std::string_view name, std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom* result) override;
    void dispatchDataEvent(uint32_t timestamp, std::string_view name, std::span<const legacy::ScriptAtom> values) override;
    void infoChanged() override;
    bool deliverStatus(const legacy::ScriptAtom& info) override;
    // The object's onPeerConnect (a subclass's, or the class's own that
    // allows every peer) with the subscriber's object: allowed unless it
    // answers false. A subscriber without an object, or a call that
    // throws (reported as uncaught), is refused.
    bool notifyPeerConnect(media::stream::NetStreamCore& subscriber) override;

private:
    NetStreamObject* m_object;   // not held: it holds this core
};

// A stream core over 'connection': a script-bound one for 'object', a
// plain one without.
std::unique_ptr<media::stream::NetStreamCore> makeNetStreamCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection,
    NetStreamObject* object);

} // namespace coreplayer
