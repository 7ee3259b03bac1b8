/*
 * Turns C++ number lists into script atoms for a test to pass to script calls, then shows what
 * those calls recorded, once as text and once as pixels. Both views start from the owner node's
 * drawing list and go through a static function that takes the list itself, so a list can also be
 * examined without an owner. A missing list is accepted in either view and gives empty text or
 * all-zero pixels. The text shows the recorded commands with their stored values, while the pixels
 * show the result after edge building and rasterising.
 */
#pragma once
// DisplayWorld with what the Graphics tests add: typed vectors and arrays
// as script values, a Shape's graphics, a text dump of a node's drawing
// list, and its pixels painted by the software rasteriser.

#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingList.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/arrays/ArrayObject.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace coreplayer::test {

// Holds only a reference, so it must not outlive the DisplayWorld it is built from.
struct GraphicsWorld {
    DisplayWorld& w;

    qorex::Atom numbers(std::initializer_list<double> values)
    {
        // The vector is created at its final length, so the loop only overwrites existing slots.
        // An empty list gives a vector of length 0, which a caller can still resize with
        // setLength.
        auto* cls = static_cast<qorex::DoubleVectorClass*>(w.top->getBuiltinClass(qorex::BuiltinClassId::VectorDouble));
        qorex::DoubleVectorObject* v = cls->newVector(uint32_t(values.size()));
        uint32_t i = 0;
        for (double x : values)
            v->setAt(i++, x);
        return w.keep(v->atom());
    }
    qorex::Atom ints(std::initializer_list<int32_t> values)
    {
        auto* cls = static_cast<qorex::IntVectorClass*>(w.top->getBuiltinClass(qorex::BuiltinClassId::VectorInt));
        qorex::IntVectorObject* v = cls->newVector(uint32_t(values.size()));
        uint32_t i = 0;
        for (int32_t x : values)
            v->setAt(i++, x);
        return w.keep(v->atom());
    }
    // Unlike the typed vectors, each element is turned into an atom with w.num and stored as an
    // indexed property, from 0 upwards.
    qorex::Atom array(std::initializer_list<double> values)
    {
        qorex::Atom a = w.make("Array");
        uint32_t i = 0;
        for (double x : values)
            qorex::atomPointer<qorex::OxmObject>(a)->setUintProperty(i++, w.num(x));
        return a;
    }
    qorex::Atom shape() { return w.make("Shape"); }
    qorex::Atom graphics(qorex::Atom owner) { return w.get(owner, "graphics"); }
    qorex::Atom matrix(double a, double b, double c, double d, double tx, double ty)
    {
        return w.make("zolvo.geom.Matrix", {w.num(a), w.num(b), w.num(c), w.num(d), w.num(tx), w.num(ty)});
    }

