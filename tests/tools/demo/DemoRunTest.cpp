// The demo movie through the qvxrun binary, as scripts/main runs it:
// headless frames against the checked-in references (make-references.sh)
// and byte for byte across runs, a replayed click on the button and a drag
// of the diamond showing in the frames after them, and corrupted copies of
// the movie ending with the loader's error (or the script error of a copy
// that loads, or a clean end for a spinner without its End tag). Pictures
// are read with libpng.

#include "render/gpu/context/FrameCompare.h"
#include "tools/rasterscene/ScenePainter.h"
#include "tests/tools/support/ToolCommandTest.h"
#include "tools/rasterscene/Scene.h"
#include "tools/rasterscene/cairo/CairoScene.h"
#include "tools/qvx/ShapeBodies.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qorex::test::readFile;
using qorex::test::writeFile;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const Picture&) const = default;

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    int brightness(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
    // The diamond's yellow.
    bool yellow(int x, int y) const { return at(x, y)[0] > 200 && at(x, y)[1] > 140 && at(x, y)[2] < 120; }
    // The spinner's pink.
    bool pink(int x, int y) const { return at(x, y)[0] > 150 && at(x, y)[1] < 150 && at(x, y)[2] > 100; }
    // The middle of the yellow pixels inside the box; (-1, -1) when none.
    std::pair<int, int> yellowCentre(int x0, int y0, int x1, int y1) const
    {
        int left = x1, right = -1, top = y1, bottom = -1;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (yellow(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return right < 0 ? std::pair { -1, -1 } : std::pair { (left + right + 1) / 2, (top + bottom + 1) / 2 };
    }
    bool sameBox(const Picture& other, int x0, int y0, int x1, int y1) const
    {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (std::memcmp(at(x, y), other.at(x, y), 3) != 0)
                    return false;
            }
        }
        return true;
    }
};

Picture readPng(const fs::path& path)
{
    Picture p;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return p;
    }
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        p.rgb.clear();
        return p;
    }
    p.width = int(image.width);
    p.height = int(image.height);
    return p;
}

// The picture as the frame comparison reads it: 0xAARRGGBB words.
std::vector<uint32_t> wordsOf(const Picture& p)
{
    std::vector<uint32_t> words(size_t(p.width) * size_t(p.height));
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = 0xff000000u | uint32_t(p.rgb[3 * i]) << 16 | uint32_t(p.rgb[3 * i + 1]) << 8 | p.rgb[3 * i + 2];
    return words;
}

// framediff's comparison of a gpu frame with the cpu one: "" when within
// the bounds, else what was over.
std::string frameDifference(const Picture& cpu, const Picture& gpu, int32_t interior, int32_t edge)
{
    const std::vector<uint32_t> a = wordsOf(cpu), b = wordsOf(gpu);
    render::FrameComparison result;
    std::string error;
    if (!render::compareFrames({cpu.width, cpu.height, a}, {gpu.width, gpu.height, b}, interior, edge, result, error))
        return error;
    if (result.withinBounds())
        return "";
    return "interior max " + std::to_string(result.maxInteriorDelta) + " over " + std::to_string(result.interiorOver) +
           ", edge max " + std::to_string(result.maxEdgeDelta) + " over " + std::to_string(result.edgeOver);
}

// The number after "key=" in a summary line; -1 when it is missing.
long long summaryValue(const std::string& summary, const std::string& key)
{
    const size_t at = summary.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoll(summary.c_str() + at + key.size() + 2);
}

std::string frameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", frame);
    return name;
}

// A closed circle of eight curves from (cx + r, cy), in twips; deltas are
// taken between rounded points so the path closes exactly.
void circleBy(qvx::ShapeRecords& records, int32_t cx, int32_t cy, int32_t r)
{
    auto at = [&](double a, double radius) {
        return std::pair {int32_t(std::lround(cx + radius * std::cos(a))), int32_t(std::lround(cy + radius * std::sin(a)))};
    };
    auto [px, py] = at(0, r);
    for (int k = 0; k < 8; ++k) {
        const double a1 = (k + 1) * M_PI / 4, am = (k + 0.5) * M_PI / 4;
        const auto [cxk, cyk] = at(am, r / std::cos(M_PI / 8));
        const auto [ex, ey] = at(a1, r);
        records.curveBy(cxk - px, cyk - py, ex - cxk, ey - cyk);
        px = ex;
        py = ey;
    }
}

qvx::ShapeRecords::Change startAt(int32_t x, int32_t y, std::optional<uint32_t> fill1, std::optional<uint32_t> line)
{
    qvx::ShapeRecords::Change c;
    c.move = std::pair {x, y};
    c.fill1 = fill1;
    c.line = line;
    return c;
}

// The writer of a 640 x 480 movie at 24 frames a second on a dark blue
// background.
qvx::QvxWriter stageWriter()
{
    constexpr int32_t px = 20;
    qvx::QvxWriter w(10, {0, 640 * px, 0, 480 * px}, 24 << 8);
    w.fileAttributes(0x08).setBackgroundColor({24, 32, 48, 255});
    return w;
}

// Characters 1 to 'count' placed at the depths of their ids.
void placeEach(qvx::QvxWriter& w, uint16_t count)
{
    for (uint16_t id = 1; id <= count; ++id) {
        qvx::Placement p;
        p.depth = id;
        p.character = id;
        w.placeObject(p);
    }
}

// Character 'character' placed at 'depth' under 'matrix' (and a morph's
// 'ratio').
void placeAt(qvx::QvxWriter& w, uint16_t depth, uint16_t character, const qvx::Matrix& matrix, std::optional<uint16_t> ratio = {})
{
    qvx::Placement p;
    p.depth = depth;
    p.character = character;
    p.matrix = matrix;
    p.ratio = ratio;
    w.placeObject(p);
}

// A 640 x 480 movie of the shape kinds the GPU renderer draws from their
// definitions: a curved fill, linear and radial gradients, strokes with
// each cap and joint at 4, 8 and 12 pixels and a curved stroke, and a morph
// (a rectangle with a 5-pixel outline into an octagon with a 9-pixel one,
// in other colours) at its start, and again 400 pixels right half-way.
std::vector<uint8_t> shapesMovie()
{
    constexpr int32_t px = 20;
    qvx::QvxWriter w = stageWriter();
    const qvx::Rect all {0, 640 * px, 0, 480 * px};
    {
        qvx::StyleArrays s;
        s.fills = {qvx::FillStyle::solid({224, 176, 64, 255})};
        qvx::ShapeRecords r;
        r.change(startAt(160 * px, 90 * px, 1, std::nullopt));
        circleBy(r, 100 * px, 90 * px, 60 * px);
        qvx::shapeTag(w, 32, 1, all, qvx::shapeBody(3, s, r));
    }
    {
        qvx::StyleArrays s;
        const qvx::Matrix m {200 * px * 2, 0, 0, 200 * px * 2, 300 * px, 60 * px};   // 200 px across
        s.fills = {qvx::FillStyle::gradient(0x10, m, {{0, {255, 60, 40, 255}}, {128, {250, 240, 90, 255}}, {255, {40, 90, 255, 255}}})};
        qvx::ShapeRecords r;
        r.change(startAt(200 * px, 30 * px, 1, std::nullopt));
        r.lineBy(200 * px, 0).lineBy(0, 60 * px).lineBy(-200 * px, 0).lineBy(0, -60 * px);
        qvx::shapeTag(w, 32, 2, all, qvx::shapeBody(3, s, r));
    }
    {
        qvx::StyleArrays s;
        const qvx::Matrix m {120 * px * 2, 0, 0, 120 * px * 2, 540 * px, 90 * px};
        s.fills = {qvx::FillStyle::gradient(0x12, m, {{0, {255, 255, 255, 255}}, {255, {120, 0, 160, 255}}})};
        qvx::ShapeRecords r;
        r.change(startAt(600 * px, 90 * px, 1, std::nullopt));
        circleBy(r, 540 * px, 90 * px, 60 * px);
        qvx::shapeTag(w, 32, 3, all, qvx::shapeBody(3, s, r));
    }
    {
        // Line-style words: start cap bits 7-6, joint bits 5-4, end cap bits
        // 9-8 (round 0, none 1, square 2; round 0, bevel 1, miter 2).
        qvx::StyleArrays s;
        const uint16_t widths[] = {4, 8, 12};
        const uint16_t words[] = {0x0000, 0x02a0, 0x0150};
        for (int i = 0; i < 3; ++i) {
            qvx::LineStyle l;
            l.width = uint16_t(widths[i] * px);
            l.flags = words[i];
            l.miterLimit = 0x300;
            l.colour = {240, 240, 255, 255};
            s.lines.push_back(l);
        }
        qvx::LineStyle arc;
        arc.width = 6 * px;
        arc.colour = {90, 230, 160, 255};
        s.lines.push_back(arc);
        qvx::ShapeRecords r;
        for (int i = 0; i < 3; ++i) {
            r.change(startAt((40 + 200 * i) * px, 260 * px, std::nullopt, uint32_t(i + 1)));
            r.lineBy(40 * px, -60 * px).lineBy(40 * px, 60 * px).lineBy(50 * px, -20 * px).lineBy(-10 * px, -70 * px);
        }
        r.change(startAt(20 * px, 300 * px, std::nullopt, 4u));
        r.curveBy(150 * px, -40 * px, 150 * px, 40 * px).curveBy(150 * px, 40 * px, 150 * px, -40 * px);
        qvx::shapeTag(w, 83, 4, all, qvx::shapeBody(4, s, r));
    }
    {
        qvx::MorphBody m;
        m.fills = {{qvx::FillStyle::solid({64, 192, 255, 255}), qvx::FillStyle::solid({255, 64, 128, 255})}};
        qvx::LineStyle thin, thick;
        thin.width = 5 * px;
        thin.colour = {255, 255, 255, 255};
        thick.width = 9 * px;
        thick.colour = {255, 220, 80, 255};
        m.lines = {{thin, thick}};
        // The same edges on both sides: eight lines, a rectangle into an
        // octagon around (40, 410) pixels.
        m.startEdges.change(startAt(100 * px, 410 * px, 1, 1u));
        for (auto [dx, dy] : {std::pair {0, 40}, {-60, 0}, {-60, 0}, {0, -40}, {0, -40}, {60, 0}, {60, 0}, {0, 40}})
            m.startEdges.lineBy(dx * px, dy * px);
        m.endEdges.change(startAt(100 * px, 410 * px, std::nullopt, std::nullopt));
        for (int k = 0; k < 8; ++k) {
            auto at = [&](int i) {
                return std::pair {int32_t(std::lround(60 * px * std::cos(i * M_PI / 4))), int32_t(std::lround(60 * px * std::sin(i * M_PI / 4)))};
            };
            m.endEdges.lineBy(at(k + 1).first - at(k).first, at(k + 1).second - at(k).second);
        }
        qvx::morphTag(w, 5, {-20 * px, 120 * px, 330 * px, 490 * px}, {-20 * px, 120 * px, 330 * px, 490 * px},
            qvx::morphBody(m, false));
    }
    placeEach(w, 4);
    placeAt(w, 10, 5, {0x10000, 0, 0, 0x10000, 40 * px, 0}, 0);
    placeAt(w, 11, 5, {0x10000, 0, 0, 0x10000, 440 * px, 0}, 0x8000);
    w.showFrame().showFrame().end();
    return w.finish();
}

