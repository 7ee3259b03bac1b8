#pragma once
// The asynchronous messages through which a stream provider reports to the
// player: each runs one of the player's stream reports for its stream.

#include "player/core/async/NetworkASyncMessageImpl.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coreplayer {

class StreamMessage final : public NetworkASyncMessageImpl {
public:
    enum class Kind { Open, Data, Progress, Complete, Failed };

    StreamMessage(int32_t streamId, Kind kind)
        : NetworkASyncMessageImpl(streamId)
        , m_kind(kind)
    {
    }
    // The report also sets the stream's HTTP status first.
    StreamMessage(int32_t streamId, Kind kind, int32_t httpStatus)
        : NetworkASyncMessageImpl(streamId)
        , m_kind(kind)
        , m_status(httpStatus)
    {
    }
    static StreamMessage* data(int32_t streamId, const uint8_t* bytes, size_t length);
    static StreamMessage* progress(int32_t streamId, int64_t loaded, int64_t total);

    void run(ASyncObject* target) override;

private:
    Kind m_kind;
    std::vector<uint8_t> m_bytes;
    int64_t m_loaded = 0;
    int64_t m_total = 0;
    int32_t m_status = -1;
};

} // namespace coreplayer
