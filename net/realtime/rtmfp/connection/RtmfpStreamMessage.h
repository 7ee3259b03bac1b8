#pragma once
// One RTMP-style message as it travels over a flow: its type, timestamp,
// message stream and payload.

#include <cstdint>
#include <vector>

class RtmfpStreamRecord;

struct RtmfpStreamMessage {
    uint8_t type = 0;
    uint32_t timestamp = 0;
    uint32_t streamId = 0;
    std::vector<uint8_t> payload;
    // The stream record whose flow carried it in (null: the connection's).
    RtmfpStreamRecord* record = nullptr;
};
