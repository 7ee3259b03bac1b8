#pragma once
// The stream engine's own delivery of its status notices: the legacy
// script owner's onStatus method is called with an info object (code,
// level, description and details when given, extra members), and an
// "error" notice that no handler took goes on to the stream's connection.
// The script-VM stream replaces this delivery with its netStatus event.
//
// Player thread only. The owner and the info object are rooted for the
// length of the call; a handler may call back into the stream.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "media/stream/buffer/StreamStatus.h"

#include <span>
#include <string_view>

namespace legacy { class ScriptHeap; }

namespace media::stream {

// What a stream needs of its connection for notices: its own dispatch of a
// notice the stream did not handle. The info value is the one the stream
// built or was given (undefined when none).
class StreamConnection {
public:
    virtual bool dispatchStatus(const StreamStatus& status, const legacy::ScriptAtom& info, bool wantResult) = 0;

protected:
    ~StreamConnection() = default;
};

// Extra members of the info object: names[i] gets values[i].
struct StatusMembers {
    std::span<const std::string_view> names;
    std::span<const legacy::ScriptAtom> values;
};

class LegacyStreamStatus : public StreamStatusTarget {
public:
    explicit LegacyStreamStatus(legacy::ScriptHeap& heap) : m_heap(heap) { }
    virtual ~LegacyStreamStatus() = default;

    // The legacy NetStream object whose onStatus hears the notices; null:
    // none (every notice is unhandled).
    void setOwner(legacy::ScriptObject* owner) { m_owner = owner; }
    // Not owned; null: unhandled errors are dropped.
    void setConnection(StreamConnection* connection) { m_connection = connection; }
    bool dispatching() const { return m_dispatching; }

    bool dispatchStatus(const StreamStatus& status) override { return dispatchStatus(status, legacy::ScriptAtom(), {}, false); }
    // With 'info' (an object, else nothing is called and the result is
    // false) the notice is that object; else one is made. 'wantResult': the
    // handler's returning true counts as handled.
    virtual bool dispatchStatus(const StreamStatus& status, const legacy::ScriptAtom& info, StatusMembers extra, bool wantResult);

    // The failure codes that stop decoding before anyone hears them.
    static bool stopsDecoding(std::string_view code);
    // A new info object: code, level, description and details when given,
    // then the extra members.
    static legacy::ScriptObject* makeInfo(legacy::ScriptHeap& heap, const StreamStatus& status, StatusMembers extra = {});

protected:
    // The engine's decoding is torn down (a failure is about to be told).
    virtual void tearDownDecoding() { }

private:
    legacy::ScriptHeap& m_heap;
    legacy::ScriptObjectRoot m_owner;
    StreamConnection* m_connection = nullptr;
    bool m_dispatching = false;
};

}
