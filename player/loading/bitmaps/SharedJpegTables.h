#pragma once
// A movie's shared JPEG tables (tag 8) and the one decoder that holds them:
// tag 6 images are decoded by that decoder, pointed at each image's data.
// Main thread only.

#include "player/loading/images/jpeg/JpegDecoder.h"

#include <cstdint>
#include <vector>

namespace coreplayer {

class SharedJpegTables {
public:
    // Reads the tables stream; false (and no tables) when it is unreadable.
    bool setTables(const uint8_t* data, size_t length);
    bool hasTables() const { return m_hasTables; }
    JpegDecoder& decoder() { return m_decoder; }

private:
    JpegDecoder m_decoder;
    std::vector<uint8_t> m_tables;
    JpegReader m_reader {};
    bool m_hasTables = false;
};

} // namespace coreplayer
