#pragma once
// The QTF compressed-texture container: a 2-D texture or a cube map with up
// to 13 mip levels, stored as images or as GPU block data of several GPU
// families. This parser produces one output for one target: the block data
// of one GPU family (targets 0-3) or 32-bit pixels (targets 4-7), behind a
// 52-byte header:
//
//   "QTF", then the short header (24-bit body length) or the extended one
//   (3 bytes, 255, version, 32-bit body length); the format byte (bit 7 a
//   cube map), log2 width, log2 height, level count; then for each face,
//   each level, the level record.
//
// Decoded here: the block formats (DXT1 or DXT5, PVRTC 4 bpp, ETC1 with its
// alpha image, and from version 3 ETC2 RGB or RGBA), raw (3, 5, 11) or
// split into planes (2, 4, 10, 12, 13; QtfPlanes.h, with JPEG XR endpoint
// images, QtfEndpointPlanes.h), for every target; the raw 16-bit formats 7
// and 9 (copied) and the JPEG XR image formats (0 and 1 into 32-bit pixels,
// 6 and 8 into 16-bit texels stored bottom-up). Formats 10 and 11 carry a
// colour and an alpha PVRTC image per level, and their pixels are converted
// from luma in alpha.

#include <cstdint>
#include <vector>

namespace platform { class BackgroundThreadManager; }

namespace render {

// The cursor and header facts the field readers share.
struct QtfParseState {
    const uint8_t* start = nullptr;
    uint32_t length = 0;
    const uint8_t* cursor = nullptr;
    int32_t contentVersion = 0;
    bool extendedHeader = false;

    uint32_t offset() const { return uint32_t(cursor - start); }
};

// Big-endian fields; 0 (cursor kept) unless more than 4 (3) bytes remain.
uint32_t qtfReadU32(QtfParseState& state);
uint32_t qtfReadU24(QtfParseState& state);
// 32 bits in the extended header, else 24.
uint32_t qtfReadLength(QtfParseState& state);
// A sub-block at the cursor: its bytes and length (0: absent); false when
// it runs past the data.
bool qtfSubBlock(QtfParseState& state, const uint8_t*& data, uint32_t& length);

class QtfTextureDecoder {
public:
    static constexpr int32_t kMaxLevels = 13;
    static constexpr int32_t kHeaderBytes = 52;
    enum Target : int32_t {
        kDxtBlocks = 0,
        kPvrtcBlocks = 1,
        kEtc1Blocks = 2,
        kEtc2Blocks = 3,
        kPixelsAnyFamily = 4,
        kPixelsDxt = 5,
        kPixelsPvrtc = 6,
        kPixelsEtc1 = 7
    };

    QtfTextureDecoder(const uint8_t* data, uint32_t length, int32_t contentVersion, bool admitAlphaBlocks);

    // The pool whose idle workers take plane jobs (a DXT1 index plane, the
    // tile rows of tiled JPEG XR images); null (the default): all on the
    // caller.
    void setWorkers(platform::BackgroundThreadManager* workers) { m_workers = workers; }

    // 1 when the container parses and every level decodes for 'target'.
    int parse(int32_t target);

    int32_t format() const { return m_format & 0x7f; }
    bool isCubeMap() const { return m_format & 0x80; }
    int32_t faces() const { return isCubeMap() ? 6 : 1; }
    int32_t width() const { return 1 << m_log2Width; }
    int32_t height() const { return 1 << m_log2Height; }
    int32_t levelCount() const { return m_levelCount; }
    int32_t version() const { return m_version; }
    bool hasAlpha() const { return m_alpha; }
    bool levelSkipped(int32_t level) const { return level >= 0 && level < kMaxLevels && m_levelNotPresent[level]; }
    static int32_t levelSide(int32_t side, int32_t level) { return side >> level ? side >> level : 1; }
    int32_t target() const { return m_target; }
    // The level's output (blocks, or rows of levelSide(width) pixels); null
    // past the last level or face.
    const uint8_t* levelData(int32_t level, int32_t face) const;
    const std::vector<uint8_t>& output() const { return m_output; }
    const QtfParseState& state() const { return m_state; }

private:
    bool parseHeader(int32_t target);
    int64_t levelBytes(int32_t level) const;
    bool decodeLevel(int32_t level, uint8_t* out);
    // Formats 0, 1 (32-bit pixels) and 6, 8 (16-bit texels, bottom-up).
    bool decodeImageLevel(int32_t level, const uint8_t* data, uint32_t length, uint8_t* out);
    void writeHeader(int64_t total);
    bool decodeBlockGroups(int32_t level, uint8_t* out);
    void decodeFamilyPixels(int32_t family, const uint8_t* data, int32_t level, uint8_t* out) const;

    QtfParseState m_state;
    std::vector<uint8_t> m_output;
    // One level's blocks of the family decoded to pixels.
    std::vector<uint8_t> m_scratch;
    bool m_admitAlphaBlocks;
    platform::BackgroundThreadManager* m_workers = nullptr;
    bool m_alpha = false;
    bool m_blockModes = false;
    int32_t m_target = kPixelsAnyFamily;
    int32_t m_version = 0;
    uint8_t m_format = 0;
    int32_t m_log2Width = 0;
    int32_t m_log2Height = 0;
    int32_t m_levelCount = 0;
    bool m_levelNotPresent[kMaxLevels] = {};
};

} // namespace render
