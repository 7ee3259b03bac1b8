// The text engine's script classes through `tvxprobe --player`'s evaluator:
// construction with defaults and with arguments the setters refuse or
// convert, the constants, the abstract classes, the justifier chosen for a
// locale, clones and the text edits of a TextElement.

#include "tests/text/classic/script/TextScriptRun.h"
#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

// Evaluates script expressions given as strings and compares the text of each result with an
// expected string. The fixture holds one prober per test, since gtest builds a new fixture object
// for every TEST_F, so nothing carries over from one test to the next. A row normally constructs
// its object inside the expression itself, which keeps rows free of order. A raised error is a
// result like any other and reads as its class and number, such as "ArgumentError #2004". Tests
// that care about the wording go through expectMessages, the rest through expect.
class EngineProbe : public ::testing::Test {
protected:
    // Errors are compared here without their message: a size of -1 reads "ArgumentError #2004" and
    // nothing after it. A row copied from expectMessages therefore has to lose its text from the
    // colon on.
    void expect(std::initializer_list<ProbeCase> cases) { expectProbeCases(m_prober, cases); }
    // With the debugger's message texts.
    void expectMessages(std::initializer_list<ProbeCase> cases)
    {
        // The true passed to evaluate is what asks for the message. The same expression that reads
        // "ArgumentError #2004" under expect reads "ArgumentError #2004: One of the parameters is
        // invalid." here.
        for (const ProbeCase& c : cases) {
            // The comparison sits on one source line for all rows, so the trace is what tells a
            // reader of a failure which expression it was.
            SCOPED_TRACE(c.expression);
            EXPECT_EQ(m_prober.evaluate(c.expression, true).text, c.text);
        }
    }

    // With the debugger, so that errors have their message texts when asked.
    qorex::tvxprobe::Prober m_prober {qorex::tvxprobe::PlayerProbe {true}};
};

