// Filter lists of placed objects: written by the movie-container writer in
// PlaceObject3 and PlaceObject4 tags and read back through the stream
// parser into effects.

#include "player/loading/filters/FilterListReader.h"
#include "player/loading/parser/StreamParser.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coreplayer {
namespace {

// A placed object's tag and the parser at its filter list.
struct PlacedList {
    // The parser is attached to this vector's storage, so both are kept in the same object.
    std::vector<uint8_t> bytes;
    StreamParser parser;
    render::FilterEffectList list;
    // What readFilterList returned: the position after the list, or 0 when it stopped before
    // reading all the counted filters. -1 is the value before the call.
    int32_t result = -1;
    int32_t tagEnd = 0;
    uint32_t blendMode = 0;

    // With 'blend', a blend mode byte follows the list in the tag.
    PlacedList(const qvx::FilterList& filters, int version = 3, bool blend = true)
    {
        qvx::Placement p;
        p.version = version;
        p.depth = 7;
        p.character = 3;
        p.filters = filters;
        // Setting the mode also sets its flag in the tag, which is why the expected flags below
        // depend on 'blend'.
        if (blend)
            p.blendMode = 5;
        qvx::TagList tags;
        tags.placeObject(p);
        bytes = tags.bytes();
        parser.attach(bytes.data(), 0, int32_t(bytes.size()));
        int32_t code = parser.getTag(int32_t(bytes.size()));
        EXPECT_EQ(code, version == 3 ? 70 : 94);
        // getTag has set the parser's end to that of this tag, which is the bound for all the
        // reads that follow.
        tagEnd = parser.end();
        // The flags take two bytes, low byte first. 0x0302 is 0x0002 for the character, 0x0100 for
        // the filter list and 0x0200 for the blend mode. Flags, depth and character have to be
        // consumed in this order, because readFilterList starts at the parser's current position.
        uint32_t flags = parser.getByte();
        flags |= uint32_t(parser.getByte()) << 8;
        EXPECT_EQ(flags, blend ? 0x0302u : 0x0102u);   // character, filter list, blend mode
        EXPECT_EQ(parser.getWord(), 7u);
        EXPECT_EQ(parser.getWord(), 3u);
        result = readFilterList(list, parser);
        // Reads the blend mode only if the list was read to its end and bytes are left in the tag.
        // A result of 0 means the position is not that of the blend mode.
        if (result > 0 && result < tagEnd)
            blendMode = parser.getByte();
    }
    // Walks the list from its head and checks the effect's class as well as its place, so an id
    // that built the wrong effect fails here.
    template<typename E> const E& at(int32_t index) const
    {
        render::FilterEffect* e = list.head();
        for (int32_t i = 0; i < index && e; ++i)
            e = e->nextInList();
        EXPECT_NE(e, nullptr);
        auto* typed = dynamic_cast<const E*>(e);
        EXPECT_NE(typed, nullptr) << index;
        return *typed;
    }
};

// Fields that a test does not set keep the writer's defaults, and some expectations rely on them,
// such as the glow's blur of 4.0.
qvx::Filter filterOf(uint8_t id)
{
    qvx::Filter f;
    f.id = id;
    return f;
}

// Packs a colour the way the effects hold it, alpha in the top byte: { 0x10, 0x20, 0x30, 0x40 }
// gives 0x40102030.
uint32_t argb(const qvx::Rgba& c) { return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// Writes one filter of each known id with values that differ from field to field, so a field read
// from the wrong place or in the wrong order shows up. One list holds them all, so a record read
// at the wrong length also spoils the ones after it.
TEST(FilterList, EveryIdReadsBackToItsFields)
{
    qvx::FilterList filters;
    qvx::Filter shadow = filterOf(qvx::Filter::DropShadow);
    shadow.color = { 0x10, 0x20, 0x30, 0x40 };
    shadow.blurX = 0x01000000;      // 256.0: limited to 255
    shadow.blurY = 0x00028000;      // 2.5
    shadow.angle = 0xffff0000;      // -1.0
    // The lengths and angles are 16.16 fixed point: 0x00060000 / 65536 = 6.0.
    shadow.distance = 0x00060000;
    shadow.strength = 0xffff;       // above the scripts' 65280
    shadow.inner = true;
    // Reads back as drawObject 0; the glow leaves it at the default and reads back 1.
    shadow.compositeSource = false;
    // 31 needs five bits, one more than the bevel's quality has below.
    shadow.quality = 31;
    filters.filters.push_back(shadow);
    qvx::Filter blur = filterOf(qvx::Filter::Blur);
    // Above the limit, like the shadow's blurX, to show that the blur record is held to 255 too.
    blur.blurX = qvx::Filter::fixed(300);
    blur.blurY = qvx::Filter::fixed(0.5);
    blur.quality = 3;
    filters.filters.push_back(blur);
    qvx::Filter glow = filterOf(qvx::Filter::Glow);
    glow.color = { 0xff, 0, 0x80, 0xc0 };
    glow.strength = 0x0280;
    glow.knockout = true;
    glow.quality = 2;
    filters.filters.push_back(glow);
    qvx::Filter bevel = filterOf(qvx::Filter::Bevel);
    bevel.color = { 1, 2, 3, 4 };
    bevel.secondColor = { 5, 6, 7, 8 };
    bevel.angle = qvx::Filter::fixed(0.5);
    bevel.distance = qvx::Filter::fixed(-3);
    bevel.onTop = true;             // the fourth flag: fullType
    bevel.quality = 15;             // four bits
    filters.filters.push_back(bevel);
    qvx::Filter glowGradient = filterOf(qvx::Filter::GradientGlow);
    // 20 stops are written but 16 are kept. The values still fit a byte at i = 19, where green is
    // 190 and the ratio 228.
    for (int i = 0; i < 20; ++i) {
        glowGradient.colors.push_back({ uint8_t(i), uint8_t(10 * i), 0, 255 });
        glowGradient.ratios.push_back(uint8_t(12 * i));
    }
    glowGradient.strength = 0x180;
    filters.filters.push_back(glowGradient);
    qvx::Filter convolution = filterOf(qvx::Filter::Convolution);
    // 20 values in one row, and all of them are kept, unlike the gradient's stops. The last is 19
    // - 4.5 = 14.5.
    convolution.matrixX = 20;
    convolution.matrixY = 1;
    for (int i = 0; i < 20; ++i)
        convolution.matrix.push_back(float(i) - 4.5f);
    convolution.divisor = 2.5f;
    convolution.bias = -7;
    convolution.defaultColor = { 9, 8, 7, 6 };
    convolution.clamp = true;       // flags 0x02
    filters.filters.push_back(convolution);
    qvx::Filter identity = filterOf(qvx::Filter::ColorMatrix);
    // Four rows of five, each with four factors and an offset. The identity leaves the colours
    // alone, so the analysis must report alphaOnly.
    identity.matrix = { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
    filters.filters.push_back(identity);
    qvx::Filter bevelGradient = filterOf(qvx::Filter::GradientBevel);
    bevelGradient.colors = { { 0, 0, 0, 0 }, { 255, 255, 255, 255 } };
    bevelGradient.ratios = { 0, 255 };
    bevelGradient.inner = true;
    filters.filters.push_back(bevelGradient);

    // The same list goes through both tag versions and must give the same effects.
    for (int version : { 3, 4 }) {
        PlacedList placed(filters, version);
        EXPECT_FALSE(placed.parser.underrun());
        ASSERT_EQ(placed.list.count(), 8);
        EXPECT_EQ(placed.result, placed.tagEnd - 1);   // the blend mode follows the list
        EXPECT_EQ(placed.blendMode, 5u);

        const render::ShadowParams& s = placed.at<render::DropShadowEffect>(0).params();
        EXPECT_EQ(s.color, 0x40102030u);
        EXPECT_EQ(s.blurX, 255.0);
        EXPECT_EQ(s.blurY, 2.5);
        EXPECT_EQ(s.angle, -1.0);
        EXPECT_EQ(s.distance, 6.0);
        EXPECT_EQ(s.strength, 0xffff);
        EXPECT_EQ(s.inner, 1);
        EXPECT_EQ(s.knockout, 0);
        EXPECT_EQ(s.drawObject, 0);
        EXPECT_EQ(s.quality, 31);
        // The drop shadow has no second colour, so opaque black is expected here.
        EXPECT_EQ(s.secondColor, 0xff000000u);
        EXPECT_EQ(s.isBevel, 0);
        EXPECT_EQ(s.fullType, 0);

        const render::BlurParams& b = placed.at<render::BlurEffect>(1).params();
        EXPECT_EQ(b.blurX, 255.0);
        EXPECT_EQ(b.blurY, 0.5);
        EXPECT_EQ(b.quality, 3);

        const render::ShadowParams& g = placed.at<render::GlowEffect>(2).params();
        EXPECT_EQ(g.color, 0xc0ff0080u);
        EXPECT_EQ(g.blurX, 4.0);
        EXPECT_EQ(g.strength, 0x280);
        EXPECT_EQ(g.knockout, 1);
        EXPECT_EQ(g.drawObject, 1);
        EXPECT_EQ(g.quality, 2);
        EXPECT_EQ(g.angle, 0.0);
        EXPECT_EQ(g.distance, 0.0);

        const render::ShadowParams& v = placed.at<render::BevelEffect>(3).params();
        EXPECT_EQ(v.color, argb(bevel.color));
        EXPECT_EQ(v.secondColor, argb(bevel.secondColor));
        EXPECT_EQ(v.angle, 0.5);
        EXPECT_EQ(v.distance, -3.0);
        EXPECT_EQ(v.fullType, 1);
        EXPECT_EQ(v.quality, 15);
        EXPECT_EQ(v.isBevel, 1);

        const render::GradientEffect& gg = placed.at<render::GradientEffect>(4);
        EXPECT_EQ(gg.filterId(), render::FilterId::GradientGlow);
        EXPECT_EQ(gg.record().count, 16);
        EXPECT_EQ(gg.record().colors[15], argb(glowGradient.colors[15]));
        EXPECT_EQ(gg.record().ratios[15], 180);
        EXPECT_EQ(gg.params().strength, 0x180);   // read after all 20 colours and ratios
        EXPECT_EQ(gg.params().color, 0xff000000u);
        // Stop 15 has red 15 (0x0f) and green 150 (0x96), which gives 0xff0f9600. Its ratio is
        // just 180, so the colour must hold from there to the end of the ramp.
        EXPECT_EQ(gg.ramp()[256], 0xff0f9600u);   // entry 256 is the last kept stop

        const render::ConvolutionEffect& c = placed.at<render::ConvolutionEffect>(5);
        EXPECT_EQ(c.matrixX(), 20);
        EXPECT_EQ(c.matrixY(), 1);
        ASSERT_EQ(c.matrixCount(), 20);
        EXPECT_EQ(c.matrix()[19], 14.5f);
        EXPECT_EQ(c.divisor, 2.5f);
        EXPECT_EQ(c.bias, -7.0f);
        EXPECT_EQ(c.color, 0x06090807u);
        EXPECT_EQ(c.clamp, 1);
        EXPECT_EQ(c.preserveAlpha, 0);

        const render::ColorMatrixEffect& m = placed.at<render::ColorMatrixEffect>(6);
        EXPECT_EQ(m.alphaOnly, 1);   // analysed when read

        const render::GradientEffect& gb = placed.at<render::GradientEffect>(7);
        EXPECT_EQ(gb.filterId(), render::FilterId::GradientBevel);
        EXPECT_EQ(gb.record().count, 2);
        EXPECT_EQ(gb.params().inner, 1);
        EXPECT_EQ(gb.params().isBevel, 1);
    }
}

// Separates two ways a list can end early. A missing id gives the result 0 without the underrun
// flag, while a record cut by the tag's end sets the flag and still builds its effect.
TEST(FilterList, TruncationUnknownIdsAndCounts)
{
    qvx::Filter blur = filterOf(qvx::Filter::Blur);
    // A drop shadow cut after its colour: the rest reads as 0.
    qvx::Filter cut = filterOf(qvx::Filter::DropShadow);
    // Raw bytes take the place of the whole record after the id, so just the four colour bytes are
    // written.
    cut.raw = std::vector<uint8_t> { 1, 2, 3, 4 };
    qvx::Filter unknown = filterOf(9);
    // An empty record leaves the id alone in the tag. The blur after it is read correctly only if
    // nothing is skipped for the unknown id.
    unknown.raw = std::vector<uint8_t> {};
    struct Case {
        const char* name;
        qvx::FilterList filters;
        // Effects expected in the list, which can be fewer than the count byte says.
        int32_t count;
        bool underrun;
        int32_t result;   // -1: the position before the blend mode byte
        // False where the list is short of its count: a blend mode byte there would be taken for
        // the next filter's id.
        bool blend = true;
    };
    const Case cases[] = {
        { "empty", { {}, {} }, 0, false, -1 },
        { "unknown id counts and has no record", { {}, { blur, unknown, blur } }, 2, false, -1 },
        // The end of the tag comes before the third id: 0, no flag.
        { "fewer filters than counted", { 3, { blur } }, 1, false, 0, false },
    };
    for (const Case& c : cases) {
        PlacedList placed(c.filters, 3, c.blend);
        EXPECT_EQ(placed.list.count(), c.count) << c.name;
        EXPECT_EQ(placed.parser.underrun(), c.underrun) << c.name;
        EXPECT_EQ(placed.result, c.result == -1 ? placed.tagEnd - 1 : c.result) << c.name;
    }

    // A record cut by the end of the tag, as the last of the list: the
    // effect is built with what was read, the flag tells, and the result
    // is the position after the record.
    qvx::Placement p;
    p.version = 3;
    p.depth = 1;
    // Neither a character nor a blend mode is set, so the list follows the depth directly and ends
    // with the tag.
    p.filters = qvx::FilterList { {}, { blur, cut } };
    qvx::TagList tags;
    tags.placeObject(p);
    std::vector<uint8_t> bytes = tags.bytes();
    // The filler is nonzero on purpose: a read beyond the tag would put 0xee into fields that are
    // expected to be 0.
    bytes.resize(bytes.size() + 40, 0xee);   // bytes of a next tag that must not be read
    StreamParser parser;
    parser.attach(bytes.data(), 0, int32_t(bytes.size()));
    parser.getTag(int32_t(bytes.size()));
    int32_t end = parser.end();
    // Two bytes of flags and two of depth come before the count byte.
    parser.setPosition(parser.position() + 4);   // flags and depth
    // Kept to read the same list again further down.
    int32_t listStart = parser.position();
    render::FilterEffectList list;
    int32_t result = readFilterList(list, parser);
    EXPECT_TRUE(parser.underrun());
    ASSERT_EQ(list.count(), 2);
    // The missing fields still move the position, so it ends beyond the tag's end.
    EXPECT_GT(result, end);
    // The cast is unchecked and relies on the cut shadow being the last of the two effects counted
    // above.
    const render::ShadowParams& s = static_cast<const render::DropShadowEffect*>(list.tail())->params();
    // The raw bytes 1, 2, 3, 4 are red, green, blue and alpha.
    EXPECT_EQ(s.color, 0x04010203u);
    EXPECT_EQ(s.blurX, 0.0);
    EXPECT_EQ(s.blurY, 0.0);
    EXPECT_EQ(s.angle, 0.0);
    EXPECT_EQ(s.distance, 0.0);
    EXPECT_EQ(s.strength, 0);

    // Cut in the middle: the next id stops the list with 0.
    p.filters = qvx::FilterList { 3, { blur, cut } };
    // A new tag list, so that the bytes start with the second tag and not the one written before.
    tags = qvx::TagList();
    tags.placeObject(p);
    bytes = tags.bytes();
    StreamParser middle;
    middle.attach(bytes.data(), 0, int32_t(bytes.size()));
    middle.getTag(int32_t(bytes.size()));
    middle.setPosition(middle.position() + 4);
    // Emptied first, so the count of 2 can only come from this read.
    list.clear();
    EXPECT_EQ(readFilterList(list, middle), 0);
    EXPECT_EQ(list.count(), 2);
    // A flag already set stops the list at its first id.
    list.clear();
    // The position is back at a list that was readable before, so the result 0 is due to the flag
    // left over from the cut record.
    parser.setPosition(listStart);
    EXPECT_EQ(readFilterList(list, parser), 0);
    EXPECT_EQ(list.count(), 0);

    // No count byte: the flag, and the position unchanged.
    std::vector<uint8_t> one { 0xaa };
    StreamParser atEnd;
    // The start equals the end, so no byte is left even though the buffer holds one. The result 1
    // is this unchanged position.
    atEnd.attach(one.data(), 1, 1);
    EXPECT_EQ(readFilterList(list, atEnd), 1);
    EXPECT_TRUE(atEnd.underrun());
}

} // namespace
} // namespace coreplayer