// A 640 x 480 movie of one morph placed three times, at ratios 0, 0.3 and
// 1 (19661 and 65535 of 65535): a curved lens with a 6-pixel outline into
// a wider, flatter one with a 2-pixel outline, its linear gradient turning
// and its colours changing on the way.
std::vector<uint8_t> morphRatiosMovie()
{
    constexpr int32_t px = 20;
    qvx::QvxWriter w = stageWriter();
    qvx::MorphBody m;
    const qvx::Matrix across {100 * px * 2, 0, 0, 100 * px * 2, 0, 0};
    const qvx::Matrix turned {0, 150 * px * 2, -150 * px * 2, 0, 0, 0};
    m.fills = {{qvx::FillStyle::gradient(0x10, across, {{0, {255, 80, 40, 255}}, {255, {40, 200, 255, 255}}}),
                qvx::FillStyle::gradient(0x10, turned, {{0, {250, 240, 90, 255}}, {255, {120, 0, 160, 255}}})}};
    qvx::LineStyle thick, thin;
    thick.width = 6 * px;
    thick.colour = {240, 240, 255, 255};
    thin.width = 2 * px;
    thin.colour = {90, 230, 160, 255};
    m.lines = {{thick, thin}};
    // Both sides: two curves from the lens's left tip, around its centre.
    m.startEdges.change(startAt(-80 * px, 0, 1, 1u));
    m.startEdges.curveBy(80 * px, -90 * px, 80 * px, 90 * px).curveBy(-80 * px, 90 * px, -80 * px, -90 * px);
    m.endEdges.change(startAt(-90 * px, 10 * px, std::nullopt, std::nullopt));
    m.endEdges.curveBy(90 * px, -50 * px, 90 * px, 30 * px).curveBy(-90 * px, 50 * px, -90 * px, -30 * px);
    qvx::morphTag(w, 1, {-90 * px, 90 * px, -100 * px, 100 * px}, {-90 * px, 90 * px, -60 * px, 60 * px},
        qvx::morphBody(m, false));
    const uint16_t ratios[] = {0, 19661, 65535};
    for (int i = 0; i < 3; ++i)
        placeAt(w, uint16_t(i + 1), 1, {0x10000, 0, 0, 0x10000, (110 + 210 * i) * px, 240 * px}, ratios[i]);
    w.showFrame().showFrame().end();
    return w.finish();
}

// A 640 x 480 movie of static texts in an embedded font of three glyphs
// (a ring of curves, a slanted bar, a box; em 1024): one at 48 pixels,
// one at 14 pixels in a translucent colour, one at 30 pixels turned by 30
// degrees, and four boxes overlapping in a translucent colour.
std::vector<uint8_t> staticTextMovie()
{
    constexpr int32_t px = 20;
    qvx::QvxWriter w = stageWriter();
    qvx::Font font;
    font.name = "Rings";
    font.layout = true;
    font.ascent = 900;
    font.descent = 200;
    // A glyph of 'code' and 'advance' whose outline is filled; its outline.
    auto glyph = [&](uint16_t code, int16_t advance) -> qvx::Shape& {
        qvx::Font::Glyph& g = font.glyphs.emplace_back();
        g.code = code;
        g.advance = advance;
        g.outline.fills = {qvx::Rgba {}};
        return g.outline;
    };
    qvx::Shape& ring = glyph('o', 1000);
    ring.moveTo(900, -400).fill0(1);
    ring.curveBy(0, -400, -400, 0).curveBy(-400, 0, 0, 400).curveBy(0, 400, 400, 0).curveBy(400, 0, 0, -400);
    ring.moveTo(700, -400);
    ring.curveBy(0, 200, -200, 0).curveBy(-200, 0, 0, -200).curveBy(0, -200, 200, 0).curveBy(200, 0, 0, 200);
    glyph('/', 600).moveTo(350, -800).fill0(1).lineBy(150, 0).lineBy(-350, 800).lineBy(-150, 0).lineBy(350, -800);
    glyph('x', 700).moveTo(100, -700).fill0(1).lineBy(500, 0).lineBy(0, 700).lineBy(-500, 0).lineBy(0, -700);
    w.defineFont(2, 1, font);
    auto text = [&](uint16_t id, uint16_t height, qvx::Rgba colour, std::vector<uint32_t> glyphs = {0, 1, 2, 0, 2, 1, 0},
                    int32_t advance = 0) {
        qvx::Text t;
        t.bounds = {0, 400 * px, -60 * px, 20 * px};
        qvx::Text::Run r;
        r.font = 1;
        r.height = height;
        r.colour = colour;
        r.x = 0;
        r.y = 0;
        for (uint32_t g : glyphs)
            r.glyphs.push_back({g, int32_t(std::lround(height * (advance ? advance : font.glyphs[g].advance) / 1024.0))});
        t.runs = {r};
        w.defineText(2, id, t);
    };
    text(2, 48 * px, {250, 240, 200, 255});
    text(3, 14 * px, {120, 230, 255, 160});
    text(4, 30 * px, {255, 120, 160, 255});
    // Boxes of one translucent run half a box apart: the rasteriser's one
    // even-odd rule for the run leaves their overlaps empty.
    text(5, 40 * px, {255, 255, 255, 150}, {2, 2, 2, 2}, 350);
    const qvx::Matrix places[] = {{0x10000, 0, 0, 0x10000, 40 * px, 120 * px},
                                  {0x10000, 0, 0, 0x10000, 60 * px, 200 * px},
                                  {56756, 32768, -32768, 56756, 80 * px, 300 * px},
                                  {0x10000, 0, 0, 0x10000, 300 * px, 460 * px}};
    for (int i = 0; i < 4; ++i)
        placeAt(w, uint16_t(i + 1), uint16_t(i + 2), places[i]);
    w.showFrame().showFrame().end();
    return w.finish();
}

// A 640 x 480 movie of four stroked shapes, a row for each width of 1, 2, 3
// and 4 pixels, each drawn by 'draw' (its records, the row's top in twips
// and the row). Cell (column, row) is 100 x 100 pixels from (100 column,
// 100 row). 'hinted': the strokes are pixel-hinted and half a pixel wider
// (hinting cuts them back to 1-4 whole pixels).
template<typename Draw>
std::vector<uint8_t> strokeRowsMovie(bool hinted, Draw draw, uint16_t joints = 0)
{
    constexpr int32_t px = 20;
    qvx::QvxWriter w = stageWriter();
    const qvx::Rect all {0, 640 * px, 0, 480 * px};
    for (int row = 0; row < 4; ++row) {
        qvx::StyleArrays s;
        qvx::LineStyle l;
        l.width = uint16_t((row + 1) * px + (hinted ? px / 2 : 0));
        l.flags = uint16_t((hinted ? 0x0001 : 0) | joints);
        l.colour = {240, 240, 255, 255};
        s.lines = {l};
        qvx::ShapeRecords r;
        draw(r, (100 * row + 20) * px, row);
        // Line-style words (hinting, joints) need the fourth shape form.
        if (hinted || joints)
            qvx::shapeTag(w, 83, uint16_t(row + 1), all, qvx::shapeBody(4, s, r));
        else
            qvx::shapeTag(w, 32, uint16_t(row + 1), all, qvx::shapeBody(3, s, r));
    }
    placeEach(w, 4);
    w.showFrame().showFrame().end();
    return w.finish();
}

// Thin strokes: in each row four rectangle outlines with round joins (or
// the line-style word's 'joints': bevel 0x10, miter 0x20) whose sides lie
// 0, 0.25, 0.5 and 0.75 pixels past whole pixels, then a line at 30 and one
// at 45 degrees; below the rows, from y 400, a curve of each width in the
// column of its width (1 px in column 0).
std::vector<uint8_t> thinStrokesMovie(bool hinted, uint16_t joints = 0)
{
    return strokeRowsMovie(hinted, [](qvx::ShapeRecords& r, int32_t top, int row) {
        constexpr int32_t px = 20;
        for (int column = 0; column < 4; ++column) {
            const int32_t fraction = column * px / 4;
            r.change(startAt((100 * column + 20) * px + fraction, top + fraction, std::nullopt, 1u));
            r.lineBy(60 * px, 0).lineBy(0, 50 * px).lineBy(-60 * px, 0).lineBy(0, -50 * px);
        }
        r.change(startAt(420 * px, top, std::nullopt, 1u));
        r.lineBy(60 * px, int32_t(std::lround(60 * px * std::tan(M_PI / 6))));
        r.change(startAt(520 * px, top, std::nullopt, 1u));
        r.lineBy(60 * px, 60 * px);
        // A curve below the rows, in the column of its width, its control
        // near its end: a quarter of a pixel off the grid at each point.
        r.change(startAt((100 * row + 15) * px + 5, 465 * px + 5, std::nullopt, 1u));
        r.curveBy(60 * px + 5, -5 * px, 10 * px, -50 * px - 10);
    }, joints);
}