// Every row builds a fresh object and reads one property from it, so a failing default does not
// disturb the rows after it. Values are compared in their text form, which is why the number 12,
// the boolean true and undefined are all written as strings.
TEST_F(EngineProbe, ConstructorsStoreTheirDefaults)
{
    // Some defaults depend on how the object came about. A FontDescription made alone is unlocked,
    // while the one a new ElementFormat makes for itself is already locked. A new TextElement has
    // null text, but an empty GroupElement has an empty raw text. FontMetrics needs nine arguments
    // and takes a tenth: with null and 1 to 8, superscriptScale is the ninth and reads 8 while
    // lineGap falls back to 0; adding 9 fills lineGap.
    expect({
        {"new zolvo.text.engine.ElementFormat().fontDescription.fontName", "_serif"},
        {"new zolvo.text.engine.ElementFormat().fontDescription.fontWeight", "normal"},
        {"new zolvo.text.engine.ElementFormat().fontDescription.fontPosture", "normal"},
        {"new zolvo.text.engine.ElementFormat().fontDescription.fontLookup", "device"},
        {"new zolvo.text.engine.ElementFormat().fontDescription.renderingMode", "cff"},
        {"new zolvo.text.engine.ElementFormat().fontDescription.cffHinting", "horizontalStem"},
        // A format's description is locked once assigned; the format is not.
        {"new zolvo.text.engine.ElementFormat().fontDescription.locked", "true"},
        {"new zolvo.text.engine.ElementFormat().locked", "false"},
        {"new zolvo.text.engine.ElementFormat().fontSize", "12"},
        {"new zolvo.text.engine.ElementFormat().color", "0"},
        {"new zolvo.text.engine.ElementFormat().alpha", "1"},
        {"new zolvo.text.engine.ElementFormat().textRotation", "auto"},
        {"new zolvo.text.engine.ElementFormat().dominantBaseline", "roman"},
        {"new zolvo.text.engine.ElementFormat().alignmentBaseline", "useDominantBaseline"},
        {"new zolvo.text.engine.ElementFormat().baselineShift", "0"},
        {"new zolvo.text.engine.ElementFormat().kerning", "on"},
        {"new zolvo.text.engine.ElementFormat().trackingRight", "0"},
        {"new zolvo.text.engine.ElementFormat().trackingLeft", "0"},
        {"new zolvo.text.engine.ElementFormat().locale", "en"},
        {"new zolvo.text.engine.ElementFormat().breakOpportunity", "auto"},
        {"new zolvo.text.engine.ElementFormat().digitCase", "default"},
        {"new zolvo.text.engine.ElementFormat().digitWidth", "default"},
        {"new zolvo.text.engine.ElementFormat().ligatureLevel", "common"},
        {"new zolvo.text.engine.ElementFormat().typographicCase", "default"},
        {"new zolvo.text.engine.FontDescription().locked", "false"},
        {"new zolvo.text.engine.FontDescription().fontName", "_serif"},
        {"new zolvo.text.engine.TabStop().alignment", "start"},
        {"new zolvo.text.engine.TabStop().position", "0"},
        {"new zolvo.text.engine.TabStop().decimalAlignmentToken", ""},
        {"new zolvo.text.engine.SpaceJustifier().locale", "en"},
        {"new zolvo.text.engine.SpaceJustifier().lineJustification", "unjustified"},
        {"new zolvo.text.engine.SpaceJustifier().letterSpacing", "false"},
        {"new zolvo.text.engine.SpaceJustifier().minimumSpacing", "0.5"},
        {"new zolvo.text.engine.SpaceJustifier().optimumSpacing", "1"},
        {"new zolvo.text.engine.SpaceJustifier().maximumSpacing", "1.5"},
        {"new zolvo.text.engine.EastAsianJustifier().locale", "ja"},
        {"new zolvo.text.engine.EastAsianJustifier().lineJustification", "allButLast"},
        {"new zolvo.text.engine.EastAsianJustifier().justificationStyle", "pushInKinsoku"},
        {"new zolvo.text.engine.EastAsianJustifier().composeTrailingIdeographicSpaces", "false"},
        {"new zolvo.text.engine.TextElement().text", "null"},
        {"new zolvo.text.engine.TextElement().rawText", "null"},
        {"new zolvo.text.engine.TextElement().elementFormat", "null"},
        {"new zolvo.text.engine.TextElement().eventMirror", "null"},
        {"new zolvo.text.engine.TextElement().groupElement", "null"},
        {"new zolvo.text.engine.TextElement().textRotation", "rotate0"},
        {"new zolvo.text.engine.TextElement().userData", "undefined"},
        {"new zolvo.text.engine.TextElement(\"abc\").textBlockBeginIndex", "-1"},
        {"new zolvo.text.engine.GraphicElement().elementWidth", "15"},
        {"new zolvo.text.engine.GraphicElement().elementHeight", "15"},
        {"new zolvo.text.engine.GraphicElement().graphic", "null"},
        {"new zolvo.text.engine.GroupElement().elementCount", "0"},
        {"new zolvo.text.engine.GroupElement().rawText", ""},
        {"new zolvo.text.engine.FontMetrics(null, 1, 2, 3, 4, 5, 6, 7, 8).lineGap", "0"},
        {"new zolvo.text.engine.FontMetrics(null, 1, 2, 3, 4, 5, 6, 7, 8).superscriptScale", "8"},
        {"new zolvo.text.engine.FontMetrics(null, 1, 2, 3, 4, 5, 6, 7, 8, 9).lineGap", "9"},
    });
}

