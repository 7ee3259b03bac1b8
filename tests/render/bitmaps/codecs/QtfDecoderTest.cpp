// The QTF container parser, the block decoders it uses and the atlas of the
// image decoder. ETC1 blocks come from etc1tool, whose own decode is the
// oracle.
#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/codecs/QtfImageDecoder.h"
#include "render/bitmaps/codecs/QtfTextureDecoder.h"
#include "render/bitmaps/codecs/TextureBlocks.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/loading/images/OracleTools.h"
#include "tests/render/bitmaps/codecs/QtfFixtures.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace coreplayer::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The content version the tests use unless a version rule is their subject. It is the edge for
// version-3 files: the header test below has one refused at 45.
constexpr int32_t kModernContent = 46;

// A raw format-3 or format-5 level record: the DXT, PVRTC and ETC1 groups.
void rawLevel(QtfWriter& w, int32_t side, bool alpha, uint8_t dxtFill, uint8_t pvrtcFill, uint8_t etcFill)
{
    // DXT and ETC1 share one block count, while PVRTC has its own with a floor of 2 x 2 blocks: a
    // 1 x 1 level takes 8 bytes of DXT1 but 32 of PVRTC.
    int32_t blocks = render::blockCount(side) * render::blockCount(side);
    int32_t pvrtc = render::pvrtcBlockCount(side) * render::pvrtcBlockCount(side);
    // The order of the three groups matters, as a group is known by its position and not by a tag.
    // With alpha a DXT block grows from 8 to 16 bytes and ETC1 stores a second block, while PVRTC
    // keeps its 8 bytes.
    w.subBlock(Bytes(size_t(blocks) * (alpha ? 16 : 8), dxtFill));
    w.subBlock(Bytes(size_t(pvrtc) * 8, pvrtcFill));
    w.subBlock(Bytes(size_t(blocks) * 8 * (alpha ? 2 : 1), etcFill));
}

TEST(QtfTextureDecoder, HeaderRulesByContentVersion)
{
    struct Case {
        const char* name;
        Bytes file;
        int32_t content;
        int result;
    };
    // The writer takes the format, the base-2 logarithms of width and height, the level count and
    // the header version: 3, 2, 2, 1, 2 is a 4 x 4 texture of format 3 with one level at version
    // 2.
    QtfWriter two(3, 2, 2, 1, 2), three(3, 2, 2, 1, 3), twelve(12, 2, 2, 1, 2);
    // Both files get a complete level, so that the content version alone decides their result: the
    // same version-2 bytes fail at 29 and parse at 30.
    for (QtfWriter* w : { &two, &three })
        rawLevel(*w, 4, false, 0, 0, 0);
    // The first is 2048 x 1 with one level, the second 2048 x 2 with two. The third asks for four
    // levels of a 4 x 4 texture, which has only three: 4, 2 and 1.
    QtfWriter wide(3, 11, 0, 1), wideTwo(3, 11, 1, 2), tooMany(3, 2, 2, 4);
    QtfWriter shortOne(3, 2, 2, 1);
    rawLevel(shortOne, 4, false, 1, 2, 3);
    Case cases[] = {
        { "seven bytes", { 'Q', 'T', 'F', 0, 0, 4, 3 }, kModernContent, 0 },
        { "no signature", { 'Q', 'T', 'G', 0, 0, 4, 3, 2, 2, 1, 0 }, kModernContent, 0 },
        { "short header", shortOne.finish(), 20, 1 },
        { "extended header before 30", two.finish(), 29, 0 },
        { "version 2 at 30", two.finish(), 30, 1 },
        { "version 3 before 46", three.finish(), 45, 0 },
        { "format 12 at version 2", twelve.finish(), kModernContent, 0 },
        { "2048 wide, one level", wide.finish(), kModernContent, 0 },
        { "levels beyond both sides", tooMany.finish(), kModernContent, 0 },
    };
    for (Case& c : cases) {
        render::QtfTextureDecoder decoder(c.file.data(), uint32_t(c.file.size()), c.content, true);
        EXPECT_EQ(decoder.parse(render::QtfTextureDecoder::kPixelsAnyFamily), c.result) << c.name;
    }
    // 2048 wide with two levels gets past the header (its levels are empty).
    Bytes file = wideTwo.subBlock({}).subBlock({}).subBlock({}).subBlock({}).subBlock({}).subBlock({}).finish();
    // Six empty sub-blocks are three groups for each of two levels. Empty groups are no error: the
    // parse succeeds and both levels report themselves as skipped.
    render::QtfTextureDecoder decoder(file.data(), uint32_t(file.size()), kModernContent, true);
    EXPECT_EQ(decoder.parse(render::QtfTextureDecoder::kPixelsAnyFamily), 1);
    EXPECT_TRUE(decoder.levelSkipped(0));
    EXPECT_TRUE(decoder.levelSkipped(1));
}

// Reads one 32-bit field of the header that precedes the level data in the output, in the
// machine's own byte order. The output must not be empty, so callers check the parse result first.
uint32_t headerField(const render::QtfTextureDecoder& d, size_t offset)
{
    uint32_t v;
    memcpy(&v, d.output().data() + offset, 4);
    return v;
}

