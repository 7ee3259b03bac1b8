#pragma once
// The first image of a QTF container as a format-5 bitmap: every level and
// face laid out in one atlas and, for block formats, the DXT, PVRTC and
// ETC1 encodings side by side.
//
//   atlas width  = level 0's width (x 3 for block formats, x 4 for a cube map)
//   atlas height = level 0's height * 1.5 (x 3 for a cube map)
//
// Level 0 of an encoding sits at its top left, the smaller levels in a row
// below it; a cube map's faces form a cross of 4 x 3 cells per level. What
// no level covers is transparent black with alpha, opaque white without.

#include "render/bitmaps/codecs/QtfTextureDecoder.h"

#include <cstdint>

namespace render {

class SBitmapCore;

class QtfImageDecoder {
public:
    QtfImageDecoder(const uint8_t* data, uint32_t length, SBitmapCore* target, int32_t contentVersion);

    // 1 with the atlas size and alpha known ('alphaProvisional' set to 1);
    // 0 when the container did not parse.
    int readHeader(bool* alphaProvisional);
    // 1 when the target holds the atlas.
    int decode();

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool hasAlpha() const { return m_hasAlpha; }

private:
    // Copies the levels of the current parse at column 'x'; the width it took.
    int32_t placeEncoding(uint8_t* bits, int32_t stride, int32_t x);

    SBitmapCore* m_target;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_hasAlpha = false;
    QtfTextureDecoder m_parser;
    bool m_parsed;
};

} // namespace render
