#pragma once
// The ID3v2 tag at the start of MP3 data that arrives in pieces (a sound
// load): its bytes are kept as they come until the tag is whole. Only a tag
// of version 3 or 4 is collected; data that does not start with one, or a
// whole tag whose header does not read, collects nothing more. Nothing is
// held beyond the bytes that arrived.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

class Id3Arrival {
public:
    // The next piece of the data. True when it made the tag whole.
    bool add(const uint8_t* data, size_t length);
    bool complete() const { return m_state == State::Complete; }
    // The whole tag with its header; empty until it is complete.
    const std::vector<uint8_t>& tag() const { return complete() ? m_bytes : kNone; }
    // The next data starts again from nothing.
    void reset();

private:
    enum class State { Collecting, Complete, None };
    static constexpr size_t kHeaderLength = 10;
    static inline const std::vector<uint8_t> kNone {};

    State m_state = State::Collecting;
    // The tag's declared size with its header; 0 until the header is in.
    size_t m_size = 0;
    std::vector<uint8_t> m_bytes;
};

} // namespace media
