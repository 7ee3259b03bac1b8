// StyleSheet as script code sees it: parseCSS, the style accessors and
// transform through `tvxprobe --player`'s evaluator; then sheets on text
// fields of a bound player: the import's selectors, display none, the
// stored source, detaching, and the hover style of the link under the
// pointer.

#include "tests/text/classic/script/TextScriptRun.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/script/StyleSheetNatives.h"
#include "text/classic/script/TextNatives.h"
#include "tools/tvxprobe/Prober.h"

#include "vm/core/atoms/Atom.h"
#include "scriptblocks/player/ids/StyleSheetIds.h"
#include "scriptblocks/player/ids/TextFormatIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;
void expectAll(std::initializer_list<ProbeCase> cases)
{
    tvxprobe::Prober prober {tvxprobe::PlayerProbe {false, 0}};
    expectProbeCases(prober, cases);
}

#define SHEET "new zolvo.text.StyleSheet()"

TEST(StyleSheetScript, ParseCssKeepsStringsAndRejectsWholeTexts)
{
    expectAll({
        {SHEET "..parseCSS(\"p { font-size: 12px; color: #FF0000 }\").getStyle(\"p\").fontSize", "12px"},
        {SHEET "..parseCSS(\"p { font-size: 12px; color: #FF0000 }\").getStyle(\"p\").color", "#FF0000 "},
        {SHEET "..parseCSS(\"A, B { color: red }\").styleNames.sort()", "a,b"},
        {SHEET "..parseCSS(\"A, B { color: red }\").getStyle(\"B\").color", "red "},
        {SHEET "..parseCSS(\"p { }\").styleNames.length", "0"},
        {SHEET "..parseCSS(\"p {}\").styleNames", "p"},
        {SHEET "..parseCSS(\"p { color: red;\").getStyle(\"p\").color", "red"},
        {SHEET "..parseCSS(\"p { color: red\").styleNames.length", "0"},
        {SHEET "..parseCSS(\"p span { color: red }\").styleNames.length", "0"},
        {SHEET "..parseCSS(\"p { color : red }\").getStyle(\"p\").hasOwnProperty(\"color \")", "true"},
        {SHEET "..parseCSS(\"p { color: red } p { font-size: 9 }\").getStyle(\"p\").color", "undefined"},
        {SHEET "..parseCSS(\"p { color: red } p { font-size: 9 }\").getStyle(\"p\").fontSize", "9 "},
        // A syntax error adds nothing to what was there.
        {SHEET "..parseCSS(\"q { color: red }\")..parseCSS(\"p span {}\").styleNames", "q"},
        {SHEET "..parseCSS(null).styleNames.length", "0"},
        // A value transform refuses is raised out of parseCSS.
        {SHEET ".parseCSS(\"p { text-align: left ; }\")", "ArgumentError #2008"},
        {SHEET ".parseCSS(\"p { text-align: center; }\")", "undefined"},
    });
}

TEST(StyleSheetScript, StylesAreStoredAsCopiesUnderLowerCaseNames)
{
    expectAll({
        {SHEET "..setStyle(\"P\", {fontSize: \"10\"}).getStyle(\"p\").fontSize", "10"},
        {SHEET "..setStyle(\"P\", {fontSize: \"10\"}).styleNames", "p"},
        {SHEET "..setStyle(\"P\", null).getStyle(\"p\")", "[object Object]"},
        {SHEET "..setStyle(\"P\", {a: 1})..clear().styleNames.length", "0"},
        {SHEET ".getStyle(\"never\")", "[object Object]"},
        {SHEET ".getStyle(\"never\").fontSize", "undefined"},
        {SHEET ".getStyle(null)", "TypeError #1009"},
        {SHEET ".setStyle(null, {})", "TypeError #1009"},
    });
}