// Thin strokes whose long horizontal and vertical sides go on into curves
// and slants: in each row rounded rectangles (corners of 14 pixels) at 0,
// 1/4 and 1/2 of a pixel off the grid, a triangle on a vertical side, and
// open paths of a vertical line, a curve and a horizontal line and the
// other way round.
std::vector<uint8_t> junctionStrokesMovie()
{
    return strokeRowsMovie(false, [](qvx::ShapeRecords& r, int32_t top, int) {
        constexpr int32_t px = 20;
        constexpr int32_t c = 14 * px;
        for (int column = 0; column < 3; ++column) {
            const int32_t fraction = column * px / 4;
            r.change(startAt((100 * column + 20) * px + fraction + c, top + fraction, std::nullopt, 1u));
            r.lineBy(60 * px - 2 * c, 0).curveBy(c, 0, 0, c).lineBy(0, 50 * px - 2 * c).curveBy(0, c, -c, 0);
            r.lineBy(2 * c - 60 * px, 0).curveBy(-c, 0, 0, -c).lineBy(0, 2 * c - 50 * px).curveBy(0, -c, c, 0);
        }
        r.change(startAt(320 * px, top, std::nullopt, 1u));
        r.lineBy(0, 50 * px).lineBy(60 * px, -25 * px).lineBy(-60 * px, -25 * px);
        r.change(startAt(420 * px, top, std::nullopt, 1u));
        r.lineBy(0, 50 * px).curveBy(0, 25 * px, 25 * px, 0).lineBy(30 * px, 0);
        r.change(startAt(520 * px, top, std::nullopt, 1u));
        r.lineBy(40 * px, 0).curveBy(25 * px, 0, 0, 25 * px).lineBy(0, 30 * px);
    });
}

// A 640 x 480 movie of three filled shapes, one over the other: a green
// square (20-90 pixels), a red grid of 17,500 two-pixel squares three
// pixels apart from (100, 50) (70,000 edges: past what the GPU's 16-bit
// edge indices name, so its GPU draw fails) and a yellow square over the
// grid (200-300 pixels).
std::vector<uint8_t> failedDrawMovie()
{
    constexpr int32_t px = 20;
    qvx::QvxWriter w = stageWriter();
    const qvx::Rect all {0, 640 * px, 0, 480 * px};
    auto square = [](qvx::ShapeRecords& r, int32_t x, int32_t y, int32_t side) {
        r.change(startAt(x, y, 1, std::nullopt));
        r.lineBy(side, 0).lineBy(0, side).lineBy(-side, 0).lineBy(0, -side);
    };
    const std::pair<qvx::Rgba, int> kinds[] = {{{40, 200, 80, 255}, 0}, {{255, 0, 0, 255}, 1}, {{250, 220, 40, 255}, 2}};
    for (const auto& [colour, kind] : kinds) {
        qvx::StyleArrays s;
        s.fills = {qvx::FillStyle::solid(colour)};
        qvx::ShapeRecords r;
        if (kind == 0)
            square(r, 20 * px, 20 * px, 70 * px);
        else if (kind == 2)
            square(r, 200 * px, 200 * px, 100 * px);
        else
            for (int row = 0; row < 125; ++row)
                for (int column = 0; column < 140; ++column)
                    square(r, (100 + 3 * column) * px, (50 + 3 * row) * px, 2 * px);
        qvx::shapeTag(w, 32, uint16_t(kind + 1), all, qvx::shapeBody(3, s, r));
    }
    placeEach(w, 3);
    w.showFrame().showFrame().end();
    return w.finish();
}

class DemoRun : public qorex::test::ToolCommandTest {
protected:
    DemoRun() : ToolCommandTest("QVXRUN") { }

    // The headless run of scripts/main with 'more' options; its exit status.
    int headless(const fs::path& dir, const std::string& snapshots, const std::string& more = "")
    {
        std::string errors;
        return run(quoted(QX_DEMO) + " --frames 120 --workers 0 --png " + quoted(dir) + " --snapshots " + snapshots +
                       " --summary " + more + " >" + quoted(m_dir / "out.txt"),
                   errors);
    }

    // 'movie' run headless in modes cpu and gpu (the latter with
    // 'gpuOptions') into dir/cpu and dir/gpu, writing the 'compared'
    // frames; the gpu run's summary, or "" with 'errors' set when a run
    // failed.
    std::string runCpuAndGpu(const std::string& movie, const char* frames, const std::vector<int>& compared,
                             const fs::path& dir, const std::string& gpuOptions, std::string& errors)
    {
        std::string snapshots;
        for (int f : compared)
            snapshots += (snapshots.empty() ? "" : ",") + std::to_string(f);
        for (const char* mode : {"cpu", "gpu"}) {
            if (run(quoted(movie) + " --frames " + frames + " --workers 0 --png " + quoted(dir / mode) + " --snapshots " +
                        snapshots + " --summary --render " + mode + (std::string(mode) == "gpu" ? gpuOptions : "") + " >" +
                        quoted(m_dir / "out.txt"),
                    errors) != 0)
                return "";
        }
        return readFile(m_dir / "out.txt");
    }
};

TEST_F(DemoRun, HeadlessFramesMatchTheReferencesAndRepeatByteForByte)
{
    ASSERT_EQ(headless(m_dir / "a", "1,30,90"), 0);
    const std::string summary = readFile(m_dir / "out.txt");
    EXPECT_EQ(summary.rfind("summary: frames=120 ms-per-frame=", 0), 0u) << summary;
    EXPECT_NE(summary.find(" budget-ms=16.7\n"), std::string::npos) << summary;
    ASSERT_EQ(headless(m_dir / "b", "1,30,90", "--workers 4"), 0);
    for (int frame : { 1, 30, 90 }) {
        SCOPED_TRACE(frame);
        const std::string a = readFile(m_dir / "a" / frameName(frame));
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == readFile(m_dir / "b" / frameName(frame))) << "the two runs' PNG files differ";
        const Picture ours = readPng(m_dir / "a" / frameName(frame));
        const Picture reference = readPng(fs::path(QX_DEMO_REFERENCES) / frameName(frame));
        EXPECT_EQ(ours.width, 1024);
        EXPECT_EQ(ours.height, 768);
        EXPECT_TRUE(ours == reference) << "differs from the reference; see make-references.sh";
    }
    EXPECT_FALSE(fs::exists(m_dir / "a" / frameName(2))) << "only the chosen frames are written";
}

// Render mode "direct" draws with the software rasteriser into the GL
// screen texture (headless, surfaceless EGL): the frames equal the "cpu"
// ones byte for byte, and the run says it had the direct screen (a run
// that could not get GL falls back to software and says so).
TEST_F(DemoRun, DirectModeFramesEqualTheCpuOnesByteForByte)
{
    ASSERT_EQ(headless(m_dir / "cpu", "1,30,90", "--render cpu"), 0);
    EXPECT_NE(readFile(m_dir / "out.txt").find(" screen=software\n"), std::string::npos) << readFile(m_dir / "out.txt");
    ASSERT_EQ(headless(m_dir / "direct", "1,30,90", "--render direct"), 0);
    const std::string summary = readFile(m_dir / "out.txt");
    EXPECT_NE(summary.find(" screen=direct\n"), std::string::npos) << summary;
    for (int frame : { 1, 30, 90 }) {
        SCOPED_TRACE(frame);
        const std::string cpu = readFile(m_dir / "cpu" / frameName(frame));
        ASSERT_FALSE(cpu.empty());
        EXPECT_TRUE(cpu == readFile(m_dir / "direct" / frameName(frame))) << "the direct frame differs from the cpu one";
    }
}

