// The key lines of `qvxrun --input` in a run: tab keys move the keyboard
// focus over three buttons of a movie (the lines' parsing and errors are
// tested beside the reader, tests/player/session).

#include "tools/qvx/QvxWriter.h"
#include "player/session/replay/InputScript.h"
#include "player/session/replay/KeyInputLines.h"
#include "tools/qvxrun/QvxRunner.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

// A sandbox holding main.qvx: three 40 × 40-pixel buttons at (0, 0),
// (300, 0) and (0, 100) pixels named b1, b2 and b3, at 10 frames a second;
// the button carries 'actions' as its condition records.
class ButtonSandbox {
public:
    explicit ButtonSandbox(const std::vector<qvx::ButtonAction>& actions = {})
    {
        qvx::QvxWriter writer(10, {0, 11000, 0, 8000}, 10 * 256);
        qvx::Shape square;
        square.bounds = {0, 800, 0, 800};
        square.fills.push_back({255, 0, 0, 255});
        square.fill1(1).moveTo(0, 0).lineBy(800, 0).lineBy(0, 800).lineBy(-800, 0).lineBy(0, -800);
        writer.defineShape(1, 1, square);
        qvx::ButtonRecord record;
        record.states = 0xf;
        record.character = 1;
        writer.defineButton2(2, false, {record}, actions);
        const int32_t at[3][2] = {{0, 0}, {6000, 0}, {0, 2000}};
        for (int i = 0; i < 3; ++i) {
            qvx::Placement p;
            p.depth = uint16_t(i + 1);
            p.character = 2;
            p.matrix = qvx::Matrix::fromDoubles(1, 0, 0, 1, at[i][0], at[i][1]);
            p.name = "b" + std::to_string(i + 1);
            writer.placeObject(p);
        }
        for (int i = 0; i < 8; ++i)
            writer.showFrame();
        std::vector<uint8_t> file = writer.finish();
        std::string patternText = qx::test::temporaryPath("qvxrun-keys-XXXXXX");
        char* pattern = patternText.data();
        root = mkdtemp(pattern) ? pattern : "";
        std::filesystem::create_directories(root + "/bundle");
        std::ofstream(root + "/bundle/main.qvx", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    ~ButtonSandbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string write(const char* name, const std::string& text) const
    {
        const std::string path = root + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string root;
};

// The "input:" lines of an in-process run; the exit status in 'status'.
std::vector<std::string> inputLines(const ButtonSandbox& sandbox, const std::string& input, int frames, int& status)
{
    QvxRunOptions options;
    options.sandbox = sandbox.root;
    options.frames = frames;
    options.inputPath = sandbox.write("input.txt", input);
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    FILE* log = fopen("/dev/null", "w");
    status = runQvx(options, out, log);
    fclose(out);
    fclose(log);
    std::istringstream lines(std::string(buffer, size));
    free(buffer);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("input: ", 0) == 0)
            found.push_back(line);
    return found;
}

TEST(KeyInput, TabKeysWalkTheButtonsInPositionOrder)
{
    ButtonSandbox sandbox;
    int status = -1;
    const std::vector<std::string> lines = inputLines(sandbox,
        "# tab through the three buttons, once round and back\n"
        "0 key-down tab\n0 key-up tab\n100 key-down tab\n200 key-down tab\n300 key-down tab\n"
        "400 key-down tab shift\n500 key-down right\n",
        7, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (std::vector<std::string> {
                         "input: t=0 key-down code=9 focus=b1",
                         "input: t=0 key-up code=9 focus=b1",
                         "input: t=100 key-down code=9 focus=b2",
                         "input: t=200 key-down code=9 focus=b3",
                         "input: t=300 key-down code=9 focus=b1",
                         "input: t=400 key-down code=9 focus=b3",
                         // b2 lies right of b3.
                         "input: t=500 key-down code=39 focus=b2",
                     }));
}

// A condition record's key is bits 9 to 15 of its condition word; each
// record queues one action byte (and the end byte) to show that it ran.
qvx::ButtonAction conditionRecord(uint16_t conditions, uint8_t action) { return {conditions, {action, 0}}; }

TEST(KeyInput, ButtonKeyShortcutsQueueTheirRecordsBeforeTheFocusKeys)
{
    constexpr uint16_t kPress = 1 << 2, kRelease = 1 << 3;
    const uint16_t keyA = 'a' << 9, keyEnter = 13 << 9;
    ButtonSandbox sandbox({conditionRecord(keyA, 0x07), conditionRecord(keyEnter | kPress, 0x06), conditionRecord(kRelease, 0x04),
                           conditionRecord(keyA, 0x05)});
    int status = -1;
    const std::vector<std::string> lines = inputLines(sandbox,
        "0 key-down a\n0 key-up a\n100 key-down b\n200 key-down tab\n300 key-down enter\n400 key-down space\n", 6, status);
    EXPECT_EQ(status, 0);
    // The three buttons share the definition: each matching record runs
    // once per button.
    auto thrice = [](std::vector<std::string> blocks) {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i)
            out.insert(out.end(), blocks.begin(), blocks.end());
        return out;
    };
    std::vector<std::string> expected = {"input: t=0 key-down code=65 focus=-"};
    // Both records of 'a' run; its key-up and 'b' run none.
    for (const std::string& s : thrice({"input: actions 07 00", "input: actions 05 00"}))
        expected.push_back(s);
    expected.insert(expected.end(), {"input: t=0 key-up code=65 focus=-", "input: t=100 key-down code=66 focus=-",
                                     "input: t=200 key-down code=9 focus=b1", "input: t=300 key-down code=13 focus=b1"});
    // Enter's shortcut takes the press: the focused button is not pressed.
    for (const std::string& s : thrice({"input: actions 06 00"}))
        expected.push_back(s);
    // Space has no shortcut and presses the focused button: its press and
    // release records run.
    expected.insert(expected.end(), {"input: t=400 key-down code=32 focus=b1", "input: actions 06 00", "input: actions 04 00"});
    EXPECT_EQ(lines, expected);
}

TEST(KeyInput, BadInputFileEndsTheRunNamingTheLine)
{
    ButtonSandbox sandbox;
    QvxRunOptions options;
    options.sandbox = sandbox.root;
    options.inputPath = sandbox.write("bad.txt", "0 key-down tab\n\n7 key-down nokey\n");
    FILE* null = fopen("/dev/null", "w");
    EXPECT_EQ(runQvx(options, null, null), 1);
    options.inputPath = sandbox.root + "/missing.txt";
    EXPECT_EQ(runQvx(options, null, null), 1);
    fclose(null);
}

} // namespace
} // namespace coreplayer
