// The MovieClip natives of depths and hit tests in call scripts on the
// headless player, on a writer movie of each content version: an exported
// 10-pixel box "Box", and three placed copies "a" (x 0), "b" (x 10, its
// left edge on a's right one) and "c" (x 20.05). Attach below -16384 is
// taken in version 5 only, and version 5 returns no clip; removal reaches
// script depth 1048575 up to version 8 and further from 9; the next
// highest depth of a root whose children all sit at negative depths is 0;
// boxes that share an edge hit each other.

#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace legacyprobe {
namespace {

std::string movieOf(int version)
{
    return "movie version=" + std::to_string(version) + " frame=0,8000,0,6000 rate=12\n"
           "DefineShape id=1 bounds=0,200,0,200 fills=#ff0000 path=\"M 0,0 F1 1 l 200,0 l 0,200 l -200,0 l 0,-200\"\n"
           "Sprite id=2\n"
           "PlaceObject depth=1 id=1\n"
           "ShowFrame\n"
           "EndSprite\n"
           "ExportAssets assets=2:\"Box\"\n"
           "PlaceObject version=2 depth=1 id=2 name=\"a\"\n"
           "PlaceObject version=2 depth=2 id=2 name=\"b\" matrix=1,0,0,1,200,0\n"
           "PlaceObject version=2 depth=3 id=2 name=\"c\" matrix=1,0,0,1,401,0\n"
           "ShowFrame\n"
           "End\n";
}

// The root's attachMovie and next highest depth (their natives, as the
// MovieClip class binds them); a frame shown, so that the placed copies
// hold their boxes.
constexpr const char* kSetUp = "pump 200\n"
                               "f = native 900 0\n"
                               "set _root.attachMovie f\n"
                               "f = native 900 22\n"
                               "set _root.getNextHighestDepth f\n";

// Attaches "Box" as 'name' at 'depth', then removes it (the clip's own
// removeMovieClip); prints whether a clip of that name is left.
std::string attachRemoveAndLook(const std::string& name, const std::string& depth)
{
    return "x = call _root.attachMovie \"Box\" \"" + name + "\" " + depth + "\n" +
           "m = get _root." + name + "\n"
           "r = native 900 19\n"
           "set m.removeMovieClip r\n"
           "x = call m.removeMovieClip\n"
           "m = get _root." + name + "\n"
           "print m\n";
}

TEST(PlayerClipDepthsProbe, DepthsAndHitTestsFollowTheContentVersion)
{
    const std::string removals = attachRemoveAndLook("m1", "-1") + attachRemoveAndLook("m2", "1048575") +
                                 attachRemoveAndLook("m3", "1048576");
    const std::string attachLow = "x = call _root.attachMovie \"Box\" \"low\" -16385\n"
                                  "print x\n"
                                  "l = get _root.low\n"
                                  "print l\n";
    const std::string hits = "h = native 900 4\n"
                             "a = get _root.a\n"
                             "set a.hitTest h\n"
                             "b = get _root.b\n"
                             "c = get _root.c\n"
                             "t = call a.hitTest b\n"
                             "print t\n"
                             "t = call a.hitTest c\n"
                             "print t\n"
                             "t = call a.hitTest \"b\"\n"
                             "print t\n"
                             "t = call a.hitTest 10 5\n"
                             "print t\n"
                             "t = call a.hitTest 10.05 5\n"
                             "print t\n";
    // Type code and text as print writes them: 2 undefined, 3 a clip (its
    // text empty here), 0 a number, 18 a Boolean.
    struct Case {
        const char* what;
        int version;
        std::string lines;
        const char* printed;
    };
    const Case cases[] = {
        {"attach at -16385, version 5", 5,
         attachLow + "f = native 900 10\nset l.getDepth f\nd = call l.getDepth\nprint d\n", "2 \n3 \n0 -16385\n"},
        {"attach at -16385, version 6", 6, attachLow, "2 \n2 \n"},
        {"attach returns the clip from version 6", 6, "x = call _root.attachMovie \"Box\" \"up\" 5\nprint x\n", "3 \n"},
        {"attach returns nothing in version 5", 5, "x = call _root.attachMovie \"Box\" \"up\" 5\nprint x\nu = get _root.up\nprint u\n",
         "2 \n3 \n"},
        {"remove at -1, 1048575, 1048576, version 8", 8, removals, "3 \n2 \n3 \n"},
        {"remove at -1, 1048575, 1048576, version 9", 9, removals, "3 \n2 \n2 \n"},
        {"the next highest depth over negative children only", 8,
         "n = call _root.getNextHighestDepth\nprint n\nx = call _root.attachMovie \"Box\" \"up\" 5\n"
         "n = call _root.getNextHighestDepth\nprint n\n",
         "0 0\n0 6\n"},
        {"boxes touching at an edge hit", 8, hits, "18 true\n18 false\n18 true\n18 true\n18 false\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeOptions options;
        options.contentVersion = c.version;
        const std::string movie = movieOf(c.version);
        options.movieText = movie;
        const ProbeResult r = runPlayerProbeScript(std::string(kSetUp) + c.lines, options);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.output, c.printed);
    }
}

} // namespace
} // namespace legacyprobe
