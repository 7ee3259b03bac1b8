// Pixel-hinted strokes drawn by script code through graphics.lineStyle,
// run by qvxrun under --render cpu and --render gpu. In both frames the
// rectangles' sides, a quarter, half and three quarters of a pixel off the
// grid, cover whole pixels: the hinting flag reached the strokes from the
// script call. Measured: 7-14 partly covered pixels a cell (the round
// corners), 428-436 with the flag left out of lineStyle. In gpu mode the
// GPU renderer draws the drawing list (the summary counts it). Cell by cell
// the gpu frame stays within the cpu one: its largest difference at most
// 128, at most 10 pixels over 64 in the rectangles' cells (the two
// renderers' antialiasing places samples differently). The hinted curve's
// cells have more (measured 30 and 42 at 4 and 6 pixels, largest 116):
// along its nearly level end the rasteriser's snapped rows are whole and
// the GPU's, moved by an approximation of the snapped curve, lie up to half
// a pixel off.

#include "tests/tools/qvxrun/DocumentClassRun.h"
#include "tests/tools/qvxrun/HintedLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace coreplayer::test {
namespace {

// Pixels of the cell neither ground nor ink (red channel well between).
int partlyCovered(const RgbPicture& frame, int column, int row)
{
    int count = 0;
    for (uint32_t y = 100 * row; y < uint32_t(100 * row + 100); ++y)
        for (uint32_t x = 100 * column; x < uint32_t(100 * column + 100); ++x) {
            const int r = frame.at(x, y)[0];
            count += r > 0x18 + 24 && r < 0xF0 - 24;
        }
    return count;
}

TEST(HintedLinesRun, GraphicsLineStyleHintingHoldsInBothRenderModes)
{
    const DocumentClassRun cpu = runDocumentClass("HintedLinesRoot", "cpu", 2);
    const DocumentClassRun gpu = runDocumentClass("HintedLinesRoot", "gpu", 2, [](MovieRunOptions& o) { o.summary = true; });
    EXPECT_NE(gpu.summary.find(" screen=gpu "), std::string::npos) << gpu.summary;
    EXPECT_NE(gpu.summary.find(" gpu-drawings="), std::string::npos) << gpu.summary;
    EXPECT_EQ(gpu.summary.find(" gpu-drawings=0 "), std::string::npos) << gpu.summary;
    ASSERT_TRUE(cpu.last.error.empty() && !cpu.last.rgb.empty()) << cpu.last.error;
    ASSERT_TRUE(gpu.last.error.empty() && !gpu.last.rgb.empty()) << gpu.last.error;
    ASSERT_EQ(cpu.last.width, gpu.last.width);
    ASSERT_EQ(cpu.last.height, gpu.last.height);
    ASSERT_GE(cpu.last.width, uint32_t(100 * kHintedColumns));
    ASSERT_GE(cpu.last.height, uint32_t(100 * kHintedRows));
    for (int row = 0; row < kHintedRows; ++row) {
        for (int column = 0; column < kHintedColumns; ++column) {
            int largest = 0, over = 0, inked = 0;
            for (uint32_t y = 100 * row; y < uint32_t(100 * row + 100); ++y)
                for (uint32_t x = 100 * column; x < uint32_t(100 * column + 100); ++x) {
                    int d = 0;
                    for (int k = 0; k < 3; ++k)
                        d = std::max(d, std::abs(int(cpu.last.at(x, y)[k]) - int(gpu.last.at(x, y)[k])));
                    largest = std::max(largest, d);
                    over += d > 64;
                    inked += cpu.last.at(x, y)[0] >= 0xF0 - 24;
                }
            const int partlyCpu = partlyCovered(cpu.last, column, row), partlyGpu = partlyCovered(gpu.last, column, row);
            SCOPED_TRACE(::testing::Message() << hintedThickness(row) << " px, column " << column << ": max " << largest << ", "
                                              << over << " pixels over 64, " << inked << " inked, " << partlyCpu << " and "
                                              << partlyGpu << " partly covered");
            EXPECT_GT(inked + partlyCpu, 40);
            EXPECT_LE(largest, 128);
            EXPECT_LE(over, column < kHintedRectangles ? 10 : 48);
            if (column < kHintedRectangles) {
                // Only the round corners are partly covered.
                EXPECT_LE(partlyCpu, 24);
                EXPECT_LE(partlyGpu, 24);
            }
        }
    }
}

} // namespace
} // namespace coreplayer::test
