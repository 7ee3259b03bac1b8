// The synthetic movies of loaded images and sounds against the same movies
// described in the container writer's text form: two writers that share no
// code must give the same bytes.

#include "player/loading/synthetic/ImageMovies.h"
#include "player/loading/synthetic/SoundMovies.h"
#include "tests/player/loading/Mp3Fixtures.h"
#include "tools/qvx/QvxText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using Bytes = std::vector<uint8_t>;

// Two digits for each byte, high half first, so a byte below 16 keeps its leading zero and the
// text keeps its byte boundaries.
std::string hex(const Bytes& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reading the text yields a writer filled with the tags and the options for the file header. Both
// go into finish(), which returns the whole movie.
Bytes written(const std::string& text)
{
    const qvx::TextMovie movie = qvx::readMovieText(text);
    return movie.writer.finish(movie.options);
}

// A stand-in image: the wrapper copies image bytes and never decodes them.
const Bytes kImage = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0xFF, 0xD9};

TEST(TwoWriters, ImagesShownThroughALoader)
{
    struct Row {
        const char* what;
        ImageMovieType type;
        // The version passed to writeImageMovie. The description carries the one expected in the
        // file, which is 9 when 8 is passed.
        int32_t version;
        // Given as a fraction here and in 256ths in the description, so 0.5 matches
        // deblocking=128. The row with 0 leaves the word out of its text.
        double deblocking;
        std::string description;
    } rows[] = {
        {"JPEG 100 x 50 at version 10", ImageMovieType::Jpeg, 10, 0.5,
         "movie version=10 frame=0,2000,0,1000 rate=12 frames=1 rectBits=15\n"
         "FileAttributes flags=8 long=1\n"
         "DefineBitsJPEG version=4 id=1 image=ffd9ffd8" + hex(kImage) + " deblocking=128 long=1\n"
         "BitmapShape id=1 depth=1 bounds=0,2000,0,1000 rectBits=15\n"
         "ShowFrame\n"},
        {"PNG 3 x 2 at version 8 becomes 9", ImageMovieType::Png, 8, 0,
         "movie version=9 frame=0,60,0,40 rate=12 frames=1 rectBits=15\n"
         "FileAttributes flags=8 long=1\n"
         "DefineBitsJPEG version=4 id=1 image=" + hex(kImage) + " long=1\n"
         "BitmapShape id=1 depth=1 bounds=0,60,0,40 rectBits=15\n"
         "ShowFrame\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ImageMovieShape shape;
        shape.type = row.type;
        shape.version = row.version;
        shape.withLoader = true;
        shape.deblocking = row.deblocking;
        // These sizes have to agree with the frame and bounds in the row's text. They are in
        // twips, 20 to a pixel: 100 x 50 becomes 2000 x 1000, and 3 x 2 becomes 60 x 40.
        shape.widthTwips = row.type == ImageMovieType::Jpeg ? 2000 : 60;
        shape.heightTwips = row.type == ImageMovieType::Jpeg ? 1000 : 40;
        EXPECT_EQ(writeImageMovie(kImage.data(), int32_t(kImage.size()), shape), written(row.description));
    }
}

// PlaceObject2's body: character 2 at depth 1, then the centring matrix its
// flags do not announce (16-bit translation fields).
std::string placementHex(int32_t w, int32_t h)
{
    Bytes body = {0x02, 0x01, 0x00, 0x02, 0x00};
    // The matrix takes 1 + 1 + 5 + 16 + 16 = 39 bits, so it is gathered in one 64-bit word before
    // it is cut into bytes.
    uint64_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n) {
        // The mask cuts a negative value to its field: -1000 in 16 bits becomes 0xFC18. Without it
        // the sign bits would overwrite the fields already gathered.
        bits = bits << n | (value & ((1u << n) - 1));
        count += n;
    };
    // The two zero flags say that neither scale nor rotation follows. The 5-bit 16 after them is
    // the width of both translation fields.
    put(0, 1);
    put(0, 1);
    put(16, 5);
    put(uint32_t(-w / 2), 16);
    put(uint32_t(-h / 2), 16);
    // Rounded up to whole bytes, 39 bits become 40. The value moves left by the one bit of
    // difference, so the padding comes last, and the bytes are then taken from the top down.
    const int padded = (count + 7) / 8 * 8;
    bits <<= padded - count;
    for (int at = padded - 8; at >= 0; at -= 8)
        body.push_back(uint8_t(bits >> at));
    return hex(body);
}

