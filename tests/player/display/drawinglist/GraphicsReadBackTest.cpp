// A drawing read back as path commands: the list built into edges with
// strokes kept as centre lines under the identity, chained back per colour
// source by GraphicsDataReader.

#include "render/raster/paths/GraphicsDataReader.h"

#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingList.h"
#include "render/raster/color/RColor.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace coreplayer::testing {
namespace {

// "<winding>/<width>: m x y l x y c cx cy x y ..." per colour source.
std::vector<std::string> readBack(const std::function<void(DrawingList&)>& draw)
{
    DrawingList list(nullptr);
    draw(list);
    DrawingBuild b;
    render::MATRIX::setIdentity(b.matrix, true);
    b.display.antialias = 1;
    b.display.allStrokesAsCentreLines = true;
    b.display.plainStrokesAsCentreLines = true;
    DrawingShape shape;
    buildDrawingEdges(list, b, shape);
    render::GraphicsDataReader reader;
    reader.collect(shape.edges);
    std::vector<std::string> out;
    for (const render::GraphicsDataPath& p : reader.emitPaths()) {
        std::string s = std::to_string(p.winding) + "/" + std::to_string(p.width) + ":";
        size_t point = 0;
        for (int32_t c : p.commands) {
            s += c == render::GraphicsDataPath::kMoveTo ? " m" : c == render::GraphicsDataPath::kLineTo ? " l" : " c";
            for (int n = c == render::GraphicsDataPath::kCurveTo ? 2 : 1; n > 0; --n, ++point)
                s += " " + std::to_string(p.points[point].x) + " " + std::to_string(p.points[point].y);
        }
        out.push_back(s);
    }
    return out;
}

TEST(GraphicsReadBack, FillsAndStrokesComeBackAsTheyWereDrawn)
{
    // A filled, stroked outline with a curve, drawn clockwise.
    const auto outline = readBack([](DrawingList& l) {
        l.beginFill(0xff0000, 100, false);
        l.lineStyle(2, 0x0000ff, 100, false, 0, 0);
        l.moveTo(0, 0);
        l.lineTo(2000, 0);
        l.curveTo(2400, 1000, 2000, 2000);
        l.lineTo(0, 2000);
        l.lineTo(0, 0);
        l.endFill();
    });
    const std::string drawn = " m 0 0 l 2000 0 c 2400 1000 2000 2000 l 0 2000 l 0 0";
    EXPECT_EQ(outline, (std::vector<std::string> {"1/0:" + drawn, "2/40:" + drawn}));
}

TEST(GraphicsReadBack, StrokesChainInTheirDrawnDirection)
{
    // Upwards, leftwards and back: the builder orders each edge top to
    // bottom, the reader restores the direction and finds the chain's start.
    const auto open = readBack([](DrawingList& l) {
        l.lineStyle(1, 0, 100, false, 0, 0);
        l.moveTo(1000, 1000);
        l.lineTo(1000, 0);
        l.lineTo(0, 0);
        l.curveTo(-500, 500, 0, 1000);
        l.lineStyle(2, 0xff, 100, false, 0, 0);
        l.moveTo(0, 2000);
        l.lineTo(500, 2000);
    });
    EXPECT_EQ(open, (std::vector<std::string> {"2/20: m 1000 1000 l 1000 0 l 0 0 c -500 500 0 1000",
                        "2/40: m 0 2000 l 500 2000"}));
}

TEST(GraphicsReadBack, SeparateFillsKeepTheirOrderAndSubpaths)
{
    const auto fills = readBack([](DrawingList& l) {
        l.beginFill(0x00ff00, 100, false);
        l.moveTo(0, 0);
        l.lineTo(100, 0);
        l.lineTo(100, 100);
        l.moveTo(200, 200);
        l.lineTo(300, 200);
        l.lineTo(200, 300);
        l.lineTo(200, 200);
        l.beginFill(0x0000ff, 50, false);
        l.moveTo(0, 0);
        l.lineTo(0, 50);
        l.lineTo(50, 0);
        l.endFill();
    });
    // An open outline is closed by the fill; the second fill comes second.
    EXPECT_EQ(fills, (std::vector<std::string> {"1/0: m 0 0 l 100 0 l 100 100 l 0 0 m 200 200 l 300 200 l 200 300 l 200 200",
                         "1/0: m 0 0 l 0 50 l 50 0 l 0 0"}));
}

} // namespace
} // namespace coreplayer::testing
