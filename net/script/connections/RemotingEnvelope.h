#pragma once
// The AMF remoting envelope a remoting NetConnection posts to its gateway
// and reads back: a version word (the connection's object encoding), the
// headers (name, must-understand byte, u32 length, one AMF0 value) and the
// bodies (target URI, response URI, u32 length, one AMF0 value), numbers
// big-endian, strings with a u16 length and no terminator.
//
// The response reader walks the gateway's bytes and hands every decoded
// header and body to a sink; it never reads past the bytes it is given, and
// the u32 lengths the gateway sends are skipped, not trusted.

#include "legacy/objects/ScriptAtom.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {
class ScriptHeap;
}

namespace coreplayer {

struct RemotingHeader {
    std::string name;
    bool mustUnderstand = false;
    std::vector<uint8_t> value; // one AMF0 value
};

struct RemotingBody {
    std::string targetUri;
    std::string responseUri; // empty: a null response
    std::vector<uint8_t> value;
};

// Sets the header of that name, compared without regard to case, in place,
// or appends it; 'value' none or empty removes it.
void setRemotingHeader(std::vector<RemotingHeader>& headers, std::string_view name, bool mustUnderstand,
    std::optional<std::vector<uint8_t>> value);

// The request envelope of one batch.
std::vector<uint8_t> writeRemotingEnvelope(uint16_t version, const std::vector<RemotingHeader>& headers,
    const std::vector<RemotingBody>& bodies);

// What a response's reader hands on.
class RemotingResponseSink {
public:
    // A header: true when something handled it.
    virtual bool header(const std::string& name, const legacy::ScriptAtom& value) = 0;
    virtual void body(const std::string& targetUri, const std::string& responseUri, const legacy::ScriptAtom& value) = 0;
    // A failure of the response, at level "error": the code and, for a
    // header nobody understood, its name as the description.
    virtual void status(const std::string& code, const std::string& description) = 0;

protected:
    ~RemotingResponseSink() = default;
};

inline constexpr const char* kRemotingBadVersion = "NetConnection.Call.BadVersion";
inline constexpr const char* kRemotingMustUnderstand = "Client.Header.MustUnderstand";
inline constexpr const char* kRemotingUnderFlow = "Client.Data.UnderFlow";

// Reads one response of a connection whose object encoding is 'encoding':
// fewer than 7 bytes are no response; a newer version gives BadVersion; a
// header that fails to decode ends the response silently, one with its
// must-understand byte set that nobody handled gives MustUnderstand and
// ends it; a body that fails to decode gives UnderFlow and ends it.
// Values are decoded into 'heap'.
void readRemotingResponse(const uint8_t* data, size_t length, uint16_t encoding, legacy::ScriptHeap& heap,
    RemotingResponseSink& sink);

// A response target split at its last "/": the path before it ("/" when the
// slash comes first, none without a slash) and the method after it.
struct RemotingTarget {
    std::optional<std::string> path;
    std::string method;
};
RemotingTarget splitRemotingTarget(std::string_view target);

// The call id a response path names: the decimal digits after its last
// "/", saturating at the largest u32; 0 when there are none.
uint32_t remotingCallId(std::string_view path);

} // namespace coreplayer
