// The movies written for loaded images: the writer's records, and whole
// movies read back with the player's stream parser.

#include "player/loading/parser/StreamParser.h"
#include "player/loading/synthetic/ImageMovies.h"
#include "player/loading/synthetic/MovieWriter.h"
#include "render/raster/primitives/SRect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace coreplayer {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads bit fields most significant bit first.
class BitReader {
public:
    // The start is given in whole bytes but kept as a count of bits. The reader holds a reference,
    // so the bytes must outlive it; the tests therefore name the result of take() before reading
    // from it.
    explicit BitReader(const Bytes& bytes, size_t at = 0) : m_bytes(bytes), m_bit(at * 8) { }
    uint32_t bits(int n)
    {
        // Each pass shifts the value left and brings in one bit, taking bit 7 of a byte first. The
        // checked at() throws when a read runs past the end, so a movie that is too short fails
        // the test.
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++m_bit)
            v = v << 1 | ((m_bytes.at(m_bit / 8) >> (7 - m_bit % 8)) & 1);
        return v;
    }
    int32_t signedBits(int n)
    {
        // The field is two's complement: when its top bit is set, 2^n is taken off. With 18 bits,
        // -70000 is stored as 192144, and 192144 - 262144 gives -70000 back. A width of 0 yields 0
        // without the shift by n - 1. The widest field read here is 18 bits.
        const uint32_t v = bits(n);
        return n && (v >> (n - 1)) ? int32_t(v) - int32_t(1u << n) : int32_t(v);
    }

private:
    const Bytes& m_bytes;
    size_t m_bit;
};

// Straight edges until the end record: horizontal deltas as x, vertical as y.
struct Edge {
    bool vertical;
    int32_t delta;
    bool operator==(const Edge&) const = default;
};
// The loop's test consumes the first bit of the record that ends it. The other five bits of a
// six-bit end record are left for the caller.
std::vector<Edge> readStraightEdges(BitReader& r)
{
    std::vector<Edge> edges;
    while (r.bits(1) == 1) {
        EXPECT_EQ(r.bits(1), 1u) << "straight";
        // The field stores the width less two, so its 4 bits cover widths of 2 to 17. A delta of
        // 32767 takes 16 bits with its sign, which is stored as 14.
        const int n = int(r.bits(4)) + 2;
        EXPECT_EQ(r.bits(1), 0u) << "not a general line";
        const bool vertical = r.bits(1);
        edges.push_back({vertical, r.signedBits(n)});
    }
    return edges;
}

struct Tag {
    int32_t code;
    // Offset of the first body byte from the start of the movie, not from the tag's header. The
    // tests step back from it, by 2 for a short header and 6 for a long one, to look at the header
    // itself.
    int32_t body;
    int32_t length;
};

struct ReadMovie {
    int version = 0;
    uint32_t fileLength = 0;
    render::SRECT frame;
    uint16_t rate = 0;
    uint16_t frames = 0;
    std::vector<Tag> tags;
};

// The version and length are taken straight from the bytes and the rest through the player's
// parser. Tag bodies are located and stepped over, not interpreted.
ReadMovie readMovie(const Bytes& movie)
{
    ReadMovie out;
    StreamParser p;
    p.attach(movie.data(), 0, int32_t(movie.size()));
    out.version = movie.at(3);
    // Little-endian. The top byte is widened to unsigned first, because shifting an int of 128 or
    // more left by 24 would not fit in an int.
    out.fileLength = movie.at(4) | movie.at(5) << 8 | movie.at(6) << 16 | uint32_t(movie.at(7)) << 24;
    // The rectangle starts after three signature bytes, the version byte and the four length
    // bytes.
    p.setPosition(8);
    p.getRect(out.frame);
    out.rate = p.getWord();
    out.frames = p.getWord();
    while (p.position() < int32_t(movie.size())) {
        int32_t length = 0;
        const int32_t code = p.getTag(int32_t(movie.size()), &length);
        // A negative code ends the walk and keeps the tags found so far. Callers therefore assert
        // the number of tags before they index the list.
        if (code < 0)
            break;
        out.tags.push_back({code, p.position(), length});
        p.setPosition(p.position() + length);
    }
    return out;
}