TEST(StyleSheetScript, TransformReadsStylePropertiesIntoATextFormat)
{
    expectAll({
        {SHEET ".transform(null)", "null"},
        // An empty style sets kerning alone.
        {SHEET ".transform({}).kerning", "false"},
        {SHEET ".transform({}).size", "null"},
        {SHEET ".transform({}).font", "null"},
        {SHEET ".transform({}).color", "null"},
        {SHEET ".transform({}).align", "null"},
        {SHEET ".transform({}).bold", "null"},
        {SHEET ".transform({fontSize: \"12px\"}).size", "12"},
        {SHEET ".transform({fontSize: \"0x10\"}).size", "16"},
        {SHEET ".transform({fontSize: \"0\"}).size", "null"},
        {SHEET ".transform({fontSize: \"-3\"}).size", "null"},
        {SHEET ".transform({color: \"#FF0000 \"}).color", "16711680"},
        {SHEET ".transform({color: \"#F00\"}).color", "3840"},
        {SHEET ".transform({color: \"red\"}).color", "0"},
        {SHEET ".transform({fontFamily: \"Arial, sans-serif\"}).font", "Arial,_sans"},
        {SHEET ".transform({fontFamily: \"Arial, \\\"Times New\\\" Roman, x\"}).font", "Arial"},
        {SHEET ".transform({textAlign: \"center\"}).align", "center"},
        {SHEET ".transform({textAlign: \"left \"})", "ArgumentError #2008"},
        {SHEET ".transform({textDecoration: \"underline\"}).underline", "true"},
        {SHEET ".transform({textDecoration: \"none\"}).underline", "false"},
        {SHEET ".transform({textDecoration: \"blink\"}).underline", "null"},
        {SHEET ".transform({fontWeight: \"bold\"}).bold", "true"},
        {SHEET ".transform({fontWeight: \"normal\"}).bold", "false"},
        {SHEET ".transform({fontStyle: \"italic\"}).italic", "true"},
        {SHEET ".transform({kerning: \"true\"}).kerning", "true"},
        {SHEET ".transform({kerning: \"2\"}).kerning", "true"},
        {SHEET ".transform({kerning: \"false\"}).kerning", "false"},
        {SHEET ".transform({letterSpacing: \"1.5px\"}).letterSpacing", "1.5"},
        {SHEET ".transform({marginLeft: \"5px\", marginRight: \"6\", leading: \"7pt\"}).leftMargin", "5"},
        {SHEET ".transform({marginLeft: \"5px\", marginRight: \"6\", leading: \"7pt\"}).rightMargin", "6"},
        {SHEET ".transform({marginLeft: \"5px\", marginRight: \"6\", leading: \"7pt\"}).leading", "7"},
        {SHEET ".transform({textIndent: \"-3\"}).indent", "-3"},
        {SHEET ".transform({display: \"none\"}).display", "none"},
        // The blank stays in the name, which is no style property.
        {SHEET ".transform({\"color \": \"#FF0000\"}).color", "null"},
    });
}

// ---- Sheets on fields ----

class SheetRun : public TextRun {
public:
    Atom sheet(const char* css)
    {
        const Atom s = bound.call("new0", {classOf(classes::StyleSheet::id)});
        bound.call("call1", {s, text("parseCSS"), text(css)});
        return s;
    }
    // A multiline field with the sheet and the HTML.
    Atom styledField(const char* css, const char* html)
    {
        const Atom f = field();
        EXPECT_EQ(put(f, "multiline", kTrueAtom), "");
        EXPECT_EQ(put(f, "styleSheet", sheet(css)), "");
        EXPECT_EQ(put(f, "htmlText", text(html)), "");
        return f;
    }
    std::string formatAt(Atom f, int32_t index, const char* property)
    {
        const Atom format = bound.call("call2", {f, text("getTextFormat"), number(index), number(index + 1)});
        return get(format, property);
    }
    text::RichEdit& engine(Atom f) { return *atomPointer<TextFieldObject>(f)->field(); }
};

TEST(StyleSheetFields, SelectorsOfTheImport)
{
    SheetRun run;
    run.bound.enter([&] {
        // Class selectors are lower-cased; P takes "p" and its class.
        Atom f = run.styledField("p { font-size: 20 } .big { color: #00FF00 }", "<p class=\"BIG\">x</p>");
        EXPECT_EQ(run.formatAt(f, 0, "size"), "20");
        EXPECT_EQ(run.formatAt(f, 0, "color"), "65280");
        // A without a class takes "a", then "a:link"; with one, "a" and the class.
        const char* links = "a { color: #0000FF } a:link { font-size: 30 } .c { font-size: 7 }";
        f = run.styledField(links, "<a href=\"u\">L</a><a href=\"v\" class=\"C\">M</a>");
        EXPECT_EQ(run.formatAt(f, 0, "color"), "255");
        EXPECT_EQ(run.formatAt(f, 0, "size"), "30");
        EXPECT_EQ(run.formatAt(f, 1, "color"), "255");
        EXPECT_EQ(run.formatAt(f, 1, "size"), "7");
        // An element outside the tag table is styled by its name.
        f = run.styledField("note { font-weight: bold; }", "<note>n</note>");
        EXPECT_EQ(run.formatAt(f, 0, "bold"), "true");
        // A value keeps the blank before "}", and "bold " is not "bold".
        f = run.styledField("note { font-weight: bold }", "<note>n</note>");
        EXPECT_EQ(run.formatAt(f, 0, "bold"), "false");
        // Without a body style for P, "body" is taken.
        f = run.styledField("body { font-size: 9 }", "<p>b</p>");
        EXPECT_EQ(run.formatAt(f, 0, "size"), "9");
    });
}