// Scripts may write either the constant or its literal word, so these strings are the same ones
// the setters accept and the getters return elsewhere in these tests. Changing a word here means
// changing the setter's table with it.
TEST_F(EngineProbe, ConstantClassesHoldTheirWords)
{
    // One constant: the class that owns it, its name in that class, and the text it must evaluate
    // to.
    struct Row {
        const char* owner;
        const char* name;
        const char* value;
    };
    // The owner is part of each row because names and words repeat between classes: NONE exists in
    // CFFHinting, BreakOpportunity and LigatureLevel, and "normal" is a rendering mode, a posture
    // and a weight. The last row is the one number among the words. It is compared as decimal
    // text, and 65007 is also the character code a GraphicElement shows in its raw text.
    const Row rows[] = {
        {"CFFHinting", "NONE", "none"}, {"CFFHinting", "HORIZONTAL_STEM", "horizontalStem"},
        {"RenderingMode", "NORMAL", "normal"}, {"RenderingMode", "CFF", "cff"},
        {"BreakOpportunity", "AUTO", "auto"}, {"BreakOpportunity", "ANY", "any"},
        {"BreakOpportunity", "NONE", "none"}, {"BreakOpportunity", "ALL", "all"},
        {"DigitCase", "DEFAULT", "default"}, {"DigitCase", "LINING", "lining"}, {"DigitCase", "OLD_STYLE", "oldStyle"},
        {"DigitWidth", "DEFAULT", "default"}, {"DigitWidth", "PROPORTIONAL", "proportional"},
        {"DigitWidth", "TABULAR", "tabular"},
        {"FontLookup", "DEVICE", "device"}, {"FontLookup", "EMBEDDED_CFF", "embeddedCFF"},
        {"FontPosture", "NORMAL", "normal"}, {"FontPosture", "ITALIC", "italic"},
        {"FontWeight", "NORMAL", "normal"}, {"FontWeight", "BOLD", "bold"},
        {"JustificationStyle", "PUSH_IN_KINSOKU", "pushInKinsoku"},
        {"JustificationStyle", "PUSH_OUT_ONLY", "pushOutOnly"},
        {"JustificationStyle", "PRIORITIZE_LEAST_ADJUSTMENT", "prioritizeLeastAdjustment"},
        {"Kerning", "ON", "on"}, {"Kerning", "OFF", "off"}, {"Kerning", "AUTO", "auto"},
        {"LigatureLevel", "NONE", "none"}, {"LigatureLevel", "MINIMUM", "minimum"},
        {"LigatureLevel", "COMMON", "common"}, {"LigatureLevel", "UNCOMMON", "uncommon"},
        {"LigatureLevel", "EXOTIC", "exotic"},
        {"TextLineCreationResult", "SUCCESS", "success"}, {"TextLineCreationResult", "EMERGENCY", "emergency"},
        {"TextLineCreationResult", "COMPLETE", "complete"},
        {"TextLineCreationResult", "INSUFFICIENT_WIDTH", "insufficientWidth"},
        {"LineJustification", "UNJUSTIFIED", "unjustified"}, {"LineJustification", "ALL_BUT_LAST", "allButLast"},
        {"LineJustification", "ALL_INCLUDING_LAST", "allIncludingLast"},
        {"LineJustification", "ALL_BUT_MANDATORY_BREAK", "allButMandatoryBreak"},
        {"TabAlignment", "START", "start"}, {"TabAlignment", "CENTER", "center"}, {"TabAlignment", "END", "end"},
        {"TabAlignment", "DECIMAL", "decimal"},
        {"TextBaseline", "ROMAN", "roman"}, {"TextBaseline", "ASCENT", "ascent"}, {"TextBaseline", "DESCENT", "descent"},
        {"TextBaseline", "IDEOGRAPHIC_TOP", "ideographicTop"},
        {"TextBaseline", "IDEOGRAPHIC_CENTER", "ideographicCenter"},
        {"TextBaseline", "IDEOGRAPHIC_BOTTOM", "ideographicBottom"},
        {"TextBaseline", "USE_DOMINANT_BASELINE", "useDominantBaseline"},
        {"TextLineValidity", "VALID", "valid"}, {"TextLineValidity", "POSSIBLY_INVALID", "possiblyInvalid"},
        {"TextLineValidity", "INVALID", "invalid"}, {"TextLineValidity", "STATIC", "static"},
        {"TextRotation", "ROTATE_0", "rotate0"}, {"TextRotation", "ROTATE_90", "rotate90"},
        {"TextRotation", "ROTATE_180", "rotate180"}, {"TextRotation", "ROTATE_270", "rotate270"},
        {"TextRotation", "AUTO", "auto"},
        {"TypographicCase", "DEFAULT", "default"}, {"TypographicCase", "TITLE", "title"},
        {"TypographicCase", "CAPS", "caps"}, {"TypographicCase", "SMALL_CAPS", "smallCaps"},
        {"TypographicCase", "UPPERCASE", "uppercase"}, {"TypographicCase", "LOWERCASE", "lowercase"},
        {"TypographicCase", "CAPS_AND_SMALL_CAPS", "capsAndSmallCaps"},
        {"ContentElement", "GRAPHIC_ELEMENT", "65007"},
    };
    // Rows are evaluated one by one and a mismatch does not stop the loop, because EXPECT_EQ
    // records the failure and goes on. One run thus lists all the wrong constants.
    for (const Row& row : rows) {
        // The first literal is wrapped in std::string so that the plus signs join text; two bare C
        // strings cannot be added. The row {"Kerning", "ON", "on"} becomes
        // zolvo.text.engine.Kerning.ON.
        const std::string expression = std::string("zolvo.text.engine.") + row.owner + "." + row.name;
        SCOPED_TRACE(expression);
        EXPECT_EQ(m_prober.evaluate(expression).text, row.value);
    }
    // Every constant class constructs to an empty object.
    for (const char* owner : {"CFFHinting", "RenderingMode", "BreakOpportunity", "DigitCase", "DigitWidth",
                              "FontLookup", "FontPosture", "FontWeight", "JustificationStyle", "Kerning",
                              "LigatureLevel", "TextLineCreationResult", "LineJustification", "TabAlignment",
                              "TextBaseline", "TextLineValidity", "TextRotation", "TypographicCase"}) {
        // This list is kept apart from the rows above, so a new constant class has to be entered
        // in both. ContentElement has a constant but is left out here, since it is abstract and
        // its construction raises #2012.
        const std::string expression = std::string("new zolvo.text.engine.") + owner + "()";
        SCOPED_TRACE(expression);
        // The expected text is built from the class name, so Kerning must answer "[object
        // Kerning]". This also checks that the object reports its own class and not a shared base.
        EXPECT_EQ(m_prober.evaluate(expression).text, std::string("[object ") + owner + "]");
    }
}

