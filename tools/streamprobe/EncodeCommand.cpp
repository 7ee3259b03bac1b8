/*
 * Turns the frames of a parsed Y4M file into coded pictures and stores them as a packet file. The
 * command parses the text, makes one frame encoder for the whole run and asks it for the pictures
 * in file order. Each frame goes from its planes in the file's bytes to RGB, then through the
 * encoder into a reused output buffer, from which the packet is copied. The encoder must report
 * itself ready before the first frame is coded.
 */
#include "tools/streamprobe/EncodeCommand.h"

#include "base/commandline/ToolOptions.h"
#include "media/video/codecs/DecoderHead.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/sorenson/SorensonVideoEncoder.h"
#include "media/video/codecs/yuv/YuvConversion.h"
#include "media/video/codecs/yuv/YuvToRgbConverter.h"
#include "tools/streamprobe/PacketFile.h"
#include "tools/streamprobe/Y4mReader.h"

#include <cstdio>

namespace streamprobe {

using namespace media::video;

// Keeps a reference to the video, which must outlive this object. The frame rate is set before the
// byte target that divides by it, an order that comes from the member declarations: 40000 bytes a
// second at 25 pictures a second allow 1600 bytes a picture.
Y4mFrameEncoder::Y4mFrameEncoder(const Y4mVideo& video, const EncodeSettings& settings)
    : m_video(video),
      m_settings(settings),
      m_fps(settings.framesPerSecond > 0 ? settings.framesPerSecond : double(video.rateNumerator) / video.rateDenominator),
      m_targetBytes(settings.bandwidth > 0 ? int32_t(settings.bandwidth / m_fps) : 0),
      m_encoder(sorensonEncoderCreate(video.width, video.height)),
      m_converter(yuvConverterCreate(0, 0)),
      m_rgb(size_t(video.width) * size_t(video.height)),
      // Room for every coefficient of every block escaped.
      m_output(size_t(video.width + 16) * size_t(video.height + 16) * 6 + 4096)
{
}

Y4mFrameEncoder::~Y4mFrameEncoder()
{
    sorensonEncoderDestroy(m_encoder);
    if (m_converter)
        yuvConverterDestroy(m_converter);
}

// To be asked before encode, which uses both handles without testing them.
bool Y4mFrameEncoder::ready() const { return m_encoder && m_encoder->core && m_converter; }

int32_t Y4mFrameEncoder::encode(const std::string_view bytes, size_t index, std::vector<uint8_t>& packet, int32_t& type)
{
    const int w = m_video.width, h = m_video.height;
    VideoDecoderHead head;
    head.colorConverter = m_converter;
    head.width = w;
    head.height = h;
    const uint8_t* luma = reinterpret_cast<const uint8_t*>(bytes.data()) + m_video.frameOffsets[index];
    // The planes lie one after another in the file's bytes and are read in place; const is cast
    // away just to fit the array's type.
    uint8_t* planes[4] = { const_cast<uint8_t*>(luma), const_cast<uint8_t*>(luma + m_video.lumaBytes()),
                           const_cast<uint8_t*>(luma + m_video.lumaBytes() + m_video.chromaBytes()), nullptr };
    const PixelImage picture { kPixelFormat32, w, h, 0, w * 4, reinterpret_cast<uint8_t*>(m_rgb.data()) };
    yuvConvertRows(head, w, h, planes, w, (w + 1) / 2, 0, picture);
    // Goes in as the room in the buffer and is read back as the size of the coded picture.
    uint32_t length = uint32_t(m_output.size());
    // An interval of 15 makes frames 0, 15 and 30 key frames. Testing for 1 or less first also
    // keeps a zero interval away from the remainder.
    const bool key = m_settings.keyInterval <= 1 || index % size_t(m_settings.keyInterval) == 0;
    const int32_t result = sorensonEncodeFrame(m_encoder, picture, key ? 1 : 0, m_targetBytes, m_targetBytes ? 0 : m_settings.quality,
                                               float(m_fps), m_output.data(), length, nullptr, type);
    packet.assign(m_output.begin(), m_output.begin() + ptrdiff_t(length));
    return result;
}

int encodeY4m(const std::string& tool, const std::string& y4m, const std::string& inPath, const std::string& outPath, const EncodeSettings& settings)
{
    std::string error;
    const std::optional<Y4mVideo> video = parseY4m(y4m, error);
    if (!video)
        return qorex::tools::fail(tool, inPath + ": " + error);
    if (video->frameOffsets.empty())
        return qorex::tools::fail(tool, inPath + ": no frames");
    Y4mFrameEncoder encoder(*video, settings);
    if (!encoder.ready())
        return qorex::tools::fail(tool, "the encoder cannot be made for " + std::to_string(video->width) + "x" + std::to_string(video->height));
    // Opened after the input is parsed and the encoder made, so a failure up to here leaves an
    // existing output file as it was.
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out)
        return qorex::tools::fail(tool, outPath + ": cannot be written");
    std::fputs(kPacketMagic, out);
    int types[3] = {}, failed = 0, lastError = 0;
    size_t bytes = 0;
    std::vector<uint8_t> packet;
    for (size_t i = 0; i < video->frameOffsets.size(); ++i) {
        int32_t type = 0;
        const int32_t result = encoder.encode(y4m, i, packet, type);
        // A failed frame writes no packet, but its index still counts, so the key frame schedule
        // does not shift.
        if (result != kSorensonOk) {
            ++failed;
            lastError = result;
            continue;
        }
        writePacket(out, packet.data(), uint32_t(packet.size()));
        bytes += packet.size();
        ++types[type];
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(out) != 0)
        return qorex::tools::fail(tool, outPath + ": cannot be written");
    std::printf("pictures %d size %dx%d bytes %zu intra %d inter %d disposable %d failed %d last-error %d\n", types[0] + types[1] + types[2],
                video->width, video->height, bytes, types[0], types[1], types[2], failed, lastError);
    return failed == 0 ? 0 : qorex::tools::kExitFailure;
}

}
