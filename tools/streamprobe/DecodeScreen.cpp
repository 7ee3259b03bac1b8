/*
 * Feeds stream payloads in order through a single decoder and writes a full picture after each
 * packet that decodes. The decoder outlives the loop's passes because a packet may update just
 * part of the picture.
 */
#include "tools/streamprobe/DecodeScreen.h"

#include "media/video/codecs/screenvideo/ScreenVideoDecoder.h"
#include "tools/streamprobe/PictureFiles.h"

#include <string>

namespace streamprobe {

bool decodeScreenVideo(const std::vector<Packet>& packets, int codecId, std::FILE* pam, ScreenDecodeCounts& counts, std::string& error)
{
    using media::video::ScreenVideoDecoder;
    using media::video::ScreenVideoHeader;
    ScreenVideoDecoder decoder;
    std::vector<uint32_t> pixels;
    for (size_t index = 0; index < packets.size(); ++index) {
        const Packet& packet = packets[index];
        ScreenVideoHeader header;
        // Stays -1 when the header cannot be read or the decoder refuses the sizes, so such
        // packets count as dropped too.
        int result = -1;
        if (ScreenVideoDecoder::readHeader(packet.data(), packet.size(), header) &&
            decoder.configure(header.imageWidth, header.imageHeight, header.blockWidth, header.blockHeight) == 1)
            result = decoder.decodePacket(packet.data(), packet.size(), codecId);
        if (result < 0) {
            ++counts.dropped;
            counts.lastError = result;
            continue;
        }
        // The first decoded picture fixes the size; packets dropped before it have no say.
        if (counts.pictures == 0) {
            counts.width = header.imageWidth;
            counts.height = header.imageHeight;
        } else if (header.imageWidth != counts.width || header.imageHeight != counts.height) {
            error = "the picture size changes at packet " + std::to_string(index);
            return false;
        }
        ++counts.pictures;
        // Cleared each time, so pixels that paint leaves alone are 0 and not left over from the
        // previous picture.
        pixels.assign(size_t(counts.width) * size_t(counts.height), 0);
        decoder.paint(reinterpret_cast<uint8_t*>(pixels.data()), ptrdiff_t(counts.width) * 4, false);
        writePamImage(pam, counts.width, counts.height, pixels.data());
    }
    return true;
}

}
