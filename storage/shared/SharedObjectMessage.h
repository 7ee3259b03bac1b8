#pragma once
// The shared-object message that travels between a remote shared object and
// its media server, as bytes (big-endian):
//
//   [0 (AMF3 messages only)]  u16 n  name  u32 version  u32 flags  u32 reserved
//   event records up to the end: u8 type, u32 payload length, payload
//
// Type 16 carries AMF3 values (each introduced by the marker 17), type 19
// AMF0 values. Every record is bounded by the message end: a record whose
// length runs past it ends the message, and nothing is read past a
// payload's end. Values inside payloads belong to the shared object.

#include "storage/shared/SharedObjectFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace storage {

enum class SharedObjectMessageType : uint8_t { Amf0Legacy = 15, Amf3 = 16, Amf0 = 19 };

enum class SharedObjectEventType : uint8_t {
    Use = 1,
    Release = 2,
    RequestChange = 3,
    Change = 4,
    Success = 5,
    SendMessage = 6,
    Status = 7,
    Clear = 8,
    Remove = 9,
    RequestRemove = 10,
    UseSuccess = 11,
};

// The marker that introduces an AMF3 value inside an event.
constexpr uint8_t kAmf3ValueMarker = 17;

struct SharedObjectMessageHeader {
    std::string name;
    uint32_t version = 0;
    uint32_t flags = 0;
    uint32_t reserved = 0;
    size_t eventsBegin = 0;   // offset of the first event record
};

// The header of a message of 'type'; empty when it is cut short, or when an
// AMF3 message does not start with 0.
std::optional<SharedObjectMessageHeader> readSharedObjectMessageHeader(const uint8_t* data, size_t size, bool amf3);

struct SharedObjectEvent {
    uint8_t type = 0;
    const uint8_t* payload = nullptr;
    size_t length = 0;
};

// The event records of a message, in order.
class SharedObjectEventReader {
public:
    SharedObjectEventReader(const uint8_t* data, size_t size, size_t begin) : m_data(data), m_size(size), m_position(begin) { }
    // False at the end of the message and for a record running past it.
    bool next(SharedObjectEvent& event);

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position;
};

// A u16-counted UTF-8 string inside a payload, moving 'position'; empty
// when it runs past 'size'.
std::optional<std::string> readCountedString(const uint8_t* data, size_t size, size_t& position);

// Builds one message: the header, then events whose lengths are patched as
// each ends.
class SharedObjectMessageWriter {
public:
    SharedObjectMessageWriter(bool amf3, std::string_view name, uint32_t version, uint32_t flags, uint32_t reserved);
    void beginEvent(SharedObjectEventType type);
    void endEvent();
    // A whole event without payload.
    void emptyEvent(SharedObjectEventType type)
    {
        beginEvent(type);
        endEvent();
    }
    // A u16-counted string; false (nothing written) past 65535 bytes.
    bool writeCountedString(std::string_view text);
    void writeBytes(const uint8_t* bytes, size_t count) { m_bytes.insert(m_bytes.end(), bytes, bytes + count); }
    void writeByte(uint8_t value) { m_bytes.push_back(value); }
    size_t eventCount() const { return m_events; }
    Bytes& bytes() { return m_bytes; }

private:
    Bytes m_bytes;
    size_t m_eventStart = 0;
    size_t m_events = 0;
};

// The URI with any "rtmp" scheme URI nested in its query taken instead,
// cut at its first "?"; text that does not start an rtmp, rtmps or rtmpt
// URI at its first "rtmp" is returned unchanged.
std::string normalizeRemoteUri(const std::string& uri);

// Whether a remote shared-object URI (absolute) names a real-time media
// server (rtmp, rtmpt, rtmps, rtmfp) with a path that is a valid name.
bool isValidRemoteUri(const std::string& uri);

// The path of a URI ("/app/room" of "rtmp://host/app/room"), without its query.
std::string uriPath(const std::string& uri);

} // namespace storage
