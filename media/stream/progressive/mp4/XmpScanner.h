#pragma once
// Finds the XMP packet of an MP4 file: in a "uuid" box of the XMP
// identifier before the "moov" box or among the "uuid" boxes directly after
// it. scan runs from the start of the file each time more has arrived,
// until the packet is held or the search is over.

#include "media/stream/progressive/mp4/Mp4ByteSource.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace media::stream::mp4 {

class XmpScanner {
public:
    // 1 once the packet is held.
    int scan(Mp4ByteSource& source, const std::atomic<bool>* stop, int64_t expectedTotal);
    bool found() const { return m_found; }
    bool done() const { return m_done; }
    const std::string& text() const { return m_text; }
    // The onXMPData payload; empty while no packet is held.
    std::vector<uint8_t> buildOnXMPData(bool amf3) const;

private:
    bool m_found = false;
    bool m_done = false;
    std::string m_text;
};

}
