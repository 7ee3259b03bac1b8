// Presses on a sprite turned in 3D as a movie's code sees them: TurnRoot
// (the cliptest block) is the document class of a writer-made movie,
// pointer lines are replayed into a player session's View, and each "down"
// line (target, the event's local point, the card's hitTestPoint and
// globalToLocal) is checked against glm's projection of the card.

#include "tests/player/session/SessionReplayRun.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tests/player/display/nodedraw/GlmTurnView.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer {
namespace {

// The movie's frame, in pixels: taller than wide, so that a perspective
// centred on a square of the width (what the stage has without a movie
// frame) would put every point of the card elsewhere.
constexpr float kMovieWidth = 500, kMovieHeight = 560;

std::vector<uint8_t> turnMovie()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, int32_t(kMovieWidth * 20), 0, int32_t(kMovieHeight * 20)}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, "TurnRoot"}});
    w.showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

// The logged lines of the run that start with 'prefix', without it.
std::vector<std::string> runLines(const std::string& input, const std::string& prefix)
{
    const test::SessionReplay run = test::replaySession(turnMovie(), input, 2);
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    std::istringstream in(run.lines);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

TEST(TurnRun, PressesFindTheTurnedCardWhereItIsDrawn)
{
    // The stage's perspective is centred on the movie's frame.
    const test::GlmView view(kMovieWidth, kMovieWidth / 2, kMovieHeight / 2);
    const glm::mat4 card = test::turned(glm::mat4(1.0f), 150, 100, 0, -60);
    auto onCard = [&](const glm::dvec2& l) { return l.x > 1 && l.x < 99 && l.y > 1 && l.y < 99; };
    auto inFlatSquare = [](double x, double y) { return x >= 150 && x <= 250 && y >= 100 && y <= 200; };
    // The card's projected bounding box (what hitTestPoint without the shape flag tests).
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const glm::dvec2 c : {glm::dvec2 {0, 0}, glm::dvec2 {100, 0}, glm::dvec2 {100, 100}, glm::dvec2 {0, 100}}) {
        const glm::vec2 p = view.project(card, c.x, c.y);
        x0 = std::min(x0, double(p.x)), x1 = std::max(x1, double(p.x));
        y0 = std::min(y0, double(p.y)), y1 = std::max(y1, double(p.y));
    }
    struct Press {
        double x, y;
    };
    std::vector<Press> presses;
    // Points of the card (pixels of its plane) where glm shows them, to
    // the whole pixel (pointer lines take whole pixels).
    for (const glm::dvec2 l : {glm::dvec2 {20, 50}, glm::dvec2 {80, 10}, glm::dvec2 {95, 97}, glm::dvec2 {50, 90}}) {
        const glm::vec2 p = view.project(card, l.x, l.y);
        presses.push_back({std::round(p.x), std::round(p.y)});
    }
    // Off the card; inside the flat square; and beside it.
    presses.push_back({100, 150});
    presses.push_back({245, 150});
    presses.push_back({400, 300});
    int flatOnly = 0, turnedOnly = 0;
    std::ostringstream input;
    input << std::fixed << std::setprecision(0);
    int t = 0;
    for (const Press& p : presses) {
        input << t << " mouse 1 " << p.x << " " << p.y << "\n" << t << " mouse 3 " << p.x << " " << p.y << "\n"
              << t << " mouse 4 " << p.x << " " << p.y << "\n";
        t += 10;
        const bool on = onCard(view.unproject(card, p.x, p.y));
        flatOnly += !on && inFlatSquare(p.x, p.y);
        turnedOnly += on && !inFlatSquare(p.x, p.y);
    }
    // The run shows both ways the flat square would answer wrongly.
    ASSERT_GT(flatOnly, 0);
    ASSERT_GT(turnedOnly, 0);

    const std::vector<std::string> lines = runLines(input.str(), "vm: down ");
    ASSERT_EQ(lines.size(), presses.size()) << input.str();
    for (size_t i = 0; i < presses.size(); ++i) {
        const Press& p = presses[i];
        const glm::dvec2 local = view.unproject(card, p.x, p.y);
        std::istringstream line(lines[i]);
        std::string target, hit;
        double localX = 0, localY = 0, mappedX = 0, mappedY = 0;
        line >> target >> localX >> localY >> hit >> mappedX >> mappedY;
        ASSERT_FALSE(line.fail()) << lines[i];
        const std::string where = "press at " + std::to_string(p.x) + "," + std::to_string(p.y) + ": " + lines[i];
        if (onCard(local)) {
            EXPECT_EQ(target, "card") << where;
            EXPECT_NEAR(localX, local.x, 0.1) << where;
            EXPECT_NEAR(localY, local.y, 0.1) << where;
        } else {
            EXPECT_EQ(target, "floor") << where;
            EXPECT_NEAR(localX, p.x, 0.05) << where;
            EXPECT_NEAR(localY, p.y, 0.05) << where;
        }
        EXPECT_NEAR(mappedX, local.x, 0.1) << where;
        EXPECT_NEAR(mappedY, local.y, 0.1) << where;
        const bool inBox = p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
        EXPECT_EQ(hit, inBox ? "true" : "false") << where;
    }
}