TEST(StyleSheetFields, DisplayNoneHidesTheTextButKeepsTheBreak)
{
    SheetRun run;
    run.bound.enter([&] {
        const Atom f = run.styledField(".hide { display: none; }", "<p>one</p><p class=\"hide\">two</p><p>three</p>");
        const Atom plain = run.styledField("", "<p>one</p><p>two</p><p>three</p>");
        EXPECT_EQ(run.get(plain, "text"), "one\rtwo\rthree\r");
        EXPECT_EQ(run.get(f, "text"), "one\r\rthree\r");
    });
}

TEST(StyleSheetFields, TheSourceIsKeptWhileASheetIsAttached)
{
    SheetRun run;
    run.bound.enter([&] {
        const char* source = "<p class=\"x\">a  b</p>";
        const Atom css = run.sheet(".x { color: #FF0000 }");
        const Atom f = run.field();
        ASSERT_EQ(run.put(f, "styleSheet", css), "");
        ASSERT_EQ(run.put(f, "htmlText", run.text(source)), "");
        EXPECT_EQ(run.get(f, "htmlText"), source);
        EXPECT_EQ(run.bound.call("get", {f, run.text("styleSheet")}), css);
        // The field is read-only for text and format changes: each entry
        // refuses with IllegalOperationError 2009 and changes nothing.
        const Atom z = run.text("z");
        const Atom zero = run.number(0);
        struct Refusal {
            const char* what;
            std::string outcome;
        };
        const Refusal refusals[] = {
            {"replaceText", run.attempt("call3", {f, run.text("replaceText"), zero, zero, z})},
            {"replaceSelectedText", run.attempt("call1", {f, run.text("replaceSelectedText"), z})},
            {"appendText", run.attempt("call1", {f, run.text("appendText"), z})},
            {"setTextFormat", run.attempt("call3", {f, run.text("setTextFormat"), run.format(), zero, run.number(1)})},
            // Before the index check.
            {"setTextFormat past the end", run.attempt("call3", {f, run.text("setTextFormat"), run.format(), run.number(90), run.number(99)})},
            {"defaultTextFormat", run.put(f, "defaultTextFormat", run.format())},
        };
        for (const Refusal& r : refusals)
            EXPECT_EQ(r.outcome, "#2009") << r.what;
        EXPECT_EQ(run.get(f, "text"), "a  b");
        // A null argument is refused first, as without a sheet.
        EXPECT_EQ(run.attempt("call3", {f, run.text("replaceText"), zero, zero, kNullObjectAtom}), "#2007");
        // Attaching again imports the source with the sheet's current styles.
        run.bound.call("call2", {css, run.text("setStyle"), run.text(".x"), run.bound.call("new0", {run.classOf(classes::TextFormat::id)})});
        run.bound.call("call1", {css, run.text("parseCSS"), run.text(".x { font-size: 33 }")});
        ASSERT_EQ(run.put(f, "styleSheet", css), "");
        EXPECT_EQ(run.formatAt(f, 0, "size"), "33");
        EXPECT_EQ(run.formatAt(f, 0, "color"), "0");
        // Detaching keeps text and formats; htmlText is generated again.
        ASSERT_EQ(run.put(f, "styleSheet", kNullObjectAtom), "");
        EXPECT_EQ(run.get(f, "styleSheet"), "null");
        EXPECT_EQ(run.get(f, "text"), "a  b");
        EXPECT_EQ(run.formatAt(f, 0, "size"), "33");
        const std::string generated = run.get(f, "htmlText");
        EXPECT_NE(generated, source);
        EXPECT_NE(generated.find("SIZE=\"33\""), std::string::npos) << generated;
        EXPECT_EQ(run.attempt("call1", {f, run.text("replaceSelectedText"), run.text("z")}), "undefined");
    });
}