TEST(QtfTextureDecoder, HeaderAndLevelSizesByTarget)
{
    using D = render::QtfTextureDecoder;
    const uint32_t none = 0xffffffffu;
    // One row for each pairing of file format and target. The sizes leave out the header; a total
    // is level 0 plus the three smaller levels.
    struct Case {
        const char* name;
        uint8_t format;
        int32_t target;
        uint32_t flags, bits, alphaChannel;
        size_t firstLevel;   // bytes of level 0 (8 x 8), then 4 x 4, 2 x 2, 1 x 1 follow
        size_t total;
    };
    // 8 x 8 with four levels: 4, 1, 1, 1 blocks (PVRTC: 4 at every level).
    const Case cases[] = {
        { "DXT1 blocks", 3, D::kDxtBlocks, 0x120, 4, 0, 32, 32 + 3 * 8 },
        { "DXT5 blocks", 5, D::kDxtBlocks, 0x124, 8, none, 64, 64 + 3 * 16 },
        { "PVRTC blocks", 3, D::kPvrtcBlocks, 0x10319, 4, 0, 32, 4 * 32 },
        { "PVRTC colour and alpha images", 11, D::kPvrtcBlocks, 0x30319, 4, none, 64, 4 * 64 },
        { "ETC1 colour and alpha images", 5, D::kEtc1Blocks, 0x10136, 8, none, 64, 64 + 3 * 16 },
        { "ETC2 RGB blocks", 3, D::kEtc2Blocks, 0x10137, 4, 0, 32, 32 + 3 * 8 },
        { "ETC2 RGBA blocks", 5, D::kEtc2Blocks, 0x10138, 8, none, 64, 64 + 3 * 16 },
        { "pixels", 5, D::kPixelsEtc1, 0x115, 32, 0, 256, 256 + 64 + 16 + 4 },
        { "raw 4444", 7, D::kDxtBlocks, 0x10110, 16, 15, 128, 128 + 32 + 8 + 2 },
        { "raw 565", 9, D::kPixelsAnyFamily, 0x10113, 16, 0, 128, 128 + 32 + 8 + 2 },
    };
    for (const Case& c : cases) {
        // An 8 x 8 texture with four levels at version 3. Formats 7 and 9 store one sub-block a
        // level, the others four, the last being the ETC2 group. All are left empty, so the sizes
        // checked below follow from the header and the target, not from the data.
        QtfWriter w(c.format, 3, 3, 4, 3);
        for (int32_t level = 0; level < 4; ++level)
            for (int group = 0; group < (c.format == 7 || c.format == 9 ? 1 : 4); ++group)
                w.subBlock({});
        Bytes file = w.finish();
        D decoder(file.data(), uint32_t(file.size()), kModernContent, true);
        ASSERT_EQ(decoder.parse(c.target), 1) << c.name;
        // DXT1 gives 4 blocks of 8 bytes for 8 x 8 and one block for each smaller level, 32 + 24 =
        // 56. PVRTC keeps 4 blocks at each level, so its total is 4 * 32 = 128.
        EXPECT_EQ(decoder.output().size(), size_t(D::kHeaderBytes) + c.total) << c.name;
        EXPECT_EQ(headerField(decoder, 0), 52u);
        EXPECT_EQ(headerField(decoder, 12), 3u) << c.name;
        EXPECT_EQ(headerField(decoder, 16), c.flags) << c.name;
        EXPECT_EQ(headerField(decoder, 20), c.total) << c.name;
        EXPECT_EQ(headerField(decoder, 24), c.bits) << c.name;
        EXPECT_EQ(headerField(decoder, 40), c.alphaChannel) << c.name;
        EXPECT_EQ(memcmp(decoder.output().data() + 44, "PVR!", 4), 0);
        // Levels of a face lie end to end, so the distance from level 0 to level 1 is the size of
        // level 0.
        EXPECT_EQ(decoder.levelData(1, 0) - decoder.levelData(0, 0), ptrdiff_t(c.firstLevel)) << c.name;
        // The texture has levels 0 to 3 and the single face 0. One step beyond either gives a null
        // pointer, not an address past the output.
        EXPECT_EQ(decoder.levelData(4, 0), nullptr) << c.name;
        EXPECT_EQ(decoder.levelData(0, 1), nullptr) << c.name;
        // A skipped level still keeps its place in the output, as the sizes above show.
        for (int32_t level = 0; level < 4; ++level)
            EXPECT_TRUE(decoder.levelSkipped(level)) << c.name;
    }
    // A 1 x 1 level holds one DXT block and 2 x 2 PVRTC blocks.
    QtfWriter one(3, 0, 0, 1);
    // The fill bytes 1, 2 and 3 stand in the order of the block targets, which count from 0. A
    // copied group therefore holds the target's number plus one, and a group taken from the wrong
    // position shows at once.
    Bytes oneFile = one.subBlock(Bytes(8, 1)).subBlock(Bytes(32, 2)).subBlock(Bytes(8, 3)).finish();
    for (int32_t target : { D::kDxtBlocks, D::kPvrtcBlocks, D::kEtc1Blocks }) {
        D decoder(oneFile.data(), uint32_t(oneFile.size()), kModernContent, true);
        ASSERT_EQ(decoder.parse(target), 1) << target;
        size_t size = target == D::kPvrtcBlocks ? 32 : 8;
        ASSERT_EQ(decoder.output().size(), size_t(D::kHeaderBytes) + size) << target;
        EXPECT_EQ(Bytes(decoder.levelData(0, 0), decoder.levelData(0, 0) + size), Bytes(size, uint8_t(target + 1)));
    }
}