// Render mode "gpu": the GPU renderer draws the frame layer the
// rasteriser paints and, itself, the bitmaps and rectangles it can draw
// exactly (whole, along the axes, on whole pixels), with --cpu-shapes
// the rasteriser painting the shapes. Against "cpu" the frames stay within
// framediff's bounds (interior 2, edge 64), each case within the few levels
// it measures; the run
// says it had the gpu screen and how many shapes (glyph runs among them)
// the renderer drew, and how many device-font runs it drew from their
// textures and how many textures it made for them.
TEST_F(DemoRun, GpuModeFramesStayWithinTheFrameBoundsOfTheCpuOnes)
{
    struct Case {
        const char* name;
        const char* movie;
        const char* frames;
        std::vector<int> compared;
        long long gpuShapes;   // at least
        long long glyphRuns;   // at least
        long long filtered = 0;   // at least
        long long textRuns = 0;   // at least
        long long textUploads = -1;   // at most (-1: any)
        // The largest interior and edge differences allowed: what each
        // measures (llvmpipe) with a level of headroom, well inside
        // framediff's bounds (2 and 64).
        int interiorMost = 1;
        int edgeMost = 4;
    } cases[] = {
        // Its counter is a device-font field whose text changes each frame.
        // Measured: interior 0, edges 2.
        {"the demo", QX_DEMO, "120", {1, 30, 90}, 1, 0, 0, 120},
        // Opaque and translucent pictures scaled, unsmoothed and colour
        // transformed, one blended and one rotated (the rasteriser's),
        // two rectangles and a sprite of the picture whose colour-matrix
        // filter the GPU runs. Measured: interior 2, edges 3.
        {"pictures", QX_GPU_PICTURES, "3", {1, 2}, 5, 0, 1, 0, -1, 2, 5},
        // Distance-field text through the quad atlas: every grid fitting,
        // a translucent colour, scaled and turned fields, a field added in
        // frame 2 and gone again when the movie starts over in frame 3.
        // Measured: interior 0, edges 2.
        {"text", QX_GPU_TEXT, "4", {1, 2, 3}, 9, 9},
        // Outline text of embedded fonts, the rasteriser's, and a
        // device-font field of two faces (its Chinese from a fallback).
        // Measured: equal.
        {"text fields", QX_TEXT_FIELDS, "3", {1, 2}, 0, 0, 0, 2, -1, 0, 1},
        // Device-font runs from their textures: two lines of one text share
        // a texture, and the field a bar moves under is drawn again from
        // its texture in each of frames 1-3 (9 runs, 2 textures).
        // Measured: interior 0, edges 2.
        {"device text", QX_GPU_DEVICE_TEXT, "4", {1, 2, 3}, 0, 0, 0, 9, 2},
        // 2,000 outline glyphs of static text, left to the rasteriser with
        // the shapes. Measured: equal.
        {"static text", QX_STATIC_GLYPH_TEXT, "3", {1, 2}, 0, 0, 0, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        const std::string summary = runCpuAndGpu(c.movie, c.frames, c.compared, m_dir / c.name, " --cpu-shapes", errors);
        ASSERT_FALSE(summary.empty()) << errors;
        EXPECT_NE(summary.find(" screen=gpu "), std::string::npos) << summary;
        EXPECT_GE(summaryValue(summary, "gpu-shapes"), c.gpuShapes) << summary;
        EXPECT_GE(summaryValue(summary, "gpu-glyph-runs"), c.glyphRuns) << summary;
        EXPECT_GE(summaryValue(summary, "gpu-filtered"), c.filtered) << summary;
        EXPECT_GE(summaryValue(summary, "gpu-text-runs"), c.textRuns) << summary;
        if (c.textUploads >= 0) {
            EXPECT_LE(summaryValue(summary, "gpu-text-uploads"), c.textUploads) << summary;
        }
        EXPECT_GE(summaryValue(summary, "gpu-text-uploads"), c.textRuns ? 1 : 0) << summary;
        EXPECT_EQ(summaryValue(summary, "gpu-static-texts"), 0) << summary;
        for (size_t k = 0; k < c.compared.size(); ++k) {
            const int frame = c.compared[k];
            SCOPED_TRACE(frame);
            const Picture cpu = readPng(m_dir / c.name / "cpu" / frameName(frame));
            const Picture gpu = readPng(m_dir / c.name / "gpu" / frameName(frame));
            ASSERT_FALSE(cpu.rgb.empty());
            EXPECT_EQ(frameDifference(cpu, gpu, c.interiorMost, c.edgeMost), "");
        }
    }
}

// Filtered sprites in gpu mode: every filter kind's chain runs on the GPU
// (the summary counts them) over the node's uploaded pixels. The GPU blur
// halves the image and blurs with a few taps, so frames are held to the
// filters' own bounds: no channel off by more than 32 (64 at edges) and a
// mean difference of at most 2 over the pixels the sprites cover. A
// sprite drawn unfiltered, misplaced, flipped or without its tint is off
// by far more. Frame 1 moves one sprite, so only its places repaint.
TEST_F(DemoRun, GpuModeRunsTheFiltersOnTheGpuWithinTheFiltersBounds)
{
    std::string errors;
    for (const char* mode : {"cpu", "gpu"}) {
        ASSERT_EQ(run(quoted(QX_GPU_FILTERS) + " --frames 3 --workers 0 --png " + quoted(m_dir / mode) +
                          " --snapshots 0,1,2 --summary --render " + mode + " >" + quoted(m_dir / "out.txt"),
                      errors),
                  0)
            << errors;
    }
    const std::string summary = readFile(m_dir / "out.txt");
    EXPECT_GE(summaryValue(summary, "gpu-filtered"), 10) << summary;
    for (int frame : {0, 1, 2}) {
        SCOPED_TRACE(frame);
        const Picture cpu = readPng(m_dir / "cpu" / frameName(frame));
        const Picture gpu = readPng(m_dir / "gpu" / frameName(frame));
        ASSERT_FALSE(cpu.rgb.empty());
        EXPECT_EQ(frameDifference(cpu, gpu, 32, 64), "");
        // The mean over the pixels either frame draws off the background.
        const uint8_t background[3] = {0x20, 0x30, 0x40};
        double sum = 0;
        long long covered = 0;
        for (int y = 0; y < cpu.height; ++y)
            for (int x = 0; x < cpu.width; ++x) {
                if (!std::memcmp(cpu.at(x, y), background, 3) && !std::memcmp(gpu.at(x, y), background, 3))
                    continue;
                ++covered;
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(cpu.at(x, y)[c]) - int(gpu.at(x, y)[c]));
            }
        ASSERT_GT(covered, 20000) << "the sprites cover the stage";
        EXPECT_LE(sum / double(3 * covered), 2.0);
    }
}

// The demo as the bundle's main movie, loaded through the player's stream:
// the same player frame step plays the same frames, and each frame line
// shows the dirty rectangles its display update drew (the spinner, the
// curve and the counter change on every frame of the demo).
// By default the GPU renderer draws the demo's shapes and morphs itself
// (--cpu-shapes: the rasteriser), from their tessellated records through a
// four-sample layer. Its
// edges differ from the rasteriser's sixteen sub-samples by more than
// framediff's edge bound (and a few interior pixels along its curves by
// more than 2), so the run is held to what catches shapes drawn wrong or
// not at all: every frame draws shapes on the GPU, and the pixels over
// framediff's bounds stay a small share of the frame and of its edges.
TEST_F(DemoRun, GpuShapesDrawTheDemosShapesOnTheGpu)
{
    std::string errors;
    long long drawn[2] = {};
    for (int with : {0, 1}) {
        const std::filesystem::path dir = m_dir / (with ? "gpu-shapes" : "gpu");
        ASSERT_EQ(run(quoted(QX_DEMO) + " --frames 40 --workers 0 --png " + quoted(dir) + " --snapshots 1,30 --summary --render gpu" +
                          (with ? "" : " --cpu-shapes") + " >" + quoted(m_dir / "out.txt"),
                      errors),
                  0)
            << errors;
        drawn[with] = summaryValue(readFile(m_dir / "out.txt"), "gpu-shapes");
    }
    ASSERT_EQ(run(quoted(QX_DEMO) + " --frames 40 --workers 0 --png " + quoted(m_dir / "cpu") + " --snapshots 1,30 --render cpu >" +
                      quoted(m_dir / "out.txt"),
                  errors),
              0)
        << errors;
    EXPECT_GE(drawn[1], drawn[0] + 40);
    for (int frame : {1, 30}) {
        SCOPED_TRACE(frame);
        const Picture cpu = readPng(m_dir / "cpu" / frameName(frame));
        const Picture gpu = readPng(m_dir / "gpu-shapes" / frameName(frame));
        const std::vector<uint32_t> a = wordsOf(cpu), b = wordsOf(gpu);
        render::FrameComparison result;
        std::string error;
        ASSERT_TRUE(render::compareFrames({cpu.width, cpu.height, a}, {gpu.width, gpu.height, b}, 2, 64, result, error)) << error;
        EXPECT_LE(result.interiorOver * 2000, result.pixels) << result.interiorOver << " interior pixels over";
        EXPECT_LE(result.edgeOver * 50, result.edgePixels) << result.edgeOver << " of " << result.edgePixels << " edge pixels over";
    }
}

