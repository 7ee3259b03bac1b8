// drawTriangles through the bound script layer against cairo: the same
// overlapping triangles filled one after another with cairo's OVER
// operator. Each triangle paints over the ones before it (no winding holes
// where they overlap); the two pictures' coverage must agree.

#include "tests/player/display/script/graphics/GraphicsWorld.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

struct Triangle {
    double x0, y0, x1, y1, x2, y2;
};

std::vector<uint8_t> cairoAlpha(const std::vector<Triangle>& triangles, double alpha)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 0, 0, alpha);
    for (const Triangle& t : triangles) {
        cairo_move_to(cr, t.x0, t.y0);
        cairo_line_to(cr, t.x1, t.y1);
        cairo_line_to(cr, t.x2, t.y2);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    std::vector<uint8_t> out(48 * 48);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            out[size_t(y * 48 + x)] = uint8_t(reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

TEST(GraphicsTrianglesOracle, OverlappingTrianglesAgreeWithCairoPaintingThemInOrder)
{
    const std::vector<Triangle> triangles {
        {4, 4, 44, 10, 10, 44}, {44, 4, 40, 44, 6, 20}, {24, 2, 46, 40, 2, 40}, {12.5, 30.25, 40.75, 28.5, 26, 46},
    };
    DisplayWorld::run([&](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom s = gw.shape();
        Atom g = gw.graphics(s);
        w.call(g, "beginFill", {w.num(0xff0000)});
        std::vector<double> vertices;
        for (const Triangle& t : triangles)
            vertices.insert(vertices.end(), {t.x0, t.y0, t.x1, t.y1, t.x2, t.y2});
        qorex::Atom v = gw.numbers({});
        auto* vector = qorex::atomPointer<qorex::DoubleVectorObject>(v);
        vector->setLength(uint32_t(vertices.size()));
        for (size_t i = 0; i < vertices.size(); ++i)
            vector->setAt(uint32_t(i), vertices[i]);
        w.call(g, "drawTriangles", {v});
        const std::vector<uint32_t> ours = gw.paint(s);
        const std::vector<uint8_t> theirs = cairoAlpha(triangles, 1.0);
        double smaller = 0, larger = 0;
        int interiorMismatches = 0, overlapped = 0;
        for (int y = 1; y < 47; ++y) {
            for (int x = 1; x < 47; ++x) {
                // Ours is opaque, red over black: its red level is the coverage.
                const int a = int((ours[size_t(y * 48 + x)] >> 16) & 0xff), b = theirs[size_t(y * 48 + x)];
                smaller += std::min(a, b);
                larger += std::max(a, b);
                // Away from every edge (cairo's 3x3 neighbourhood flat), the levels match.
                bool flat = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        flat = flat && theirs[size_t((y + dy) * 48 + x + dx)] == b;
                if (flat) {
                    overlapped += b == 255;
                    interiorMismatches += std::abs(a - b) > 2;
                }
            }
        }
        EXPECT_GT(overlapped, 500);
        EXPECT_EQ(interiorMismatches, 0);
        EXPECT_GE(smaller / larger, 0.97);
    });
}

} // namespace
} // namespace coreplayer::test