TEST(QtfTextureDecoder, BlockTargetsCopyTheirGroupFaceAfterFace)
{
    using D = render::QtfTextureDecoder;
    // A version-3 cube map of 8 x 8 faces with two levels; every group's
    // bytes name the face, the level and the group.
    QtfWriter w(0x83, 3, 3, 2, 3);
    // Sub-blocks are written in the order the parser walks them: face, then level, then group.
    for (uint8_t face = 0; face < 6; ++face)
        for (uint8_t level = 0; level < 2; ++level) {
            int32_t blocks = level == 0 ? 4 : 1;
            // The face goes into the high half of the byte, the level into bit 2 and the group
            // into the two lowest bits. Face 5, level 1 and the ETC2 group give 0x50 + 4 + 3 =
            // 0x57, so no two groups of the file share a fill byte.
            uint8_t tag = uint8_t(face << 4 | level << 2);
            w.subBlock(Bytes(size_t(blocks) * 8, tag));
            // PVRTC has 4 blocks at both levels, as the 4 x 4 level is raised to 2 x 2 blocks
            // where the other families have one.
            w.subBlock(Bytes(4 * 8, tag | 1));
            w.subBlock(Bytes(size_t(blocks) * 8, tag | 2));
            w.subBlock(Bytes(size_t(blocks) * 8, tag | 3));
        }
    Bytes file = w.finish();
    for (int32_t target = D::kDxtBlocks; target <= D::kEtc2Blocks; ++target) {
        D decoder(file.data(), uint32_t(file.size()), kModernContent, true);
        ASSERT_EQ(decoder.parse(target), 1) << target;
        // The output header marks a cube map with this flag.
        EXPECT_EQ(headerField(decoder, 16) & 0x1000, 0x1000u);
        // Walks the output from the end of the header. Each level must begin exactly where the one
        // before it ended, which fixes both the order and the absence of gaps.
        const uint8_t* at = decoder.output().data() + D::kHeaderBytes;
        for (uint8_t face = 0; face < 6; ++face)
            for (uint8_t level = 0; level < 2; ++level) {
                size_t size = target == D::kPvrtcBlocks ? 32 : level == 0 ? 32 : 8;
                ASSERT_EQ(decoder.levelData(level, face), at) << target << " " << int(face) << " " << int(level);
                EXPECT_EQ(Bytes(at, at + size), Bytes(size, uint8_t(face << 4 | level << 2 | target)));
                at += size;
            }
        // Nothing may follow the last face: six faces of 32 + 8 bytes make 240, or six of 32 + 32
        // make 384 for PVRTC.
        EXPECT_EQ(at, decoder.output().data() + decoder.output().size());
    }
    // ETC2 blocks need version 3.
    QtfWriter two(3, 2, 2, 1, 2);
    Bytes twoFile = two.subBlock({}).subBlock({}).subBlock({}).finish();
    // The same decoder is parsed twice. The refused ETC2 target must not keep it from parsing the
    // ETC1 target afterwards.
    D decoder(twoFile.data(), uint32_t(twoFile.size()), kModernContent, true);
    EXPECT_EQ(decoder.parse(D::kEtc2Blocks), 0);
    EXPECT_EQ(decoder.parse(D::kEtc1Blocks), 1);
}

TEST(QtfTextureDecoder, RawGroupsToPixels)
{
    using D = render::QtfTextureDecoder;
    // One 4 x 4 DXT5 block: alpha 200 everywhere, colour 0x8410 (red 132,
    // green 130, blue 132) everywhere.
    const Bytes dxt5 = { 200, 200, 0, 0, 0, 0, 0, 0, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0 };
    // An all-zero ETC block: individual mode, base 0, modifier +2.
    const Bytes etc(8, 0);
    // The pixel is the value expected in all 16 places of the 4 x 4 level; 'present' says whether
    // the target found data to decode. A target can parse with result 1 and still find none.
    struct Case {
        const char* name;
        uint8_t format;
        int version;
        std::vector<Bytes> groups;
        int32_t target;
        int result;
        uint32_t pixel;
        bool present;
    };
    const Case cases[] = {
        // The luma-in-alpha conversion acts on the decoded pixels: red
        // 132 + 200 - 130, green 130 + 200 - 128, blue 200 + 256 - 130 - 132,
        // alpha the blue.
        { "luma in alpha", 11, -1, { dxt5, {}, {} }, D::kPixelsAnyFamily, 1, 0x84cacac2u, true },
        { "alpha blocks", 5, -1, { dxt5, {}, {} }, D::kPixelsDxt, 1, 0xc8848284u, true },
        { "the first family present", 3, -1, { {}, {}, etc }, D::kPixelsAnyFamily, 1, 0xff020202u, true },
        { "ETC2 colour is opaque", 3, 3, { {}, {}, {}, etc }, D::kPixelsAnyFamily, 1, 0xff020202u, true },
        { "ETC2 is not a named family", 3, 3, { {}, {}, {}, etc }, D::kPixelsEtc1, 1, 0, false },
        { "the named family only", 5, -1, { dxt5, {}, {} }, D::kPixelsEtc1, 1, 0, false },
        { "a raw group of the wrong length", 3, -1, { Bytes(9, 0), {}, {} }, D::kPixelsDxt, 0, 0, false },
        { "a skipped group is not measured", 3, -1, { Bytes(9, 0), {}, etc }, D::kPixelsEtc1, 1, 0xff020202u, true },
        { "a sub-block past the data", 3, -1, { Bytes(8, 0) }, D::kPixelsDxt, 0, 0, false },
        { "formats 4 and 5 need admitting", 5, -1, { dxt5, {}, {} }, D::kPixelsDxt, 0, 0, false },
        { "a target beyond the last", 3, -1, { {}, {}, etc }, 8, 0, 0, false },
    };
    for (const Case& c : cases) {
        QtfWriter w(c.format, 2, 2, 1, c.version);
        for (const Bytes& g : c.groups)
            w.subBlock(g);
        Bytes file = w.finish();
        // Cuts the only sub-block of this case to 6 bytes while its stored length still says 8.
        if (std::string(c.name) == "a sub-block past the data")
            file.resize(file.size() - 2);
        // The last argument admits formats 4 and 5. It is false for one case, whose bytes and
        // target are those of the case "alpha blocks" that parses.
        D decoder(file.data(), uint32_t(file.size()), kModernContent, std::string(c.name) != "formats 4 and 5 need admitting");
        ASSERT_EQ(decoder.parse(c.target), c.result) << c.name;
        // A failed parse ends the case here, as there is no level to look at.
        if (!c.result)
            continue;
        EXPECT_EQ(decoder.levelSkipped(0), !c.present) << c.name;
        // The pixels are compared for skipped levels too: where the named family has no data, the
        // level must read as zeros.
        const uint8_t* pixels = decoder.levelData(0, 0);
        for (int i = 0; i < 16; ++i) {
            uint32_t v;
            memcpy(&v, pixels + 4 * i, 4);
            ASSERT_EQ(v, c.pixel) << c.name << " pixel " << i;
        }
    }
}