TEST(StyleSheetFields, AStyleThatIsNoTextFormatIsReportedAndSkipped)
{
    SheetRun run;
    run.bound.enter([&] {
        const Atom css = run.sheet("");
        auto* native = atomPointer<StyleSheetObject>(css);
        // _styles takes objects only.
        EXPECT_EQ(run.bound.raisedBy([&] { native->set__styles(run.number(5)); }).id, 2005);
        EXPECT_EQ(run.bound.raisedBy([&] { native->set__styles(kNullObjectAtom); }).id, 2005);
        // A fresh plain object (a style never set) holding a number for "p".
        const Atom object = run.bound.call("call1", {css, run.text("getStyle"), run.text("none")});
        ASSERT_EQ(run.put(object, "p", run.number(5)), "");
        native->set__styles(object);
        const Atom f = run.field();
        ASSERT_EQ(run.put(f, "styleSheet", css), "");
        EXPECT_EQ(run.put(f, "htmlText", run.text("<p>kept</p>")), "");
        EXPECT_EQ(run.get(f, "text"), "kept");
        EXPECT_EQ(native->formatForStyle("q"), nullptr);
        EXPECT_EQ(run.bound.raisedBy([&] { native->formatForStyle("P"); }).id, 2005);
    });
}

// The characters of [begin, end) as stored: code and both format indexes.
std::vector<std::tuple<int, int, int>> stored(text::RichEdit& e, int32_t begin, int32_t end)
{
    std::vector<std::tuple<int, int, int>> out;
    for (const text::EChar& c : e.saveChars(begin, end))
        out.emplace_back(c.code, c.charFormatIndex, c.paraFormatIndex);
    return out;
}

// A layout point over the link to 'url'.
bool pointOverLink(text::RichEdit& e, const char* url, int32_t& x, int32_t& y)
{
    std::optional<std::string> target;
    const int32_t step = std::max((e.layoutRect.ymax - e.layoutRect.ymin) / 40, 1);
    for (y = e.layoutRect.ymin + step; y < e.layoutRect.ymax; y += step)
        for (x = e.layoutRect.xmin; x < e.layoutRect.xmax; x += 5)
            if (e.linkAtPoint(x, y, target, false) == std::optional<std::string>(url))
                return true;
    return false;
}

TEST(StyleSheetFields, HoveringFromLinkToLinkRestoresTheFirstExactly)
{
    SheetRun run;
    run.bound.enter([&] {
        // A paragraph property in the hover style changes the link's whole
        // paragraph, which must come back too.
        const Atom f = run.styledField("a:hover { color: #FF0000; font-size: 18; margin-left: 4 }",
            "<p>x <a href=\"u\"><b>bold</b>link</a> y</p><p><a href=\"v\">two</a> z</p>");
        text::RichEdit& e = run.engine(f);
        const std::string all = run.get(f, "text");
        ASSERT_EQ(all, "x boldlink y\rtwo z\r");
        const auto before = stored(e, 0, e.length());
        int32_t ux = 0, uy = 0, vx = 0, vy = 0;
        ASSERT_TRUE(pointOverLink(e, "u", ux, uy));
        ASSERT_TRUE(pointOverLink(e, "v", vx, vy));

        e.updateLinkHover(ux, uy);
        // The whole link, both of its formats, takes the hover style.
        EXPECT_EQ(e.anchorStyle.state, text::RichEdit::AnchorStyleInfo::State::Hover);
        EXPECT_EQ(e.anchorStyle.begin, 2);
        EXPECT_EQ(e.anchorStyle.end, 10);
        EXPECT_EQ(run.formatAt(f, 2, "color"), "16711680");
        EXPECT_EQ(run.formatAt(f, 2, "bold"), "true");
        EXPECT_EQ(run.formatAt(f, 9, "size"), "18");
        EXPECT_EQ(run.formatAt(f, 10, "color"), "0");
        EXPECT_EQ(run.formatAt(f, 0, "leftMargin"), "4");
        EXPECT_EQ(run.formatAt(f, 13, "leftMargin"), "0");

        // Re-finding the second link after the first grew: the line moved.
        ASSERT_TRUE(pointOverLink(e, "v", vx, vy));
        e.updateLinkHover(vx, vy);
        EXPECT_EQ(e.anchorStyle.begin, 13);
        EXPECT_EQ(e.anchorStyle.end, 16);
        EXPECT_EQ(stored(e, 0, 13), std::vector(before.begin(), before.begin() + 13));
        EXPECT_EQ(run.formatAt(f, 13, "color"), "16711680");
        EXPECT_EQ(run.formatAt(f, 0, "leftMargin"), "0");

        // Off the links: every character as it was.
        e.updateLinkHover(e.layoutRect.xmin + 1, e.layoutRect.ymin + 1);
        EXPECT_EQ(e.anchorStyle.state, text::RichEdit::AnchorStyleInfo::State::None);
        EXPECT_EQ(stored(e, 0, e.length()), before);
        // Outside the layout rectangle: no link either, nothing changes.
        e.updateLinkHover(e.layoutRect.xmax + 100, uy);
        EXPECT_EQ(stored(e, 0, e.length()), before);
    });
}

} // namespace
} // namespace coreplayer::test
