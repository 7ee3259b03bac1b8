#pragma once
// A stream fed by the script's appended bytes: the bytes are cut into tags
// by the container parser that recognises them (KMX is the one there is),
// retimed so that the data continues from the time a reset named, and
// handed to the stream like any other producer's. Partial tags wait across
// appends, so the bytes may come in pieces of any size.
//
// Data no parser recognises fails the reader: every later append is
// ignored until a reset. A feed is not re-entered: an append made from the
// script a seek point runs is ignored; a reset made there ends the feed
// and drops the tag that reported it.
//
// Player thread only.

#include "media/stream/play/AppendedInput.h"
#include "media/stream/play/AppendedTagSink.h"
#include "media/stream/play/KmxParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace media::stream {

class AppendedBytesReader {
public:
    enum class FeedResult { Fed, Failed, Busy };

    explicit AppendedBytesReader(AppendedTagSink& sink);

    // Cuts what it can of 'bytes' (and of what earlier appends left) into
    // tags; the rest is kept for the next append.
    FeedResult feed(const uint8_t* bytes, size_t length);
    // A new sequence: the tag in progress and every unread byte go, the
    // failure is forgotten and the next tag lands at 'rebaseTo' ms (the
    // later ones keep their distance from it). With 'newContainer' the
    // next bytes start with a file header and the container is chosen
    // again; without, they continue the current container at a tag.
    void reset(bool newContainer, uint32_t rebaseTo);
    // The start of a new stream (a play of null): the same, but the times
    // stay as the data has them.
    void restart();
    // The end of the data: for AVC video an end-of-sequence tag at the last
    // time, then an empty audio tag, and the stream's end of input.
    // Nothing when failed.
    void endSequence();

    bool failed() const { return m_failed; }
    bool busy() const { return m_busy; }
    uint32_t lastTime() const { return m_lastTime; }
    int32_t timeBase() const { return m_timeBase; }

private:
    bool nextOutput();

    AppendedTagSink& m_sink;
    AppendedInput m_input;
    std::vector<std::unique_ptr<ContainerParser>> m_parsers;
    ContainerParser* m_current = nullptr;
    bool m_chooseParser = true;
    bool m_failed = false;
    bool m_busy = false;
    // Counts resets, so that a feed notices one made from a seek point.
    uint32_t m_resets = 0;
    int32_t m_timeBase = 0;
    uint32_t m_rebaseTo = 0;
    bool m_rebasePending = false;
    uint32_t m_lastTime = 0;
    int m_lastVideoCodec = -1;
    uint32_t m_lastStreamId = 0;
};

// The name the stream's script side knows the reader by.
using DataGenerationFeeder = AppendedBytesReader;

}