// Both refusals carry the same number, and only the message tells which class was refused. That is
// why the first half compares full messages while the second half needs nothing but the object's
// text.
TEST_F(EngineProbe, TheTwoAbstractClassesRefuseConstructionAndTheirSubclassesPass)
{
    // TextJustifier is given a locale and a justification that SpaceJustifier itself has as
    // defaults. With bad arguments, an argument error could be raised in place of the refusal, and
    // the row would no longer show that the class is what is being refused.
    expectMessages({
        {"new zolvo.text.engine.ContentElement()", "ArgumentError #2012: ContentElement class cannot be instantiated."},
        {"new zolvo.text.engine.TextJustifier(\"en\", \"unjustified\")",
         "ArgumentError #2012: TextJustifier class cannot be instantiated."},
    });
    // The check has to look at the class being constructed, not merely at whether the object is a
    // ContentElement or a TextJustifier. Otherwise these five, which need no arguments, could not
    // be made either.
    expect({
        {"new zolvo.text.engine.TextElement()", "[object TextElement]"},
        {"new zolvo.text.engine.GraphicElement()", "[object GraphicElement]"},
        {"new zolvo.text.engine.GroupElement()", "[object GroupElement]"},
        {"new zolvo.text.engine.SpaceJustifier()", "[object SpaceJustifier]"},
        {"new zolvo.text.engine.EastAsianJustifier()", "[object EastAsianJustifier]"},
    });
}

