// localToGlobal and globalToLocal through a rotated, scaled and moved chain
// of three sprites against the same chain composed in Python doubles: the
// matrices as the sprites hold them (read back through transform.matrix),
// multiplied out and inverted by the oracle.

#include "tests/player/display/script/objects/SpriteChain.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
using qorex::testing::runTool;
using qorex::testing::toolAvailable;

// Lines "m a b c d tx ty" (outermost first) build the chain; each line
// "p x y" prints the stage point of local (x, y); each "q x y" the local
// point of stage (x, y).
constexpr const char* kChainOracle = R"(python3 -c '
import sys
m = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
for line in sys.stdin:
    f = line.split()
    v = list(map(float, f[1:]))
    a, b, c, d, tx, ty = m
    if f[0] == "m":
        la, lb, lc, ld, ltx, lty = v
        m = [a*la + c*lb, b*la + d*lb, a*lc + c*ld, b*lc + d*ld, a*ltx + c*lty + tx, b*ltx + d*lty + ty]
    elif f[0] == "p":
        x, y = v
        print(repr(a*x + c*y + tx), repr(b*x + d*y + ty))
    else:
        x, y = v[0] - tx, v[1] - ty
        det = a*d - b*c
        print(repr((d*x - c*y) / det), repr((a*y - b*x) / det))
')";

TEST(DisplayObjectChain, PointsAgreeWithTheChainInPythonDoublesWithinATwip)
{
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    DisplayWorld::run([](DisplayWorld& w) {
        std::vector<std::string> input;
        Atom parent = w.stage;
        for (const ChainLevel& l : kChainLevels) {
            Atom sprite = addChainLevel(w, parent, l);
            Atom m = w.get(w.get(sprite, "transform"), "matrix");
            std::ostringstream line;
            line.precision(17);
            line << "m";
            for (const char* entry : {"a", "b", "c", "d", "tx", "ty"})
                line << ' ' << w.number(m, entry);
            input.push_back(line.str());
            parent = sprite;
        }
        const std::pair<double, double> points[] = {{0, 0}, {10, -20}, {-33.35, 12.6}, {250, 400.05}, {-512.5, 96.15}};
        std::vector<std::pair<double, double>> stage;
        std::vector<std::pair<double, double>> back;
        for (auto [px, py] : points) {
            Atom global = w.call(parent, "localToGlobal", {w.make("zolvo.geom.Point", {w.num(px), w.num(py)})});
            stage.push_back({w.number(global, "x"), w.number(global, "y")});
            Atom local = w.call(parent, "globalToLocal", {global});
            back.push_back({w.number(local, "x"), w.number(local, "y")});
            std::ostringstream p, q;
            p.precision(17);
            q.precision(17);
            p << "p " << px << ' ' << py;
            q << "q " << stage.back().first << ' ' << stage.back().second;
            input.push_back(p.str());
            input.push_back(q.str());
        }
        const auto out = runTool(kChainOracle, input);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->size(), 2 * std::size(points));
        const double twip = 0.05;
        for (size_t i = 0; i < std::size(points); ++i) {
            double sx = 0, sy = 0, lx = 0, ly = 0;
            std::istringstream((*out)[2 * i]) >> sx >> sy;
            std::istringstream((*out)[2 * i + 1]) >> lx >> ly;
            const std::string where = std::to_string(points[i].first) + "," + std::to_string(points[i].second);
            // The point in whole twips, then the chain; the result truncated to twips.
            EXPECT_NEAR(stage[i].first, sx, twip) << where;
            EXPECT_NEAR(stage[i].second, sy, twip) << where;
            EXPECT_NEAR(back[i].first, lx, twip) << where;
            EXPECT_NEAR(back[i].second, ly, twip) << where;
        }
    });
}

} // namespace
} // namespace coreplayer::test