    // One line per command of the owner node's list; "" without a list.
    std::string dump(qorex::Atom owner) { return dumpList(w.node(owner)->drawingList()); }
    static std::string dumpList(const DrawingList* list)
    {
        // A list that holds no commands also gives "", so the text alone can't tell it from a
        // missing list.
        if (!list)
            return "";
        std::string out;
        uint32_t offset = 0;
        drawing::Command c;
        // One buffer serves every command, and snprintf cuts text that is too long instead of
        // running past the end.
        char line[256];
        while (list->read(offset, c)) {
            using namespace drawing;
            switch (c.kind()) {
            case kSolidFill:
                // The colour is padded to six hex digits, so 0xff prints as 0000ff.
                std::snprintf(line, sizeof line, "fill %06x %u %u", c.word(Offset::kSolidColor),
                    c.half(Offset::kSolidAlpha), c.byte(Offset::kNoFill));
                break;
            case kGradientFill: {
                // The command stores only record numbers here; the gradient and its matrix are
                // looked up in the list being dumped, so a command must be read together with its
                // own list.
                const render::GradientRecord* g = list->gradientRecord(c.word(Offset::kGradientRecord));
                const render::MATRIX* m = list->matrixRecord(c.word(Offset::kFillMatrix));
                std::snprintf(line, sizeof line, "gradient %u line=%u options=%x m=%g,%g,%g,%g,%d,%d stops",
                    c.half(Offset::kGradientKind), c.byte(Offset::kLineFill), c.word(Offset::kGradientOptions),
                    render::MATRIX::getA(*m), render::MATRIX::getB(*m), render::MATRIX::getC(*m), render::MATRIX::getD(*m), m->tx, m->ty);
                // The header goes out now because the loop reuses the buffer for each stop. This
                // also keeps the 256-byte limit per stop, not for the whole gradient.
                out += line;
                for (int i = 0; i < g->count; ++i) {
                    std::snprintf(line, sizeof line, " %u:%08x", g->ratios[i], g->colors[i]);
                    out += line;
                }
                // Empties the buffer so the shared append after the switch adds only the newline.
                // Without this the last stop, or the header when there are no stops, would appear
                // twice.
                line[0] = 0;
                break;
            }
            case kMove:
                std::snprintf(line, sizeof line, "move %d %d%s", c.coordinate(Offset::kX), c.coordinate(Offset::kY),
                    c.byte(Offset::kHidden) ? " hidden" : "");
                break;
            case kLine:
                std::snprintf(line, sizeof line, "line %d %d", c.coordinate(Offset::kX), c.coordinate(Offset::kY));
                break;
            case kCurve:
                // Curves are read at literal offsets four apart: two points take 4 to 16, and a
                // cubic's three points take 4 to 24. These must follow any change to the command
                // layout.
                std::snprintf(line, sizeof line, "curve %d %d %d %d", c.coordinate(4), c.coordinate(8),
                    c.coordinate(12), c.coordinate(16));
                break;
            case kCubic:
                std::snprintf(line, sizeof line, "cubic %d %d %d %d %d %d", c.coordinate(4), c.coordinate(8),
                    c.coordinate(12), c.coordinate(16), c.coordinate(20), c.coordinate(24));
                break;
            case kLineStyle:
                std::snprintf(line, sizeof line, "style %u flags=%x miter=%u noline=%u alpha=%u color=%x",
                    c.half(Offset::kWidth), c.half(Offset::kStyleFlags), c.half(Offset::kMiter),
                    c.byte(Offset::kNoLine), c.half(Offset::kLineAlpha), c.word(Offset::kLineColor));
                break;
            case kEndFill:
                std::snprintf(line, sizeof line, "end");
                break;
            case kBitmapFill: {
                const render::MATRIX* m = list->matrixRecord(c.word(Offset::kFillMatrix));
                std::snprintf(line, sizeof line, "bitmap clamp=%u smooth=%u line=%u m=%g,%g,%g,%g,%d,%d",
                    c.byte(Offset::kBitmapClamp), c.byte(Offset::kBitmapSmooth), c.byte(Offset::kLineFill),
                    render::MATRIX::getA(*m), render::MATRIX::getB(*m), render::MATRIX::getC(*m), render::MATRIX::getD(*m), m->tx, m->ty);
                break;
            }
            case kPath: {
                const render::PathEntry e = DrawingList::pathEntry(c);
                // Prints range lengths, not positions, so the text doesn't depend on where the
                // data sits: a range from 3 to 8 prints 5.
                std::snprintf(line, sizeof line, "path %u %u winding=%d merged=%d", e.commands.end - e.commands.start,
                    e.data.end - e.data.start, e.winding, int(e.continues));
                break;
            }
            case kTriangles: {
                const render::TrianglesEntry e = DrawingList::trianglesEntry(c);
                std::snprintf(line, sizeof line, "triangles %u %u %u culling=%d", e.vertices.end - e.vertices.start,
                    e.indices.end - e.indices.start, e.uvt.end - e.uvt.start, e.culling);
                break;
            }
            // A kind with no case of its own still gets a line, so line numbers keep matching
            // command numbers.
            default:
                std::snprintf(line, sizeof line, "kind %u", c.kind());
                break;
            }
            out += line;
            out += '\n';
        }
        return out;
    }

    // The owner's drawing painted at one pixel per pixel, anti-alias 4 unless given.
    std::vector<uint32_t> paint(qorex::Atom owner, int32_t width = 48, int32_t height = 48, int32_t antialias = 4)
    {
        return paintList(w.node(owner)->drawingList(), width, height, antialias);
    }
    static std::vector<uint32_t> paintList(const DrawingList* list, int32_t width = 48, int32_t height = 48, int32_t antialias = 4)
    {
        testing::Target t(width, height, render::kStoreArgb, antialias);
        // The vector starts zeroed, so a missing list yields a full-size picture with no covered
        // pixels.
        std::vector<uint32_t> out(size_t(width * height));
        if (!list)
            return out;
        DrawingBuild b;
        // Drawing coordinates are twentieths of a pixel, and the edges are wanted in anti-alias
        // samples. With antialias 4 the scale is 4/20 = 0.2, so coordinate 20 becomes 4 samples,
        // which is one pixel.
        render::MATRIX::setScaleFloat(float(antialias) / 20, float(antialias) / 20, b.matrix);
        // The build borrows the target's context and host, so t has to stay alive until the
        // painting is finished.
        b.context = &t.context;
        b.host = &t.host;
        b.display.antialias = antialias;
        DrawingShape shape;
        buildDrawingEdges(*list, b, shape);
        t.context.addShape(shape.edges, shape.colors, 0, nullptr);
        t.context.flush();
        // Rows are copied one at a time because the store's row stride may differ from width * 4,
        // while the result is tightly packed: pixel (x, y) is at y * width + x.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(out.data() + size_t(y * width), t.store.getPixels() + size_t(y) * size_t(t.store.getRowBytes()),
                size_t(width) * 4);
        return out;
    }
};

// Counts every pixel with any bit set, so a faintly covered edge pixel weighs as much as a full
// one.
inline int coveredPixels(const std::vector<uint32_t>& pixels)
{
    int n = 0;
    for (uint32_t v : pixels)
        n += v != 0;
    return n;
}

} // namespace coreplayer::test