// gpu mode as it is by default: the GPU renderer draws the shapes and
// morphs of the movie itself, from their definitions, through a layer of
// four samples a pixel (the most llvmpipe's screen modes offer) at twice
// the frame's size, scaled down as it ends: sixteen samples, as the
// rasteriser's sixteen sub-samples, placed otherwise. Their places are not
// what keeps a few edge pixels past framediff's edge bound (64): drawn on
// the rasteriser's own grid (one sample a sub-sample at four times the
// size, each sub-row taken at its top) the demo had more of them. They lie
// where the rasteriser's geometry leaves the exact one: its offset curves
// of a wide stroke around a tight curve (the flower's petal tips, frame 1)
// and curve edges taken at the first step past each sub-row (the sun's
// ring, a quarter of a pixel off near its top); at most of them the GPU is
// nearer cairo's picture of the same scene than the rasteriser is. The
// GPU reads the rasteriser's own gradient ramps, one entry a pixel at its
// corner as the rasteriser does. Each case is held to what it measures (llvmpipe): its
// largest interior and edge differences, and its edge pixels over 64 (per
// ten thousand edge pixels, or a count for each of the demo's frames). A
// shape misplaced by a pixel, drawn in the wrong colour or not at all
// breaks these, and so did the GPU moving a curve's end with the snapped
// side beside it (the demo's rounded button: 60, 29 and 29 pixels over 64,
// the largest 113, 103, 103; now 51, 20, 20, largest 113, 87, 87).
TEST_F(DemoRun, GpuModeDrawsMovieShapesOnTheGpuWithinTheSampleBounds)
{
    const fs::path shapes = m_dir / "shapes.qvx", morphs = m_dir / "morphs.qvx", texts = m_dir / "static-text.qvx";
    for (const auto& [path, bytes] : {std::pair {shapes, shapesMovie()}, {morphs, morphRatiosMovie()}, {texts, staticTextMovie()}})
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    struct Case {
        const char* name;
        std::string movie;
        const char* frames;
        std::vector<int> compared;
        long long gpuShapes;   // at least
        int interiorMax;       // the largest interior difference allowed
        int edgeMax;           // the largest edge difference allowed
        int edgeOverPer10000;  // edge pixels over 64 allowed, per 10,000
        // Or a count for each compared frame.
        std::vector<int> edgeOverMost = {};
        const char* gpuOptions = "";
        long long staticTexts = 0;   // static texts whose glyphs the GPU drew, at least
    } cases[] = {
        // Fills, gradients, strokes with every cap and joint, a curved
        // stroke, a morph. Measured: interior 0, edges 63, none over 64.
        // Edges 75 and 0.7 per 10,000 (2 pixels, one beside each curve's
        // flat stretch, which the rasteriser's walk reads in steps) while
        // the curve's sides moved half a step and half a sub-row along the
        // unbiased curve instead of onto the walk's own staircase of the
        // edges it makes of them. 1.4 per 10,000 while the square
        // caps lay half the exact width past the exact side ends (two more
        // at the 8 px stroke's start cap, 68: the stroker's cap is square to
        // its rounded side ends, tilted 4 degrees); edges 99, 6.4 per
        // 10,000 while the curve's top kept the
        // exact offset (10 pixels), the morph's round joins took one radius
        // (2) and the sides' reading left out the edge builder's halving of
        // wide curves (2); edges 100, 42 per 10,000 while curved strokes took
        // the exact offset and curves were flattened to an eighth of a pixel;
        // interior 4, 347 pixels over 2 across both gradients, while the GPU
        // built its own ramp, rounding, and read each pixel at its centre
        // from two blended texels.
        {"shapes", shapes.string(), "2", {1}, 5, 0, 64, 0},
        // Bitmap-filled shapes scaled, turned and colour-transformed.
        // Measured: interior 1 (the colour-transformed picture's rounding),
        // edges 49, none over (interior 3 and edges 51 while the GPU sampled
        // the picture at each of its fragments through the texture's own
        // filter, rounding: the translucent picture's greens 2-3 over).
        {"bitmap fills", QX_GPU_PICTURES, "3", {1, 2}, 5, 1, 54, 0},
        // Its shapes are translucent over a gradient, away from their
        // edges within framediff's interior bound. Layers drawn through
        // dirty rectangles once took rows of what a pooled layer held past
        // the rectangle (a row at y 528 off by 10 on frames 30 and 90).
        // Its Graphics drawings (the sky, the panel, the curve to the
        // pointer and its dot) are drawn by the GPU too, the curve from the
        // rasteriser's edges of it. While the GPU stroked the curve's centre
        // line itself, its nearly straight strokes lay up to half a pixel
        // right of the rasteriser's and the wide stroke's round end 2.6
        // pixels below (interior max 31, 2, 48; 69, 157 and 117 edge pixels
        // over 64). The movie shapes' curved strokes follow the rasteriser's
        // offset curves, flattened to a sixteenth of a pixel, their sides
        // where the rasteriser's walk reads them: with the exact offset, an
        // eighth and the sides where they are, 51, 20, 20 edge pixels were
        // over 64 (30, 14, 14 with the offsets alone; 14, 2, 2 with the
        // sixteenth). Measured on frames 1, 30 and 90: interior 2, 2, 2;
        // edges 61, 61, 61, none over 64. Edges 70, 62, 62 with 1, 0, 0
        // over (the spinner's stroke near a petal's tip, a quarter of a
        // pixel down and right of the rasteriser's) while the sides moved
        // along the unbiased curve: the walk's steps drift off it, 0.9-1.6
        // sub-samples there, and the sides now follow the walk's own
        // reading of the stroker's edges. While round joins
        // reached to half the exact width, 79 on frame 1 and 3 over (two
        // where its petals meet); while translucent fills were drawn
        // unordered, frame 1's interior 3 (a pixel of the spinner's fill
        // where two of its triangles meet, blended twice).
        {"the demo", QX_DEMO, "120", {1, 30, 90}, 120, 2, 62, 0},
        // Distance-field text (the atlas) and outline text of embedded
        // fonts beside a device-font field. Measured: interior 0, edges 2.
        {"text", QX_GPU_TEXT, "4", {1, 2, 3}, 9, 0, 4, 0},
        // Measured: equal.
        {"text fields", QX_TEXT_FIELDS, "3", {1, 2}, 0, 0, 0, 0},
        // Device-font runs from their textures over a bar the renderer
        // draws. Measured: interior 0, edges 2 (the bar's), none over.
        {"device text", QX_GPU_DEVICE_TEXT, "4", {1, 2, 3}, 4, 0, 4, 0},
        // One morph at ratios 0, 0.3 and 1: gradient fills and outlines of
        // 6 pixels into 2. Measured: interior 1, edges 68 with 1 pixel over
        // 64, at a lens's sharp tip, where the outline's two curves meet;
        // 78 with 10 over (3, 4 and 2 at the three ratios, all at the tips)
        // while the curves' sides moved along the unbiased curve.
        {"morphs", morphs.string(), "2", {1}, 3, 1, 69, 0, {1}},
        // Static text in an embedded font, large, small and translucent,
        // turned, and four translucent boxes of one run overlapping: its
        // outline glyphs drawn by the GPU from the rasteriser's own edges
        // of them, each run one even-odd fill (equal frames while the
        // rasteriser drew them). Measured: interior 1, edges 3, none over
        // 64 of 6,843; interior 136 with 252 pixels over 2 and 249 edge
        // pixels over 64 while each glyph was a cached shape of its own
        // (the boxes' overlaps filled once, where the rasteriser's one
        // rule for the run leaves them empty).
        {"static text", texts.string(), "2", {1}, 3, 1, 3, 0, {0}, "", 3},
        // The project's other test movies whose shapes and text gpu mode
        // draws, each held to what it measures. Rows of 450 small moving
        // squares: interior 0, edges 1.
        {"moving rows", QX_MOVING_ROWS, "3", {1, 2}, 450, 0, 1, 0},
        // Moving and recoloured rectangles in a sprite: equal.
        {"regions", QX_REGIONS, "4", {1, 2, 3}, 14, 0, 0, 0},
        // A button's four states: equal.
        {"button states", QX_BUTTON_STATES, "4", {1, 2, 3}, 8, 0, 0, 0},
        // A sprite's frames (frame 2 shows none of them): interior 1,
        // edges 33 and 29.
        {"three frames", QX_THREE_FRAMES, "4", {1, 3}, 4, 1, 33, 0},
        // Shapes a document class's sprites show: equal.
        {"pointer log", QX_POINTER_LOG, "3", {1, 2}, 5, 0, 0, 0},
        // Text lines beside scripted shapes: interior 0, edges 49.
        {"outline shapes", QX_CFF_SHAPES, "3", {1, 2}, 8, 0, 49, 0},
        // 2,000 distance-field glyphs in twenty fields: interior 0, edges 2.
        {"glyph text", QX_GLYPH_TEXT, "3", {1, 2}, 40, 0, 2, 0},
        // The same 2,000 glyphs as twenty static texts of outline glyphs,
        // 10 pixels high, moved by a pixel in each frame (whole
        // sub-samples: the text's paths are kept). Measured on frames 1
        // and 2: interior 0, edges 1 of 87,060 edge pixels. Edges 77 with
        // 920 over 64 (1.1 %) while each glyph was a cached shape of its
        // own, nearly all on the rows of the lowercase letters' tops (the
        // x-height at 14.5 pixels above the baseline's 20): the GPU
        // covered the curves' tops a quarter pixel higher than the
        // rasteriser, whose points lie on whole sub-samples (a quarter
        // pixel) and whose walk leaves out the sub-row a curve turning
        // level only enters.
        {"static glyph text", QX_STATIC_GLYPH_TEXT, "3", {1, 2}, 40, 0, 1, 0, {0, 0}, "", 40},
        // Device-font fields beside a shape: equal.
        {"classic device text", QX_DEVICE_TEXT, "3", {1, 2}, 1, 0, 0, 0},
        // The lab's sheet of symbols (sprites of strokes, gradients,
        // fields). Measured on frames 0 and 1: interior 9 and 9, edges 175
        // and 109 with 26 and 23 pixels over 64, all in the GPU's
        // shapes (with --cpu-shapes the frames are equal); 62 and 60 over
        // while the fills' curves lay on the exact curve, not on the
        // staircase the walk's steps paint, and curved hairlines' lines on
        // the curve, not half way between the sides the stroker gives them
        // (51 and 48 with the fills read alone, 37 and 35 with the
        // hairlines alone). The interior ones are
        // solid fills thinner than a sub-row: the ruler's ticks (ink a
        // ninth of a pixel tall; the rasteriser reads four rows of samples
        // a pixel, at the sub-rows' tops, and drops most ticks, the GPU's
        // samples lie on eight rows and show most: one sample of sixteen,
        // 9 levels) and the cooler light's 0.7-pixel bar (3 of 4 sub-rows
        // against 5 of 8 sample rows, 4 levels along it). Frame 0's edge
        // pixels over 64: 18 on the round icons' 1.5-pixel rims a few
        // pixels short of where two of their curves meet (near 45 degrees,
        // the GPU's outline 0.3-0.4 pixels inside), 23 along the flat tops
        // of ellipses (12 a fill's, 11 a stroke's outer side; counted
        // before the fills' curves were read), 16 at the
        // small rounded corners of 1-1.5-pixel outlines, and 5 of a
        // hairline around a 1.7-pixel circle whose left side lies 0.06
        // pixels right of a pixel boundary (the rasteriser draws it in the
        // column left of it: 175; frame 1 moves it, 2 pixels). While the
        // copy of a shape layer onto the screen took its texture
        // coordinates in medium precision (half a texel at 1,136 rows), a
        // copy of part of the layer read the row beside each one in
        // places: frame 1 (its repainted area 14-421) showed the burner
        // bars at y 415-418 a pixel lower than frame 0 did (interior 14,
        // edges 157, 720 over).
        {"lab sheet", QX_LAB_SHEET, "2", {0, 1}, 780, 9, 175, 0, {26, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        const std::string summary = runCpuAndGpu(c.movie, c.frames, c.compared, m_dir / c.name, c.gpuOptions, errors);
        ASSERT_FALSE(summary.empty()) << errors;
        EXPECT_NE(summary.find(" screen=gpu "), std::string::npos) << summary;
        EXPECT_GE(summaryValue(summary, "gpu-shapes"), c.gpuShapes) << summary;
        EXPECT_GE(summaryValue(summary, "gpu-static-texts"), c.staticTexts) << summary;
        for (size_t k = 0; k < c.compared.size(); ++k) {
            const int frame = c.compared[k];
            SCOPED_TRACE(frame);
            const Picture cpu = readPng(m_dir / c.name / "cpu" / frameName(frame));
            const Picture gpu = readPng(m_dir / c.name / "gpu" / frameName(frame));
            ASSERT_FALSE(cpu.rgb.empty());
            const std::vector<uint32_t> a = wordsOf(cpu), b = wordsOf(gpu);
            render::FrameComparison r;
            std::string error;
            ASSERT_TRUE(render::compareFrames({cpu.width, cpu.height, a}, {gpu.width, gpu.height, b}, 2, 64, r, error)) << error;
            const std::string seen = "interior max " + std::to_string(r.maxInteriorDelta) + " over " + std::to_string(r.interiorOver) +
                                     ", edge max " + std::to_string(r.maxEdgeDelta) + " over " + std::to_string(r.edgeOver) +
                                     " of " + std::to_string(r.edgePixels);
            EXPECT_GT(r.edgePixels, 0) << "the frame shows something";
            EXPECT_LE(r.maxInteriorDelta, c.interiorMax) << seen;
            EXPECT_LE(r.maxEdgeDelta, c.edgeMax) << seen;
            if (c.edgeOverMost.empty())
                EXPECT_LE(r.edgeOver * 10000, c.edgeOverPer10000 * r.edgePixels) << seen;
            else
                EXPECT_LE(r.edgeOver, c.edgeOverMost[k]) << seen;
        }
    }
    // The morph's fill at its start and half-way, in both modes: a morph
    // placed past its start is drawn in its interpolated colour.
    for (const char* mode : {"cpu", "gpu"}) {
        SCOPED_TRACE(mode);
        const Picture frame = readPng(m_dir / "shapes" / mode / frameName(1));
        ASSERT_FALSE(frame.rgb.empty());
        const struct {
            int x;
            uint8_t r, g, b;
        } fills[] = {{80, 64, 192, 255}, {480, 160, 128, 192}};
        for (const auto& f : fills) {
            const uint8_t* p = frame.at(f.x, 410);
            EXPECT_NEAR(p[0], f.r, 2) << "x " << f.x;
            EXPECT_NEAR(p[1], f.g, 2) << "x " << f.x;
            EXPECT_NEAR(p[2], f.b, 2) << "x " << f.x;
        }
    }
}

// Thin strokes in gpu mode against the rasteriser, cell by cell: widths of
// 1 to 4 pixels on rectangle outlines a fraction of a pixel off the grid and
// on slanted lines. The rasteriser moves long horizontal and vertical 1-3
// pixel strokes onto pixel centres (2 pixels: boundaries), each side across
// itself only; the GPU must do the same, join the sides' ends as the
// rasteriser does, and draw the corners of its 2-pixel outlines, or whole
// rows of pixels differ by half the stroke's contrast. Measured (llvmpipe):
// at most 6 pixels over 64 in a cell, largest 95, the 3-pixel outlines none
// over (largest 54); 8 over (largest 108) at their round-join corners while
// the GPU moved each corner both ways and drew one join there; without the
// snaps 428-434 pixels over in the cells the rasteriser moves, without the
// hairline ends 202 at 2-pixel corners, and with four samples instead of
// sixteen 59 along the 4-pixel slant.
// Pixel-hinted strokes 1.5-4.5 pixels wide: the rasteriser cuts them to
// whole pixels and puts every point on the grid, and so must the GPU;
// measured at most 2 pixels over 64 a cell (largest 94), 4-221 over
// (largest 203) while the GPU drew them unhinted. The hinted curves below
// the rows (their control near their end): at most 4 over (largest 81,
// the 1 px hairline; 108 while hairlines ended in squares for round caps);
// 22 and 26 over (largest 121 and 135) at 3 and 4 px
// while the GPU moved their points by their share of the polyline's length
// and left the mesh's second side where it was.
// Moved sides going on into curves and slants: the rasteriser moves the
// side alone and joins it to the edge beside it, so the GPU must leave that
// edge where it is. Measured at most 21 pixels over 64 a cell (largest 108;
// the most in the unmoved 4-pixel row: curved strokes themselves differ
// that much), 203 in all; 313 in all, up to 32 a cell and largest 135,
// while the GPU moved the edges beside with the side (19-32 at the 1, 2
// and 3-pixel rounded rectangles and triangles, where they now have 0-17).
// Curved mesh strokes on the stroker's own offset sides where its walk reads
// them, and curves flattened to a sixteenth of a pixel: in all three movies
// every cell's largest difference at most 95; thin at most 6 over a cell,
// 20 in all; hinted 2 and 12; junctions 9 and 42 (21 and 203 before).
// The thin rows with bevel and miter joints: the stroker joins sides that
// snap apart round whatever the joint, and so must the GPU; measured 23 and
// 25 over in all, none in the 3 px outlines, where with a bevel or miter
// drawn at the corner moved both ways they had 6-9 over a cell, largest
// 175 and 189.
// GPU hairlines (1 and 2 px, GL lines) split their corners as the meshes
// do: each side's line moved across itself only, the ends bridged and
// joined round at the incoming end whatever the joint, a closed outline's
// last and first ends capped (1 px: not at all, the stroker joins ends
// nearer than 5 sub-samples straight). Measured: largest 94 in every thin
// movie, 16, 14 and 14 over in all (thin, bevel, miter), junctions 41; 20,
// 23 and 25 (largest 95, 108, 162: the miter's tip) while they drew one
// join at a corner moved both ways, and 19, 17 and 17 with 1 px closing
// corners capped round.
// Curved mesh sides on the walk's own reading of the stroker's edges (its
// steps drift off the curve, and a rising curve's edges run against the
// side's order): thin, bevel and miter 13, 11 and 11 over in all, the
// curves' 3 px cell none (largest 40), junctions 40; 16, 14, 14, 3
// (largest 67) and 41 while the sides moved half a step and half a sub-row
// along the unbiased curve.
TEST_F(DemoRun, GpuModeStrokesThinLinesOnThePixelsTheRasteriserDoes)
{
    const struct {
        std::string name;
        std::vector<uint8_t> bytes;
        int rows;            // of cells, the curves' row included
        int cellOverMost;    // pixels over 64 a cell
        int totalOverMost;   // in all the cells (-1: no bound)
        int largestMost = 100;
    } movies[] = {{"thin", thinStrokesMovie(false), 5, 7, 14},
                  {"hinted", thinStrokesMovie(true), 5, 3, 14},
                  {"junctions", junctionStrokesMovie(), 4, 10, 41},
                  {"thin bevel", thinStrokesMovie(false, 0x10), 5, 7, 12},
                  {"thin miter", thinStrokesMovie(false, 0x20), 5, 7, 12}};
    for (const auto& [name, bytes, rows, cellOverMost, totalOverMost, largestMost] : movies) {
        SCOPED_TRACE(name);
        const fs::path movie = m_dir / (name + ".qvx");
        std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::string errors;
        const std::string summary = runCpuAndGpu(movie.string(), "2", {1}, m_dir / name, "", errors);
        ASSERT_FALSE(summary.empty()) << errors;
        EXPECT_GE(summaryValue(summary, "gpu-shapes"), 4) << summary;
        const Picture cpu = readPng(m_dir / name / "cpu" / frameName(1));
        const Picture gpu = readPng(m_dir / name / "gpu" / frameName(1));
        ASSERT_FALSE(cpu.rgb.empty());
        ASSERT_FALSE(gpu.rgb.empty());
        int total = 0;
        // Row 4 (the thin movies' curves, 80 pixels high): a cell a width.
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < (row < 4 ? 6 : 4); ++column) {
                int largest = 0, over = 0, inked = 0;
                for (int y = 100 * row; y < std::min(100 * row + 100, 480); ++y)
                    for (int x = 100 * column; x < 100 * column + 100; ++x) {
                        int d = 0;
                        for (int k = 0; k < 3; ++k)
                            d = std::max(d, std::abs(int(cpu.at(x, y)[k]) - int(gpu.at(x, y)[k])));
                        largest = std::max(largest, d);
                        over += d > 64;
                        inked += cpu.brightness(x, y) > 3 * 64;
                    }
                SCOPED_TRACE(::testing::Message() << (row < 4 ? row + 1 : column + 1) << " px, row " << row << ", column " << column << ": max " << largest << ", " << over
                                                  << " pixels over 64, " << inked << " inked");
                EXPECT_GT(inked, 100);
                EXPECT_LE(largest, largestMost);
                // The plain 3 px outlines' corners (every joint), drawn as
                // the rasteriser's stroker joins sides that snap apart.
                EXPECT_LE(over, name.rfind("thin", 0) == 0 && row == 2 && column < 4 ? 1 : cellOverMost);
                total += over;
            }
        }
        if (totalOverMost >= 0) {
            EXPECT_LE(total, totalOverMost);
        }
    }
}