// A stand-in JPEG: the wrapper copies the bytes and never decodes them.
Bytes fakeJpeg() { return {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9}; }

TEST(SyntheticMovie, WriterRecords)
{
    // Rectangles keep 15-bit fields however small the values.
    MovieWriter small;
    // Five bits hold the width 15, then come xmin, xmax, ymin and ymax: 5 + 4 * 15 = 65 bits,
    // padded to 9 bytes. The 1 of xmax is the 35th bit, hence 0x20 in the fifth byte; the 1 of
    // ymax is the 65th, hence 0x80 in the last.
    small.writeRect({0, 1, 0, 1});
    EXPECT_EQ(small.take(), (Bytes {0x78, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x80}));
    MovieWriter frame;
    frame.writeRect({0, 2000, 0, 1000});
    EXPECT_EQ(frame.take(), (Bytes {0x78, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x01, 0xF4, 0x00}));
    MovieWriter wide;
    // 70000 needs 17 bits and a sign bit, so the shared width grows from 15 to 18, even for the
    // small ymin and ymax.
    wide.writeRect({-70000, 70000, 0, 5});
    const Bytes wideBytes = wide.take();
    BitReader wr(wideBytes);
    EXPECT_EQ(wr.bits(5), 18u);
    EXPECT_EQ(wr.signedBits(18), -70000);
    EXPECT_EQ(wr.signedBits(18), 70000);

    // Edges beyond 0x7fff twips are split.
    struct Row {
        int32_t delta;
        bool vertical;
        // The pieces must add up to the delta: 32767 + 32767 + 4466 = 70000, and the same with the
        // signs turned. A delta of exactly 32767 stays whole, and a delta of 0 still gives one
        // edge.
        std::vector<Edge> edges;
    } rows[] = {
        {70000, false, {{false, 32767}, {false, 32767}, {false, 4466}}},
        {-70000, true, {{true, -32767}, {true, -32767}, {true, -4466}}},
        {32767, false, {{false, 32767}}},
        {1, true, {{true, 1}}},
        {-2000, false, {{false, -2000}}},
        {0, true, {{true, 0}}},
    };
    for (const Row& row : rows) {
        MovieWriter w;
        w.writeStraightEdge(row.delta, row.vertical);
        // Six zero bits form the end record that stops readStraightEdges. The flush then fills up
        // the last byte so that take() returns every bit written.
        w.writeBits(0, 6);
        w.flushBits();
        const Bytes bytes = w.take();
        BitReader r(bytes);
        EXPECT_EQ(readStraightEdges(r), row.edges) << row.delta;
    }

    // Long and short tag headers are patched with the body length.
    MovieWriter tags;
    tags.beginTag(69, true);
    // This zero holds the place of the long form's length and is not part of the body: endTag()
    // turns it into 4, the size of the one word that follows. The header word is 69 << 6 | 0x3F =
    // 0x117F, low byte first.
    tags.writeU32(0);
    tags.writeU32(8);
    tags.endTag();
    tags.beginTag(1, false);
    tags.endTag();
    EXPECT_EQ(tags.take(), (Bytes {0x7F, 0x11, 4, 0, 0, 0, 8, 0, 0, 0, 0x40, 0x00}));
}

