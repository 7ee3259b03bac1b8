#pragma once
// The colour matrices of YUV video: BT.601, BT.709, SMPTE 240M and FCC, in video
// range (luma 16-235, chroma 16-240) or full range (0-255), as the 8.8
// fixed-point tables yuvaRowsToRgb reads. A YuvConverter holds the table of
// one matrix and range and rebuilds it only when either changes.

#include "render/bitmaps/core/VideoFrame.h"

namespace render {

enum class YuvMatrixKind : int32_t {
    Bt601 = 0,
    Bt709 = 1,
    Smpte240M = 2,
    Fcc = 3,
};

// Fills 'table' from the published luma weights of 'kind'.
void makeYuvTable(YuvMatrixKind kind, bool fullRange, YuvTable& table);

// The matrix a software plane's colour coefficient names: the coefficient
// (times 224/255 for video range) near 1.8556 is BT.709, near 1.826 SMPTE
// 240M, anything else BT.601.
YuvMatrixKind yuvMatrixKindForCoefficient(float coefficient, bool videoRange);

class YuvConverter {
public:
    YuvConverter(YuvMatrixKind kind, bool fullRange) { update(kind, fullRange); }

    // Rebuilds the table when the kind or the range differs; true when it did.
    bool update(YuvMatrixKind kind, bool fullRange);

    YuvMatrixKind kind() const { return m_kind; }
    bool fullRange() const { return m_fullRange; }
    const YuvTable& table() const { return m_table; }

private:
    YuvMatrixKind m_kind = YuvMatrixKind::Bt601;
    bool m_fullRange = false;
    bool m_built = false;
    YuvTable m_table {};
};

} // namespace render