// Render mode "gpu" in an SDL2 window: the gpu-mode screen is a GL context
// on the window's display presenting into it, and the frames read back
// from it equal the headless ones. Run under Xvfb by window-gpu.sh;
// skipped without a display.
TEST_F(DemoRun, InAWindowGpuModeShowsTheHeadlessFrames)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-gpu.sh runs this under Xvfb";
    std::string errors;
    for (const char* where : {"headless", "window"}) {
        const std::string window = std::string(where) == "window" ? " --window" : "";
        ASSERT_EQ(run(quoted(QX_DEMO) + " --frames 31 --workers 0 --render gpu --summary --png " + quoted(m_dir / where) +
                          " --snapshots 1,30" + window + " >" + quoted(m_dir / (std::string(where) + ".txt")),
                      errors),
                  0)
            << errors;
        const std::string summary = readFile(m_dir / (std::string(where) + ".txt"));
        EXPECT_NE(summary.find(" screen=gpu "), std::string::npos) << where << ": " << summary;
        EXPECT_GT(summaryValue(summary, "gpu-shapes"), 0) << where << ": " << summary;
    }
    for (int frame : {1, 30}) {
        SCOPED_TRACE(frame);
        const std::string shown = readFile(m_dir / "window" / frameName(frame));
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown == readFile(m_dir / "headless" / frameName(frame))) << "the window's frame differs";
    }
}