// Where a level's data ends in a decoder's output (levels 0 and 1 only).
const uint8_t* levelEnd(const render::QtfTextureDecoder& d, int32_t level, int32_t face)
{
    // Follows the layout of the output, face after face with the levels of a face together: level
    // 0 ends where level 1 of its face starts, level 1 where the next face starts, and the last
    // face at the end of the output. It holds for textures of exactly two levels.
    if (level == 0)
        return d.levelData(1, face);
    return face + 1 < d.faces() ? d.levelData(0, face + 1) : d.output().data() + d.output().size();
}

// The plane files of write_qtf_planes.py decode to the blocks and pixels of
// their raw counterparts, for every target, with and without workers.
TEST(QtfTextureDecoder, PlanesDecodeToTheRawFilesBlocks)
{
    using D = render::QtfTextureDecoder;
    std::string folder = imagetest::tempPath("planes");
    // Creating the folder gives false when it already exists, so files of another run cannot be
    // taken for fresh ones.
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The script's path is a string literal from the build, joined here with its neighbours. The
    // single quotes keep the shell from splitting either path at spaces.
    ASSERT_TRUE(imagetest::runTool("/usr/bin/python3 '" QX_QTF_PLANE_WRITER "' '" + folder + "'").ran);
    for (int format : { 2, 4, 10, 12, 13 }) {
        Bytes planes = imagetest::readFile(folder + "/planes-" + std::to_string(format) + ".qtf");
        Bytes raw = imagetest::readFile(folder + "/raw-" + std::to_string(format) + ".qtf");
        ASSERT_FALSE(planes.empty());
        // The targets are consecutive numbers, from the block targets up to the pixel targets, so
        // a counting loop reaches each of them.
        for (int32_t target = D::kDxtBlocks; target <= D::kPixelsEtc1; ++target) {
            D fromPlanes(planes.data(), uint32_t(planes.size()), kModernContent, true);
            D fromRaw(raw.data(), uint32_t(raw.size()), kModernContent, true);
            ASSERT_EQ(fromPlanes.parse(target), 1) << format << " " << target;
            ASSERT_EQ(fromRaw.parse(target), 1) << format << " " << target;
            for (int32_t face = 0; face < 6; ++face)
                for (int32_t level = 0; level < 2; ++level) {
                    // Formats 12 and 13 have room for the block modes after
                    // the ETC2 blocks; it stays zero.
                    const uint8_t* a = fromPlanes.levelData(level, face);
                    const uint8_t* b = fromRaw.levelData(level, face);
                    const uint8_t* aEnd = levelEnd(fromPlanes, level, face);
                    const uint8_t* bEnd = levelEnd(fromRaw, level, face);
                    // This must stop the test before the subtraction below, which would wrap to a
                    // huge size if the planes gave less room than the raw file.
                    ASSERT_GE(aEnd - a, bEnd - b);
                    EXPECT_EQ(Bytes(a, a + (bEnd - b)), Bytes(b, bEnd)) << format << " " << target << " " << face << " " << level;
                    // The room beyond the raw file's bytes may exist but must be zero; where both
                    // levels are equally long this compares two empty vectors.
                    EXPECT_EQ(Bytes(a + (bEnd - b), aEnd), Bytes(size_t(aEnd - a - (bEnd - b)), 0));
                    EXPECT_FALSE(fromPlanes.levelSkipped(level));
                }
        }
    }
    // The same output with workers off and with 1, 3 and 7 takeable workers
    // (the pool keeps its last one back), and for a plane that fails.
    base::SpinLock lock;
    // Declared after the lock the pools are made with, so that they are destroyed before it.
    std::vector<std::unique_ptr<platform::BackgroundThreadManager>> pools;
    for (int32_t processors : { 2, 4, 8 })
        pools.push_back(std::make_unique<platform::BackgroundThreadManager>(lock, processors));
    // Reading the file here first keeps a missing file from passing as the failing plane that the
    // loop expects.
    Bytes bad = imagetest::readFile(folder + "/bad-plane.qtf");
    ASSERT_FALSE(bad.empty());
    for (const char* name : { "planes-2.qtf", "planes-12.qtf", "bad-plane.qtf" }) {
        Bytes file = imagetest::readFile(folder + "/" + name);
        for (int32_t target : { D::kDxtBlocks, D::kPixelsAnyFamily }) {
            // Parsed without a pool, this decoder supplies the result and the bytes that each pool
            // has to reproduce.
            D alone(file.data(), uint32_t(file.size()), kModernContent, true);
            int result = alone.parse(target);
            EXPECT_EQ(result, std::string(name) == "bad-plane.qtf" ? 0 : 1) << name;
            for (auto& pool : pools) {
                D shared(file.data(), uint32_t(file.size()), kModernContent, true);
                // The pool is handed over before parse, where the planes are decoded.
                shared.setWorkers(pool.get());
                EXPECT_EQ(shared.parse(target), result) << name << " " << pool->workerCount();
                // The whole output is compared, header included, and for the failing plane as
                // well: what a failed parse leaves behind must not depend on the number of
                // workers.
                EXPECT_EQ(shared.output(), alone.output()) << name << " " << pool->workerCount();
            }
        }
    }
    // The DXT group of the short plane is only skipped for another family.
    D decoder(bad.data(), uint32_t(bad.size()), kModernContent, true);
    EXPECT_EQ(decoder.parse(D::kEtc1Blocks), 1);
    std::filesystem::remove_all(folder);
}

// Reads one pixel of the atlas as a 32-bit word. The bits must be locked around the call, so each
// test locks once for a run of reads instead of once a pixel.
uint32_t atlasAt(render::SBitmapCore& b, int32_t x, int32_t y)
{
    uint32_t v;
    // The row offset is worked out in 64 bits, and the copy avoids reading the bytes through a
    // pointer of another type.
    memcpy(&v, b.getBits() + int64_t(y) * b.rowBytes() + x * 4, 4);
    return v;
}

