// Hostile movies played by qvxrun as a child process: each ends with its
// status and its last line, never on a signal, says what the player cut
// down of it (one warning line a kind on standard error), and the large ones stay
// small (the child's peak resident size, as the kernel counted it for that
// process). The movies are the text fixtures of fixtures/hostile, written
// here with the movie writer, one chain of sprites made in the test, and
// sprite-chains.qvx, whose document class nests sprites by script.

#include "player/display/list/DisplayList.h"
#include "tests/tools/qvxrun/PngRgb.h"
#include "tools/qvx/QvxText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

// A folder of its own under /tmp, removed with what it holds.
class TempFolder {
public:
    TempFolder()
    {
        std::string patternText = qx::test::temporaryPath("qx-hostile-XXXXXX");
        char* pattern = patternText.data();
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the movie of 'text' to 'path'.
void writeMovie(const std::string& text, const std::string& path)
{
    qvx::TextMovie movie = qvx::readMovieText(text);
    const std::vector<uint8_t> bytes = movie.writer.finish(movie.options);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct ChildRun {
    bool exited = false;
    int status = -1;      // the exit status when it exited
    int signal = 0;       // the signal that ended it otherwise
    long peakKiB = 0;     // the child's peak resident size
    std::string out, err;
};

// Runs qvxrun with 'arguments', its output in files under 'dir'.
ChildRun runQvxrun(const std::vector<std::string>& arguments, const std::string& dir)
{
    ChildRun run;
    const char* qvxrun = std::getenv("QVXRUN");
    if (!qvxrun) {
        ADD_FAILURE() << "QVXRUN names no binary (run through ctest)";
        return run;
    }
    const std::string outPath = dir + "/stdout", errPath = dir + "/stderr";
    std::vector<std::string> words { qvxrun };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    auto child = qx::test::ChildProcess::fork("qvxrun", [&] {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            return 127;
        execv(qvxrun, argv.data());
        return 127;
    });
    if (!child->started() || !child->waitForExit(std::chrono::seconds(60))) {
        ADD_FAILURE() << child->failure();
        return run;
    }
    const int status = child->status();
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.peakKiB = child->peakKiB();
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

std::string lastLine(const std::string& text)
{
    std::string line, last;
    std::istringstream in(text);
    while (std::getline(in, line))
        last = line;
    return last;
}

// The filled paths of a scene file.
int scenePaths(const std::string& path)
{
    const std::string scene = readFile(path);
    int n = 0;
    for (size_t at = scene.find("\"path\""); at != std::string::npos; at = scene.find("\"path\"", at + 1))
        ++n;
    return n;
}

// 'count' sprites after a square (id 1): sprite k places the square and
// sprite k - 1 (none for the first); the root places the last one.
std::string spriteChain(int count)
{
    std::string text = "movie version=13 frame=0,2000,0,2000 rate=24\nFileAttributes flags=0x08\n"
                       "DefineShape version=3 id=1 bounds=0,200,0,200 fills=#ff0000 "
                       "path=\"M 0,0 F1 1 l 200,0 l 0,200 l -200,0 l 0,-200\"\n";
    for (int id = 2; id < count + 2; ++id) {
        text += "Sprite id=" + std::to_string(id) + "\nPlaceObject version=2 depth=1 id=1\n";
        if (id > 2)
            text += "PlaceObject version=2 depth=2 id=" + std::to_string(id - 1) + "\n";
        text += "ShowFrame\nEndSprite\n";
    }
    return text + "PlaceObject version=2 depth=1 id=" + std::to_string(count + 1) + "\nShowFrame\nEnd\n";
}

constexpr long kMemoryCapKiB = 100 * 1024;
// Under the address sanitizer the resident size is mostly its shadow and its
// quarantine of freed blocks, not the runner's own memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeIsTheRunners = false;
#else
constexpr bool kResidentSizeIsTheRunners = true;
#endif
const char* const kPlayed = "status=0 frames-loaded=1 started=1 aborted=0 constructed=0";
// The warning of a movie whose placements the player left out.
const char* const kPlacementCut = "warning: a placement was left out: depth ";

struct Case {
    const char* name;
    std::string movie;            // movie text, or the path of a built movie after kBuilt
    int frames;
    int status;
    std::string last;             // the last line of standard output
    std::string error;            // in standard error, the warning of a cut too ("" for none expected)
    int squares = -1;             // filled paths in the last frame's scene (-1: not checked)
    bool capped = false;          // peak resident size under kMemoryCapKiB
    std::vector<std::string> lines {};   // lines of standard output, in this order
};

constexpr const char* kBuilt = "built:";

// Whether 'lines' are lines of 'text' in their order.
bool hasLinesInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    std::istringstream in(text);
    std::string line;
    size_t next = 0;
    while (next < lines.size() && std::getline(in, line))
        next += line == lines[next];
    return next == lines.size();
}

TEST(HostileMovie, EndsWithItsStatusAndNoSignal)
{
    const std::string fixtures = QX_HOSTILE_FIXTURES;
    auto fixture = [&](const char* name) { return readFile(fixtures + "/" + name + ".qvxs"); };
    // Each nesting case grows one level a frame until it is refused, so it
    // runs more frames than the limit allows levels.
    const int nestingFrames = DisplayList::kMaxSpriteNesting + 100;
    const std::vector<Case> cases = {
        { "a DoTVX2 tag whose name runs past the tag", fixture("bytecode-name-unended"), 3, 1,
          "status=0 frames-loaded=1 started=0 aborted=1 constructed=0", "the movie did not start (Error #2036)" },
        // Only the outer sprite and its square: every inner placement of itself is refused.
        { "a sprite placing itself", fixture("sprite-places-itself"), nestingFrames, 0, kPlayed, kPlacementCut, 1 },
        { "two sprites placing each other", fixture("sprites-place-each-other"), nestingFrames, 0, kPlayed, kPlacementCut,
          1 },
        // One square a level, the levels stopping at the limit.
        { "a chain of 10,000 sprites", spriteChain(10000), nestingFrames, 0, kPlayed, kPlacementCut,
          DisplayList::kMaxSpriteNesting },
        { "a frame of 53,687,091 x 1 pixels", fixture("wide-stage"), 3, 0,
          "status=0 frames-loaded=2 started=1 aborted=0 constructed=0",
          "warning: the stage was clamped: 53687091 x 1 pixels to 8192 x 1 (1 time)", -1, true },
        { "a progressive JPEG declaring 65500 x 30000", fixture("huge-progressive-jpeg"), 3, 0, kPlayed,
          "warning: an image was left out: a JPEG of 65500 x 30000 pixels (1 time)", -1, true },
        { "a colour matrix multiplying red by 1e30", fixture("colour-matrix-1e30"), 3, 0, kPlayed, "" },
        { "a JPEG XR whose alpha plane header is damaged", fixture("jxr-alpha-plane-header"), 3, 0, kPlayed, "" },
        // The button's state shows the sprite; the button it places inside
        // itself is refused, leaving the one square.
        { "a button whose state shows a sprite placing the button", fixture("button-places-its-sprite"), nestingFrames,
          0, kPlayed, kPlacementCut, 1 },
        // addChild stops with the stack-overflow error where the deepest
        // node would be under more than the limit's ancestors (the stage
        // and the root above the first level), whichever end the tree grows
        // at; the chain that grew at its top is refused on the stage.
        { "script nesting 100,000 sprites", std::string(kBuilt) + QX_SPRITE_CHAINS, 2, 0,
          "status=0 frames-loaded=1 started=1 aborted=0 constructed=1", "", DisplayList::kMaxSpriteNesting - 1, false,
          { "vm: down: " + std::to_string(DisplayList::kMaxSpriteNesting - 1) + " levels, then StackOverflowError #1023",
            "vm: up: " + std::to_string(DisplayList::kMaxSpriteNesting) +
                " levels, then StackOverflowError #1023; on stage: StackOverflowError #1023",
            "vm: bounds: 10 x 10 hit: true" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        std::string movie = dir.path() + "/movie.qvx";
        if (c.movie.rfind(kBuilt, 0) == 0)
            movie = c.movie.substr(std::strlen(kBuilt));
        else
            writeMovie(c.movie, movie);
        const std::string last = std::to_string(c.frames - 1);
        std::vector<std::string> arguments { movie, "--frames", std::to_string(c.frames), "--png", dir.path(),
                                             "--snapshots", last };
        if (c.squares >= 0)
            arguments.insert(arguments.end(), { "--scene", dir.path() });
        const ChildRun run = runQvxrun(arguments, dir.path());
        ASSERT_TRUE(run.exited) << "signal " << run.signal << "\n" << run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(lastLine(run.out), c.last);
        EXPECT_TRUE(hasLinesInOrder(run.out, c.lines)) << run.out;
        if (!c.error.empty()) {
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d", c.frames - 1);
        if (c.squares >= 0) {
            EXPECT_EQ(scenePaths(dir.path() + name + ".json"), c.squares);
        }
        if (c.capped && kResidentSizeIsTheRunners) {
            EXPECT_LT(run.peakKiB, kMemoryCapKiB);
        }
        if (c.status == 0) {
            EXPECT_TRUE(std::filesystem::exists(dir.path() + name + ".png"));
        }
    }
}

// The summary counts the cuts: the one clamped stage, the one JPEG, the
// sprite's one placement of itself, the chain's one level past the limit
// (its timeline does not place it again), none of a movie the player plays
// whole; each kind that happened gives one warning line, counting its cuts
// as the summary does.
TEST(HostileMovie, TheSummaryCountsTheCuts)
{
    const std::string fixtures = QX_HOSTILE_FIXTURES;
    auto fixture = [&](const char* name) { return readFile(fixtures + "/" + name + ".qvxs"); };
    struct Case {
        const char* name;
        std::string movie;
        int frames;
        long cuts;
    };
    const int chainFrames = DisplayList::kMaxSpriteNesting + 20;
    const std::vector<Case> cases = {
        { "wide-stage", fixture("wide-stage"), 3, 1 },
        { "colour-matrix-1e30", fixture("colour-matrix-1e30"), 3, 0 },
        { "huge-progressive-jpeg", fixture("huge-progressive-jpeg"), 3, 1 },
        { "sprite-places-itself", fixture("sprite-places-itself"), 20, 1 },
        { "a chain of 10,000 sprites", spriteChain(10000), chainFrames, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string movie = dir.path() + "/movie.qvx";
        writeMovie(c.movie, movie);
        const ChildRun run = runQvxrun({ movie, "--frames", std::to_string(c.frames), "--summary" }, dir.path());
        ASSERT_TRUE(run.exited) << "signal " << run.signal;
        EXPECT_EQ(run.status, 0) << run.err;
        const size_t at = run.out.find(" cuts=");
        ASSERT_NE(at, std::string::npos) << run.out;
        const long cuts = std::strtol(run.out.c_str() + at + 6, nullptr, 10);
        size_t warnings = 0;
        for (size_t w = run.err.find("warning:"); w != std::string::npos; w = run.err.find("warning:", w + 1))
            ++warnings;
        EXPECT_EQ(cuts, c.cuts) << run.out;
        EXPECT_EQ(warnings, c.cuts == 0 ? 0u : 1u) << run.err;
        if (cuts > 0) {
            EXPECT_NE(run.err.find(" (1 time)"), std::string::npos) << run.err;
        }
    }
}

// The colour matrix saturates: red at 255, the other channels as they were.
TEST(HostileMovie, AHugeColourMultiplierSaturates)
{
    TempFolder dir;
    const std::string movie = dir.path() + "/movie.qvx";
    writeMovie(readFile(std::string(QX_HOSTILE_FIXTURES) + "/colour-matrix-1e30.qvxs"), movie);
    const ChildRun run = runQvxrun({ movie, "--frames", "1", "--png", dir.path() }, dir.path());
    ASSERT_TRUE(run.exited) << "signal " << run.signal;
    ASSERT_EQ(run.status, 0) << run.err;
    const test::RgbPicture picture = test::readPngRgb(dir.path() + "/frame-0000.png");
    ASSERT_TRUE(picture.error.empty()) << picture.error;
    const uint8_t* centre = picture.at(picture.width / 2, picture.height / 2);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0x80);
    EXPECT_EQ(centre[2], 0x40);
}

} // namespace
} // namespace coreplayer
