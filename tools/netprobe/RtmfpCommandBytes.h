#pragma once
// RTMP-style commands as netprobe and the server tests write them: in
// AMF0 (a name, a transaction id, a command object or null, then strings)
// and the replies read back far enough to see their name, id, first string
// and the "code" of their last object.

#include "legacy/formats/Amf0Stream.h"
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rtmfpcommand {

constexpr uint8_t kNumber = 0, kBoolean = 1, kString = 2, kObject = 3, kNull = 5, kObjectEnd = 9;
constexpr uint8_t kCommand = 20;

inline void writeString(legacy::Amf0Stream& out, const std::string& text)
{
    out.writeU8(kString);
    out.writeString(text, legacy::Amf0StringKind::Short);
}

// NAME, ID, then the object of MEMBERS (null when empty), then ARGS.
inline RtmfpStreamMessage command(const std::string& name, double id, const std::map<std::string, std::string>& members,
                                  const std::vector<std::string>& args = {})
{
    legacy::Amf0Stream out;
    writeString(out, name);
    out.writeU8(kNumber);
    out.writeDouble(id);
    if (members.empty()) {
        out.writeU8(kNull);
    } else {
        out.writeU8(kObject);
        for (const auto& [key, value] : members) {
            out.writeString(key, legacy::Amf0StringKind::Short);
            writeString(out, value);
        }
        out.writeU16(0);
        out.writeU8(kObjectEnd);
    }
    for (const std::string& a : args)
        writeString(out, a);
    RtmfpStreamMessage message;
    message.type = kCommand;
    message.payload = out.bytes();
    return message;
}

struct Reply {
    bool read = false;
    std::string name;
    double id = -1;
    std::string firstString;
    std::string code;
};

// Numbers, Booleans, strings, null and flat objects of those: enough for
// the test server's replies.
inline bool skipValue(legacy::Amf0Stream& in, Reply& reply, int depth)
{
    switch (in.readU8()) {
    case kNumber:
        in.readDouble();
        return true;
    case kBoolean:
        in.readU8();
        return true;
    case kString: {
        const std::string text = in.readString(legacy::Amf0StringKind::Short);
        if (depth == 0 && reply.firstString.empty())
            reply.firstString = text;
        return true;
    }
    case kNull:
        return true;
    case kObject:
        while (!in.failed()) {
            const std::string key = in.readString(legacy::Amf0StringKind::Short);
            if (key.empty())
                return in.readU8() == kObjectEnd;
            if (key == "code") {
                if (in.readU8() != kString)
                    return false;
                reply.code = in.readString(legacy::Amf0StringKind::Short);
            } else if (!skipValue(in, reply, depth + 1)) {
                return false;
            }
        }
        return false;
    default:
        return false;
    }
}

inline Reply readReply(const RtmfpStreamMessage& message)
{
    Reply reply;
    if (message.type != kCommand)
        return reply;
    legacy::Amf0Stream in(message.payload.data(), message.payload.size());
    if (in.readU8() != kString)
        return reply;
    reply.name = in.readString(legacy::Amf0StringKind::Short);
    if (in.readU8() != kNumber)
        return reply;
    reply.id = in.readDouble();
    while (in.remaining() > 0 && !in.failed())
        if (!skipValue(in, reply, 0))
            return reply;
    reply.read = !in.failed();
    return reply;
}

} // namespace rtmfpcommand