// Endpoint images that do not fit their blocks, and the JPEG XR image
// formats, from write_qtf_planes.py.
TEST(QtfTextureDecoder, EndpointMisfitsAndImageFormats)
{
    using D = render::QtfTextureDecoder;
    std::string folder = imagetest::tempPath("images");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_TRUE(imagetest::runTool("/usr/bin/python3 '" QX_QTF_PLANE_WRITER "' '" + folder + "'").ran);
    auto file = [&](const std::string& name) { return imagetest::readFile(folder + "/" + name); };
    // An image smaller than expected reaches only the blocks it covers; the
    // others keep zero colours.
    Bytes shortPlanes = file("short-endpoints.qtf"), shortRaw = file("short-endpoints-raw.qtf");
    for (int32_t target : { D::kDxtBlocks, D::kPixelsDxt }) {
        D fromPlanes(shortPlanes.data(), uint32_t(shortPlanes.size()), kModernContent, false);
        D fromRaw(shortRaw.data(), uint32_t(shortRaw.size()), kModernContent, false);
        ASSERT_EQ(fromPlanes.parse(target), 1) << target;
        ASSERT_EQ(fromRaw.parse(target), 1) << target;
        // Equal output means that the missing endpoints decode exactly like the zero colours
        // spelled out in the raw file, both as copied blocks and as pixels.
        EXPECT_EQ(fromPlanes.output(), fromRaw.output()) << target;
    }
    // The right size in another pixel format fails the level.
    Bytes wrong = file("wrong-format.qtf");
    D wrongFormat(wrong.data(), uint32_t(wrong.size()), kModernContent, false);
    EXPECT_EQ(wrongFormat.parse(D::kDxtBlocks), 0);
    // Formats 0 and 1 give 32-bit pixels, 6 and 8 16-bit texels stored
    // bottom-up, whatever the target; level 1's image is narrower than the
    // level, the rest stays zero. Their tile rows go to workers when a pool
    // has idle ones, with the same output.
    base::SpinLock lock;
    std::vector<std::unique_ptr<platform::BackgroundThreadManager>> pools;
    for (int32_t processors : { 2, 4, 8 })
        pools.push_back(std::make_unique<platform::BackgroundThreadManager>(lock, processors));
    for (int format : { 0, 1, 6, 8 }) {
        Bytes qtf = file("image-" + std::to_string(format) + ".qtf");
        // The script writes the expected bytes next to each file, for all levels in one run.
        Bytes expected = file("image-" + std::to_string(format) + ".expected");
        ASSERT_FALSE(expected.empty());
        for (int32_t target : { D::kDxtBlocks, D::kEtc2Blocks, D::kPixelsAnyFamily, D::kPixelsEtc1 }) {
            D decoder(qtf.data(), uint32_t(qtf.size()), kModernContent, false);
            ASSERT_EQ(decoder.parse(target), 1) << format << " " << target;
            const uint8_t* level0 = decoder.levelData(0, 0);
            // Compares from the start of level 0 to the end of the output, so the levels, their
            // order and their zero margins are checked in one step.
            EXPECT_EQ(Bytes(level0, decoder.output().data() + decoder.output().size()), expected) << format << " " << target;
        }
        for (auto& pool : pools) {
            D shared(qtf.data(), uint32_t(qtf.size()), kModernContent, false);
            shared.setWorkers(pool.get());
            ASSERT_EQ(shared.parse(D::kPixelsAnyFamily), 1) << format << " " << pool->workerCount();
            EXPECT_EQ(Bytes(shared.levelData(0, 0), shared.output().data() + shared.output().size()), expected)
                << format << " " << pool->workerCount();
        }
        // The atlas of the display bitmap holds the 32-bit levels as words.
        if (format <= 1) {
            render::SBitmapCore atlas;
            // The image decoder draws into the atlas it is given. The header is read first, then
            // decode fills the bitmap, and only then can its bits be locked and read.
            render::QtfImageDecoder image(qtf.data(), uint32_t(qtf.size()), &atlas, kModernContent);
            ASSERT_EQ(image.readHeader(nullptr), 1);
            ASSERT_EQ(image.decode(), 1);
            atlas.lockBits(false);
            // Level 0 is 32 x 64 and lies at the atlas origin: these are its first pixel, its last
            // one and one inside.
            for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 31, 63 }, std::pair { 7, 20 } }) {
                const uint8_t* p = expected.data() + (size_t(y) * 32 + size_t(x)) * 4;
                // The level stores red, green, blue, alpha as bytes, the atlas one word with alpha
                // on top: bytes 10 20 30 ff become 0xff102030.
                EXPECT_EQ(atlasAt(atlas, x, y), uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2]) << x << " " << y;
            }
            atlas.unlockBits();
        }
        // An image larger than its level fails: level 1 (16 x 32) is handed
        // level 0's image.
        const uint8_t* firstLength = qtf.data() + 16;   // extended header, then four format bytes
        // The length is stored with its highest byte first and takes four bytes because the file
        // has the extended header.
        uint32_t length = uint32_t(firstLength[0]) << 24 | firstLength[1] << 16 | firstLength[2] << 8 | firstLength[3];
        QtfWriter w(uint8_t(format), 4, 5, 1, 3);
        // Copies the image alone, without its length field, as the writer puts a length before
        // each sub-block.
        w.subBlock(Bytes(firstLength + 4, firstLength + 4 + length));
        Bytes tooLarge = w.finish();
        D larger(tooLarge.data(), uint32_t(tooLarge.size()), kModernContent, false);
        EXPECT_EQ(larger.parse(D::kPixelsAnyFamily), 0) << format;
    }
    std::filesystem::remove_all(folder);
}

