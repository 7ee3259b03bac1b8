// Whole streams from the H.263-style encoder: pictures of the synthetic
// camera (bars, a moving square, a changing number) and a drifting texture,
// decoded by the system's decoder, whose planes must equal the encoder's
// own reconstruction byte for byte, and by libavcodec's decoder of this
// variant (h263oracle), which must decode every picture without an error
// and agree with ours within the drift the inverse transforms allow.
// libavcodec shows no picture for a disposable picture that follows the
// stream's first picture (it holds no earlier reference then, and says so
// by silence, not by an error): that one packet may be skipped.

#include "media/video/codecs/sorenson/SorensonResults.h"
#include "tests/media/video/codecs/EncoderFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace media::video {
namespace {

using test::Encoded;

// Below these the encoder or the decoders lose detail they should keep: the
// encoder's reconstruction against its input at quality 80, and libavcodec's
// decoding against ours.
constexpr double kQuality80PsnrFloor = 36.0;
constexpr double kOracleAgreementFloor = 45.0;

struct StreamCase {
    const char* name;
    int32_t width, height;
    int frames;
    int keyInterval;
    SorensonEncoderParams params;
    int32_t targetBytes;   // 0: quality 80
    bool texture;   // the drifting texture instead of the camera
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

SorensonEncoderParams paramsOf(int32_t disposable, int32_t zeroMotion)
{
    SorensonEncoderParams p;
    p.disposablePeriod = disposable;
    p.zeroMotionOnly = zeroMotion;
    return p;
}

// The planes of one decoded picture, cropped to the picture's size.
std::vector<uint8_t> cropped(const SorensonVideoDecoder& d)
{
    std::vector<uint8_t> out;
    for (int plane = 0; plane < 3; ++plane) {
        const int32_t w = plane ? (d.width + 1) / 2 : d.width, h = plane ? (d.height + 1) / 2 : d.height;
        const int32_t stride = plane ? d.uvStride : d.yStride;
        for (int32_t y = 0; y < h; ++y)
            out.insert(out.end(), d.planes[plane] + ptrdiff_t(y) * stride, d.planes[plane] + ptrdiff_t(y) * stride + w);
    }
    return out;
}

double psnr(const std::vector<uint8_t>& a, const uint8_t* b, size_t n)
{
    double error = 0;
    for (size_t i = 0; i < n; ++i)
        error += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    error /= double(n);
    return error == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / error);
}

void writePackets(const std::string& path, const std::vector<std::vector<uint8_t>>& packets)
{
    std::ofstream out(path, std::ios::binary);
    out << "QXPK";
    for (const auto& p : packets) {
        const uint32_t n = uint32_t(p.size());
        const char length[4] = { char(n >> 24), char(n >> 16), char(n >> 8), char(n) };
        out.write(length, 4);
        out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
    }
}

class SorensonEncoderStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(SorensonEncoderStreams, DecodeExactlyHereAndCleanlyInLibavcodec)
{
    const StreamCase& c = GetParam();
    const test::Encoder e = test::makeEncoder(c.width, c.height, c.params);
    test::Decoder d(sorensonCreate(c.width, c.height));
    std::vector<std::vector<uint8_t>> packets;
    std::vector<std::vector<uint8_t>> ours;
    double worstPsnr = 99;
    int types[3] = {};
    std::vector<int32_t> packetTypes;
    int modes[5] = {}, moved = 0;   // over the inter pictures' macroblocks
    for (int i = 0; i < c.frames; ++i) {
        const test::RgbPicture picture = c.texture ? test::movingTexture(c.width, c.height, uint32_t(i)) : test::cameraPicture(c.width, c.height, uint32_t(i));
        const Encoded out = test::encode(e, picture, { .keyFrame = i % c.keyInterval == 0, .targetBytes = c.targetBytes, .quality = c.targetBytes ? 0 : 80 });
        ASSERT_EQ(out.result, kSorensonOk) << "picture " << i;
        ASSERT_GE(out.pictureType, 0);
        ++types[out.pictureType];
        packetTypes.push_back(out.pictureType);
        if (out.pictureType != 0)
            for (int32_t m = 0; m < e->core->picture.mbCount; ++m) {
                ++modes[e->core->mbModes[m]];
                moved += e->core->mbVectors[m * 8] != 0 || e->core->mbVectors[m * 8 + 1] != 0;
            }
        ASSERT_EQ(sorensonDecodeFrame(d.get(), out.bytes.data(), uint32_t(out.bytes.size()), nullptr), kSorensonOk) << "picture " << i;
        const SorensonEncoderFrame& frame = test::lastReconstruction(e, out.pictureType);
        ASSERT_EQ(test::firstDifference(*d, *e, frame), "") << "picture " << i << " (type " << out.pictureType << ")";
        worstPsnr = std::min(worstPsnr, test::lumaPsnr(*e, frame));
        packets.push_back(out.bytes);
        ours.push_back(cropped(*d));
    }
    size_t bytes = 0;
    for (const auto& p : packets)
        bytes += p.size();
    std::printf("%s: %zu bytes, types %d/%d/%d, inter macroblocks %d INTER (%d moved), %d INTER4V, %d INTRA, worst luma PSNR %.2f dB\n", c.name,
                bytes, types[0], types[1], types[2], modes[0], moved, modes[2], modes[3], worstPsnr);
    if (!c.params.zeroMotionOnly) {
        EXPECT_GT(moved, 0) << "the search found motion";
    }
    if (c.targetBytes == 0) {
        EXPECT_GE(worstPsnr, kQuality80PsnrFloor);
    }
    if (c.params.disposablePeriod) {
        EXPECT_GT(types[2], 0);
    }

