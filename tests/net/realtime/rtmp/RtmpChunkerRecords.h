#pragma once
// The records files of the test peers' chunker (tests/net/realtime/peers/
// rtmp_chunker.py and the RTMP server's --send): one message after another,
// each a 17-byte head (chunk stream id, kind, message stream id, timestamp,
// payload length; numbers big-endian) and its payload.

#include "net/realtime/rtmp/RtmpBytes.h"
#include "tests/support/FileText.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace rtmptest {

struct Record {
    uint32_t chunkStream;
    uint8_t kind;
    uint32_t streamId;
    uint32_t timestamp;
    std::vector<uint8_t> payload;

    bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Record& r)
{
    return out << "{chunk stream " << r.chunkStream << ", kind " << int(r.kind) << ", stream " << r.streamId
               << ", time " << r.timestamp << ", " << r.payload.size() << " bytes}";
}

inline void writeRecords(const std::string& path, const std::vector<Record>& records)
{
    std::string out;
    for (const Record& r : records) {
        uint8_t head[17];
        qnet::rtmp::storeBig32(head, r.chunkStream);
        head[4] = r.kind;
        qnet::rtmp::storeBig32(head + 5, r.streamId);
        qnet::rtmp::storeBig32(head + 9, r.timestamp);
        qnet::rtmp::storeBig32(head + 13, uint32_t(r.payload.size()));
        out.append(reinterpret_cast<const char*>(head), sizeof head);
        out.append(r.payload.begin(), r.payload.end());
    }
    qx::test::writeFile(path, out);
}

// The whole records of the file; a cut last record is left out.
inline std::vector<Record> readRecords(const std::string& path)
{
    const std::string text = qx::test::readFile(path);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::vector<Record> records;
    for (size_t at = 0; at + 17 <= text.size();) {
        const uint8_t* head = bytes + at;
        const uint32_t length = qnet::rtmp::loadBig32(head + 13);
        at += 17;
        if (at + length > text.size())
            break;
        records.push_back({ qnet::rtmp::loadBig32(head), head[4], qnet::rtmp::loadBig32(head + 5),
            qnet::rtmp::loadBig32(head + 9), std::vector<uint8_t>(bytes + at, bytes + at + length) });
        at += length;
    }
    return records;
}

} // namespace rtmptest