TEST(SyntheticMovie, JpegWithALoader)
{
    const Bytes jpeg = fakeJpeg();
    ImageMovieShape shape;
    shape.type = ImageMovieType::Jpeg;
    shape.widthTwips = 2000;
    shape.heightTwips = 1000;
    shape.version = 10;
    shape.withLoader = true;
    // Stored in the tag as 0.5 * 256 = 128, the bytes 128, 0 after the offset in the expected
    // body.
    shape.deblocking = 0.5;
    const Bytes movie = writeImageMovie(jpeg.data(), int32_t(jpeg.size()), shape);
    const ReadMovie m = readMovie(movie);
    EXPECT_EQ(Bytes(movie.begin(), movie.begin() + 3), (Bytes {'X', 'V', 'Q'}));
    EXPECT_EQ(m.version, 10);
    EXPECT_EQ(m.fileLength, movie.size());
    EXPECT_EQ(Bytes(movie.begin() + 8, movie.begin() + 17), (Bytes {0x78, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x01, 0xF4, 0x00}));
    // The rate is 8.8 fixed point: 0x0C00 is 12 frames a second.
    EXPECT_EQ(m.rate, 0x0C00);
    EXPECT_EQ(m.frames, 1);
    ASSERT_EQ(m.tags.size(), 4u);
    EXPECT_EQ(m.tags[0].code, 69);
    // A long header is a word and a 32-bit length, so the word's low byte lies 6 before the body:
    // (69 << 6 | 0x3F) & 0xFF = 0x7F.
    EXPECT_EQ(movie[size_t(m.tags[0].body) - 6], 0x7F) << "long form";
    EXPECT_EQ(Bytes(movie.begin() + m.tags[0].body, movie.begin() + m.tags[0].body + 4), (Bytes {8, 0, 0, 0}));

    const Tag& bits = m.tags[1];
    EXPECT_EQ(bits.code, 90);
    // The offset counts from just after itself: 2 deblocking bytes, 4 prefix bytes and 9 image
    // bytes make 15, the end of the tag. It is written here as one byte, so the test image must
    // stay below 250 bytes.
    Bytes head {1, 0, uint8_t(jpeg.size() + 6), 0, 0, 0, 128, 0, 0xFF, 0xD9, 0xFF, 0xD8};
    head.insert(head.end(), jpeg.begin(), jpeg.end());
    EXPECT_EQ(Bytes(movie.begin() + bits.body, movie.begin() + bits.body + bits.length), head);

    const Tag& place = m.tags[2];
    EXPECT_EQ(place.code, 85);
    // The low six bits of a short header are the length: two words and a 9-byte rectangle make 13.
    EXPECT_EQ(movie[size_t(place.body) - 2] & 0x3f, 13) << "short form";
    EXPECT_EQ(Bytes(movie.begin() + place.body, movie.begin() + place.body + place.length),
              (Bytes {1, 0, 1, 0, 0x78, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x01, 0xF4, 0x00}));
    EXPECT_EQ(m.tags[3].code, 1);
    EXPECT_EQ(m.tags[3].body + m.tags[3].length, int32_t(movie.size())) << "no End tag";

    // The version byte never falls below 9 with a Loader.
    shape.version = 6;
    EXPECT_EQ(writeImageMovie(jpeg.data(), int32_t(jpeg.size()), shape)[3], 9);
    // A PNG is stored without the table prefix.
    shape.type = ImageMovieType::Png;
    const Bytes png = {0x89, 'P', 'N', 'G'};
    const Bytes pngMovie = writeImageMovie(png.data(), 4, shape);
    const ReadMovie pm = readMovie(pngMovie);
    ASSERT_GE(pm.tags.size(), 2u);
    EXPECT_EQ(Bytes(pngMovie.begin() + pm.tags[1].body, pngMovie.begin() + pm.tags[1].body + pm.tags[1].length),
              (Bytes {1, 0, 6, 0, 0, 0, 128, 0, 0x89, 'P', 'N', 'G'}));
}

