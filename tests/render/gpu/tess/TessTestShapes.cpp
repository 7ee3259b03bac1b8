/*
 * Builds path texts for tests and turns such a text into a triangulated shape. Writer collects the
 * text of one path and its length side by side; tessCorpus fills a new Writer for each path and
 * takes the finished TestPath from done. The random figures share one seeded generator, so adding,
 * dropping or reordering a draw changes the random paths after it. tessellate takes a text through
 * parsing, flattening and triangulation in that order, and regionArea measures the fill groups of
 * such a shape.
 */
#include "tests/render/gpu/tess/TessTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace render::testing {

namespace {

// The text gets coordinates rounded to whole units while perimeter is summed from the unrounded
// ones, so the two agree only to within rounding.
struct Writer {
    std::string text;
    double perimeter = 0;
    double lastX = 0, lastY = 0, startX = 0, startY = 0;

    void move(double x, double y)
    {
        // Ends the contour before this one: its closing edge counts in perimeter though the text
        // gets no line for it. In a new Writer start and last are both 0, which adds nothing.
        closeLength();
        text += "M " + std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)) + "\n";
        lastX = startX = x;
        lastY = startY = y;
    }
    void line(double x, double y)
    {
        text += "L " + std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)) + "\n";
        perimeter += std::hypot(x - lastX, y - lastY);
        lastX = x;
        lastY = y;
    }
    void curve(double cx, double cy, double x, double y)
    {
        text += "Q " + std::to_string(std::lround(cx)) + " " + std::to_string(std::lround(cy)) + " "
            + std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)) + "\n";
        double px = lastX, py = lastY;
        // The length is that of 32 chords. lastX and lastY must keep the curve's start until the
        // loop ends, as each point is worked out from them.
        for (int i = 1; i <= 32; ++i) {
            const double t = i / 32.0, u = 1 - t;
            const double qx = u * u * lastX + 2 * t * u * cx + t * t * x, qy = u * u * lastY + 2 * t * u * cy + t * t * y;
            perimeter += std::hypot(qx - px, qy - py);
            px = qx;
            py = qy;
        }
        lastX = x;
        lastY = y;
    }
    void closeLength()
    {
        perimeter += std::hypot(startX - lastX, startY - lastY);
        lastX = startX;
        lastY = startY;
    }
    TestPath done(std::string name)
    {
        closeLength();
        return {std::move(name), text, perimeter};
    }
};

void circle(Writer& w, double cx, double cy, double r, bool clockwise, int pieces)
{
    const double step = 2 * std::numbers::pi / pieces * (clockwise ? 1 : -1);
    w.move(cx + r, cy);
    for (int i = 0; i < pieces; ++i) {
        const double a0 = i * step, a1 = (i + 1) * step, mid = (a0 + a1) / 2;
        // The control point lies where the tangents at both ends of the piece meet, outside the
        // circle: with r = 1800 and 8 pieces the step is 45 degrees and cr is 1800 / cos 22.5,
        // about 1948.
        const double cr = r / std::cos(step / 2);
        w.curve(cx + cr * std::cos(mid), cy + cr * std::sin(mid), cx + r * std::cos(a1), cy + r * std::sin(a1));
    }
}

} // namespace

std::vector<TestPath> tessCorpus()
{
    std::vector<TestPath> corpus;
    std::mt19937 random(20270102);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };

    for (int points : {5, 7, 9}) {
        for (int skip : {2, 3}) {
            // Leaves 5/2, 7/2, 7/3, 9/2 and 9/3. The last goes round points 0, 3 and 6 three
            // times, a triangle with winding 3.
            if (skip * 2 >= points)
                continue;
            Writer w;
            for (int i = 0; i <= points; ++i) {
                const double a = 2 * std::numbers::pi * (i * skip % points) / points - std::numbers::pi / 2;
                const double x = 2000 + 1800 * std::cos(a), y = 2000 + 1800 * std::sin(a);
                i == 0 ? w.move(x, y) : w.line(x, y);
            }
            corpus.push_back(w.done("star " + std::to_string(points) + "/" + std::to_string(skip)));
        }
    }
    for (int k = 0; k < 4; ++k) {
        Writer w;
        const int n = 6 + 3 * k;
        for (int i = 0; i < n; ++i) {
            const double x = uniform(100, 3900), y = uniform(100, 3900);
            i == 0 ? w.move(x, y) : w.line(x, y);
        }
        corpus.push_back(w.done("self-crossing " + std::to_string(n)));
    }
    {
        Writer w;
        circle(w, 2000, 2000, 1800, true, 8);
        // Wound against the disc, so it is a hole under both fill rules. The next circle runs with
        // the disc: winding 2, filled by nonzero and empty by even-odd.
        circle(w, 1500, 2000, 500, false, 6);
        circle(w, 2600, 2000, 400, true, 5);
        corpus.push_back(w.done("disc with holes"));
    }
    {
        Writer w;
        w.move(200, 3800);
        // The control point is far outside the square but the curve is not: its top, at t = 0.5,
        // is 1900 - 1500 = 400.
        w.curve(2000, -3000, 3800, 3800);
        w.curve(2000, 1000, 200, 3800);
        w.move(1000, 2500);
        w.curve(2000, 4500, 3000, 2500);
        w.line(1000, 2500);
        corpus.push_back(w.done("crossing arches"));
    }
    for (int k = 0; k < 3; ++k) {
        Writer w;
        const int n = 20 + 10 * k;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n, r = uniform(600, 1900);
            const double x = 2000 + r * std::cos(a), y = 2000 + r * std::sin(a);
            i == 0 ? w.move(x, y) : (k == 2 ? w.curve(x + uniform(-300, 300), y + uniform(-300, 300), x, y) : w.line(x, y));
        }
        corpus.push_back(w.done("random polygon " + std::to_string(n)));
    }
    return corpus;
}

std::unique_ptr<TessellatedShape> tessellate(const std::string& text, bool evenOdd, float tolerance)
{
    TessPathResult result = readTessPath(text, evenOdd);
    EXPECT_TRUE(result.shape) << result.error;
    // EXPECT_TRUE does not end the function, so a refused text has to leave here, before the shape
    // is used.
    if (!result.shape)
        return nullptr;
    EXPECT_TRUE(result.shape->flatten(tolerance));
    for (const auto& group : result.shape->fillGroups())
        group->triangulate();
    return std::move(result.shape);
}

double regionArea(const TessellatedShape& shape)
{
    double area = 0;
    for (const auto& group : shape.fillGroups()) {
        // Width times the mean of the two side heights: 10 wide with sides of 4 and 6 gives 10 *
        // (4 + 6) / 2 = 50.
        for (const FillRegion& r : group->regions())
            area += (r.xRight - r.xLeft) * ((r.yBottomLeft - r.yTopLeft) + (r.yBottomRight - r.yTopRight)) / 2.0;
    }
    return area;
}

} // namespace render::testing
