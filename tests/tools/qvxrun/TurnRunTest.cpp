// Presses on a sprite turned in 3D as a movie's code sees them: TurnRoot
// (the cliptest block) is the document class of a writer-made movie,
// pointer lines drive qvxrun's movie mode in process, and each "down" line
// (target, the event's local point, the card's hitTestPoint and
// globalToLocal) is checked against glm's projection of the card.

#include "tools/qvxrun/MovieRun.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tests/player/display/draw/GlmTurnView.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer {
namespace {

std::vector<uint8_t> turnMovie()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, "TurnRoot"}});
    w.showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

std::vector<std::string> downLines(const std::string& input)
{
    const std::string base = testing::TempDir() + "turn-" + std::to_string(getpid());
    {
        const std::vector<uint8_t> movie = turnMovie();
        std::ofstream(base + ".qvx", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        std::ofstream(base + ".txt", std::ios::binary) << input;
    }
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = base + ".qvx";
    options.inputPath = base + ".txt";
    options.frames = 2;
    const test::MovieRunOutput run = test::runMovieCapturing(options);
    EXPECT_EQ(run.status, 0);
    std::remove((base + ".qvx").c_str());
    std::remove((base + ".txt").c_str());
    std::vector<std::string> lines;
    for (const std::string& line : run.lines()) {
        if (line.rfind("vm: down ", 0) == 0)
            lines.push_back(line.substr(9));
    }
    return lines;
}

TEST(TurnRun, PressesFindTheTurnedCardWhereItIsDrawn)
{
    // Without a movie frame of its own the stage's perspective is centred
    // on a 500-pixel area.
    const test::GlmView view(500, 250, 250);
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

    const std::vector<std::string> lines = downLines(input.str());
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

} // namespace
} // namespace coreplayer
