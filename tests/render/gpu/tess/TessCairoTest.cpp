// The tessellator against cairo: the triangles' area against cairo's 16x
// supersampled coverage of the path, and the triangles filled one by one
// against cairo's fill of the path away from the outline, over a fixed-seed corpus and both rules.

#include "tests/render/gpu/tess/TessTestShapes.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace render {
namespace {

using testing::tessCorpus;
using testing::tessellate;

// The corpus lies in [0, 4000]^2, drawn into 250 pixels a side.
constexpr int kPixels = 250;
constexpr double kScale = double(kPixels) / 4000;

void tracePath(cairo_t* cr, const std::string& text)
{
    std::istringstream lines(text);
    std::string command;
    double sx = 0, sy = 0;
    bool open = false;
    while (lines >> command) {
        if (command == "M") {
            if (open)
                cairo_close_path(cr);
            lines >> sx >> sy;
            cairo_move_to(cr, sx, sy);
            open = true;
        } else if (command == "L") {
            double x, y;
            lines >> x >> y;
            cairo_line_to(cr, x, y);
        } else if (command == "Q") {
            double cx, cy, x, y, x0, y0;
            lines >> cx >> cy >> x >> y;
            cairo_get_current_point(cr, &x0, &y0);
            cairo_curve_to(cr, x0 + 2 * (cx - x0) / 3, y0 + 2 * (cy - y0) / 3, x + 2 * (cx - x) / 3,
                           y + 2 * (cy - y) / 3, x, y);
        } else if (command == "Z") {
            cairo_close_path(cr);
            open = false;
        }
    }
    if (open)
        cairo_close_path(cr);
}

struct Mask {
    cairo_surface_t* surface;
    int size;
    explicit Mask(int pixels) : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, pixels, pixels)), size(pixels) {}
    ~Mask() { cairo_surface_destroy(surface); }
    cairo_t* begin(double scale) const
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_scale(cr, scale, scale);
        return cr;
    }
    // After the drawing's cairo_destroy and flush.
    bool at(int x, int y) const
    {
        return cairo_image_surface_get_data(surface)[y * cairo_image_surface_get_stride(surface) + x] != 0;
    }
    long count() const
    {
        long n = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                n += at(x, y);
        return n;
    }
};

void fillPath(const Mask& mask, double scale, const std::string& text, bool evenOdd)
{
    cairo_t* cr = mask.begin(scale);
    tracePath(cr, text);
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mask.surface);
}

void fillTriangles(const Mask& mask, double scale, const TessellatedShape& shape)
{
    cairo_t* cr = mask.begin(scale);
    const std::vector<float>& p = shape.points();
    for (const auto& group : shape.fillGroups()) {
        const std::vector<uint16_t>& t = group->triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            cairo_move_to(cr, p[2 * t[i]], p[2 * t[i] + 1]);
            cairo_line_to(cr, p[2 * t[i + 1]], p[2 * t[i + 1] + 1]);
            cairo_line_to(cr, p[2 * t[i + 2]], p[2 * t[i + 2] + 1]);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(mask.surface);
}

TEST(TessAgainstCairo, TheTrianglesCoverThePathsAreaAndMask)
{
    for (const testing::TestPath& path : tessCorpus()) {
        for (bool evenOdd : {false, true}) {
            SCOPED_TRACE(path.name + (evenOdd ? " even-odd" : " non-zero"));
            const auto shape = tessellate(path.text, evenOdd, 1);
            ASSERT_TRUE(shape);

            // Area, in pixels: cairo's coverage sampled 4 x 4 per pixel.
            const Mask fine(4 * kPixels);
            fillPath(fine, 4 * kScale, path.text, evenOdd);
            const double cairoArea = fine.count() / 16.0;
            const double ours = shape->triangleArea() * kScale * kScale;
            EXPECT_NEAR(ours, cairoArea, 0.005 * cairoArea + path.perimeter * kScale / 16);

            // The triangles filled one by one against the path's fill, away
            // from the outline: pixels whose 3 x 3 neighbourhood the 4 x 4
            // samples see wholly inside or wholly outside.
            const Mask triangles(kPixels);
            fillTriangles(triangles, kScale, *shape);
            int interiorMismatches = 0;
            for (int y = 1; y + 1 < kPixels; ++y) {
                for (int x = 1; x + 1 < kPixels; ++x) {
                    int inside = 0;
                    for (int fy = 4 * (y - 1); fy < 4 * (y + 2); ++fy)
                        for (int fx = 4 * (x - 1); fx < 4 * (x + 2); ++fx)
                            inside += fine.at(fx, fy);
                    if ((inside == 0 || inside == 144) && (inside != 0) != triangles.at(x, y))
                        ++interiorMismatches;
                }
            }
            EXPECT_EQ(interiorMismatches, 0);
        }
    }
}

} // namespace
} // namespace render