// The choice rests on the first two letters of the locale, compared with case: "zh-TW" matches
// through its "zh", while "ZH" and "jA-JP" do not match and get the same class as "fr". Folding
// the case before the comparison would change the result of those two rows.
TEST_F(EngineProbe, AJustifierForALocaleIsEastAsianOnlyForTheThreeLowerCaseLanguages)
{
    // The locale to pass, the class expected back, and the line justification that class starts
    // with.
    struct Row {
        const char* locale;
        const char* kind;
        const char* lineJustification;
    };
    // The third column follows from the second: an EastAsianJustifier begins with "allButLast" and
    // a SpaceJustifier with "unjustified", the same defaults their constructors have.
    const Row rows[] = {
        {"zh-TW", "[object EastAsianJustifier]", "allButLast"},
        {"ja", "[object EastAsianJustifier]", "allButLast"},
        {"ko", "[object EastAsianJustifier]", "allButLast"},
        {"ZH", "[object SpaceJustifier]", "unjustified"},
        {"fr", "[object SpaceJustifier]", "unjustified"},
        {"jA-JP", "[object SpaceJustifier]", "unjustified"},
    };
    for (const Row& row : rows) {
        // The call is kept as a string so that property reads can be appended to it. For "ko" the
        // three expressions are the call itself, the call with .locale and the call with
        // .lineJustification, and each of them runs the lookup again.
        const std::string call =
            std::string("zolvo.text.engine.TextJustifier.getJustifierForLocale(\"") + row.locale + "\")";
        SCOPED_TRACE(call);
        // The text of the object gives its class, which is enough to see which branch the locale
        // took.
        EXPECT_EQ(m_prober.evaluate(call).text, row.kind);
        // The whole locale is kept, not its first two letters.
        EXPECT_EQ(m_prober.evaluate(call + ".locale").text, row.locale);
        // Nothing sets the justification on the way, so this reads the default of the class that
        // was chosen.
        EXPECT_EQ(m_prober.evaluate(call + ".lineJustification").text, row.lineJustification);
    }
    // One letter is too short for a locale, both in the lookup and in a constructor, and raises
    // #2004. Null is where they part: getJustifierForLocale(null) answers with the same #2004,
    // whereas new SpaceJustifier(null) raises TypeError #2007. A common check placed in front of
    // both would break one of the two rows. The words "justified" and "pushIn" resemble accepted
    // ones and show that only exact words pass.
    expect({
        {"zolvo.text.engine.TextJustifier.getJustifierForLocale(\"k\")", "ArgumentError #2004"},
        {"zolvo.text.engine.TextJustifier.getJustifierForLocale(null)", "ArgumentError #2004"},
        {"zolvo.text.engine.TextJustifier.getJustifierForLocale(\"ko\").justificationStyle", "pushInKinsoku"},
        {"zolvo.text.engine.TextJustifier.getJustifierForLocale(\"fr\").letterSpacing", "false"},
        // The constructors' own locale check.
        {"new zolvo.text.engine.SpaceJustifier(\"e\")", "ArgumentError #2004"},
        {"new zolvo.text.engine.SpaceJustifier(null)", "TypeError #2007"},
        {"new zolvo.text.engine.SpaceJustifier(\"en\", \"justified\")", "ArgumentError #2008"},
        {"new zolvo.text.engine.EastAsianJustifier(\"ja\", \"allButLast\", \"pushIn\")", "ArgumentError #2008"},
    });
}