TEST(SyntheticMovie, ImageWithoutALoader)
{
    const Bytes jpeg = fakeJpeg();
    struct Row {
        // The version asked for; movieVersion is the one written. The row with 5 shows that it is
        // raised to 6.
        int32_t loadingVersion;
        int32_t movieVersion;
        uint8_t fillType;
        int32_t width;
        int32_t height;
        // The outline starts at the corner (width, height) and runs left, up, right and down, back
        // to where it began. Long sides arrive already split into pieces.
        std::vector<Edge> edges;
    } rows[] = {
        {6, 6, 0x41, 2000, 1000, {{false, -2000}, {true, -1000}, {false, 2000}, {true, 1000}}},
        {5, 6, 0x41, 2000, 1000, {{false, -2000}, {true, -1000}, {false, 2000}, {true, 1000}}},
        {7, 7, 0x41, 20, 40, {{false, -20}, {true, -40}, {false, 20}, {true, 40}}},
        {8, 8, 0x43, 70000, 20,
         {{false, -32767}, {false, -32767}, {false, -4466}, {true, -20}, {false, 32767}, {false, 32767}, {false, 4466}, {true, 20}}},
    };
    for (const Row& row : rows) {
        ImageMovieShape shape;
        shape.type = ImageMovieType::Jpeg;
        shape.widthTwips = row.width;
        shape.heightTwips = row.height;
        shape.version = row.loadingVersion;
        const Bytes movie = writeImageMovie(jpeg.data(), int32_t(jpeg.size()), shape);
        const ReadMovie m = readMovie(movie);
        EXPECT_EQ(m.version, row.movieVersion);
        EXPECT_EQ(m.fileLength, movie.size());
        ASSERT_EQ(m.tags.size(), 4u) << row.loadingVersion;
        EXPECT_EQ(m.tags[0].code, 21);
        Bytes bits {1, 0, 0xFF, 0xD9, 0xFF, 0xD8};
        bits.insert(bits.end(), jpeg.begin(), jpeg.end());
        EXPECT_EQ(Bytes(movie.begin() + m.tags[0].body, movie.begin() + m.tags[0].body + m.tags[0].length), bits);

        const Tag& shapeTag = m.tags[1];
        EXPECT_EQ(shapeTag.code, 2);
        StreamParser p;
        // The parser is limited to the tag's body, yet its positions still count from the start of
        // the movie. That is why position() can index the movie below.
        p.attach(movie.data(), shapeTag.body, shapeTag.body + shapeTag.length);
        p.setPosition(shapeTag.body);
        EXPECT_EQ(p.getWord(), 2);
        render::SRECT bounds;
        p.getRect(bounds);
        EXPECT_EQ(bounds.xmax, row.width);
        EXPECT_EQ(bounds.ymax, row.height);
        EXPECT_EQ(p.getByte(), 2) << "fill styles";
        // Both fill styles share a type and the same seven bytes and differ only in the bitmap id.
        // The path uses the second, whose id 1 is that of the image tag.
        for (uint16_t bitmap : {uint16_t(0xFFFF), uint16_t(1)}) {
            EXPECT_EQ(p.getByte(), row.fillType);
            EXPECT_EQ(p.getWord(), bitmap);
            const int32_t at = p.position();
            EXPECT_EQ(Bytes(movie.begin() + at, movie.begin() + at + 7), (Bytes {0xD9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x00}));
            p.setPosition(at + 7);
        }
        EXPECT_EQ(p.getByte(), 0) << "line styles";
        // The high four bits give 2-bit fill indices, and the low four give no bits to line
        // indices.
        EXPECT_EQ(p.getByte(), 0x20);
        BitReader r(movie, size_t(p.position()));
        // A 0 for a record that is not an edge, then five flags, of which those for fill style 1
        // and for a move are set.
        EXPECT_EQ(r.bits(6), 0b000101u);
        const int moveBits = int(r.bits(5));
        // Reading the coordinates unsigned is enough, as both are positive and their sign bit is
        // 0.
        EXPECT_EQ(int32_t(r.bits(moveBits)), row.width);
        EXPECT_EQ(int32_t(r.bits(moveBits)), row.height);
        EXPECT_EQ(r.bits(2), 2u) << "fill style 1";
        EXPECT_EQ(readStraightEdges(r), row.edges);
        EXPECT_EQ(r.bits(5), 0u) << "rest of the end record";

        const Tag& place = m.tags[2];
        EXPECT_EQ(place.code, 26);
        EXPECT_EQ(Bytes(movie.begin() + place.body, movie.begin() + place.body + 5), (Bytes {0x02, 1, 0, 2, 0}));
        BitReader matrix(movie, size_t(place.body) + 5);
        EXPECT_EQ(matrix.bits(2), 0u) << "no scale, no rotation";
        EXPECT_EQ(matrix.bits(5), 16u);
        // The field has 16 bits whatever the size: a width of 2000 gives -1000, while 70000 gives
        // -35000, which reads back as 30536.
        EXPECT_EQ(matrix.signedBits(16), int16_t(-row.width / 2));
        EXPECT_EQ(matrix.signedBits(16), int16_t(-row.height / 2));
        EXPECT_EQ(m.tags[3].code, 1);
    }
}

} // namespace
} // namespace coreplayer
