// Finding upward includes in text and in a planted tree, source folders in
// no layer, circles of folders inside a layer, the command's verdict on a
// planted tree and its graph of the top folders' parts.

#include "tests/tools/layercheck/TreeRules.h"
#include "tools/layercheck/IncludeScan.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sys/wait.h>

using namespace qorex::layercheck;
using qorex::layercheck::test::treeRules;
namespace fs = std::filesystem;

namespace {

// A scratch tree that is removed again.
class PlantedTree : public ::testing::Test {
protected:
    // Gives each test a folder of its own, so files planted by one test cannot show up in the scan
    // of another. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the pattern must be a writable string, and it
        // holds the real folder name only after the call.
        std::string pattern = ::testing::TempDir() + "layercheck.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    // Removes what m_root names when the test ends. A test that points m_root elsewhere must set
    // it back to the planted root, or the rest of the tree stays behind.
    void TearDown() override { fs::remove_all(m_root); }

    // Creates the missing folders and replaces a file that is already there, which lets a test
    // change a planted file halfway. The temporary stream closes at the end of its statement, so a
    // scan right after sees the whole text.
    void write(const std::string& path, const std::string& text)
    {
        fs::create_directories((m_root / path).parent_path());
        std::ofstream(m_root / path, std::ios::binary) << text;
    }