// A constructor argument meets the same rules as an assignment: it is clamped, converted or
// refused by its property. When several arguments are bad, the error comes from the one stored
// first, so reordering the stores changes what a script sees.
TEST_F(EngineProbe, ConstructorArgumentsGoThroughTheSettersInStoreOrder)
{
    // Arguments are positional, so a row that checks a late one has to spell out valid values
    // before it. For ElementFormat the size is second, alpha fourth, the text rotation fifth,
    // kerning ninth, the locale twelfth and the ligature level sixteenth. The color 0xff8000 reads
    // back in decimal: 255 * 65536 + 128 * 256 = 16744448. The string "x" converts to NaN, which
    // fontSize and trackingRight store as 0 but a TabStop's position keeps as NaN. The rotation
    // "auto" suits a format but is refused by a TextElement.
    expect({
        // alpha clamps, NaN (from a string that is no number) stores 0.
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1.5).alpha", "1"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, -0.2).alpha", "0"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, \"x\").alpha", "0"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 0.25).alpha", "0.25"},
        {"new zolvo.text.engine.ElementFormat(null, \"x\").fontSize", "0"},
        {"new zolvo.text.engine.ElementFormat(null, -1)", "ArgumentError #2004"},
        {"new zolvo.text.engine.ElementFormat(null, 0).fontSize", "0"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"auto\", \"roman\", \"roman\", 0, \"on\", \"x\").trackingRight", "0"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"auto\", \"roman\", \"roman\", -3.5).baselineShift", "-3.5"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0xff8000).color", "16744448"},
        // dominantBaseline has no useDominantBaseline; alignmentBaseline has.
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"auto\", \"useDominantBaseline\")", "ArgumentError #2008"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"auto\", \"ascent\", \"ideographicBottom\").alignmentBaseline", "ideographicBottom"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, null)", "TypeError #2007"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"Auto\")", "ArgumentError #2008"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"auto\", \"roman\", \"roman\", 0, \"on\", 0, 0, null)", "TypeError #2007"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"auto\", \"roman\", \"roman\", 0, \"on\", 0, 0, \"en\", \"auto\", \"default\", \"default\", \"exotic\").ligatureLevel", "exotic"},
        // The size is stored before the rotation: -1 is reported first.
        {"new zolvo.text.engine.ElementFormat(null, -1, 0, 1, \"bad\")", "ArgumentError #2004"},
        {"new zolvo.text.engine.FontDescription(null)", "TypeError #2007"},
        {"new zolvo.text.engine.FontDescription(\"a\", \"heavy\")", "ArgumentError #2008"},
        {"new zolvo.text.engine.FontDescription(\"a\", \"bold\", \"italic\", \"embeddedCFF\", \"normal\", \"none\").cffHinting", "none"},
        {"new zolvo.text.engine.FontDescription(\"a\", \"bold\", \"italic\", \"embeddedCFF\").fontLookup", "embeddedCFF"},
        {"new zolvo.text.engine.FontDescription(\"a\", \"bold\", \"oblique\")", "ArgumentError #2008"},
        {"new zolvo.text.engine.TabStop(\"start\", -1)", "ArgumentError #2004"},
        {"new zolvo.text.engine.TabStop(\"start\", \"x\").position", "NaN"},
        {"new zolvo.text.engine.TabStop(\"left\")", "ArgumentError #2008"},
        {"new zolvo.text.engine.TabStop(\"decimal\", 4, null)", "TypeError #2007"},
        {"new zolvo.text.engine.TabStop(\"decimal\", 4, \",\").decimalAlignmentToken", ","},
        {"new zolvo.text.engine.TextElement(\"a\", null, null, \"rotate45\")", "ArgumentError #2008"},
        {"new zolvo.text.engine.TextElement(\"a\", null, null, \"auto\")", "ArgumentError #2008"},
        {"new zolvo.text.engine.TextElement(\"a\", null, null, null)", "TypeError #2007"},
        {"new zolvo.text.engine.TextElement(\"a\", null, null, \"rotate90\").textRotation", "rotate90"},
        // A format given to an element is locked by it.
        {"new zolvo.text.engine.TextElement(\"a\", new zolvo.text.engine.ElementFormat()).elementFormat.locked", "true"},
    });
    // Errors #2007 and #2008 name the offending parameter, so these rows catch a setter that
    // reports a neighbour's name. Error #2004 has one fixed sentence and names none.
    expectMessages({
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, null)",
         "TypeError #2007: Parameter textRotation must be non-null."},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"auto\", \"roman\", \"roman\", 0, \"maybe\")",
         "ArgumentError #2008: Parameter kerning must be one of the accepted values."},
        {"new zolvo.text.engine.FontDescription(\"a\", \"bold\", \"italic\", \"device\", \"subpixel\")",
         "ArgumentError #2008: Parameter renderingMode must be one of the accepted values."},
        {"new zolvo.text.engine.ElementFormat(null, -1)", "ArgumentError #2004: One of the parameters is invalid."},
    });
}