TEST(TurnRun, LocalPointsInDepthLandWhereGlmProjectsThem)
{
    const test::GlmView view(kMovieWidth, kMovieWidth / 2, kMovieHeight / 2);
    const glm::mat4 card = test::turned(glm::mat4(1.0f), 150, 100, 0, -60);
    // One press at the stage point of the card's (30, 40).
    const glm::vec2 pressed = view.project(card, 30, 40);
    const double px = std::round(pressed.x), py = std::round(pressed.y);
    std::ostringstream input;
    input << std::fixed << std::setprecision(0) << "0 mouse 1 " << px << " " << py << "\n0 mouse 3 " << px << " " << py << "\n0 mouse 4 " << px << " "
          << py << "\n";
    const std::vector<std::string> lines = runLines(input.str(), "vm: ");
    std::vector<std::string> points, rest;
    for (const std::string& line : lines)
        (line.rfind("3d ", 0) == 0 ? points : rest).push_back(line);
    // Points off the card's plane (z towards and away from the eye) as well as on it.
    ASSERT_EQ(points.size(), 5u);
    for (const std::string& line : points) {
        std::istringstream in(line.substr(3));
        double x = 0, y = 0, z = 0, sx = 0, sy = 0;
        in >> x >> y >> z >> sx >> sy;
        ASSERT_FALSE(in.fail()) << line;
        const glm::vec3 win = glm::project(glm::vec3(float(x), float(y), float(z)), view.camera * card, view.projection, view.viewport);
        EXPECT_NEAR(sx, win.x, 0.1) << line;
        EXPECT_NEAR(sy, 2 * view.centreY - win.y, 0.1) << line;
    }
    // The press's own lines, by their first word.
    ASSERT_EQ(rest.size(), 4u);
    std::map<std::string, std::string> byWord;
    for (const std::string& line : rest)
        byWord[line.substr(0, line.find(' '))] = line;
    EXPECT_EQ(byWord["down"].rfind("down card ", 0), 0u) << byWord["down"];
    std::istringstream back(byWord["back"].substr(5));
    double bx = 0, by = 0, bz = -1, bw = -1;
    back >> bx >> by >> bz >> bw;
    ASSERT_FALSE(back.fail()) << byWord["back"];
    const glm::dvec2 local = view.unproject(card, px, py);
    EXPECT_NEAR(bx, local.x, 0.1) << byWord["back"];
    EXPECT_NEAR(by, local.y, 0.1) << byWord["back"];
    EXPECT_EQ(bz, 0);
    EXPECT_EQ(bw, 1);
    EXPECT_EQ(byWord["refused"], "refused flat ArgumentError #2004 null ArgumentError #2007 nullPoint ArgumentError #2007");
    EXPECT_EQ(byWord["off"], "off 0 0");
}

} // namespace
} // namespace coreplayer