TEST(QtfTextureDecoder, PlaneGroupsFailOnBadPlanes)
{
    using D = render::QtfTextureDecoder;
    // A format-2 level of one block at version 2: DXT1 planes (indices,
    // endpoints), PVRTC planes (flags, modulation, colours), ETC1 planes.
    auto level = [](std::vector<Bytes> dxt) {
        // One 4 x 4 level, so each plane describes a single block.
        QtfWriter w(2, 2, 2, 1, 2);
        for (const Bytes& b : dxt)
            w.subBlock(b);
        // The PVRTC and ETC1 planes follow as six empty sub-blocks. They count as absent, so a
        // failure can only come from the two DXT planes of the case.
        for (int i = 0; i < 6; ++i)
            w.subBlock({});
        return w.finish();
    };
    struct Case {
        const char* name;
        Bytes file;
        int result;
    };
    // An empty plane means absent data and parses; a plane with bytes has to decode. The three
    // stream cases damage the index plane with 4, 6 and 5 bytes and leave the endpoints empty, the
    // last case does the reverse.
    Case cases[] = {
        { "empty planes: not present", level({ {}, {} }), 1 },
        { "no room for the properties", level({ { 0x5d, 0, 0, 1 }, {} }), 0 },
        { "properties out of range", level({ { 225, 0, 0, 1, 0, 0 }, {} }), 0 },
        { "a stream of nothing", level({ { 0x5d, 0, 0, 1, 0 }, {} }), 0 },
        { "a damaged endpoint image", level({ {}, { 'I', 'I', 0xbc, 1 } }), 0 },
    };
    for (Case& c : cases) {
        D decoder(c.file.data(), uint32_t(c.file.size()), kModernContent, true);
        EXPECT_EQ(decoder.parse(D::kDxtBlocks), c.result) << c.name;
        // Only a successful parse has a level to ask about.
        if (c.result) {
            EXPECT_TRUE(decoder.levelSkipped(0)) << c.name;
        }
    }
}

TEST(QtfTextureDecoder, FieldReadersWantMoreThanTheirBytes)
{
    const uint8_t data[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // The state is filled by hand, without a decoder: the start, the length and a cursor that the
    // readers move.
    render::QtfParseState s;
    s.start = data;
    s.length = 8;
    s.cursor = data + 4;   // exactly 4 left
    // A reader needs at least one byte more than it takes. With exactly four left the 32-bit read
    // gives 0 and leaves the cursor alone, while the 24-bit read still succeeds, highest byte
    // first.
    EXPECT_EQ(render::qtfReadU32(s), 0u);
    EXPECT_EQ(s.cursor, data + 4);
    EXPECT_EQ(render::qtfReadU24(s), 0x050607u);
    EXPECT_EQ(s.cursor, data + 7);
    s.cursor = data;
    // A length takes three bytes with the short header and four with the extended one. The second
    // call continues at byte 3, which shows that the first moved the cursor by three.
    EXPECT_EQ(render::qtfReadLength(s), 0x010203u);
    s.extendedHeader = true;
    EXPECT_EQ(render::qtfReadLength(s), 0x04050607u);
}

TEST(TextureBlocks, Etc1ModifierBitsAndPvrtcRoutines)
{
    // Flip 0, second half: pixel (3, 0) takes bits 28 (high) and 12 (low).
    const int32_t modifiers[4] = { 1, 2, -1, -2 };
    // The four values run through all combinations of the two index bits.
    for (uint32_t bits : { 0u, 1u << 12, 1u << 28, (1u << 28) | (1u << 12) }) {
        // Sixteen pixels of three bytes, row by row.
        uint8_t block[48] = {};
        // The last two arguments choose the second half and no flip, so the block is split into a
        // left and a right half of two columns each.
        render::etc1DecodeSubBlock(block, 100, 100, 100, modifiers, bits, true, false);
        // Bit 28 is the high bit of the index and bit 12 the low one. No bits give 100 + 1 = 101,
        // bit 12 gives 102, bit 28 gives 99 and both give 98.
        int index = int((bits >> 28) & 1) << 1 | int((bits >> 12) & 1);
        EXPECT_EQ(block[(3 + 0) * 3], 100 + modifiers[index]) << bits;
        EXPECT_EQ(block[0], 0);   // the first half is not written
    }
    // Width 4, height 8, column 1, row 5. The two low bits of column and row interleave to 3, with
    // the row's bit lowest; the row's remaining high bit is worth 16, which makes 19.
    EXPECT_EQ(render::pvrtcTwiddleIndex(4, 8, 1, 5), 19u);
    EXPECT_EQ(render::pvrtcTwiddleIndex(8, 8, 7, 7), 63u);
    EXPECT_EQ(render::pvrtcTwiddleIndex(8, 2, 5, 1), 0b1011u);   // x's high bits above the interleaved pair
    EXPECT_EQ(render::pvrtcTwiddleIndex(4, 4, 1, 0), 2u);        // the column's bit above the row's
    EXPECT_EQ(render::pvrtcTwiddleIndex(4, 4, 0, 1), 1u);
    // Four corner colours as red, green, blue and alpha, the colours in 5 bits and alpha in 4. Red
    // and green swap between left and right, alpha differs between top and bottom, so a mixed-up
    // direction changes the result.
    const int32_t tl[4] = { 31, 0, 10, 15 }, tr[4] = { 0, 31, 10, 15 }, bl[4] = { 31, 0, 10, 0 }, br[4] = { 0, 31, 10, 0 };
    int32_t out[4];
    // Position 2, 2 is the centre of the top-left block, so the other three corners have no
    // weight. The 5-bit 31 and the 4-bit 15 both widen to 255.
    render::pvrtcInterpolateColours(tl, tr, bl, br, 2, 2, out);   // weights 0, 0: the top-left colour
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[3], 255);
    render::pvrtcInterpolateColours(tl, tr, bl, br, 0, 0, out);   // half way in both directions
    // red: top = bottom = 4 * 31 - 2 * 31 = 62, v = 248 >> 1 = 124, + 3;
    // alpha: top 60, bottom 0, v = 240 - 120 = 120, + 7.
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[3], 127);
}

