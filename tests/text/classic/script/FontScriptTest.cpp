// The Font class as movie code sees it: a player session over a writer
// movie with embedded fonts, its class members called through the bound
// script layer, and the device families against fontconfig's own listing
// under the project's fontconfig file.

#include "tests/player/session/SessionRun.h"
#include "tools/qvx/QvxText.h"

#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/FontIds.h"
#include "scriptblocks/player/ids/TextFieldIds.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

namespace coreplayer {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

// Reads and calls by public name on one toplevel.
struct Script {
    PlayerOxmCore& core;
    PlayerToplevel& top;

    Atom str(const char* s) { return core.strings().newStringUTF8(s)->toAtom(); }
    std::string text(Atom value)
    {
        StringUtf8Copy copy(core.atomToString(value));
        return std::string(copy.data(), size_t(copy.length()));
    }
    Atom get(Atom object, const char* name) { return top.getPublicProperty(object, core.strings().internStringUTF8(name)); }
    Atom call(Atom receiver, const char* name, std::vector<Atom> args = {})
    {
        Multiname m(core.namespaces().getPublicNamespace(kMaxApiVersion), core.strings().internStringUTF8(name));
        std::vector<Atom> argv {receiver};
        argv.insert(argv.end(), args.begin(), args.end());
        return callPropertyByBinding(atomPointer<OxmObject>(receiver), m, int32_t(args.size()), argv.data());
    }
    // "" when nothing was raised, else the error's "#<errorID>".
    std::string attempt(const std::function<void()>& work)
    {
        ExceptionFrame frame(&core);
        try {
            work();
            return "";
        } catch (const ScriptException&) {
            frame.beginCatch();
            return "#" + text(get(core.errors().pendingException()->atom(), "errorID"));
        }
    }
    Atom fontClass() { return top.playerClass(classes::Font::id)->atom(); }
    std::vector<Atom> elements(Atom array)
    {
        std::vector<Atom> out;
        auto* a = atomPointer<ArrayObject>(array);
        for (uint32_t i = 0; i < a->getLength(); ++i)
            out.push_back(a->getUintProperty(i));
        return out;
    }
    // "name/style/type" of each Font of the array, in its order.
    std::vector<std::string> describe(Atom array)
    {
        std::vector<std::string> out;
        for (Atom font : elements(array))
            out.push_back(text(get(font, "fontName")) + "/" + text(get(font, "fontStyle")) + "/" + text(get(font, "fontType")));
        return out;
    }
};

// A movie running VM code with the font lines given, one frame.
std::vector<uint8_t> fontMovie(const std::string& lines)
{
    const std::string text = "movie version=13 frame=0,4000,0,4000 rate=24\nFileAttributes flags=0x08\n" + lines + "\nShowFrame\nEnd\n";
    return qvx::readMovieText(text).writer.movieBytes();
}

// "A" and "B" with layout; a bold "Arial" with only "A"; a font without
// layout, which has no name for script code.
const char* const kFonts =
    "DefineFont version=2 id=1 name=\"Arial\" flags=1 glyphs=65:\"M 0,0 l 100,0 l 0,100 l -100,0\" layout=900,200,0 advances=500\n"
    "DefineFont version=3 id=2 name=\"courier\" glyphs=65:\"M 0,0 l 100,0 l 0,100\",66:\"M 0,0 l 50,0 l 0,50\" layout=900,200,0 advances=500,500\n"
    "DefineFont version=2 id=3 name=\"NoLayout\" glyphs=65:\"M 0,0 l 100,0 l 0,100\"\n";

void inSession(const std::vector<uint8_t>& movie, const std::function<void(Script&, test::SessionRun&)>& body)
{
    test::SessionRun run(movie);
    run.ticks(1);
    bool ran = false;
    run.session().enter([&] {
        EXPECT_TRUE(run.session().runAsMovieCode([&](PlayerOxmCore& core, PlayerToplevel& top) {
            Script s {core, top};
            ran = true;
            body(s, run);
        })) << run.session().scriptError();
    });
    EXPECT_TRUE(ran);
}

void inSession(const std::vector<uint8_t>& movie, const std::function<void(Script&)>& body)
{
    inSession(movie, [&](Script& s, test::SessionRun&) { body(s); });
}

// A movie of the session's timelines whose first frame has run, made a
// child of 'parent' (it leaves its parent when it goes).
std::unique_ptr<ScriptPlayer> childMovie(test::SessionRun& run, ScriptPlayer& parent, const std::string& lines, int32_t depth)
{
    const std::vector<uint8_t> bytes = fontMovie(lines);
    auto child = std::make_unique<ScriptPlayer>(run.session().movie().host());
    EXPECT_TRUE(child->attachMovieBytes(bytes.data(), int32_t(bytes.size()), int32_t(bytes.size())));
    child->setRunsVmCode(true);
    child->attachDisplayList(&run.session().displayList(), false);
    child->setDepth(depth);
    child->advanceFrame();
    parent.addChildMovie(child.get());
    return child;
}

TEST(FontScript, EnumerateFontsListsTheMoviesFontsWithNamesSortedIgnoringCase)
{
    inSession(fontMovie(kFonts), [](Script& s) {
        const Atom fonts = s.call(s.fontClass(), "enumerateFonts");
        EXPECT_EQ(s.describe(fonts), (std::vector<std::string> {"Arial/bold/embedded", "courier/regular/embedded"}));
        EXPECT_EQ(s.text(fonts), "[object Font],[object Font]");
        // Each listed font finds its definition again by its key.
        const std::vector<Atom> listed = s.elements(fonts);
        ASSERT_EQ(listed.size(), 2u);
        struct Case {
            size_t font;
            const char* text;
            const char* has;
        } cases[] = {
            {0, "", "true"}, {0, "A", "true"}, {0, "AA", "true"}, {0, "AB", "false"}, {0, "B", "false"},
            {1, "BA", "true"}, {1, "ABC", "false"}, {1, "a", "false"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(s.text(s.call(listed[c.font], "hasGlyphs", {s.str(c.text)})), c.has) << c.font << " " << c.text;
        EXPECT_EQ(s.attempt([&] { s.call(listed[0], "hasGlyphs", {kNullObjectAtom}); }), "#2007");
        // A Font made by script has no definition: no name, no glyphs.
        const Atom own = atomPointer<ClassClosure>(s.fontClass())->construct(0, std::vector<Atom> {s.fontClass()}.data());
        EXPECT_EQ(s.text(s.get(own, "fontName")), "null");
        EXPECT_EQ(s.text(s.get(own, "fontType")), "null");
        EXPECT_EQ(s.text(s.call(own, "hasGlyphs", {s.str("")})), "false");
    });
}

// A movie that binds the Font class itself to its bold Arial: every Font
// reads that definition, and registerFont keeps one entry per key.
TEST(FontScript, RegisteringAFontTwiceKeepsOneEntry)
{
    inSession(fontMovie(std::string(kFonts) + "SymbolClass symbols=1:\"zolvo.text.Font\""), [](Script& s) {
        const Atom cls = s.fontClass();
        const Atom own = atomPointer<ClassClosure>(cls)->construct(0, std::vector<Atom> {cls}.data());
        EXPECT_EQ(s.text(s.get(own, "fontName")), "Arial");
        EXPECT_EQ(s.text(s.get(own, "fontStyle")), "bold");
        EXPECT_EQ(s.text(s.get(own, "fontType")), "embedded");
        EXPECT_EQ(s.text(s.call(own, "hasGlyphs", {s.str("A")})), "true");
        const size_t before = s.elements(s.call(cls, "enumerateFonts")).size();
        EXPECT_EQ(s.attempt([&] { s.call(cls, "registerFont", {cls}); }), "");
        EXPECT_EQ(s.elements(s.call(cls, "enumerateFonts")).size(), before + 1);
        EXPECT_EQ(s.attempt([&] { s.call(cls, "registerFont", {cls}); }), "");
        EXPECT_EQ(s.describe(s.call(cls, "enumerateFonts")),
            (std::vector<std::string> {"Arial/bold/embedded", "Arial/bold/embedded", "courier/regular/embedded"}));
        // A class bound to nothing, and null.
        EXPECT_EQ(s.attempt([&] { s.call(cls, "registerFont", {s.top.playerClass(classes::TextField::id)->atom()}); }), "#1508");
        EXPECT_EQ(s.attempt([&] { s.call(cls, "registerFont", {kNullObjectAtom}); }), "#2007");
    });
}

// Bound to the font without layout data, a Font has no name and no glyphs,
// not even for the empty string, and enumerateFonts leaves it out.
TEST(FontScript, AFontWithoutLayoutDataHasNoGlyphs)
{
    inSession(fontMovie(std::string(kFonts) + "SymbolClass symbols=3:\"zolvo.text.Font\""), [](Script& s) {
        const Atom cls = s.fontClass();
        const Atom own = atomPointer<ClassClosure>(cls)->construct(0, std::vector<Atom> {cls}.data());
        EXPECT_EQ(s.text(s.get(own, "fontName")), "null");
        EXPECT_EQ(s.text(s.call(own, "hasGlyphs", {s.str("")})), "false");
        EXPECT_EQ(s.text(s.call(own, "hasGlyphs", {s.str("A")})), "false");
        EXPECT_EQ(s.describe(s.call(cls, "enumerateFonts")), (std::vector<std::string> {"Arial/bold/embedded", "courier/regular/embedded"}));
    });
}

// The fonts of the movies the root movie holds are listed with its own, a
// child's child too; DefineFont4 fonts with font data come from their own
// table as "embeddedCFF" (a nameless one as "Builtin-Notdef"), and one
// without data is left out.
TEST(FontScript, EnumerateFontsWalksTheChildMoviesAndTheDefineFourTable)
{
    inSession(fontMovie(kFonts), [](Script& s, test::SessionRun& run) {
        ScriptPlayer& root = run.session().movie();
        std::unique_ptr<ScriptPlayer> child = childMovie(run, root,
            "DefineFont version=2 id=1 name=\"Times\" flags=2 glyphs=66:\"M 0,0 l 100,0 l 0,100\" layout=900,200,0 advances=500\n"
            "DefineFont4 id=2 name=\"Hollow\" flags=1", 10);
        std::unique_ptr<ScriptPlayer> grandchild = childMovie(run, *child,
            "DefineFont4 id=1 name=\"Sans\" flags=5 data=4f54544f00010000\nDefineFont4 id=2 name=\"\" flags=4 data=00", 11);
        const Atom fonts = s.call(s.fontClass(), "enumerateFonts");
        EXPECT_EQ(s.describe(fonts), (std::vector<std::string> {"Arial/bold/embedded", "Builtin-Notdef/regular/embeddedCFF",
                                                                 "courier/regular/embedded", "Sans/bold/embeddedCFF",
                                                                 "Times/italic/embedded"}));
        // The child's font finds its glyphs through the key it was listed
        // under; the DefineFont4 one has a usable table (the empty text),
        // but no character of it has a glyph while the text engine gives
        // DefineFont4 fonts no character map.
        std::vector<Atom> listed = s.elements(fonts);
        ASSERT_EQ(listed.size(), 5u);
        struct Case {
            size_t font;
            const char* text;
            const char* has;
        } cases[] = {{4, "B", "true"}, {4, "A", "false"}, {3, "", "true"}, {3, "A", "false"}};
        for (const Case& c : cases)
            EXPECT_EQ(s.text(s.call(listed[c.font], "hasGlyphs", {s.str(c.text)})), c.has) << c.font << " " << c.text;
        grandchild.reset();
        EXPECT_EQ(s.elements(s.call(s.fontClass(), "enumerateFonts")).size(), 3u) << "a movie gone is no longer walked";
    });
}

// A font registered by script code serves a text field's font lookup in a
// movie that defines no font of that name: a child movie asking for the
// registered bold Arial by name and style finds the root movie's
// definition, under the alternatives of a regular request too.
TEST(FontScript, ARegisteredFontServesTheFontLookupOfAnotherMovie)
{
    inSession(fontMovie(std::string(kFonts) + "SymbolClass symbols=1:\"zolvo.text.Font\""), [](Script& s, test::SessionRun& run) {
        ScriptPlayer& root = run.session().movie();
        std::unique_ptr<ScriptPlayer> child = childMovie(run, root, "", 10);
        SCharacter* arial = root.dictionary().find(1);
        ASSERT_NE(arial, nullptr);
        constexpr uint8_t kRegular = 0, kBold = 1;
        EXPECT_EQ(ScriptThread::findFontByNameAndStyle(child.get(), "Arial", kBold, false, true), nullptr) << "before registering";
        EXPECT_EQ(s.attempt([&] { s.call(s.fontClass(), "registerFont", {s.fontClass()}); }), "");
        struct Case {
            uint8_t style;
            bool font4Table;
            bool alternatives;
            bool found;
        } cases[] = {
            {kBold, false, false, true},
            {kRegular, false, true, true},
            {kRegular, false, false, false},
            {kBold, true, true, false},
        };
        for (const Case& c : cases)
            EXPECT_EQ(ScriptThread::findFontByNameAndStyle(child.get(), "Arial", c.style, c.font4Table, c.alternatives),
                      c.found ? arial : nullptr)
                << "style " << int(c.style) << " font4 " << c.font4Table << " alternatives " << c.alternatives;
        EXPECT_EQ(ScriptThread::findFontByNameAndStyle(child.get(), "courier", kRegular, false, true), nullptr)
            << "only registered fonts are found beyond the movie";
    });
}

// The families `fc-list : family` prints under the project's fontconfig
// file (each face's first family name), without those starting with ".".
std::set<std::string> fontconfigFamilies()
{
    std::set<std::string> out;
    FILE* pipe = qx::test::openToolOutput("fc-list : family", "r");
    if (!pipe)
        return out;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line);
        name = name.substr(0, name.find_first_of(",\n"));
        if (!name.empty() && name[0] != '.')
            out.insert(name);
    }
    qx::test::closeToolOutput(pipe);
    return out;
}

TEST(FontScript, DeviceFontsAreTheFontconfigFamiliesAsRegularDeviceFonts)
{
    const std::set<std::string> expected = fontconfigFamilies();
    ASSERT_FALSE(expected.empty()) << "fc-list listed nothing";
    inSession(fontMovie(""), [&](Script& s) {
        EXPECT_EQ(s.elements(s.call(s.fontClass(), "enumerateFonts")).size(), 0u);
        const Atom fonts = s.call(s.fontClass(), "enumerateFonts", {kTrueAtom});
        std::vector<std::string> names;
        for (Atom font : s.elements(fonts)) {
            names.push_back(s.text(s.get(font, "fontName")));
            EXPECT_EQ(s.text(s.get(font, "fontStyle")), "regular") << names.back();
            EXPECT_EQ(s.text(s.get(font, "fontType")), "device") << names.back();
        }
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
        EXPECT_EQ(names.size(), expected.size()) << "each family once";
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }));
    });
}

} // namespace
} // namespace coreplayer