TEST(TwoWriters, ImagesShownWithoutALoader)
{
    struct Row {
        const char* what;
        ImageMovieType type;
        int32_t version;
        int32_t w, h;
        // Kept as text because it is only spliced into the description, once for each of the two
        // bitmap fills.
        const char* fillType;
    } rows[] = {
        {"JPEG at version 6", ImageMovieType::Jpeg, 6, 2000, 1000, "0x41"},
        {"PNG at version 8", ImageMovieType::Png, 8, 60, 40, "0x43"},
        {"GIF at version 7", ImageMovieType::Gif, 7, 300, 220, "0x41"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string w = std::to_string(row.w);
        const std::string h = std::to_string(row.h);
        // All rows use the same image bytes, so the type alone decides whether the four prefix
        // bytes are stored.
        const std::string image = (row.type == ImageMovieType::Jpeg ? "ffd9ffd8" : "") + hex(kImage);
        // The path starts at the corner (w, h), picks the second fill and goes round the rectangle
        // back to its start. The placement is given as a raw tag, so its matrix bytes come from
        // placementHex and not from the text reader.
        const std::string description = "movie version=" + std::to_string(row.version) + " frame=0," + w + ",0," + h
            + " rate=12 frames=1 rectBits=15\n"
              "DefineBitsJPEG version=2 id=1 image=" + image + " long=1\n"
              "DefineShape version=1 id=2 bounds=0," + w + ",0," + h + " rectBits=15 bitmapFills=65535:" + row.fillType + ",1:"
            + row.fillType + " path=\"M " + w + "," + h + " F1 2 l -" + w + ",0 l 0,-" + h + " l " + w + ",0 l 0," + h
            + "\" long=1\n"
              "Tag code=26 bytes=" + placementHex(row.w, row.h) + "\n"
              "ShowFrame\n";
        ImageMovieShape shape;
        shape.type = row.type;
        shape.version = row.version;
        shape.widthTwips = row.w;
        shape.heightTwips = row.h;
        EXPECT_EQ(writeImageMovie(kImage.data(), int32_t(kImage.size()), shape), written(description));
    }
}

TEST(TwoWriters, AnEventSoundOfThreeFrames)
{
    // One sample count covers the whole sound here: at 1587.6 samples a frame, three frames make
    // 4762.8, written as 4763.
    const Bytes file = test::mp3Frames32k(3);
    const std::string description = "movie version=6 frame=0,20,0,20 rate=12 frames=1 rectBits=15\n"
                                    "DefineSoundWithFlags id=1 format=0x2F samples=4763 bytes="
        + hex(file) + " long=1\n";
    EXPECT_EQ(writeEventSoundMovie(file.data(), int32_t(file.size()), 6), written(description));
}

TEST(TwoWriters, AStreamedSoundsFirstPiece)
{
    const Bytes piece = test::mp3Frames32k(3);
    std::string description = "movie version=7 frame=0,200,0,200 rate=27 frames=1000 length=0 rectBits=15\n"
                              "SoundStreamHead stream=0x2F samples=1587 long=1\n"
                              "ShowFrame\n"
                              "SoundStreamBlock samples=1587 zeros=576 long=1\n";
    // The running totals 1587.6, 3175.2 and 4762.8, cut to whole samples, are 1587, 3175 and 4762.
    // Their differences give 1587, 1588 and 1587.
    const int samples[3] = {1587, 1588, 1587};
    for (int i = 0; i < 3; ++i) {
        // A ShowFrame stands between two sound blocks, and none follows the last, so the expected
        // piece ends inside a frame.
        if (i)
            description += "ShowFrame\n";
        // The single frames made with 0, 7 and 14 must be the same, in this order, as the three
        // frames in the piece handed to the wrapper.
        description += "SoundStreamBlock samples=" + std::to_string(samples[i]) + " bytes=" + hex(test::mp3Frame32k(uint8_t(i * 7))) + " long=1\n";
    }
    Mp3StreamWrapper wrapper;
    EXPECT_EQ(wrapper.wrap(piece.data(), int32_t(piece.size()), 7, 0), written(description));
}

} // namespace
} // namespace coreplayer