TEST(TextureBlocks, Dxt1ThreeColourModeEndsInOpaqueBlack)
{
    // Equal colours select the three-colour mode; index 3 is opaque black.
    const uint8_t block[8] = { 0x1f, 0xf8, 0x1f, 0xf8, 0xff, 0xff, 0xff, 0xff };
    // One block of 4 x 4 pixels at four bytes each.
    uint8_t pixels[4 * 4 * 4];
    render::decodeDxt1Image(block, pixels, 4, 4);
    uint32_t first;
    memcpy(&first, pixels, 4);
    EXPECT_EQ(first, 0xff000000u);
    // A 2 x 2 level writes only its four pixels.
    const uint8_t colours[8] = { 0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0 };
    // The fifth word stands guard behind the 2 x 2 level: a decoder that wrote the whole 4 x 4
    // block would overwrite it.
    uint32_t small[5] = { 0, 0, 0, 0, 0xdeadbeef };
    // Colour 0 is 0xf800, pure red, and the indices are all 0, so the four pixels are red. Rows
    // are packed at the level's own width, which puts pixel (1, 1) into word 3.
    render::decodeDxt1Image(colours, reinterpret_cast<uint8_t*>(small), 2, 2);
    EXPECT_EQ(small[0], 0xffff0000u);
    EXPECT_EQ(small[3], 0xffff0000u);
    EXPECT_EQ(small[4], 0xdeadbeefu);
}

TEST(QtfImageDecoder, AtlasesOfLevelsEncodingsAndFaces)
{
    // 64 x 64 with alpha, 7 levels: 192 x 96; the DXT5 levels all blocks of
    // alpha 255 (bytes 0xff), the smaller levels in a row below level 0.
    {
        QtfWriter w(5, 6, 6, 7);
        // Seven levels, from 64 x 64 down to 1 x 1.
        for (int32_t level = 0; level < 7; ++level)
            rawLevel(w, 64 >> level, true, 0xff, 0, 0);
        Bytes file = w.finish();
        render::SBitmapCore atlas;
        render::QtfImageDecoder decoder(file.data(), uint32_t(file.size()), &atlas, kModernContent);
        bool provisional = false;
        ASSERT_EQ(decoder.readHeader(&provisional), 1);
        EXPECT_TRUE(provisional);
        // Each of the three encodings gets a column as wide as level 0, 3 * 64 = 192. The height
        // is level 0 plus half of it for the smaller levels, 64 + 32 = 96.
        EXPECT_EQ(decoder.width(), 192);
        EXPECT_EQ(decoder.height(), 96);
        EXPECT_TRUE(decoder.hasAlpha());
        ASSERT_EQ(decoder.decode(), 1);
        // The pixels probe the corners of the layout: level 1 covers (0, 64) to (31, 95), level 2
        // (32, 64) to (47, 79). The row below level 2 is therefore free, and in an atlas with
        // alpha free pixels are 0.
        atlas.lockBits(false);
        EXPECT_EQ(atlasAt(atlas, 63, 63) >> 24, 0xffu);   // level 0
        EXPECT_EQ(atlasAt(atlas, 31, 95) >> 24, 0xffu);   // level 1 at (0, 64)
        EXPECT_EQ(atlasAt(atlas, 32, 64) >> 24, 0xffu);   // level 2 at (32, 64)
        EXPECT_EQ(atlasAt(atlas, 48, 64) >> 24, 0xffu);   // level 3 at (48, 64)
        EXPECT_EQ(atlasAt(atlas, 47, 80), 0u);             // below level 2: uncovered
        EXPECT_EQ(atlasAt(atlas, 64, 0), 0u);              // PVRTC blocks of zeros: transparent black
        atlas.unlockBits();
    }
    // Format 3, 32 x 32: 96 x 48 opaque, encodings at x = 0, 32 and 64.
    {
        QtfWriter w(3, 5, 5, 1);
        // DXT1 colour 0 white; PVRTC all zero (black, alpha 0... opaque mode
        // off); ETC1 base colours zero with modifier +2.
        Bytes dxt(8 * 64, 0);
        // Only colour 0 is set, to 0xffff; colour 1 and the indices stay 0, so each pixel takes
        // colour 0.
        for (size_t i = 0; i < dxt.size(); i += 8) {
            dxt[i] = 0xff;
            dxt[i + 1] = 0xff;
        }
        w.subBlock(dxt).subBlock(Bytes(8 * 64, 0)).subBlock(Bytes(8 * 64, 0));
        Bytes file = w.finish();
        render::SBitmapCore atlas;
        render::QtfImageDecoder decoder(file.data(), uint32_t(file.size()), &atlas, kModernContent);
        ASSERT_EQ(decoder.readHeader(nullptr), 1);
        // Three columns of 32 make 96 and the height is 32 + 16 = 48, though there is no smaller
        // level to fill the lower rows.
        EXPECT_EQ(decoder.width(), 96);
        EXPECT_EQ(decoder.height(), 48);
        EXPECT_FALSE(decoder.hasAlpha());
        ASSERT_EQ(decoder.decode(), 1);
        // An atlas without alpha has opaque white where no level lies, unlike the zeros of the
        // atlas with alpha above.
        atlas.lockBits(false);
        EXPECT_EQ(atlasAt(atlas, 5, 5), 0xffffffffu);      // DXT1 white
        EXPECT_EQ(atlasAt(atlas, 40, 5), 0x00000000u);     // PVRTC of zeros: transparent black
        EXPECT_EQ(atlasAt(atlas, 70, 5), 0xff020202u);     // ETC1: zero plus 2
        EXPECT_EQ(atlasAt(atlas, 10, 40), 0xffffffffu);    // free: opaque white
        atlas.unlockBits();
    }
    // A cube map of 16 x 16 faces, one level: 192 x 72, the cross in rows 0-47.
    {
        // The high bit of the format byte makes this a cube map of format 3. Its faces follow one
        // another, each with its own three groups.
        QtfWriter w(0x83, 4, 4, 1);
        for (int face = 0; face < 6; ++face) {
            Bytes dxt(8 * 16, 0);
            for (size_t i = 0; i < dxt.size(); i += 8) {
                // The face number plus one goes into the 5-bit blue, so no face is black and each
                // can be told from the others.
                uint16_t c = uint16_t(face + 1);   // blue 1 ... 6
                dxt[i] = uint8_t(c);
                dxt[i + 1] = uint8_t(c >> 8);
            }
            w.subBlock(dxt).subBlock({}).subBlock({});
        }
        Bytes file = w.finish();
        render::SBitmapCore atlas;
        render::QtfImageDecoder decoder(file.data(), uint32_t(file.size()), &atlas, kModernContent);
        ASSERT_EQ(decoder.readHeader(nullptr), 1);
        // The faces form a cross four wide and three high. One encoding takes 4 * 16 = 64 columns,
        // three take 192; the height is 48 rows and half as much again, 72.
        EXPECT_EQ(decoder.width(), 192);
        EXPECT_EQ(decoder.height(), 72);
        ASSERT_EQ(decoder.decode(), 1);
        atlas.lockBits(false);
        // Dropping the three low bits recovers the 5-bit blue: face 5 stores 6, which widens to 6
        // * 8 + 1 = 49, and 49 >> 3 is 6.
        auto faceAt = [&](int32_t x, int32_t y) { return int((atlasAt(atlas, x, y) & 0xff) >> 3); };
        // The cross has face 3 on top, faces 0, 5, 1 and 4 from left to right in the middle row
        // and face 2 below, each 16 pixels apart. Its corners are free and stay opaque white.
        EXPECT_EQ(faceAt(16, 0), 4);    // face 3
        EXPECT_EQ(faceAt(0, 16), 1);    // face 0
        EXPECT_EQ(faceAt(16, 16), 6);   // face 5
        EXPECT_EQ(faceAt(32, 16), 2);   // face 1
        EXPECT_EQ(faceAt(48, 16), 5);   // face 4
        EXPECT_EQ(faceAt(16, 32), 3);   // face 2
        EXPECT_EQ(atlasAt(atlas, 0, 0), 0xffffffffu);
        atlas.unlockBits();
    }
}

