#pragma once
// Bitmap characters for the builder's tests: tags written by the movie
// writer, bitmap cores over them, their pixels read back, and the image
// files they carry (the Go test images, or files the oracle tools make).

#include "player/core/player/CorePlayer.h"
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/loading/images/ImageTestSupport.h"
#include "tests/render/bitmaps/core/BitmapPixels.h"
#include "tools/qvx/QvxWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

using Bytes = std::vector<uint8_t>;

// One character tag (header and body) and a bitmap core over it.
struct Character {
    Bytes tag;
    std::unique_ptr<render::SBitmapCore> bitmap;

    explicit Character(const qvx::TagList& tags)
        : tag(tags.bytes())
        , bitmap(std::make_unique<render::SBitmapCore>(nullptr, nullptr, tag.data(), int32_t(tag.size())))
    {
    }
};

// The body of the first tag of a list (after its short or long header).
inline Bytes tagBody(const qvx::TagList& tags)
{
    const Bytes& b = tags.bytes();
    size_t header = (b[0] & 0x3f) == 0x3f ? 6 : 2;
    return Bytes(b.begin() + long(header), b.end());
}

inline Bytes goImage(const std::string& relative)
{
    return readTestImage(imagetest::goTestFile("image/" + relative));
}

// djpeg's RGB output of JPEG bytes (options such as "-scale 1/2").
inline imagetest::Pnm djpeg(const Bytes& jpeg, const std::string& options = "")
{
    std::string path = imagetest::tempPath("djpeg-in.jpeg");
    imagetest::writeFile(path, jpeg);
    imagetest::ToolResult r = imagetest::runTool("djpeg -pnm " + options + " '" + path + "' 2>/dev/null", true);
    std::remove(path.c_str());
    imagetest::Pnm pnm;
    EXPECT_TRUE(r.ran && imagetest::parsePnm(r.output, pnm)) << "djpeg failed";
    return pnm;
}

} // namespace coreplayer::test
