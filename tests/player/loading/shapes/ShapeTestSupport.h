/*
 * A small movie is written in memory, loaded and advanced by a frame, so that a parser under test
 * can look up characters in a live dictionary. The dump functions then turn what the parser holds
 * into lines of text, so a test can check a whole table or record list with one string comparison.
 * dumpRecords drives the reader forward, and thereby changes the parser's current styles and
 * indices, while the other dumps leave the parser as it is. Matrices are printed in fixed form,
 * which keeps the text exact.
 */
#pragma once
// Shape bodies from the movie writer read by ShapeParser in a movie whose
// dictionary holds a 4x4 bitmap (id 7) and a shape (id 8), and text dumps of
// what the parser made: its styles and its curves.

#include "player/display/character/SCharacter.h"
#include "player/loading/shapes/MorphShapeReader.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/RColor.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tools/qvx/ShapeBodies.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kBitmapId = 7;
constexpr uint16_t kShapeId = 8;
// A bitmap character whose bytes are no image: it never has pixels.
constexpr uint16_t kNoImageBitmapId = 9;

// Pixel (x, y) of the fixture bitmap: red 40x + 20, green 40y + 20, blue 99.
inline qvx::Rgba fixturePixel(int x, int y) { return { uint8_t(40 * x + 20), uint8_t(40 * y + 20), 99, 255 }; }

// The movie pointer is raw and comes from the fixture 'f', so a ShapeMovie has to outlive the
// parsers made with it. It stays null when loading fails, and tests check it before use.
class ShapeMovie {
public:
    explicit ShapeMovie(int32_t version = 10) : f(version)
    {
        qvx::QvxWriter w(uint8_t(version), { 0, 8000, 0, 6000 }, 0x1800);
        qvx::LosslessBitmap bitmap;
        bitmap.width = 4;
        bitmap.height = 4;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                qvx::Rgba p = fixturePixel(x, y);
                // Alpha goes first in each pixel, as the writer is told that this bitmap has an
                // alpha channel.
                bitmap.rows.insert(bitmap.rows.end(), { p.a, p.r, p.g, p.b });
            }
        w.defineBitsLossless(kBitmapId, true, bitmap);
        w.defineShape(1, kShapeId, square());
        const uint8_t noImage[] = { 'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e' };
        w.defineBitsJpeg2(kNoImageBitmapId, noImage);
        w.showFrame().end();
        movie = f.load(w);
        // The definitions come before the first showFrame, so one advance takes in the frame that
        // holds them.
        if (movie)
            movie->advanceFrame();
    }

    RunnerFixture f;
    ScriptPlayer* movie = nullptr;
};

inline std::string hex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// A null colour gives "none". Otherwise the text starts with the layer order, so a dump also shows
// how styles were numbered.
inline std::string dumpColor(const render::RColor* c)
{
    std::ostringstream o;
    if (!c)
        return "none";
    o << "#" << c->layerOrder << " ";
    switch (c->kind) {
    case render::ColorKind::Solid:
        o << "solid " << hex(c->color.toWord()) << (c->seeThrough ? " see-through" : "");
        break;
    case render::ColorKind::Gradient: {
        auto* g = static_cast<const render::GradientData*>(c->kindData);
        // toFixed converts in place, so it works on a copy and the colour itself stays unchanged.
        // The bitmap case does the same.
        render::MATRIX m = g->fillMatrix;
        render::MATRIX::toFixed(m);
        o << "gradient " << g->type << " flags " << int(g->flags) << " focal " << g->focal << " matrix " << m.fx.a << ","
          << m.fx.b << "," << m.fx.c << "," << m.fx.d << "," << m.tx << "," << m.ty << " stops";
        for (int i = 0; i < g->record.count; ++i)
            o << " " << int(g->record.ratios[i]) << ":" << hex(g->record.colors[i]);
        o << (c->seeThrough ? " see-through" : "");
        break;
    }
    case render::ColorKind::Bitmap: {
        // bitmapDataOf takes a non-const reference, hence the cast. The data is just read here.
        const render::BitmapFillData& b = render::bitmapDataOf(const_cast<render::RColor&>(*c));
        render::MATRIX m = b.fillMatrix;
        render::MATRIX::toFixed(m);
        o << "bitmap style " << int(b.style) << " matrix " << m.fx.a << "," << m.fx.b << "," << m.fx.c << "," << m.fx.d << ","
          << m.tx << "," << m.ty << (c->seeThrough ? " see-through" : "");
        break;
    }
    default:
        o << "kind " << int(c->kind);
    }
    return o.str();
}

inline std::string dumpStyles(const ShapeParser& p)
{
    std::ostringstream o;
    // Styles count from 1, since index 0 in a record means no style.
    for (int32_t i = 1; i <= p.fillCount(); ++i)
        o << "fill " << i << ": " << dumpColor(p.fillStyle(i)) << "\n";
    for (int32_t i = 1; i <= p.lineCount(); ++i) {
        const ShapeLineStyle& l = p.lineStyle(i);
        o << "line " << i << ": width " << l.width << " miter " << l.miterLimit << " flags " << l.flags << " "
          << dumpColor(l.color) << "\n";
    }
    o << "bits " << p.fillIndexBits() << " " << p.lineIndexBits() << "\n";
    return o.str();
}

inline std::string dumpCurve(const render::QuadCurve& q)
{
    std::ostringstream o;
    o << (q.isLine ? "line " : "curve ") << q.anchor1.x << "," << q.anchor1.y << " " << q.control.x << "," << q.control.y
      << " " << q.anchor2.x << "," << q.anchor2.y << "\n";
    return o.str();
}

// The records until the end (at most 'limit'): curves, and style changes
// with the indices they leave.
template <class Reader>
std::string dumpRecords(Reader& reader, ShapeParser& p, int limit = 1000)
{
    // Takes the reader and the parser apart, so that records can come from another type while the
    // indices and the failure state are read from p. The tests of plain shapes pass the same
    // parser twice.
    std::ostringstream o;
    render::QuadCurve q;
    for (int n = 0; n < limit; ++n) {
        int r = reader.nextRecord(q);
        if (r == ShapeParser::kEndRecord)
            break;
        if (r == 0)
            o << dumpCurve(q);
        else
            o << "style " << r << " fill0 " << p.fill0 << " fill1 " << p.fill1 << " line " << p.line << "\n";
    }
    // Reports p.failed() whether the loop left at the end record or at the limit.
    o << (p.failed() ? "failed" : "end") << "\n";
    return o.str();
}

// a to d are 16.16, so 65536 is 1.0 and 1 << 15 is 0.5. tx and ty are whole units of the target
// space and are not shifted.
inline render::MATRIX fixedMatrix(int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx, int32_t ty)
{
    render::MATRIX m;
    m.fx = { a, b, c, d };
    m.tx = tx;
    m.ty = ty;
    return m;
}

} // namespace coreplayer::test
