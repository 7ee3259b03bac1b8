#pragma once
// Hand-made H.263-style pictures for the decoder's tests: a most significant
// bit first writer and the picture header.

#include "media/video/codecs/sorenson/SorensonCodeTables.h"

#include <cstdint>
#include <vector>

namespace media::video::test {

class BitWriter {
public:
    void bits(uint32_t value, int count);
    // The code of 'symbol' in a code list (symbols from the list's first).
    void code(const SorensonCodeList& list, int32_t symbol);
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    size_t bitLength() const { return m_bitLength; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bitLength = 0;
};

struct HeaderFields {
    uint32_t version = 0;
    uint32_t sizeCode = 0;   // 0 and 1 write the width and height
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pictureType = 0;
    uint32_t quantiser = 4;
    std::vector<uint8_t> extra {};
};

void writeHeader(BitWriter& w, const HeaderFields& h);

// An intra picture of flat 8x8 blocks: every block's INTRADC is 'dc'.
std::vector<uint8_t> flatIntraPicture(uint32_t width, uint32_t height, uint8_t dc, uint32_t pictureType = 0);
// An inter picture whose macroblocks are all not coded (copies of the reference).
std::vector<uint8_t> copyPicture(uint32_t width, uint32_t height, uint32_t pictureType = 1);

}