// A shape whose GPU draw fails (too many edges for the GPU's indices)
// between two the GPU draws: what the GPU layer holds goes to the screen,
// the rasteriser paints the failed shape, and the next shape is drawn over
// it. The frame shows all three where "cpu" does.
TEST_F(DemoRun, GpuModePaintsAShapeWhoseGpuDrawFailedInSoftware)
{
    const fs::path movie = m_dir / "failed.qvx";
    {
        const std::vector<uint8_t> bytes = failedDrawMovie();
        std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string errors;
    const std::string summary = runCpuAndGpu(movie.string(), "2", {1}, m_dir / "failed", "", errors);
    ASSERT_FALSE(summary.empty()) << errors;
    EXPECT_GE(summaryValue(summary, "gpu-shapes"), 2) << summary;
    const Picture cpu = readPng(m_dir / "failed" / "cpu" / frameName(1));
    const Picture gpu = readPng(m_dir / "failed" / "gpu" / frameName(1));
    ASSERT_FALSE(gpu.rgb.empty());
    const struct {
        int x, y;
        uint8_t r, g, b;
    } points[] = {
        {50, 50, 40, 200, 80},    // the green square, on the GPU
        {130, 80, 255, 0, 0},     // a grid square, painted in software
        {132, 80, 24, 32, 48},    // between grid squares
        {400, 401, 255, 0, 0},    // another, past the yellow square
        {250, 250, 250, 220, 40}, // the yellow square over the grid
    };
    for (const auto& p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        for (const Picture* frame : {&cpu, &gpu}) {
            EXPECT_NEAR(frame->at(p.x, p.y)[0], p.r, 2);
            EXPECT_NEAR(frame->at(p.x, p.y)[1], p.g, 2);
            EXPECT_NEAR(frame->at(p.x, p.y)[2], p.b, 2);
        }
    }
    EXPECT_EQ(frameDifference(cpu, gpu, 2, 64), "");
}

TEST_F(DemoRun, TheBundlesMainMoviePlaysTheSameFramesThroughThePlayersStream)
{
    ASSERT_EQ(headless(m_dir / "movie", "1,30,90"), 0);
    fs::create_directories(m_dir / "sandbox" / "bundle");
    fs::copy_file(QX_DEMO, m_dir / "sandbox" / "bundle" / "main.qvx");
    std::string errors;
    ASSERT_EQ(run("--sandbox " + quoted(m_dir / "sandbox") + " --frames 120 --png " + quoted(m_dir / "bundle") +
                      " --snapshots 1,30,90 >" + quoted(m_dir / "lines.txt"),
                  errors),
              0)
        << errors;
    for (int frame : { 1, 30, 90 }) {
        const std::string bundle = readFile(m_dir / "bundle" / frameName(frame));
        ASSERT_FALSE(bundle.empty()) << frame;
        EXPECT_TRUE(bundle == readFile(m_dir / "movie" / frameName(frame))) << "frame " << frame << " differs between the modes";
    }
    std::istringstream lines(readFile(m_dir / "lines.txt"));
    int frames = 0;
    for (std::string line; std::getline(lines, line); ++frames) {
        const size_t at = line.find(" dirty=");
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_GT(std::atoi(line.c_str() + at + 7), 0) << line;
    }
    EXPECT_EQ(frames, 120);
}

// The button's plate is at (60, 670)-(180, 726), the diamond's centre at
// (880, 620). Frames run every 1000/60 ms; a line runs after the last frame
// due before its time.
TEST_F(DemoRun, AClickOnTheButtonAndADragShowInTheFramesThatFollow)
{
    writeFile(m_dir / "input.txt",
              "100 mouse 1 120 698\n"    // over the button, after frame 5
              "210 mouse 3 120 698\n"    // pressed after frame 12
              "410 mouse 4 120 698\n"    // released after frame 24: a click
              "600 mouse 1 880 620\n"
              "650 mouse 3 880 620\n"    // the diamond taken
              "700 mouse 1 800 560\n"
              "750 mouse 1 700 500\n"
              "800 mouse 4 700 500\n");  // and let go 180 pixels left, 120 up
    ASSERT_EQ(headless(m_dir / "in", "5,18,30,60,90", "--input " + quoted(m_dir / "input.txt")), 0);
    const Picture up = readPng(m_dir / "in" / frameName(5));
    const Picture down = readPng(m_dir / "in" / frameName(18));
    const Picture over = readPng(m_dir / "in" / frameName(30));
    const Picture dragged = readPng(m_dir / "in" / frameName(60));
    const Picture later = readPng(m_dir / "in" / frameName(90));
    ASSERT_FALSE(up.rgb.empty() || down.rgb.empty() || over.rgb.empty() || dragged.rgb.empty() || later.rgb.empty());
    // The plate beside the pause sign: darker while pressed, lighter while the pointer is over it.
    EXPECT_LT(down.brightness(75, 698), up.brightness(75, 698));
    EXPECT_GT(over.brightness(75, 698), up.brightness(75, 698));
    // The diamond moved with the pointer and stayed where it was let go.
    EXPECT_TRUE(up.yellow(880, 620));
    EXPECT_FALSE(dragged.yellow(880, 620));
    // (Its centre holds the curve's white end, where the pointer let go.)
    EXPECT_TRUE(dragged.yellow(725, 500) && dragged.yellow(700, 525));
    EXPECT_TRUE(later.yellow(725, 500) && later.yellow(700, 525));
    // The click stopped the spinner near (759, 341): its upper petals hold still.
    bool petals = false;
    for (int y = 240; y < 330 && !petals; ++y) {
        for (int x = 640; x < 880 && !petals; ++x)
            petals = dragged.pink(x, y);
    }
    EXPECT_TRUE(petals);
    EXPECT_TRUE(dragged.sameBox(later, 640, 240, 880, 330));
}

// Frame 1's vector part, exported by qvxrun as a scene (everything but the
// emblem bitmap at (868, 40), 128 pixels square, and the counter's text
// over its panel at (14, 14), 170 by 60), painted by cairo. Where
// cairo's picture is flat (no channel varies by more than 6 over a pixel's
// 3x3 neighbourhood: away from every edge, the gradient sky included), the
// rasteriser's picture of the same scene and the player's frame itself are
// within 3 levels of it, the rasteriser's interior tolerance for gradients
// and blends against cairo. Strokes are held to coverage, not pixels, by the
// rasteriser's own cairo tests: one pixel in 10,000 may differ more (the
// translucent 12-pixel stroke of the curve turns tightly near the pointer,
// where a few pixels differ by up to 33).
TEST_F(DemoRun, FrameOnesVectorPartAsASceneMatchesCairo)
{
    ASSERT_EQ(headless(m_dir / "scene", "1", "--scene " + quoted(m_dir / "scene")), 0);
    rasterscene::Scene scene;
    std::string error;
    ASSERT_TRUE(rasterscene::readScene(readFile(m_dir / "scene" / "frame-0001.json"), scene, error)) << error;
    EXPECT_EQ(scene.width, 1024);
    EXPECT_EQ(scene.height, 768);
    EXPECT_GT(scene.items.size(), 10u);
    const Picture frame = readPng(m_dir / "scene" / frameName(1));
    ASSERT_EQ(frame.width, 1024);
    const rasterscene::oracle::Image cairo = rasterscene::oracle::paintWithCairo(scene);
    const rasterscene::PaintResult ours = rasterscene::paintScene(scene);
    auto channel = [](uint32_t argb, int k) { return int((argb >> (16 - 8 * k)) & 0xff); };
    auto flat = [&](int x, int y) {
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    lo = std::min(lo, channel(cairo.at(x + dx, y + dy), k));
                    hi = std::max(hi, channel(cairo.at(x + dx, y + dy), k));
                }
            if (hi - lo > 6)
                return false;
        }
        return true;
    };
    struct Tally {
        int mismatches = 0, worst = 0;
        std::string first;
        void add(int x, int y, int gap)
        {
            worst = std::max(worst, gap);
            if (gap > 3 && mismatches++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    } rasteriser, player;
    int compared = 0;
    for (int y = 1; y < 767; ++y) {
        for (int x = 1; x < 1023; ++x) {
            if ((x >= 866 && x < 998 && y >= 38 && y < 170) || (x >= 12 && x < 186 && y >= 12 && y < 76) || !flat(x, y))
                continue;
            ++compared;
            int scene = 0, frameGap = 0;
            for (int k = 0; k < 3; ++k) {
                scene = std::max(scene, std::abs(channel(ours.pixel(x, y), k) - channel(cairo.at(x, y), k)));
                frameGap = std::max(frameGap, std::abs(int(frame.at(x, y)[k]) - channel(cairo.at(x, y), k)));
            }
            rasteriser.add(x, y, scene);
            player.add(x, y, frameGap);
        }
    }
    EXPECT_GT(compared, 1024 * 768 * 3 / 4);
    EXPECT_LE(rasteriser.mismatches, compared / 10000) << "first at " << rasteriser.first << ", worst " << rasteriser.worst;
    EXPECT_LE(player.mismatches, compared / 10000) << "first at " << player.first << ", worst " << player.worst;
}

// The diamond's centre is kept 50 pixels inside the stage, whatever the
// pointer does: dragged past the bottom right corner it stops at (974, 718),
// past the left edge at x 50; let go, it stays.
TEST_F(DemoRun, TheDraggedDiamondKeepsInsideItsBounds)
{
    writeFile(m_dir / "input.txt",
              "100 mouse 1 880 620\n"
              "150 mouse 3 880 620\n"    // taken at its centre
              "200 mouse 1 1010 760\n"   // past the corner, after frame 12
              "300 mouse 1 20 400\n"     // past the left edge, after frame 18
              "350 mouse 4 20 400\n");
    ASSERT_EQ(headless(m_dir / "drag", "15,30", "--input " + quoted(m_dir / "input.txt")), 0);
    const Picture corner = readPng(m_dir / "drag" / frameName(15));
    const Picture left = readPng(m_dir / "drag" / frameName(30));
    ASSERT_FALSE(corner.rgb.empty() || left.rgb.empty());
    EXPECT_EQ(corner.yellowCentre(880, 600, 1024, 768), std::pair(974, 718));
    EXPECT_EQ(left.yellowCentre(0, 300, 200, 500), std::pair(50, 400));
    EXPECT_EQ(left.yellowCentre(880, 600, 1024, 768), std::pair(-1, -1)) << "the diamond left the corner";
}

// The curve's end, a white dot, follows the pointer over content that takes
// no pointer input (the hills, the sky) as well as over the button; a drag
// let go over the hills ends there, so later moves leave the diamond alone.
TEST_F(DemoRun, TheCurveFollowsThePointerOverTheSkyAndADragEndsWhereverItIsLetGo)
{
    writeFile(m_dir / "input.txt",
              "100 mouse 1 100 600\n"    // over the hills, after frame 6
              "300 mouse 1 300 420\n"    // over the sky, after frame 18
              "500 mouse 1 880 620\n"
              "550 mouse 3 880 620\n"    // the diamond taken
              "600 mouse 1 20 400\n"     // held at x 50 while the pointer goes on
              "650 mouse 4 20 400\n"     // let go over the hills, off the diamond
              "700 mouse 1 400 200\n");
    ASSERT_EQ(headless(m_dir / "follow", "10,25,50", "--input " + quoted(m_dir / "input.txt")), 0);
    const Picture hills = readPng(m_dir / "follow" / frameName(10));
    const Picture sky = readPng(m_dir / "follow" / frameName(25));
    const Picture after = readPng(m_dir / "follow" / frameName(50));
    ASSERT_FALSE(hills.rgb.empty() || sky.rgb.empty() || after.rgb.empty());
    const int white = 3 * 220;
    EXPECT_GT(hills.brightness(100, 600), white);
    EXPECT_LT(sky.brightness(100, 600), white) << "the dot left the hills";
    EXPECT_GT(sky.brightness(300, 420), white);
    EXPECT_GT(after.brightness(400, 200), white);
    EXPECT_EQ(after.yellowCentre(0, 300, 200, 500), std::pair(50, 400)) << "the diamond stayed where it was let go";
}

// The demo movie with its zlib body inflated: the plain form, whose tags can be edited.
std::string plainMovie(const std::string& file)
{
    std::string plain = "XVQ" + file.substr(3, 5);
    uint32_t total = uint8_t(file[4]) | uint8_t(file[5]) << 8 | uint8_t(file[6]) << 16 | uint32_t(uint8_t(file[7])) << 24;
    std::string body(total - 8, '\0');
    uLongf length = uLongf(body.size());
    if (uncompress(reinterpret_cast<Bytef*>(body.data()), &length, reinterpret_cast<const Bytef*>(file.data() + 8), uLong(file.size() - 8)) != Z_OK) {
        ADD_FAILURE() << "the demo movie does not inflate";
        return {};
    }
    return plain + body;
}

// A tag of a plain movie: where it starts, its code, header and body length.
struct TagAt {
    size_t at;
    unsigned code;
    size_t header;
    size_t length;
};

// The movie's own tags (a sprite's tags are inside its body), up to and
// with the first End or the last whole header.
std::vector<TagAt> tagsOf(const std::string& plain)
{
    std::vector<TagAt> tags;
    const int bits = uint8_t(plain[8]) >> 3;
    size_t at = 8 + size_t((5 + 4 * bits + 7) / 8) + 4;
    while (at + 2 <= plain.size()) {
        const unsigned word = uint8_t(plain[at]) | uint8_t(plain[at + 1]) << 8;
        TagAt tag { at, word >> 6, 2, word & 63 };
        if (tag.length == 63) {
            if (at + 6 > plain.size())
                break;
            tag.length = uint8_t(plain[at + 2]) | uint8_t(plain[at + 3]) << 8 | uint8_t(plain[at + 4]) << 16
                       | size_t(uint8_t(plain[at + 5])) << 24;
            tag.header = 6;
        }
        tags.push_back(tag);
        if (tag.code == 0)
            break;
        at += tag.header + tag.length;
    }
    return tags;
}

void putU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

// The first long-form tag's length set far past the end of the movie.
std::string withBadTagLength(std::string plain)
{
    for (const TagAt& tag : tagsOf(plain)) {
        if (tag.header == 6) {
            putU32(plain, tag.at + 2, 0x7ffffff0);
            return plain;
        }
    }
    ADD_FAILURE() << "no long tag";
    return plain;
}

// The spinner's sprite (id 9) without the End tag that closes its tags:
// the sprite's tag and the file are two bytes shorter.
std::string withSpinnerEndCut(std::string plain)
{
    for (const TagAt& tag : tagsOf(plain)) {
        const size_t body = tag.at + tag.header;
        if (tag.code != 39 || tag.header != 6 || tag.length < 6 || (uint8_t(plain[body]) | uint8_t(plain[body + 1]) << 8) != 9)
            continue;
        const size_t end = body + tag.length - 2;
        if (plain.compare(end, 2, std::string(2, '\0')) != 0)
            break;
        plain.erase(end, 2);
        putU32(plain, tag.at + 2, uint32_t(tag.length - 2));
        putU32(plain, 4, uint32_t(plain.size()));
        return plain;
    }
    ADD_FAILURE() << "no spinner sprite ending with End";
    return plain;
}

// The SymbolClass tag binding the document class only, not the emblem's:
// the document constructor's new Emblem() is a BitmapData of 0 x 0 pixels,
// which throws.
std::string withUnboundEmblem(std::string plain)
{
    const size_t at = plain.find(std::string("\x02\x00\x00\x00" "Demo\0", 9));
    if (at == std::string::npos) {
        ADD_FAILURE() << "no SymbolClass of two entries";
        return plain;
    }
    plain[at] = 1;
    return plain;
}

// The emblem's PNG signature wiped: the movie loads, but its bitmap has no pixels.
std::string withBrokenPicture(std::string plain)
{
    const size_t at = plain.find("\x89PNG");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no PNG in the movie";
        return plain;
    }
    plain.replace(at, 4, std::string(4, '\0'));
    return plain;
}

