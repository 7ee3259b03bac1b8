#pragma once
// Cuts appended KMX file bytes into tags: the 9-byte file header ("KMX",
// version, flags with bit 0 "has video", the 32-bit header length), then
// from the header's end a 4-byte previous-tag-size field and repeated
// {11-byte tag header, payload, 4-byte previous-tag-size}; big-endian.
// A header or payload cut short waits for more bytes; the tag in progress
// keeps what came so far.
//
// Seek points go to the sink as each tag completes: every tag of a file
// said to have no video while no video came; once video is there (said or
// seen), only video keyframes.

#include "media/stream/play/AppendedInput.h"
#include "media/stream/play/AppendedTagSink.h"
#include "media/stream/tags/KmxTag.h"

#include <cstdint>
#include <memory>

namespace media::stream {

class ContainerParser {
public:
    virtual ~ContainerParser() = default;
    // 'ok': enough bytes were there to tell; 'recognised': the data is this
    // parser's (its file header is then taken).
    virtual void probe(bool& ok, bool& recognised) = 0;
    // The next complete tag, or null until more bytes come.
    virtual std::unique_ptr<KmxTag> nextTag() = 0;
    // Forgets the tag in progress and any bytes still to skip.
    virtual void reset() = 0;
};

class KmxParser final : public ContainerParser {
public:
    static constexpr uint32_t kFileHeaderSize = 9;
    static constexpr uint32_t kPreviousSizeField = 4;

    KmxParser(AppendedInput& input, AppendedTagSink& sink) : m_input(input), m_sink(sink) { }

    void probe(bool& ok, bool& recognised) override;
    std::unique_ptr<KmxTag> nextTag() override;
    void reset() override;

    bool hasVideo() const { return m_hasVideo; }

private:
    bool isSeekPoint(const KmxTag& tag);

    AppendedInput& m_input;
    AppendedTagSink& m_sink;
    uint64_t m_skip = 0;
    bool m_hasVideo = false;
    std::unique_ptr<KmxTag> m_tag;
    uint32_t m_tagSize = 0;
    uint64_t m_tagPosition = 0;
};

}
