#pragma once
// What the appended-bytes reader hands its output to: the playing stream.

#include "media/stream/tags/KmxTag.h"

#include <cstdint>
#include <memory>

namespace media::stream {

class AppendedTagSink {
public:
    // A complete tag, timestamps already rebased; the stream queues it and
    // wakes its feeder.
    virtual void receiveAppendedTag(std::unique_ptr<KmxTag> tag) = 0;
    // A tag where playback may start: its time in seconds (as the data
    // stamped it) and the position of its header in the appended bytes.
    // May run script, which may call back into the reader.
    virtual void seekPoint(double seconds, uint64_t position) = 0;
    // The script ended the data: the tag queue's end of input.
    virtual void endOfAppendedInput() = 0;
    // The stream's own message stream id.
    virtual uint32_t appendedStreamId() const = 0;

protected:
    ~AppendedTagSink() = default;
};

}
