// The rules format and what the tree's own layers allow.

#include "tests/tools/layercheck/TreeRules.h"
#include "tools/layercheck/LayerRules.h"

#include <gtest/gtest.h>

using namespace qorex::layercheck;
using qorex::layercheck::test::treeRules;

namespace {

// Each layer of 'chain' may include every one before it and none after it.
void expectStacked(const LayerRules& rules, const std::vector<std::string>& chain)
{
    // The chain is given from the lowest layer to the highest. Each pair is checked, not just
    // neighbours, so a link missing between distant layers fails too: five names give ten pairs
    // and twenty checks.
    for (size_t low = 0; low < chain.size(); ++low) {
        for (size_t high = low + 1; high < chain.size(); ++high) {
            // The including layer is the first argument and the included one the second, so the
            // higher name leads in the allowed direction. EXPECT rather than ASSERT lets the loop
            // go on and print each broken pair.
            EXPECT_TRUE(rules.mayInclude(chain[high], chain[low])) << chain[high] << " -> " << chain[low];
            EXPECT_FALSE(rules.mayInclude(chain[low], chain[high])) << chain[low] << " -> " << chain[high];
        }
    }
}

// Each case must give no rules and exactly the expected message, so a change of wording or of line
// counting in the parser fails here as well.
TEST(LayerRules, RejectsMalformedRulesNamingTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"base:\ngc base\n", "line 2: expected '<folder>: <layers below>'"},
        {": base\n", "line 1: expected '<folder>: <layers below>'"},
        {"base:\nvm core: base\n", "line 2: expected '<folder>: <layers below>'"},
        {"base:\n# note\nbase:\n", "line 3: layer base is listed twice"},
        {"gc: base\nbase:\n", "line 1: layer gc builds on base, which is not listed above it"},
        {"base:\ngc: gc\n", "line 2: layer gc builds on gc, which is not listed above it"},
        {"low =\n", "line 1: expected '<group> = <folders>'"},
        {"low = a\nlow = b\n", "line 2: group low is named twice or after its layer line"},
        {"low = a\nlow:\nlow = b\n", "line 3: group low is named twice or after its layer line"},
        {"low = a b\nhigh = c b\n", "line 2: folder b is already in low"},
        {"low = a\nlow:\na: low\n", "line 3: folder a is already in low"},
        {"a:\nlow = a\n", "line 2: folder a is already in a"},
        {"base:\nlow = a\n", "line 2: group low has no layer line"},
        {"base:\nno-circles: base gc\ngc: base\n", "line 2: no-circles names gc, which is not a layer listed above it"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by the previous one cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(LayerRules::parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The layers form a graph, not a single chain: c reaches a through b, while d stands on a beside
// them.
TEST(LayerRules, ReachesLowerLayersTransitivelyAndNothingAbove)
{
    std::string error;
    // The text after '#' and the spaces before it must not be read as more layer names for b.
    std::optional<LayerRules> rules = LayerRules::parse("a:\nb: a   # comment\nc: b\nd: a\n", error);
    // ASSERT leaves the test here when parsing failed, since the lines below dereference the
    // optional.
    ASSERT_TRUE(rules) << error;
    EXPECT_EQ(rules->layers(), (std::vector<std::string> {"a", "b", "c", "d"}));
    EXPECT_TRUE(rules->mayInclude("c", "c"));
    EXPECT_TRUE(rules->mayInclude("c", "b"));
    EXPECT_TRUE(rules->mayInclude("c", "a"));
    EXPECT_FALSE(rules->mayInclude("a", "b"));
    EXPECT_FALSE(rules->mayInclude("b", "c"));
    // c and d share the lower layer a, but neither is listed as building on the other. Coming
    // earlier in the file gives no permission by itself.
    EXPECT_FALSE(rules->mayInclude("c", "d"));
    EXPECT_FALSE(rules->mayInclude("d", "b"));
    // A name that is no layer gets a plain refusal, even towards the lowest layer.
    EXPECT_FALSE(rules->mayInclude("x", "a"));
}

// Both folders hold vm/core/atoms/Atom.h, and the longer one, vm/core, wins over vm.
TEST(LayerRules, APathBelongsToTheLongestFolderHoldingIt)
{
    std::string error;
    std::optional<LayerRules> rules = LayerRules::parse("vm:\nvm/core: vm\n", error);
    ASSERT_TRUE(rules) << error;
    EXPECT_EQ(rules->layerOf("vm/core/atoms/Atom.h"), "vm/core");
    EXPECT_EQ(rules->layerOf("vm/exec/Run.h"), "vm");
    // Folders match by whole path parts: vm/corelike begins with the letters of vm/core but is
    // another folder, so it falls back to vm.
    EXPECT_EQ(rules->layerOf("vm/corelike/X.h"), "vm");
    // The folder's bare name is in no layer; a path has to go on below it. The match also starts
    // at the beginning of the path, so the vm/core inside tests/vm/core does not count.
    EXPECT_EQ(rules->layerOf("vm"), std::nullopt);
    EXPECT_EQ(rules->layerOf("tests/vm/core/AtomTest.cpp"), std::nullopt);
    EXPECT_EQ(rules->layerOf("scriptblocks/builtin/BuiltinBlockIds.h"), std::nullopt);
}

TEST(LayerRules, AGroupIsOneLayerOfSeveralFoldersAndFiles)
{
    std::string error;
    // The '=' line gathers the members and the ':' line of the same name places the group among
    // the layers. A member may be a single file, as Format.h is here, and may lie inside the
    // folder of another layer.
    std::optional<LayerRules> rules =
        LayerRules::parse("gc:\nlow = vm/core/a vm/core/b vm/core/t/Format.h\nlow: gc\nvm/core: low\n", error);
    ASSERT_TRUE(rules) << error;
    EXPECT_EQ(rules->layers(), (std::vector<std::string> {"gc", "low", "vm/core"}));
    EXPECT_EQ(rules->layerOf("vm/core/a/A.h"), "low");
    EXPECT_EQ(rules->layerOf("vm/core/b/deep/B.cpp"), "low");
    EXPECT_EQ(rules->layerOf("vm/core/ab/X.h"), "vm/core");
    EXPECT_EQ(rules->layerOf("vm/core/c/C.h"), "vm/core");
    // A group's name is not a folder, so a path that begins with it belongs to no layer.
    EXPECT_EQ(rules->layerOf("low/L.h"), std::nullopt);
    // Two files of one folder can be in different layers: the entry for Format.h is longer than
    // vm/core and takes that file alone, while Parser.h stays with vm/core.
    EXPECT_EQ(rules->layerOf("vm/core/t/Format.h"), "low");
    EXPECT_EQ(rules->layerOf("vm/core/t/Parser.h"), "vm/core");
    EXPECT_TRUE(rules->mayInclude("vm/core", "low"));
    // gc is not on the line of vm/core; it is reached through low.
    EXPECT_TRUE(rules->mayInclude("vm/core", "gc"));
    EXPECT_FALSE(rules->mayInclude("low", "vm/core"));
}

TEST(LayerRules, TheVmCoreRuntimeSitsBetweenItsFormatAndValuesAndItsServices)
{
    LayerRules rules = treeRules();
    struct Case {
        const char* path;
        const char* layer;
    };
    // The paths are looked up by their text. Neighbours may differ: TvxFormat.h and
    // BytecodeParser.h share a folder, yet the first is in core-format and the second in vm/core.
    const Case cases[] = {
        {"vm/core/opcodes/Opcodes.h", "core-format"},
        {"vm/core/tvx/TvxFormat.h", "core-format"},
        {"vm/core/tvx/BytecodeParser.h", "vm/core"},
        {"vm/core/atoms/Atom.h", "core-values"},
        {"vm/core/errors/Exception.h", "core-values"},
        {"vm/core/numbers/MathUtils.h", "core-values"},
        {"vm/core/oxmcore/OxmCore.h", "vm/core"},
        {"vm/core/traits/Traits.h", "vm/core"},
        {"vm/core/proxy/ProxyObject.h", "core-services"},
        {"vm/core/hooks/MethodTypeHooks.h", "core-services"},
        // The execution hooks are a values header inside the services folder.
        {"vm/core/hooks/ExecutionHooks.h", "core-values"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules.layerOf(c.path), c.layer) << c.path;
    expectStacked(rules, {"core-format", "core-values", "vm/core", "core-services", "vm/exec"});
    EXPECT_TRUE(rules.mayInclude("core-values", "gc"));
    // core-values may use gc but core-format below it may not, so a header moved down into
    // core-format loses that access.
    EXPECT_FALSE(rules.mayInclude("core-format", "gc"));
    // The bytecode-writing host tools see the byte format and base only.
    EXPECT_TRUE(rules.mayInclude("tools/declgen", "core-format"));
    EXPECT_TRUE(rules.mayInclude("tools/declgen", "base"));
    EXPECT_FALSE(rules.mayInclude("tools/tvx", "core-values"));
    EXPECT_FALSE(rules.mayInclude("tools/declgen", "vm/core"));
    EXPECT_FALSE(rules.mayInclude("tools/declgen", "gc"));
    EXPECT_TRUE(rules.mayInclude("tools", "tools/declgen"));
    EXPECT_EQ(rules.layerOf("tools/declgen/command/DeclgenMain.cpp"), "tools/declgen");
}

// Besides the main chain, net and platform stand at the side: net may use platform and vm/core but
// not vm/exec, and vm/builtins may not use platform.
TEST(LayerRules, TheTreeStacksTheLibrariesInLinkOrder)
{
    LayerRules rules = treeRules();
    expectStacked(rules, {"base", "gc", "vm/core", "vm/exec", "vm/builtins", "player-classes", "tools"});
    EXPECT_TRUE(rules.mayInclude("net", "platform"));
    EXPECT_TRUE(rules.mayInclude("net", "vm/core"));
    EXPECT_FALSE(rules.mayInclude("net", "vm/exec"));
    EXPECT_FALSE(rules.mayInclude("platform", "vm/core"));
    EXPECT_FALSE(rules.mayInclude("vm/builtins", "platform"));
    EXPECT_EQ(rules.layerOf("player/entry/PlayerEntryGuard.h"), "player/entry");
}

TEST(LayerRules, ThePlayerAndTheRasteriserAreStackedInside)
{
    LayerRules rules = treeRules();
    struct Case {
        const char* path;
        const char* layer;
    };
    // The first folders of a path do not settle its layer. Under player/loading, the parser is in
    // player-loading, the shapes in player-display and the script folder in player-classes, so
    // moving a file between subfolders can change what it may include.
    const Case cases[] = {
        {"player/entry/PlayerScopes.cpp", "player/entry"},
        {"player/entry/PlayerCoreLink.h", "player/entry"},
        {"player/entry/text/Utf16Text.h", "player/entry"},
        {"player/core/globals/CTGlobals.cpp", "player-core-globals"},
        {"player/core/globals/PlayerList.h", "player-core-globals"},
        {"player/core/security/SecurityContextTable.h", "player/core/security"},
        {"player/core/streams/URLStream.h", "player/core/streams"},
        {"player/core/requests/PlayerRequests.h", "player/core/requests"},
        {"player/core/player/CorePlayer.h", "player/core"},
        {"player/core/player/PlayerSecurityHost.cpp", "player/core"},
        {"player/loading/parser/StreamParser.h", "player-loading"},
        {"player/loading/images/png/PngReader.cpp", "player-loading"},
        {"player/vm/oxmcore/PlayerOxmCore.h", "player/vm"},
        {"player/display/list/DisplayList.h", "player-display"},
        {"player/loading/shapes/ShapeReader.h", "player-display"},
        {"player/window/WindowOptions.h", "player-display"},
        {"player/events/view/View.h", "player/events"},
        {"player/display/script/objects/DisplayObject.h", "player-classes"},
        {"player/window/script/ScreenNatives.h", "player-classes"},
        {"player/loading/script/LoaderObject.cpp", "player-classes"},
        {"player/geom/script/ScriptGeometry.h", "player-script-base"},
        {"net/script/requests/URLRequestNatives.h", "net/script"},
        {"media/capture/script/camera/CameraNatives.h", "media-classes"},
        {"storage/sql/script/SqlConnectionNatives.h", "storage-classes"},
        {"player/library/packages/PackageFunctions.h", "player/library"},
        {"player/session/FrameSession.h", "player/session"},
        {"render/raster/color/RColor.h", "render/raster"},
        {"render/raster/walk/ScanlineWalk.h", "raster-scan"},
        {"render/raster/paint/BandPainter.h", "raster-paint"},
        {"render/bitmaps/filters/Blur.h", "render/bitmaps"},
        {"render/bitmaps/shader/ShaderOps.cpp", "render/bitmaps/shader"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules.layerOf(c.path), c.layer) << c.path;
    // Every player folder is named: a new one is in no layer until it gets its line.
    EXPECT_EQ(rules.layerOf("player/widgets/script/Other.h"), std::nullopt);
    EXPECT_EQ(rules.layerOf("player/video/Other.h"), std::nullopt);
    // The order of these 22 names is the rule under test: it gives 231 pairs, each checked both
    // ways. A new layer has to go in at its true height, or the pairs around it fail.
    expectStacked(rules, {"render/bitmaps/core", "render/raster", "raster-scan", "raster-paint", "render", "player/entry", "player-core-parts",
                          "player-core-globals", "player/core/security", "player/core/streams", "player/core/requests", "player/core",
                          "player-loading", "player/vm", "player-display", "player/events", "player-script-base", "net/script", "media-classes",
                          "player-classes", "player/library",
                          "player/session"});
    // The store operations and filters use the raster core, not its scan or painting.
    EXPECT_TRUE(rules.mayInclude("render/bitmaps", "render/raster"));
    EXPECT_FALSE(rules.mayInclude("render/bitmaps", "raster-scan"));
    // The rasteriser's core sits on base, gc and platform, below the VM.
    EXPECT_TRUE(rules.mayInclude("render/raster", "platform"));
    EXPECT_FALSE(rules.mayInclude("render/raster", "core-values"));
    EXPECT_FALSE(rules.mayInclude("render/bitmaps", "vm/core"));
    // The display engine below the events, the events below the script classes.
    EXPECT_FALSE(rules.mayInclude("player-display", "player/events"));
    EXPECT_FALSE(rules.mayInclude("player/events", "player-classes"));
    EXPECT_FALSE(rules.mayInclude("player-classes", "player/library"));
}

// An unchecked folder is kept apart from a folder nobody listed: isUnchecked is true only for the
// former.
TEST(LayerRules, UncheckedFoldersAreInNoLayerOnPurpose)
{
    std::string error;
    std::optional<LayerRules> rules = LayerRules::parse("base:\nunchecked: tests build/out\n", error);
    ASSERT_TRUE(rules) << error;
    EXPECT_TRUE(rules->isUnchecked("tests/base/ClockTest.cpp"));
    // Here the folder's own name counts as inside it, unlike in layerOf, which finds no layer for
    // a bare "vm".
    EXPECT_TRUE(rules->isUnchecked("tests"));
    EXPECT_TRUE(rules->isUnchecked("build/out/gen/G.cpp"));
    // Only build/out is listed, so its sibling build/other is not covered, and testsuite does not
    // match tests by its first letters.
    EXPECT_FALSE(rules->isUnchecked("build/other/G.cpp"));
    EXPECT_FALSE(rules->isUnchecked("testsuite/T.cpp"));
    EXPECT_FALSE(rules->isUnchecked("base/Clock.h"));
    // The unchecked line adds no layer of that name.
    EXPECT_EQ(rules->layers(), (std::vector<std::string> {"base"}));

    // A folder cannot be both: base/old lies inside the layer base, so the line is refused even
    // though base/old itself was never listed.
    EXPECT_FALSE(LayerRules::parse("base:\nunchecked: base/old\n", error));
    EXPECT_EQ(error, "line 2: unchecked folder base/old is in a layer");
}

TEST(LayerRules, NamesTheCircleFreeLayersOfItsNoCirclesLines)
{
    std::string error;
    // Several no-circles lines add up, and each may name a plain layer or a group that already has
    // its layer line above.
    std::optional<LayerRules> rules = LayerRules::parse("a:\nlow = x y\nlow: a\nb: low\nno-circles: a\nno-circles: low\n", error);
    ASSERT_TRUE(rules) << error;
    EXPECT_TRUE(rules->isCircleFree("a"));
    EXPECT_TRUE(rules->isCircleFree("low"));
    EXPECT_FALSE(rules->isCircleFree("b"));
    EXPECT_FALSE(rules->isCircleFree("x"));   // a folder of a group, not a layer
    // The no-circles lines mark layers that exist and add none to the list.
    EXPECT_EQ(rules->layers(), (std::vector<std::string> {"a", "low", "b"}));
    // The tree's own rules keep every layer of the player free of circles.
    LayerRules tree = treeRules();
    for (const char* layer : {"player/entry", "player-core-parts", "player-core-globals", "player/core/security", "player/core/streams",
                              "player/core/requests", "player/core", "player-loading", "player/vm", "player/events", "player-classes", "player/library",
                              "player/session"})
        EXPECT_TRUE(tree.isCircleFree(layer)) << layer;
}

} // namespace