    // Runs the command on the tree with 'options'; its exit status, -1 when
    // it could not run, and what it printed on standard output in 'out'.
    int layercheck(const std::string& rules, const std::string& options, std::string& out)
    {
        const char* command = std::getenv("LAYERCHECK");
        // Cleared before the first return, so a caller that reuses one string for several runs
        // never compares the text of an earlier run.
        out.clear();
        if (!command)
            return -1;
        // Standard error is dropped, so the tests can compare the whole of out with the findings
        // alone.
        std::string line = std::string(command) + " " + options + " " + rules + " " + m_root.string() + " 2>/dev/null";
        FILE* pipe = qx::test::openToolOutput(line, "r");
        if (!pipe)
            return -1;
        char buffer[256];
        // Read to the end before closing: a command with much to print would otherwise block on a
        // full pipe.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        int status = qx::test::closeToolOutput(pipe);
        // The close gives a wait status, not an exit code. A command ended by a signal gives -1,
        // which differs from the 0, 1 and 2 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The tree that write fills and the scans walk. Tests move it to a subfolder or a copy to
    // start from a different set of files.
    fs::path m_root;
};

// The lines of 'text' that start with 'prefix'.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::string_view rest = text;
    while (!rest.empty()) {
        // takeLine cuts the line it returns off the front of rest, which is what ends the loop.
        // Matches are copied into strings, so the result does not depend on text living on.
        std::string_view line = takeLine(rest);
        if (line.starts_with(prefix))
            out.emplace_back(line);
    }
    return out;
}

TEST(IncludeScan, FlagsOnlyQuotedIncludesThatRunUpALayer)
{
    LayerRules rules = treeRules();
    const std::string text =
        "#include \"vm/core/atoms/Atom.h\"\n"         // own layer
        "#include \"gc/collector/GC.h\"\n"            // below
        "#include <vm/exec/Angle.h>\n"                // angle brackets: not checked
        "// #include \"vm/exec/Commented.h\"\n"       // a comment
        "#include \"scriptblocks/builtin/Ids.h\"\n"   // generated: no layer
        "#include \"vm/exec/interpreter/Interpreter.h\"\n"
        "  #  include \"vm/builtins/date/Date.h\" // spaced\n"
        "#include \"tools/tvx/TvxWriter.h\"";         // last line, no newline
    std::vector<Violation> found = scanText(rules, "vm/core/x/Thing.cpp", text);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(describe(found[0]),
              "vm/core/x/Thing.cpp:6: includes vm/exec/interpreter/Interpreter.h (vm/core may not include vm/exec)");
    EXPECT_EQ(found[1].line, 7);
    EXPECT_EQ(found[1].included, "vm/builtins/date/Date.h");
    EXPECT_EQ(found[1].toLayer, "vm/builtins");
    EXPECT_EQ(found[2].line, 8);
    EXPECT_EQ(found[2].toLayer, "tools/tvx");
    // The same text gives nothing for a file under tests/, even when its path goes on as vm/core,
    // nor for tools/x, although tools/tvx is a layer the scan just reported.
    EXPECT_TRUE(scanText(rules, "tests/vm/core/ThingTest.cpp", text).empty());
    EXPECT_TRUE(scanText(rules, "tools/x/Tool.cpp", text).empty());
}

TEST_F(PlantedTree, FindsThePlantedIncludeAndNothingElse)
{
    LayerRules rules = treeRules();
    write("base/Clock.h", "#pragma once\n");
    write("gc/heap/Heap.cpp", "#include \"base/Clock.h\"\n");
    write("vm/exec/run/Run.h", "#include \"vm/core/a/A.h\"\n#include \"gc/heap/Heap.h\"\n");
    write("vm/core/a/A.h", "#include \"gc/heap/Heap.h\"\n");
    // A test may include from every layer. tools/tvx/W.h is never written: an include is judged by
    // its path, not by whether the file exists.
    write("tests/vm/core/ATest.cpp", "#include \"vm/exec/run/Run.h\"\n#include \"tools/tvx/W.h\"\n");
    // An upward include in a file that is not a source: the extension keeps it out of the scan.
    write("vm/core/a/notes.txt", "#include \"vm/exec/run/Run.h\"\n");
    // The tree must be clean first, so that the two findings below can come only from the two
    // files planted next.
    EXPECT_TRUE(scanTree(rules, m_root).empty());

    write("vm/core/a/A.cpp", "#include \"vm/core/a/A.h\"\n\n#include \"vm/exec/run/Run.h\"\n");
    write("gc/heap/Heap.h", "#pragma once\n#include \"vm/core/a/A.h\"\n");
    std::vector<Violation> found = scanTree(rules, m_root);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(describe(found[0]), "gc/heap/Heap.h:2: includes vm/core/a/A.h (gc may not include vm/core)");
    EXPECT_EQ(describe(found[1]), "vm/core/a/A.cpp:3: includes vm/exec/run/Run.h (vm/core may not include vm/exec)");
}

TEST_F(PlantedTree, TheLabsModelInterfaceAndShellIncludeOnlyDownward)
{
    LayerRules rules = treeRules();
    write("lab/model/support/LabScript.h", "#pragma once\n#include \"player/session/FrameSession.h\"\n");
    write("lab/ui/basic/UiScript.h", "#pragma once\n#include \"lab/model/support/LabScript.h\"\n");
    write("lab/shell/main/MainScene.cpp", "#include \"lab/ui/basic/UiScript.h\"\n#include \"lab/model/support/LabScript.h\"\n");
    EXPECT_TRUE(scanTree(rules, m_root).empty());

    // The first include goes to the file's own layer and passes; only the second, up to lab/ui, is
    // a finding, hence the ":2" below.
    write("lab/model/reactions/ReacterBodies.cpp", "#include \"lab/model/support/LabScript.h\"\n#include \"lab/ui/basic/UiScript.h\"\n");
    write("lab/ui/panels/PanelScript.cpp", "#include \"lab/shell/main/MainScene.h\"\n");
    write("lab/model/liquid/LiquidBodies.cpp", "#include \"lab/shell/main/MainScene.h\"\n");
    std::vector<std::string> found;
    for (const Violation& v : scanTree(rules, m_root))
        found.push_back(describe(v));
    EXPECT_EQ(found, (std::vector<std::string> {
                         "lab/model/liquid/LiquidBodies.cpp:1: includes lab/shell/main/MainScene.h (lab/model may not include lab/shell)",
                         "lab/model/reactions/ReacterBodies.cpp:2: includes lab/ui/basic/UiScript.h (lab/model may not include lab/ui)",
                         "lab/ui/panels/PanelScript.cpp:1: includes lab/shell/main/MainScene.h (lab/ui may not include lab/shell)",
                     }));
}

TEST_F(PlantedTree, FindsTheSourceFoldersInNoLayer)
{
    LayerRules rules = treeRules();
    write("base/Clock.h", "#pragma once\n");
    write("player/core/clock/Tick.cpp", "\n");
    write("tests/widgets/ButtonTest.cpp", "\n");
    write("build/release/generated/Gen.cpp", "\n");
    write(".cache/debs/x/Header.h", "\n");
    write("docs/notes.txt", "\n");
    write("README.cpp", "\n");   // the root's own files are the build's
    // A folder in no layer is reported only when it holds sources, and a Markdown file is none.
    // The same folder name is reported below once Button.cpp is in it.
    write("widgets/empty/notes.md", "\n");
    EXPECT_EQ(foldersInNoLayer(rules, m_root), std::vector<std::string> {});

    write("widgets/Button.cpp", "\n");
    write("widgets/deep/Knob.h", "\n");
    write("textual/Note.h", "\n");   // beside text/, not below it
    // Each folder that holds a source itself is listed, so widgets does not stand for
    // widgets/deep. The list is in path order.
    EXPECT_EQ(foldersInNoLayer(rules, m_root), (std::vector<std::string> {"textual", "widgets", "widgets/deep"}));
}

TEST_F(PlantedTree, FindsTheCirclesOfFoldersInsideACircleFreeLayer)
{
    LayerRules rules = treeRules();
    // The cases rest on these two marks in the tree's rules: without the first no circle would be
    // looked for in player/vm, and without the second the circle planted in vm/core would be
    // reported.
    ASSERT_TRUE(rules.isCircleFree("player/vm"));
    ASSERT_FALSE(rules.isCircleFree("vm/core"));
    // A chain inside the VM layer, includes within one folder, an include
    // down a layer and one up a layer (the scan's, not a circle).
    write("player/vm/low/Low.h", "#pragma once\n");
    write("player/vm/low/Low.cpp", "#include \"player/vm/low/Low.h\"\n");
    write("player/vm/mid/Mid.h", "#include \"player/vm/low/Low.h\"\n#include \"player/core/x/X.h\"\n");
    write("player/vm/top/Top.cpp", "#include \"player/vm/mid/Mid.h\"\n#include \"player/vm/low/Low.h\"\n");
    // This closes a loop of top, mid and player/core/x, but the loop leaves the layer. Only
    // includes with both ends in one layer can form a circle, so the result below stays empty.
    write("player/core/x/X.h", "#include \"player/vm/top/Top.h\"\n");
    write("vm/core/a/A.cpp", "#include \"vm/core/b/B.h\"\n");   // a circle, in a layer with circles left
    write("vm/core/b/B.cpp", "#include \"vm/core/a/A.h\"\n");
    EXPECT_TRUE(folderCircles(rules, m_root).empty());

    struct Case {
        std::vector<std::pair<std::string, std::string>> added;   // files planted on the chain
        std::vector<std::string> folders;                         // of the one circle found, none if empty
        std::vector<std::string> includes;                        // its includes, "file:line included"
    };
    // In the first case low includes top, top includes mid and mid includes low. Top.cpp's direct
    // include of low is listed too, since both its folders are in the circle; Low.cpp's include
    // within its own folder and Mid.h's include of player/core are not. In the last case low and
    // top stay out: mid leads to low, but nothing in low leads back.
    const Case cases[] = {
        // The low folder reaches back up the chain: all three folders form it.
        {{{"player/vm/low/Back.cpp", "\n#include \"player/vm/top/Top.h\"\n"}},
         {"player/vm/low", "player/vm/mid", "player/vm/top"},
         {"player/vm/low/Back.cpp:2 player/vm/top/Top.h", "player/vm/mid/Mid.h:1 player/vm/low/Low.h",
          "player/vm/top/Top.cpp:1 player/vm/mid/Mid.h", "player/vm/top/Top.cpp:2 player/vm/low/Low.h"}},
        // A folder and its own subfolder are two folders.
        {{{"player/vm/mid/Mid.cpp", "#include \"player/vm/mid/deep/Deep.h\"\n"}}, {}, {}},
        {{{"player/vm/mid/Mid.cpp", "#include \"player/vm/mid/deep/Deep.h\"\n"},
          {"player/vm/mid/deep/Deep.cpp", "#include \"player/vm/mid/Mid.h\"\n"}},
         {"player/vm/mid", "player/vm/mid/deep"},
         {"player/vm/mid/Mid.cpp:1 player/vm/mid/deep/Deep.h", "player/vm/mid/deep/Deep.cpp:1 player/vm/mid/Mid.h"}},
    };
    const fs::path chain = m_root;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case works on a fresh copy, so its files do not carry over into the next. The copy
        // lies beside the chain, not inside it, or the recursive copy would run into its own
        // target.
        m_root = chain.string() + "-" + std::to_string(i);
        fs::copy(chain, m_root, fs::copy_options::recursive);
        for (const auto& [file, text] : c.added)
            write(file, text);
        std::vector<FolderCircle> found = folderCircles(rules, m_root);
        // Removed before the checks, since the continue and a failed ASSERT both skip the rest of
        // the round.
        fs::remove_all(m_root);
        if (c.folders.empty()) {
            EXPECT_TRUE(found.empty()) << "case " << i;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << "case " << i;
        EXPECT_EQ(found[0].layer, "player/vm");
        EXPECT_EQ(found[0].folders, c.folders) << "case " << i;
        std::vector<std::string> includes;
        for (const Violation& v : found[0].includes)
            includes.push_back(v.file + ":" + std::to_string(v.line) + " " + v.included);
        EXPECT_EQ(includes, c.includes) << "case " << i;
    }
    // TearDown removes m_root, so it has to name the first tree again.
    m_root = chain;
}

TEST_F(PlantedTree, TheCommandFailsOnAPlantedIncludeAndPassesWithoutIt)
{
    // Without the variable layercheck returns -1 with an empty out, and every check below would
    // fail without saying why.
    ASSERT_NE(std::getenv("LAYERCHECK"), nullptr);
    auto run = [&](const std::string& rules, std::string& out) { return layercheck(rules, "", out); };
    std::string out;
    write("vm/builtins/date/Date.cpp", "#include \"vm/exec/run/Run.h\"\n");
    EXPECT_EQ(run(QX_LAYER_RULES, out), 0);
    EXPECT_EQ(out, "");

    write("platform/security/Random.cpp", "#include \"vm/core/a/A.h\"\n");
    // Status 1 means the rules were read and something was found; rules that cannot be used give
    // 2, as the end of this test shows.
    EXPECT_EQ(run(QX_LAYER_RULES, out), 1);
    EXPECT_EQ(out, "platform/security/Random.cpp:1: includes vm/core/a/A.h (platform may not include vm/core)\n");

    // Layers can be finer than folders. MathUtils.cpp lies under vm/core but is judged as
    // core-values, which may include Atom.h and not OxmCore.h. In the same way tools/tvx may
    // include TvxFormat.h but not BlockReader.h from the same folder. Random.cpp is still planted
    // and is reported again.
    write("vm/core/numbers/MathUtils.cpp", "#include \"vm/core/atoms/Atom.h\"\n#include \"vm/core/oxmcore/OxmCore.h\"\n");
    write("tools/tvx/TvxWriter.cpp", "#include \"vm/core/tvx/TvxFormat.h\"\n#include \"vm/core/tvx/BlockReader.h\"\n");
    EXPECT_EQ(run(QX_LAYER_RULES, out), 1);
    EXPECT_EQ(out, "platform/security/Random.cpp:1: includes vm/core/a/A.h (platform may not include vm/core)\n"
                   "tools/tvx/TvxWriter.cpp:2: includes vm/core/tvx/BlockReader.h (tools/tvx may not include vm/core)\n"
                   "vm/core/numbers/MathUtils.cpp:2: includes vm/core/oxmcore/OxmCore.h (core-values may not include vm/core)\n");

    // Inside the player and the rasteriser: an include up one of their own levels.
    m_root /= "inner";
    // m_root now names a folder inside the planted root, so the files written before lie outside
    // the scan, while TearDown on the outer root still removes this one.
    write("player/core/clock/Tick.cpp", "#include \"player/entry/PlayerScopes.h\"\n#include \"player/vm/oxmcore/PlayerOxmCore.h\"\n");
    write("player/entry/PlayerScopes.cpp", "#include \"player/core/player/CorePlayer.h\"\n");
    write("player/loading/parser/StreamParser.cpp", "#include \"player/core/globals/CTGlobals.h\"\n#include \"player/display/list/DisplayList.h\"\n");
    write("player/display/list/DisplayList.cpp", "#include \"player/vm/oxmcore/PlayerOxmCore.h\"\n#include \"player/events/view/View.h\"\n");
    // The script folder under player/display belongs to player-classes, not to player-display, so
    // this file may include DisplayList.h but not StageObject.h.
    write("player/events/view/ViewSoftKeyboard.cpp",
          "#include \"player/display/list/DisplayList.h\"\n#include \"player/display/script/stage/StageObject.h\"\n");
    write("render/raster/color/RColor.cpp", "#include \"render/raster/walk/ScanlineWalk.h\"\n");
    EXPECT_EQ(run(QX_LAYER_RULES, out), 1);
    EXPECT_EQ(out, "player/core/clock/Tick.cpp:2: includes player/vm/oxmcore/PlayerOxmCore.h (player-core-parts may not include player/vm)\n"
                   "player/display/list/DisplayList.cpp:2: includes player/events/view/View.h (player-display may not include player/events)\n"
                   "player/entry/PlayerScopes.cpp:1: includes player/core/player/CorePlayer.h (player/entry may not include player/core)\n"
                   "player/events/view/ViewSoftKeyboard.cpp:2: includes player/display/script/stage/StageObject.h (player/events may not include "
                   "player-classes)\n"
                   "player/loading/parser/StreamParser.cpp:2: includes player/display/list/DisplayList.h (player-loading may not include "
                   "player-display)\n"
                   "render/raster/color/RColor.cpp:1: includes render/raster/walk/ScanlineWalk.h (render/raster may not include raster-scan)\n");

    // A source folder in no layer fails the check, with or without an upward include.
    m_root = m_root.parent_path() / "unlayered";
    write("base/Clock.h", "#pragma once\n");
    // Folders under tests/ need no layer, so widgets passes here and fails only as a top folder
    // below.
    write("tests/widgets/ButtonTest.cpp", "#include \"base/Clock.h\"\n");
    EXPECT_EQ(run(QX_LAYER_RULES, out), 0);
    write("widgets/Button.cpp", "#include \"base/Clock.h\"\n");
    EXPECT_EQ(run(QX_LAYER_RULES, out), 1);
    EXPECT_EQ(out, "widgets: holds sources but is in no layer\n");

    // A circle of folders inside a circle-free layer fails the check, named
    // with every include of the circle; without its back include it passes.
    m_root = m_root.parent_path() / "circle";
    write("player/vm/realm/Realm.h", "#pragma once\n");
    write("player/vm/oxmcore/Core.cpp", "#include \"player/vm/realm/Realm.h\"\n");
    EXPECT_EQ(run(QX_LAYER_RULES, out), 0);
    EXPECT_EQ(out, "");
    // Core.h is never written. The way back from realm to oxmcore comes from the path in the
    // include, so Core.cpp alone is enough to place the other folder.
    write("player/vm/realm/Realm.cpp", "#include \"player/vm/realm/Realm.h\"\n#include \"player/vm/oxmcore/Core.h\"\n");
    EXPECT_EQ(run(QX_LAYER_RULES, out), 1);
    // Realm.cpp's first include stays within its own folder and is not part of the circle; only
    // the two that cross between the folders are listed.
    EXPECT_EQ(out, "circle of folders in player/vm: player/vm/oxmcore player/vm/realm\n"
                   "  player/vm/oxmcore/Core.cpp:1: includes player/vm/realm/Realm.h\n"
                   "  player/vm/realm/Realm.cpp:2: includes player/vm/oxmcore/Core.h\n");

    // Back to the planted root, for TearDown and for the rules files. The upward includes planted
    // earlier are below it again, so status 2 shows that unusable rules win over findings.
    m_root = m_root.parent_path();
    // These rules name base but have no line for it, unlike the rules.txt of the graph test.
    write("bad-rules.txt", "gc: base\n");
    EXPECT_EQ(run((m_root / "bad-rules.txt").string(), out), 2);
    EXPECT_EQ(run((m_root / "missing.txt").string(), out), 2);
}

TEST_F(PlantedTree, TheGraphListsThePartsOfTheTopFoldersAndFlagsABackEdge)
{
    ASSERT_NE(std::getenv("LAYERCHECK"), nullptr);
    // Media's engine below the player core, its script half in the script
    // layer with the player's own classes.
    write("rules.txt", "base:\nmedia/sound: base\nplayer/core: media/sound\n"
                       "classes = player/timers/script player/loading/script media/sound/script\n"
                       "classes: player/core\n");
    const std::string rules = (m_root / "rules.txt").string();
    write("base/Clock.h", "#pragma once\n");
    write("media/sound/Mixer.h", "#include \"base/Clock.h\"\n");
    // player/core lists only media/sound, yet the include of base/Clock.h passes: a layer may also
    // include what the layers it names may include.
    write("player/core/Core.h", "#include \"media/sound/Mixer.h\"\n#include \"base/Clock.h\"\n");
    write("media/sound/script/Sound.h", "#include \"player/core/Core.h\"\n#include \"player/timers/script/Timer.h\"\n");
    write("player/timers/script/Timer.h", "#include \"player/core/Core.h\"\n");
    std::string out;
    EXPECT_EQ(layercheck(rules, "--graph", out), 0);
    // media falls into two parts because player/core stands between media/sound and the classes
    // layer, which holds its script half. Sound.h includes Core.h and Timer.h, both in the player
    // part, which makes the 2 includes of the last edge. Timer.h's include of Core.h stays inside
    // that part and gives no edge.
    EXPECT_EQ(out, "part base: base\n"
                   "part media#1: media/sound\n"
                   "part player: player/core classes\n"
                   "part media#2: classes\n"
                   "media#1 -> base: 1 include\n"
                   "player -> base: 1 include\n"
                   "player -> media#1: 1 include\n"
                   "media#2 -> player: 2 includes\n");

    // A script class of the player that uses media's script half closes a
    // circle the layer check lets through (one layer), the graph does not.
    write("player/loading/script/Loader.cpp", "\n#include \"media/sound/script/Sound.h\"\n");
    EXPECT_EQ(layercheck(rules, "", out), 0);
    EXPECT_EQ(layercheck(rules, "--graph", out), 1);
    EXPECT_EQ(linesStartingWith(out, "back edge"),
              std::vector<std::string> {"back edge: player -> media#2: 1 include, first player/loading/script/Loader.cpp:2: includes "
                                        "media/sound/script/Sound.h"});
    // Sound.h gives the edge from media#2 to player and Loader.cpp the one back.
    EXPECT_EQ(linesStartingWith(out, "circle"), std::vector<std::string> {"circle of parts: media#2 player"});
}

TEST_F(PlantedTree, ABackEdgeBetweenTwoPlayerFoldersFailsTheTreesRules)
{
    ASSERT_NE(std::getenv("LAYERCHECK"), nullptr);
    write("player/session/FrameLoop.h", "#pragma once\n");
    write("player/core/clock/Tick.cpp", "#include \"player/core/clock/Tick.h\"\n");
    write("player/session/FrameLoop.cpp", "#include \"player/core/clock/Tick.h\"\n");
    std::string out;
    // Both modes pass on the downward include alone, so the failures below come from the one line
    // added to Tick.cpp.
    EXPECT_EQ(layercheck(QX_LAYER_RULES, "", out), 0);
    EXPECT_EQ(layercheck(QX_LAYER_RULES, "--graph", out), 0) << out;
    EXPECT_EQ(linesStartingWith(out, "back edge"), std::vector<std::string> {});

    // The player core reaching the session at the top: an include up a
    // layer, and an edge from the player's lower part to its upper one.
    write("player/core/clock/Tick.cpp", "#include \"player/core/clock/Tick.h\"\n#include \"player/session/FrameLoop.h\"\n");
    EXPECT_EQ(layercheck(QX_LAYER_RULES, "", out), 1);
    EXPECT_EQ(out, "player/core/clock/Tick.cpp:2: includes player/session/FrameLoop.h (player-core-parts may not include player/session)\n");
    EXPECT_EQ(layercheck(QX_LAYER_RULES, "--graph", out), 1);
    // The session's part number depends on how many other folders' layers
    // split the player's run of layers, so any upper part will do.
    const std::vector<std::string> edges = linesStartingWith(out, "back edge");
    ASSERT_EQ(edges.size(), 1u) << out;
    // The pattern takes 2 to 9 or a number of two or more digits, so player#12 fits and player#1
    // does not. regex_match compares the whole line, so text after the include would fail the
    // check as well.
    EXPECT_TRUE(std::regex_match(edges[0], std::regex("back edge: player#1 -> player#([2-9]|[1-9][0-9]+): 1 include, first "
                                                      "player/core/clock/Tick\\.cpp:2: includes player/session/FrameLoop\\.h")))
        << edges[0];
}

} // namespace