    const std::string packetPath = qx::test::temporaryPath("stream.packets"), y4mPath = qx::test::temporaryPath("libavcodec.y4m");
    writePackets(packetPath, packets);
    const qx::test::ToolRun run = qx::test::runTool({ QX_H263_ORACLE, "decode", packetPath, y4mPath });
    ASSERT_EQ(run.exitCode(), 0) << run.output;
    const bool firstDisposable = types[2] > 0 && packetTypes[1] == 2;
    const std::string expected = firstDisposable ? "frames " + std::to_string(c.frames - 1) + " errors 0 skipped 1\n"
                                                 : "frames " + std::to_string(c.frames) + " errors 0 skipped none\n";
    ASSERT_EQ(run.output, expected);

    std::ifstream in(y4mPath, std::ios::binary);
    const std::string y4m((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "YUV4MPEG2 W" + std::to_string(c.width) + " H" + std::to_string(c.height) + " ";
    ASSERT_EQ(y4m.compare(0, header.size(), header), 0) << y4m.substr(0, 40);
    size_t at = y4m.find('\n') + 1;
    const size_t pictureBytes = ours[0].size();
    double worstAgreement = 99;
    for (int i = 0; i < c.frames; ++i) {
        if (i == 1 && firstDisposable)
            continue;
        ASSERT_EQ(y4m.compare(at, 6, "FRAME\n"), 0) << "picture " << i;
        at += 6;
        ASSERT_LE(at + pictureBytes, y4m.size());
        worstAgreement = std::min(worstAgreement, psnr(ours[size_t(i)], reinterpret_cast<const uint8_t*>(y4m.data() + at), pictureBytes));
        at += pictureBytes;
    }
    EXPECT_EQ(at, y4m.size()) << "pictures beyond the packets";
    std::printf("%s: libavcodec against ours, worst PSNR %.2f dB\n", c.name, worstAgreement);
    EXPECT_GE(worstAgreement, kOracleAgreementFloor);
}

INSTANTIATE_TEST_SUITE_P(Streams, SorensonEncoderStreams,
                         testing::Values(StreamCase { "camera_qcif_search_disposable", 176, 144, 40, 15, paramsOf(1, 0), 0, false },
                                         StreamCase { "camera_qvga_search", 320, 240, 30, 30, paramsOf(0, 0), 0, false },
                                         StreamCase { "camera_qvga_camera_settings", 320, 240, 30, 15, paramsOf(1, 1), 2000, false },
                                         StreamCase { "camera_qcif_rate_control", 176, 144, 30, 12, paramsOf(0, 0), 400, false },
                                         StreamCase { "texture_qcif_rate_control", 176, 144, 30, 10, paramsOf(1, 0), 1500, true },
                                         StreamCase { "texture_odd_size_quality80", 100, 60, 20, 20, paramsOf(0, 0), 0, true }),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}
}