// The spinner's instance name overwritten with "playing", a Boolean of the
// document class: the movie loads and plays, its spinner property stays
// null, and the click on the button (after frame 24) calls stop() on null.
// The run ends there with the script error: frame 20 was written, frame 30
// never is, and there is no summary.
TEST_F(DemoRun, AScriptErrorInALaterFrameEndsTheRun)
{
    std::string plain = plainMovie(readFile(QX_DEMO));
    const size_t at = plain.find(std::string("spinner\0", 8));
    ASSERT_NE(at, std::string::npos);
    plain.replace(at, 7, "playing");
    writeFile(m_dir / "renamed.qvx", plain);
    writeFile(m_dir / "input.txt", "100 mouse 1 120 698\n210 mouse 3 120 698\n410 mouse 4 120 698\n");
    std::string errors;
    EXPECT_EQ(run(quoted(m_dir / "renamed.qvx") + " --frames 120 --png " + quoted(m_dir / "late") + " --snapshots 20,30 --summary --input " +
                      quoted(m_dir / "input.txt") + " >" + quoted(m_dir / "out.txt"),
                  errors),
              1);
    EXPECT_NE(errors.find("renamed.qvx: TypeError: Error #1009"), std::string::npos) << errors;
    EXPECT_TRUE(fs::exists(m_dir / "late" / frameName(20)));
    EXPECT_FALSE(fs::exists(m_dir / "late" / frameName(30)));
    EXPECT_EQ(readFile(m_dir / "out.txt").find("summary:"), std::string::npos);
}

// The spinner's sprite without its End tag: its timeline never learns that
// its tags are all there, so after its 120th frame it waits on that frame
// for more instead of looping; the rest of the movie plays on, and the run
// ends with its summary and a clean teardown (the timelines outlive the
// player's hosts in the last collection). The intact movie's spinner moves
// between frames 130 and 200; the damaged one's holds still.
TEST_F(DemoRun, ASpinnerWithoutItsEndTagHoldsItsLastFrameAndTheRunEndsCleanly)
{
    const std::string plain = plainMovie(readFile(QX_DEMO));
    writeFile(m_dir / "intact.qvx", plain);
    writeFile(m_dir / "endless.qvx", withSpinnerEndCut(plain));
    for (const char* name : { "intact", "endless" }) {
        std::string errors;
        EXPECT_EQ(run(quoted(m_dir / (std::string(name) + ".qvx")) + " --frames 240 --workers 0 --png " +
                          quoted(m_dir / name) + " --snapshots 60,130,200 --summary >" + quoted(m_dir / "out.txt"),
                      errors),
                  0)
            << name << ": " << errors;
        EXPECT_EQ(readFile(m_dir / "out.txt").rfind("summary: frames=240 ", 0), 0u) << name;
    }
    EXPECT_EQ(readFile(m_dir / "intact" / frameName(60)), readFile(m_dir / "endless" / frameName(60)))
        << "the first loop plays as in the intact movie";
    const Picture intact130 = readPng(m_dir / "intact" / frameName(130));
    const Picture intact200 = readPng(m_dir / "intact" / frameName(200));
    const Picture endless130 = readPng(m_dir / "endless" / frameName(130));
    const Picture endless200 = readPng(m_dir / "endless" / frameName(200));
    ASSERT_FALSE(intact130.rgb.empty() || intact200.rgb.empty() || endless130.rgb.empty() || endless200.rgb.empty());
    // Across the spinner's path above the curve, which moves on its own
    // below y = 336 (the spinner's centres run 252 to 772 across, 230 to
    // 370 down, its petals up to 121 pixels out).
    EXPECT_FALSE(intact130.sameBox(intact200, 120, 100, 904, 330));
    EXPECT_TRUE(endless130.sameBox(endless200, 120, 100, 904, 330));
    bool petals = false;
    for (int y = 240; y < 340 && !petals; ++y) {
        for (int x = 440; x < 560 && !petals; ++x)
            petals = endless200.pink(x, y);
    }
    EXPECT_TRUE(petals) << "the spinner still shows, near its last frame's place (498, 293)";
}

TEST_F(DemoRun, CorruptedCopiesEndWithTheLoadersErrorAndACleanExit)
{
    const std::string file = readFile(QX_DEMO);
    ASSERT_EQ(file.substr(0, 3), "CVQ");
    const struct {
        const char* name;
        std::string bytes;
        const char* error;     // what the line says after the path
        const char* id = "";   // and the loader's error id at its end
    } cases[] = {
        { "truncated", file.substr(0, file.size() / 2), "0 of 1 frames in ", " (Error #2036)\n" },
        { "bad tag length", withBadTagLength(plainMovie(file)), "0 of 1 frames in ", " (Error #2036)\n" },
        { "compression byte says lzma", "Z" + file.substr(1), "not a movie", " (Error #2124)\n" },
        { "compression byte says plain", "X" + file.substr(1), "0 of 780 frames in ", " (Error #2036)\n" },
        { "empty", "", "not a movie", " (Error #2124)\n" },
        // Loads that succeed, then a script error. A picture the player
        // gives up on aborts the content, and the counter's TextField made
        // after it refuses to be constructed.
        { "unbound bitmap class", withUnboundEmblem(plainMovie(file)), "ArgumentError: Error #2015" },
        { "broken picture", withBrokenPicture(plainMovie(file)), "Error: Error #2136" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path movie = m_dir / "broken.qvx";
        writeFile(movie, c.bytes);
        std::string errors;
        EXPECT_EQ(run(quoted(movie) + " --frames 10 --summary >" + quoted(m_dir / "out.txt"), errors), 1);
        const std::string line = "qvxrun: " + movie.string() + ": " + c.error;
        EXPECT_NE(errors.find(line), std::string::npos) << errors;
        EXPECT_TRUE(errors.ends_with(c.id)) << errors;
        EXPECT_EQ(readFile(m_dir / "out.txt").find("summary:"), std::string::npos) << "no frame ran";
    }
    std::string errors;
    EXPECT_EQ(run(quoted(m_dir / "missing.qvx") + " --summary", errors), 1);
    EXPECT_NE(errors.find("missing.qvx: cannot read: No such file or directory (Error #2035)"), std::string::npos) << errors;
}

} // namespace