// The copy is taken with the values of its source but never with its lock. This is how a script
// gets a format it can change from one that an element has already locked.
TEST_F(EngineProbe, ClonesAreIndependentAndUnlocked)
{
    // The values differ from the defaults on purpose: a size of 20 and not 12, a color of 255 and
    // not 0, the locale "ko" and not "ja". A clone that merely constructed a new object would fail
    // these rows. The rows about locked start from a description or format that is locked by its
    // owner, except for the description made alone, which was never locked.
    expect({
        {"new zolvo.text.engine.ElementFormat(null, 20, 255, 0.5).clone().fontSize", "20"},
        {"new zolvo.text.engine.ElementFormat(null, 20, 255, 0.5).clone().color", "255"},
        {"new zolvo.text.engine.ElementFormat(null, 20, 255, 0.5).clone().alpha", "0.5"},
        {"new zolvo.text.engine.ElementFormat(null, 12, 0, 1, \"rotate90\", \"descent\").clone().dominantBaseline", "descent"},
        {"new zolvo.text.engine.ElementFormat(new zolvo.text.engine.FontDescription(\"Mono\")).clone().fontDescription.fontName", "Mono"},
        {"new zolvo.text.engine.TextElement(\"a\", new zolvo.text.engine.ElementFormat()).elementFormat.clone().locked", "false"},
        {"new zolvo.text.engine.FontDescription(\"Mono\", \"bold\").clone().fontWeight", "bold"},
        {"new zolvo.text.engine.FontDescription(\"Mono\", \"bold\").clone().locked", "false"},
        {"new zolvo.text.engine.ElementFormat().fontDescription.clone().locked", "false"},
        {"new zolvo.text.engine.SpaceJustifier(\"fr\", \"allButLast\", true).clone().letterSpacing", "true"},
        {"new zolvo.text.engine.SpaceJustifier(\"fr\", \"allButLast\", true).clone().lineJustification", "allButLast"},
        {"new zolvo.text.engine.SpaceJustifier(\"fr\", \"allButLast\", true).clone().locale", "fr"},
        {"new zolvo.text.engine.EastAsianJustifier(\"ko\", \"allIncludingLast\", \"pushOutOnly\").clone().justificationStyle", "pushOutOnly"},
        {"new zolvo.text.engine.EastAsianJustifier(\"ko\", \"allIncludingLast\", \"pushOutOnly\").clone().locale", "ko"},
    });
}

// Rows with two dots before replaceText read a property of the edited element after the call. Rows
// with a single dot look at the call itself, which is expected to raise.
TEST_F(EngineProbe, TextEditsReplaceTheirRangeAndCheckTheIndices)
{
    // The result is the text before the first index, then the new text, then the text from the
    // second index on. For 1, 3 and "XY" that is "a" + "XY" + "def"; for 4, 2 and "x" it is "abcd"
    // + "x" + "cdef". Each index may run from 0 to the length, so 6 appends to "abcdef" and 7
    // raises. A null replacement inserts nothing, and an element whose text is null counts as
    // having length 0: index 0 works and 1 raises.
    expect({
        {"new zolvo.text.engine.TextElement(\"abcdef\")..replaceText(1, 3, \"XY\").text", "aXYdef"},
        // A reversed range keeps both sides: the letters between repeat.
        {"new zolvo.text.engine.TextElement(\"abcdef\")..replaceText(4, 2, \"x\").text", "abcdxcdef"},
        {"new zolvo.text.engine.TextElement(\"abcdef\")..replaceText(2, 2, \"\").text", "abcdef"},
        {"new zolvo.text.engine.TextElement(\"abcdef\")..replaceText(2, 2, null).text", "abcdef"},
        {"new zolvo.text.engine.TextElement(\"abcdef\")..replaceText(0, 6, null).text", ""},
        {"new zolvo.text.engine.TextElement(\"abcdef\")..replaceText(6, 6, \"g\").text", "abcdefg"},
        {"new zolvo.text.engine.TextElement(\"abcdef\").replaceText(0, 7, \"x\")", "RangeError #2006"},
        {"new zolvo.text.engine.TextElement(\"abcdef\").replaceText(-1, 0, \"x\")", "RangeError #2006"},
        {"new zolvo.text.engine.TextElement()..replaceText(0, 0, \"t\").text", "t"},
        {"new zolvo.text.engine.TextElement().replaceText(1, 0, \"t\")", "RangeError #2006"},
        {"new zolvo.text.engine.TextElement(\"abc\").rawText", "abc"},
        // A graphic is one character of raw text and none of text.
        {"new zolvo.text.engine.GraphicElement().rawText.length", "1"},
        {"new zolvo.text.engine.GraphicElement().rawText.charCodeAt(0)", "65007"},
        {"new zolvo.text.engine.GraphicElement().text", ""},
    });
}

} // namespace
} // namespace coreplayer::test