// An RGB PNG written with libpng, for etc1tool.
Bytes writePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgb)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so the jump point has to be set before the calls
    // that can fail. An error gives an empty result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // The writer's user pointer is the output vector, and each chunk libpng produces is appended
    // to it. There is nothing to flush, hence the null function.
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
        static_cast<Bytes*>(png_get_io_ptr(p))->insert(static_cast<Bytes*>(png_get_io_ptr(p))->end(), d, d + n);
    }, nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are taken as packed RGB, so the input must hold w * h * 3 bytes.
    for (uint32_t y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + y * w * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// RGB rows of a PNG read with libpng.
std::vector<uint8_t> readPngRgb(const Bytes& file, uint32_t& w, uint32_t& h)
{
    png_image image {};
    // The simplified libpng reader checks this version, so it must be set before the first call.
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return rgb;
    // The format has to be chosen before the size is computed, as the size depends on the bytes
    // per pixel. If the file cannot be opened as a PNG, the function has already returned with w
    // and h untouched.
    image.format = PNG_FORMAT_RGB;
    w = image.width;
    h = image.height;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows without padding.
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    return rgb;
}

// ETC1 loses detail, so the decoder is compared with the tool's decoding of the same blocks and
// not with the picture that was encoded.
TEST(QtfImageDecoder, Etc1BlocksDecodeToEtc1toolsPixels)
{
    const uint32_t side = 32;
    // Each channel varies in its own way, which gives the blocks differing contents. The blue
    // product reaches 31 * 9 = 279 and wraps to 23, adding hard edges to the gradients.
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            rgb.insert(rgb.end(), { uint8_t(x * 8), uint8_t(y * 7 + x), uint8_t((x ^ y) * 9) });
    std::string png = imagetest::tempPath("etc.png"), pkm = imagetest::tempPath("etc.pkm"),
                decoded = imagetest::tempPath("etc-decoded.png");
    imagetest::writeFile(png, writePng(side, side, rgb));
    ASSERT_TRUE(imagetest::runTool("etc1tool '" + png + "' --encode -o '" + pkm + "' >/dev/null 2>&1").ran);
    ASSERT_TRUE(imagetest::runTool("etc1tool '" + pkm + "' --decode -o '" + decoded + "' >/dev/null 2>&1").ran);
    Bytes blocks = imagetest::readFile(pkm);
    // 32 x 32 pixels are 64 blocks of 8 bytes, 512 in all, so the file has 528 bytes.
    ASSERT_EQ(blocks.size(), 16u + side * side / 2);   // the 16-byte PKM header, then the blocks
    blocks.erase(blocks.begin(), blocks.begin() + 16);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> oracle = readPngRgb(imagetest::readFile(decoded), w, h);
    // The size is checked before the comparison, which indexes the tool's pixels by this side.
    ASSERT_EQ(w, side);
    ASSERT_EQ(h, side);
    for (const std::string& path : { png, pkm, decoded })
        std::remove(path.c_str());

    QtfWriter writer(3, 5, 5, 1);
    // The DXT and PVRTC groups stay empty, so the blocks land in the third position, which is
    // ETC1's.
    writer.subBlock({}).subBlock({}).subBlock(blocks);
    Bytes file = writer.finish();
    render::SBitmapCore atlas;
    render::QtfImageDecoder decoder(file.data(), uint32_t(file.size()), &atlas, kModernContent);
    ASSERT_EQ(decoder.readHeader(nullptr), 1);
    ASSERT_EQ(decoder.decode(), 1);
    atlas.lockBits(false);
    // Differences are counted and checked once at the end, so a broken decoder reports one number
    // instead of up to 1024 failures.
    int wrong = 0;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            // The tool's pixels are three packed bytes; the atlas word adds opaque alpha, as
            // format 3 has none. The ETC1 column starts at x = 2 * 32 = 64.
            const uint8_t* o = &oracle[(y * side + x) * 3];
            uint32_t want = 0xff000000u | uint32_t(o[0]) << 16 | uint32_t(o[1]) << 8 | o[2];
            wrong += atlasAt(atlas, int32_t(2 * side + x), int32_t(y)) != want;   // the ETC1 encoding's column
        }
    atlas.unlockBits();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace coreplayer::test
