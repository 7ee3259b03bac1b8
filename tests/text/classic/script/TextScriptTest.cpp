// The text classes as script code sees them: through `tvxprobe --player`'s
// evaluator (construction, reads and calls), and through movie code of a
// bound player for the setters, the format round trips and TextRenderer;
// then the glyph settings and anti-aliasing tables those setters feed.

#include "tests/net/script/NetScriptProgram.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/text/classic/script/TextScriptRun.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/script/TextNatives.h"
#include "text/classic/view/FieldRegistry.h"
#include "tools/tvxprobe/Prober.h"

#include "gc/config/GCConfig.h"
#include "scriptblocks/player/ids/CSMSettingsIds.h"
#include "scriptblocks/player/ids/TextFieldIds.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;
// Runs rows of expressions through one prober per test. The rows build their own object with new
// or read a static, so they do not lean on what an earlier row left behind. The test parameter is
// the collector mode handed to the probe.
class TextProbeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void expect(std::initializer_list<ProbeCase> cases) { expectProbeCases(m_prober, cases); }

    // GetParam() can be used in a member initialiser because gtest sets the parameter before it
    // constructs the fixture.
    tvxprobe::Prober m_prober {tvxprobe::PlayerProbe {false, GetParam()}};
};

TEST_P(TextProbeTest, AScriptFieldStartsDynamicEmptyAndOneHundredPixelsSquare)
{
    // Read from a field that nothing has touched, so these are the defaults the setter tests start
    // from: for example antiAliasType "normal" and gridFitType "pixel".
    expect({
        {"new zolvo.text.TextField().type", "dynamic"},
        {"new zolvo.text.TextField().width", "100"},
        {"new zolvo.text.TextField().height", "100"},
        {"new zolvo.text.TextField().text", ""},
        {"new zolvo.text.TextField().length", "0"},
        {"new zolvo.text.TextField().selectable", "true"},
        {"new zolvo.text.TextField().mouseWheelEnabled", "false"},
        {"new zolvo.text.TextField().autoSize", "none"},
        {"new zolvo.text.TextField().restrict", "null"},
        {"new zolvo.text.TextField().antiAliasType", "normal"},
        {"new zolvo.text.TextField().gridFitType", "pixel"},
        {"new zolvo.text.TextField().thickness", "0"},
        {"new zolvo.text.TextField().tabEnabled", "false"},
        // The insertion formats: every property set.
        {"new zolvo.text.TextField().defaultTextFormat.font", "Times New Roman"},
        {"new zolvo.text.TextField().defaultTextFormat.size", "12"},
        {"new zolvo.text.TextField().defaultTextFormat.color", "0"},
        {"new zolvo.text.TextField().defaultTextFormat.align", "left"},
        {"new zolvo.text.TextField().defaultTextFormat.tabStops.length", "0"},
        {"new zolvo.text.TextField().defaultTextFormat.bold", "false"},
        // A text field makes its own edit menu; other objects have none.
        {"new zolvo.text.TextField().contextMenu", "[object ContextMenu]"},
        {"new zolvo.display.Sprite().contextMenu", "null"},
    });
}

// The two dots call a method and yield the field itself instead of the method's result, so several
// calls can precede the final read. A single dot, as before replaceText(0, 1, null), gives the
// outcome of that call.
TEST_P(TextProbeTest, TextReadsLineFeedsAsCarriageReturnsAndRawTextKeepsThem)
{
    // The doubled backslash leaves the escape for the script to read, so the field receives one
    // line feed and the length is 3. In replaceText the end is exclusive: (1, 3, "XYZ") takes out
    // "bc" of "abcd" and gives "aXYZd".
    expect({
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").text", "a\rb"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getRawText()", "a\nb"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").length", "3"},
        {"new zolvo.text.TextField()..appendText(\"ab\")..appendText(\"cd\").text", "abcd"},
        // A reversed range changes nothing and raises nothing.
        {"new zolvo.text.TextField()..appendText(\"abcd\")..replaceText(3, 1, \"x\").text", "abcd"},
        {"new zolvo.text.TextField()..appendText(\"abcd\")..replaceText(-1, 2, \"x\").text", "abcd"},
        {"new zolvo.text.TextField()..appendText(\"abcd\")..replaceText(1, 3, \"XYZ\").text", "aXYZd"},
        {"new zolvo.text.TextField()..appendText(\"abcd\").replaceText(0, 1, null)", "TypeError #2007"},
        {"new zolvo.text.TextField()..appendText(\"abcd\").selectedText", ""},
    });
}

// A range is valid while its begin lies below the text length and its end does not pass it. With
// four characters, begin 4 and end 5 are both refused, and so is the reversed (2, 0).
TEST_P(TextProbeTest, FormatRangesAreCheckedAgainstTheText)
{
    // In an empty field index 0 is already past the text and raises, whereas the call without
    // arguments succeeds with unset properties. A begin of -1 is not an error when an end is
    // given: (-1, 3) still yields size 12.
    expect({
        {"new zolvo.text.TextField().getTextFormat(0)", "RangeError #2006"},
        // An empty field's whole-text format has only display.
        {"new zolvo.text.TextField().getTextFormat().display", "block"},
        {"new zolvo.text.TextField().getTextFormat().font", "null"},
        {"new zolvo.text.TextField().getTextFormat().size", "null"},
        {"new zolvo.text.TextField().getTextFormat().tabStops", "null"},
        {"new zolvo.text.TextField()..appendText(\"abcd\").getTextFormat(2, 0)", "RangeError #2006"},
        {"new zolvo.text.TextField()..appendText(\"abcd\").getTextFormat(4)", "RangeError #2006"},
        {"new zolvo.text.TextField()..appendText(\"abcd\").getTextFormat(0, 5)", "RangeError #2006"},
        {"new zolvo.text.TextField()..appendText(\"abcd\").getTextFormat(-1, 3).size", "12"},
        {"new zolvo.text.TextField()..appendText(\"abcd\").getTextFormat(3).font", "Times New Roman"},
        {"new zolvo.text.TextField().setTextFormat(null)", "TypeError #2007"},
    });
}

// The arguments are positional, so the rows pad with nulls to reach a later parameter: align is
// the ninth and leftMargin the tenth.
TEST_P(TextProbeTest, TextFormatConvertsItsArgumentsInParameterOrder)
{
    // The -1e300 given second lands in size, so leftMargin stays null there; given tenth it clamps
    // to the lowest 32-bit integer. The string "false" makes bold true because a non-empty string
    // converts to true. A font name ends before "<" or a backslash. The align argument is matched
    // by exact case, and "start" is refused although TextFormatAlign has that constant.
    expect({
        {"new zolvo.text.TextFormat().size", "null"},
        {"new zolvo.text.TextFormat().display", "block"},
        {"new zolvo.text.TextFormat(null, 12).size", "12"},
        {"new zolvo.text.TextFormat(null, 12).font", "null"},
        // Ties to even.
        {"new zolvo.text.TextFormat(null, 12.5).size", "12"},
        {"new zolvo.text.TextFormat(null, 13.5).size", "14"},
        {"new zolvo.text.TextFormat(null, \"20\").size", "20"},
        // Not finite: NaN 0, infinities clamp.
        {"new zolvo.text.TextFormat(null, \"x\").size", "0"},
        {"new zolvo.text.TextFormat(null, 1e300).size", "2147483647"},
        {"new zolvo.text.TextFormat(null, -1e300).leftMargin", "null"},
        {"new zolvo.text.TextFormat(null, null, null, null, null, null, null, null, null, -1e300).leftMargin", "-2147483648"},
        {"new zolvo.text.TextFormat(null, null, 16711680).color", "16711680"},
        {"new zolvo.text.TextFormat(null, null, -1).color", "-1"},
        {"new zolvo.text.TextFormat(null, null, null, \"false\").bold", "true"},
        {"new zolvo.text.TextFormat(null, null, null, 0).bold", "false"},
        {"new zolvo.text.TextFormat(\"Times<New\").font", "Times"},
        {"new zolvo.text.TextFormat(\"a\\\\b\").font", "a"},
        {"new zolvo.text.TextFormat(null, null, null, null, null, null, null, null, \"center\").align", "center"},
        {"new zolvo.text.TextFormat(null, null, null, null, null, null, null, null, \"start\")", "ArgumentError #2008"},
        {"new zolvo.text.TextFormat(null, null, null, null, null, null, null, null, \"Left\")", "ArgumentError #2008"},
        {"new zolvo.text.TextFormat(null, null, null, null, null, null, \"u\", \"t\").target", "t"},
    });
}

TEST_P(TextProbeTest, ConstantAndRecordClasses)
{
    // The record constructors get a different number in each position, so a swapped pair of fields
    // would show: the fourth of TextLineMetrics is ascent and the sixth leading. The joined list
    // fixes both the names and the order of richTextFields, which the rich-text export consults.
    expect({
        {"zolvo.text.TextFormatAlign.START", "start"},
        {"zolvo.text.TextFormatAlign.END", "end"},
        {"zolvo.text.TextDisplayMode.LCD", "lcd"},
        {"zolvo.text.FontStyle.BOLD_ITALIC", "boldItalic"},
        {"zolvo.text.FontType.EMBEDDED_CFF", "embeddedCFF"},
        {"zolvo.text.TextColorType.LIGHT_COLOR", "light"},
        {"zolvo.text.SoftKeyboardType.CONTACT", "contact"},
        {"zolvo.text.ReturnKeyLabel.SEARCH", "search"},
        {"zolvo.text.AutoCapitalize.SENTENCE", "sentence"},
        {"zolvo.text.TextInteractionMode.SELECTION", "selection"},
        {"zolvo.text.TextFieldType.INPUT", "input"},
        {"zolvo.text.TextFieldAutoSize.CENTER", "center"},
        {"zolvo.text.GridFitType.SUBPIXEL", "subpixel"},
        {"zolvo.text.AntiAliasType.ADVANCED", "advanced"},
        {"zolvo.text.TextFormatDisplay.INLINE", "inline"},
        {"zolvo.net.SharedObjectFlushStatus.PENDING", "pending"},
        {"new zolvo.text.TextLineMetrics(1, 2, 3, 4, 5, 6).ascent", "4"},
        {"new zolvo.text.TextLineMetrics(1, 2, 3, 4, 5, 6).leading", "6"},
        {"new zolvo.text.TextExtent(1, 2, 3, 4, 5, 6).textFieldHeight", "4"},
        {"new zolvo.text.TextRun(1, 2, new zolvo.text.TextFormat(null, 9)).textFormat.size", "9"},
        {"new zolvo.text.CSMSettings(10, 0.5, -0.5).outsideCutoff", "-0.5"},
        {"new zolvo.text.RadazEdadInitOptions().multiline", "false"},
        {"new zolvo.text.RadazEdadInitOptions(true).multiline", "true"},
        {"zolvo.text.TextField.richTextFields.length", "17"},
        {"zolvo.text.TextField.richTextFields.join()",
         "font,size,color,bold,italic,underline,url,target,align,leftMargin,rightMargin,indent,leading,blockIndent,kerning,letterSpacing,display"},
        {"zolvo.text.TextRenderer.displayMode", "crt"},
        {"zolvo.text.TextRenderer.antiAliasType", "default"},
        {"zolvo.text.TextRenderer.maxLevel", "4"},
        // Nothing embeds a font here.
        {"zolvo.text.TextField.isFontCompatible(\"\", \"bold\")", "false"},
        {"zolvo.text.TextField.isFontCompatible(null, null)", "false"},
        {"zolvo.text.TextField.isFontCompatible(\"Times New Roman\", null)", "false"},
    });
}

// Bad indexes are answered in three ways: line queries raise a RangeError, getTextRuns raises an
// ArgumentError, and getCharBoundaries returns null.
TEST_P(TextProbeTest, LineAndRunQueriesCheckTheirIndexes)
{
    expect({
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").numLines", "2"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineOffset(0)", "0"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineOffset(1)", "2"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineOffset(2)", "RangeError #2006"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineOffset(-1)", "RangeError #2006"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineLength(2)", "RangeError #2006"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineText(1)", "b"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineText(5)", "RangeError #2006"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineMetrics(2)", "RangeError #2006"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getLineIndexOfChar(2)", "1"},
        {"new zolvo.text.TextField()..appendText(\"a\\nb\").getFirstCharInParagraph(2)", "2"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getTextRuns(5)", "ArgumentError #2005"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getTextRuns(2, 1)", "ArgumentError #2005"},
        {"new zolvo.text.TextField().getTextRuns().length", "0"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getTextRuns().length", "1"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getTextRuns().pop().endIndex", "3"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getTextRuns().pop().textFormat.font", "Times New Roman"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getCharBoundaries(3)", "null"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getCharBoundaries(-1)", "null"},
        // Points are script Numbers: NaN (undefined) counts as 0, as the
        // field's corner does; huge values saturate.
        {"new zolvo.text.TextField()..appendText(\"abc\").getCharIndexAtPoint(undefined, undefined)", "0"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getLineIndexAtPoint(undefined, 5)", "0"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getCharIndexNearestPoint(undefined, undefined)", "0"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getCharIndexNearestPoint(1e300, 5)", "3"},
        {"new zolvo.text.TextField()..appendText(\"abc\").getCharIndexNearestPoint(-1e300, 5)", "0"},
        {"new zolvo.text.TextField().getImageReference(null)", "TypeError #2007"},
        {"new zolvo.text.TextField().getImageReference(\"none\")", "null"},
        {"new zolvo.text.TextField().scrollV", "1"},
        {"new zolvo.text.TextField().maxScrollV", "1"},
        {"new zolvo.text.TextField().bottomScrollV", "1"},
    });
}

// An unfocused field reports the pair it keeps: setSelection(5, 2) is
// stored in that order.
TEST_P(TextProbeTest, SelectionOfAnUnfocusedFieldIsTheRememberedPair)
{
    // Begin and end are the smaller and the larger of the pair, while the caret is the second
    // argument: (5, 2) reads back as 2, 5 and caret 2. Positions outside the text are clamped, so
    // 90 becomes 6 and -3 becomes 0.
    expect({
        {"new zolvo.text.TextField()..appendText(\"abcdef\")..setSelection(5, 2).selectionBeginIndex", "2"},
        {"new zolvo.text.TextField()..appendText(\"abcdef\")..setSelection(5, 2).selectionEndIndex", "5"},
        {"new zolvo.text.TextField()..appendText(\"abcdef\")..setSelection(5, 2).caretIndex", "2"},
        {"new zolvo.text.TextField()..appendText(\"abcdef\")..setSelection(1, 90).selectionEndIndex", "6"},
        {"new zolvo.text.TextField()..appendText(\"abcdef\")..setSelection(-3, 2).selectionBeginIndex", "0"},
        {"new zolvo.text.TextField().alwaysShowSelection", "false"},
    });
}

// The suite runs once with mode 0 and once with the greedy collector mode. The name generator must
// give each parameter a distinct name, since gtest builds the test names from it.
INSTANTIATE_TEST_SUITE_P(CollectorModes, TextProbeTest, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

// The rows and the checks after them share one field, so their order matters: later lines rely on
// the type, colour, selectable and maxChars values the table leaves behind.
TEST(TextFieldScript, SettersCheckAndConvertTheirValues)
{
    TextRun run;
    run.bound.enter([&] {
        // expected holds either the error that put reports or the text that get returns after a
        // successful store.
        struct Row {
            const char* name;
            Atom value;
            const char* expected;
        };
        // Unlisted words are handled differently by property: type and autoSize raise 2008,
        // antiAliasType "Advanced" reads back "normal", and gridFitType "Pixel" turns the
        // "subpixel" of the row before into "none". Thickness is limited to 200 either way and
        // sharpness to 400, but NaN passes through the limit. Colours read back in decimal:
        // 0x123456 is 1193046.
        const Row rows[] = {
            {"htmlText", kNullObjectAtom, "#2007"},
            {"text", kNullObjectAtom, "#2007"},
            {"type", run.text("Input"), "#2008"},
            {"type", kNullObjectAtom, "#2007"},
            {"type", run.text("input"), "input"},
            {"autoSize", run.text("middle"), "#2008"},
            {"autoSize", kNullObjectAtom, "#2007"},
            {"autoSize", run.text("center"), "center"},
            {"thickness", run.number(500), "200"},
            {"thickness", run.number(-500), "-200"},
            {"sharpness", run.number(-1000), "-400"},
            {"thickness", run.number(NAN), "NaN"},
            {"antiAliasType", run.text("Advanced"), "normal"},
            {"antiAliasType", run.text("advanced"), "advanced"},
            {"antiAliasType", kNullObjectAtom, "#2007"},
            {"gridFitType", run.text("subpixel"), "subpixel"},
            {"gridFitType", run.text("Pixel"), "none"},
            {"gridFitType", kNullObjectAtom, "#2007"},
            {"selectable", kFalseAtom, "false"},
            {"mouseWheelEnabled", kTrueAtom, "false"},
            {"textColor", run.number(0x123456), "1193046"},
            {"borderColor", run.number(0xff00ff), "16711935"},
            {"restrict", run.text("a-z"), "a-z"},
            {"restrict", kNullObjectAtom, "null"},
            {"maxChars", run.number(5), "5"},
            {"defaultTextFormat", kNullObjectAtom, "#2007"},
        };
        Atom field = run.field();
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(run.roundTrip(field, r.name, r.value), r.expected);
        }
        // An input field is tab-enabled unless told otherwise.
        EXPECT_EQ(run.get(field, "tabEnabled"), "true");
        auto* object = atomPointer<TextFieldObject>(field);
        // From here the engine's own state is checked. selectable is stored inverted: the false
        // from the table has set kNoSelect.
        EXPECT_EQ(object->field()->flags & text::RichEdit::kNoSelect, uint32_t(text::RichEdit::kNoSelect));
        // The engine keeps the colour with a full alpha byte on top, so 0x123456 from script is
        // 0xff123456 here.
        EXPECT_EQ(object->field()->charFormat.color, 0xff123456u);
        // The field's script side finds its object; no "scroll" listener yet.
        EXPECT_TRUE(text::textFieldScriptSide().hasDisplayObject(*object->field()));
        EXPECT_FALSE(text::textFieldScriptSide().willTriggerScroll(*object->field()));
        // The edit menu reads the field's state: a password field gets no menu.
        run.put(field, "text", run.text("abcd"));
        // Set on the engine directly: positions 1 to 3 of "abcd" cover "bc".
        object->field()->setSelection(1, 3, true, false);
        // Asserted rather than expected because the next lines dereference the state.
        ASSERT_NE(object->textEditState(), nullptr);
        EXPECT_TRUE(object->textEditState()->hasSelection());
        EXPECT_TRUE(object->textEditState()->editable());
        EXPECT_TRUE(object->_isRichTextEditor());
        EXPECT_EQ(run.get(field, "selectedText"), "bc");
        // Off the focus, replaceSelectedText goes to the last non-empty
        // selection and the current one stays.
        object->field()->setSelection(0, 0, true, false);
        // The selection is now empty at 0, so the remembered range 1 to 3 is replaced: "a" + "XYZ"
        // + "d". The result has five characters, just what the maxChars of 5 set in the table
        // allows.
        run.bound.call("call1", {field, run.text("replaceSelectedText"), run.text("XYZ")});
        EXPECT_EQ(run.get(field, "text"), "aXYZd");
        // The engine's current selection and the pair that script reads differ at this point: the
        // engine holds 0 and 0, script reports 1 and 3.
        EXPECT_EQ(object->field()->selectionBegin(), 0);
        EXPECT_EQ(object->field()->selectionEnd(), 0);
        // Off the focus a field reports the selection it remembers.
        EXPECT_EQ(run.get(field, "selectionBeginIndex"), "1");
        EXPECT_EQ(run.get(field, "selectionEndIndex"), "3");
        EXPECT_EQ(run.attempt("call1", {field, run.text("replaceSelectedText"), kNullObjectAtom}), "#2007");
        // The same field stops being a rich text editor once it shows a password; the menu read
        // below is that of a new field without the setting.
        run.put(field, "displayAsPassword", kTrueAtom);
        EXPECT_FALSE(object->_isRichTextEditor());
        EXPECT_EQ(run.get(run.field(), "contextMenu"), "[object ContextMenu]");
    });
}

TEST(TextFieldScript, WidthAndHeightResizeTheBoxAndNeverScaleTheField)
{
    TextRun run;
    run.bound.enter([&] {
        // The node reaches its field through the player's registry.
        text::FieldRegistry registry(run.bound.player()->gc());
        // The tree holds a bare pointer to a registry that lives only in this lambda, so it has to
        // be cleared again before the registry is destroyed.
        run.bound.player()->displayTree().textFields = &registry;
        // Clears the pointer in a destructor because a failing ASSERT returns from the lambda
        // early. It is declared after the registry and so is destroyed before it.
        struct Unset {
            TestPlayer* player;
            ~Unset() { player->displayTree().textFields = nullptr; }
        } unset { run.bound.player() };
        const Atom f = run.field();
        // One field goes through all rows, so the sizes accumulate: each row writes one dimension
        // and expects the other to be as the row before left it. The limit is the largest 32-bit
        // integer in twips, 2147483647 / 20 = 107374182.35.
        const struct {
            const char* name;
            double value;
            const char* width;
            const char* height;
        } rows[] = {
            {"width", 300, "300", "100"},
            {"height", 50.5, "300", "50.5"},
            {"width", -5, "300", "50.5"},   // negative sizes are ignored
            {"width", 0, "0", "50.5"},
            // A size past the twips' range stops at their largest.
            {"width", 1e30, "107374182.35", "50.5"},
            {"height", 1e30, "107374182.35", "107374182.35"},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.value));
            ASSERT_EQ(run.put(f, row.name, run.number(row.value)), "");
            EXPECT_EQ(run.get(f, "width"), row.width);
            EXPECT_EQ(run.get(f, "height"), row.height);
            // A scale of 1 after a resize shows that the box itself changed, which is what keeps
            // the text at its own size.
            EXPECT_EQ(run.get(f, "scaleX"), "1");
            EXPECT_EQ(run.get(f, "scaleY"), "1");
        }
    });
}

// One format object is reused throughout, and several expectations depend on what was stored in it
// before.
TEST(TextFieldScript, TextFormatSettersClearOnNullAndKeepTheirOddities)
{
    TextRun run;
    run.bound.enter([&] {
        Atom format = run.format();
        // An empty array, stored twice: first into a format that never had tab stops and again
        // after one has been set, with different results.
        Atom stops = run.bound.toplevel()->newArray(nullptr, 0)->atom();
        EXPECT_EQ(run.roundTrip(format, "tabStops", stops), "null");   // never set: still null
        // Stops are rounded to integers with ties going to the even one: 10.4 gives 10, 20.5 gives
        // 20 and 30.5 gives 30.
        const Atom values[] = {run.number(10.4), run.number(20.5), run.number(30.5)};
        EXPECT_EQ(run.roundTrip(format, "tabStops", run.bound.toplevel()->newArray(values, 3)->atom()), "10,20,30");
        EXPECT_EQ(run.roundTrip(format, "tabStops", kNullObjectAtom), "null");
        // Storing null only makes the property read as null; the three stops stay in the record's
        // vector. Code that reads the record directly therefore cannot take a filled vector to
        // mean that the property is set.
        EXPECT_EQ(atomPointer<TextFormatObject>(format)->record().tabStops.size(), 3u);
        // Set once, an empty array reads back empty.
        EXPECT_EQ(run.roundTrip(format, "tabStops", run.bound.toplevel()->newArray(values, 1)->atom()), "10");
        EXPECT_EQ(run.roundTrip(format, "tabStops", stops), "");
        EXPECT_EQ(run.roundTrip(format, "display", run.text("inline")), "inline");
        // display treats an unlisted word as unset, unlike align below, which raises 2008 for one.
        // Null is an error for display, though it clears tabStops.
        EXPECT_EQ(run.roundTrip(format, "display", run.text("middle")), "null");
        EXPECT_EQ(run.roundTrip(format, "display", kNullObjectAtom), "#2007");
        EXPECT_EQ(run.roundTrip(format, "align", run.text("start")), "#2008");
        EXPECT_EQ(run.roundTrip(format, "size", run.number(9)), "9");
        // undefined clears a number that has been set, so size reads as null and not as 0.
        EXPECT_EQ(run.roundTrip(format, "size", kUndefinedAtom), "null");
        // The fraction survives, in contrast to the tab stops, which are rounded.
        EXPECT_EQ(run.roundTrip(format, "letterSpacing", run.number(1.25)), "1.25");
        // A font name keeps its first 64 characters and loses the rest without an error.
        EXPECT_EQ(run.roundTrip(format, "font", run.text(std::string(100, 'x').c_str())), std::string(64, 'x'));
    });
}

TEST(TextFieldScript, MixedRunsReadBackOnlyWhatTheyShare)
{
    TextRun run;
    run.bound.enter([&] {
        Atom field = run.field();
        ASSERT_EQ(run.put(field, "text", run.text("abcdef")), "");
        // Only the three properties set here are applied; the unset ones leave the field's own
        // values alone, which is why font and italic stay uniform further down.
        Atom bold = run.format();
        run.put(bold, "bold", kTrueAtom);
        run.put(bold, "size", run.number(20));
        run.put(bold, "leftMargin", run.number(7));
        // The end is exclusive, so this formats "abc" and leaves "def" as it was.
        EXPECT_EQ(run.attempt("call3", {field, run.text("setTextFormat"), bold, run.number(0), run.number(3)}), "undefined");
        Atom all = run.bound.call("call0", {field, run.text("getTextFormat")});
        // null in a whole-text format means that the characters disagree, here bold against not
        // bold and 20 against 12. font and italic are the same throughout and keep their value.
        EXPECT_EQ(run.get(all, "bold"), "null");
        EXPECT_EQ(run.get(all, "size"), "null");
        EXPECT_EQ(run.get(all, "font"), "Times New Roman");
        EXPECT_EQ(run.get(all, "italic"), "false");
        // The paragraph properties reach the whole paragraph.
        EXPECT_EQ(run.get(all, "leftMargin"), "7");
        Atom head = run.bound.call("call2", {field, run.text("getTextFormat"), run.number(0), run.number(3)});
        EXPECT_EQ(run.get(head, "bold"), "true");
        EXPECT_EQ(run.get(head, "size"), "20");
        // With a single index the format of just that character is read, here the "e" outside the
        // formatted range.
        Atom tail = run.bound.call("call1", {field, run.text("getTextFormat"), run.number(4)});
        EXPECT_EQ(run.get(tail, "bold"), "false");
        EXPECT_EQ(run.get(tail, "size"), "12");
        // replaceText takes the format of the first replaced character.
        run.bound.call("call3", {field, run.text("replaceText"), run.number(0), run.number(1), run.text("Z")});
        EXPECT_EQ(run.get(field, "text"), "Zbcdef");
        // The "a" that was replaced was bold, so the "Z" in its place is bold too.
        Atom first = run.bound.call("call1", {field, run.text("getTextFormat"), run.number(0)});
        EXPECT_EQ(run.get(first, "bold"), "true");
        // The default format: what new text takes.
        Atom italic = run.format();
        run.put(italic, "italic", kTrueAtom);
        // This only sets what later insertions take; the existing characters keep their formats,
        // as the read of index 5 confirms.
        ASSERT_EQ(run.put(field, "defaultTextFormat", italic), "");
        EXPECT_EQ(run.get(run.bound.call("get", {field, run.text("defaultTextFormat")}), "italic"), "true");
        // The text had six characters, so the "g" is at index 6 and the untouched "f" before it at
        // index 5.
        run.bound.call("call1", {field, run.text("appendText"), run.text("g")});
        EXPECT_EQ(run.get(run.bound.call("call1", {field, run.text("getTextFormat"), run.number(6)}), "italic"), "true");
        EXPECT_EQ(run.get(run.bound.call("call1", {field, run.text("getTextFormat"), run.number(5)}), "italic"), "false");
    });
}

TEST(TextFieldScript, HtmlTextGoesThroughTheFieldsImportAndExport)
{
    TextRun run;
    run.bound.enter([&] {
        Atom field = run.field();
        ASSERT_EQ(run.put(field, "htmlText", run.text("<b>bold</b> plain")), "");
        EXPECT_EQ(run.get(field, "text"), "bold plain");
        EXPECT_EQ(run.get(run.bound.call("call1", {field, run.text("getTextFormat"), run.number(0)}), "bold"), "true");
        // Index 6 is the "l" of "plain", well past the closing tag.
        EXPECT_EQ(run.get(run.bound.call("call1", {field, run.text("getTextFormat"), run.number(6)}), "bold"), "false");
        // The export names the bold run; plain text set later drops it.
        const std::string html = run.get(field, "htmlText");
        // Only a fragment is searched for, so the test does not depend on the markup the export
        // puts around it. The tag comes back in capitals because the export writes its own markup
        // and does not repeat the source.
        EXPECT_NE(html.find("<B>bold</B>"), std::string::npos) << html;
        // The text setter does not parse markup: the tags become ordinary characters and the
        // earlier bold is gone from index 0.
        ASSERT_EQ(run.put(field, "text", run.text("<b>x</b>")), "");
        EXPECT_EQ(run.get(field, "text"), "<b>x</b>");
        EXPECT_EQ(run.get(run.bound.call("call1", {field, run.text("getTextFormat"), run.number(0)}), "bold"), "false");
    });
}

TEST(TextFieldScript, SizesAboveOneHundredTwentySevenPointsNeedTheCompatibilityBit)
{
    struct Row {
        int32_t version;
        const char* size;
    };
    // Version 3 code lacks the bit (127 = 2540 twips / 20); later code has it.
    for (const Row& r : {Row {3, "127"}, Row {32, "200"}}) {
        SCOPED_TRACE(r.version);
        // The movie version is fixed when the player is bound, so each version needs a run of its
        // own.
        TextRun run(r.version);
        run.bound.enter([&] {
            Atom field = run.field();
            run.put(field, "text", run.text("ab"));
            Atom big = run.format();
            run.put(big, "size", run.number(200));
            run.bound.call("call1", {field, run.text("setTextFormat"), big});
            EXPECT_EQ(run.get(run.bound.call("call0", {field, run.text("getTextFormat")}), "size"), r.size);
            // The limit applies on this path as well as through setTextFormat, so both are read
            // back.
            run.put(field, "defaultTextFormat", big);
            EXPECT_EQ(run.get(run.bound.call("get", {field, run.text("defaultTextFormat")}), "size"), r.size);
        });
    }
}

TEST(TextRendererScript, SwitchesLevelsAndTables)
{
    TextRun run;
    run.bound.enter([&] {
        // This is the class object itself: its properties are static, so a change here reaches the
        // fields of the whole run.
        Atom renderer = run.renderer();
        // The words are matched by exact case, and one that is not recognised gives "off" rather
        // than an error.
        EXPECT_EQ(run.roundTrip(renderer, "antiAliasType", run.text("ON")), "off");
        EXPECT_EQ(run.roundTrip(renderer, "antiAliasType", run.text("on")), "on");
        // The movie's switch wins over the field's own type.
        Atom field = run.field();
        // The field was never given a type of its own, so "advanced" comes from the switch that
        // was just turned on.
        EXPECT_EQ(run.get(field, "antiAliasType"), "advanced");
        // The field's drawing reads the same settings.
        text::RichEdit* drawn = atomPointer<TextFieldObject>(field)->field();
        ASSERT_NE(drawn, nullptr);
        // Addresses are compared, not values: the field draws from the renderer's settings object
        // itself and sees later changes without being told.
        EXPECT_EQ(drawn->renderingSettings(), &atomPointer<TextRendererClass>(renderer)->settings());
        EXPECT_EQ(run.roundTrip(renderer, "antiAliasType", run.text("default")), "default");
        // "default" hands the choice back to the field, whose own type is still "normal".
        EXPECT_EQ(run.get(field, "antiAliasType"), "normal");
        EXPECT_EQ(run.roundTrip(renderer, "antiAliasType", kNullObjectAtom), "#2007");
        // 5 is not an accepted level; the property keeps its 4 and nothing is raised.
        EXPECT_EQ(run.roundTrip(renderer, "maxLevel", run.number(5)), "4");
        EXPECT_EQ(run.roundTrip(renderer, "maxLevel", run.number(7)), "7");
        EXPECT_EQ(run.roundTrip(renderer, "displayMode", run.text("lcd")), "crt");

        auto& settings = atomPointer<TextRendererClass>(renderer)->settings();
        // Builds a CSMSettings object as script would with new. Slot 0 carries the receiver and is
        // not counted, so four atoms go with a count of 3.
        auto settingsRow = [&](double size, double inside, double outside) {
            OxmObject* made = atomPointer<OxmObject>(run.classOf(classes::CSMSettings::id));
            Atom argv[4] = {made->atom(), run.number(size), run.number(inside), run.number(outside)};
            return static_cast<ClassClosure*>(made)->construct(3, argv);
        };
        const Atom good[] = {settingsRow(10, 0.3, -0.4), settingsRow(20, 0.5, -0.6)};
        Atom goodTable = run.bound.toplevel()->newArray(good, 2)->atom();
        // Calls the native method directly and returns the error id, or 0 if nothing was raised. A
        // null style and a table atom that is not an object are passed as null pointers, which the
        // method treats differently: 2007 for the style, no error for the table.
        auto set = [&](const char* name, const char* style, const char* colour, Atom table) {
            Thrown thrown = run.bound.raisedBy([&] {
                OxmObject* cls = atomPointer<OxmObject>(renderer);
                static_cast<TextRendererClass*>(cls)->setAdvancedAntiAliasingTable(
                    run.bound.core()->atomToString(run.text(name)), style ? run.bound.core()->atomToString(run.text(style)) : nullptr,
                    run.bound.core()->atomToString(run.text(colour)), isObjectAtom(table) ? atomPointer<OxmObject>(table) : nullptr);
            });
            return thrown.raised ? thrown.id : 0;
        };
        // Installs two rows for bold. The second is the settings object of size 20, and "light" is
        // stored in the rows as colour type 1.
        EXPECT_EQ(set("Body", "bold", "light", goodTable), 0);
        const text::CSMTable* installed = settings.tables.find("Body", text::CSMTable::Style::Bold);
        ASSERT_NE(installed, nullptr);
        ASSERT_EQ(installed->rows.size(), 2u);
        EXPECT_FLOAT_EQ(installed->rows[1].fontSize, 20.0f);
        EXPECT_FLOAT_EQ(installed->rows[1].insideCutoff, 0.5f);
        EXPECT_EQ(installed->rows[1].colorType, 1);
        // A plain object among the rows: 2005, the table stays.
        const Atom mixed[] = {settingsRow(12, 0.1, -0.2), run.bound.call("new0", {run.classOf(classes::TextFormat::id)})};
        EXPECT_EQ(set("Body", "bold", "dark", run.bound.toplevel()->newArray(mixed, 2)->atom()), 2005);
        EXPECT_EQ(settings.tables.find("Body", text::CSMTable::Style::Bold)->rows.size(), 2u);
        // A null table keeps it too; a null style is 2007.
        EXPECT_EQ(set("Body", "bold", "dark", kNullObjectAtom), 0);
        EXPECT_EQ(settings.tables.find("Body", text::CSMTable::Style::Bold)->rows.size(), 2u);
        EXPECT_EQ(set("Body", nullptr, "dark", goodTable), 2007);
        // An unlisted style is regular.
        EXPECT_EQ(set("Body", "heavy", "dark", goodTable), 0);
        ASSERT_NE(settings.tables.find("Body", text::CSMTable::Style::Regular), nullptr);
        // "dark" is stored as colour type 0, against the 1 that "light" gave above.
        EXPECT_EQ(settings.tables.find("Body", text::CSMTable::Style::Regular)->rows[0].colorType, 0);
    });
}

// ---- The glyph settings and tables ----

TEST(CSMTables, TheBuiltInListHasItsFortyNineEntriesInPixels)
{
    using Style = text::CSMTable::Style;
    const text::CSMTableList& list = text::builtInCSMTables();
    ASSERT_EQ(list.size(), 49u);
    // Checks both ends of the list, so a lost or an extra entry would shift the last name.
    EXPECT_EQ(list.at(0).fontName, "default");
    EXPECT_EQ(list.at(48).fontName, "Windgdings");
    ASSERT_NE(list.find("Arial", Style::Italic), nullptr);
    // The two styles of one font must be separate tables; otherwise a style lookup could pass by
    // returning the same entry twice.
    EXPECT_NE(list.find("Arial", Style::Italic), list.find("Arial", Style::Regular));
    // Stored as outside, inside; sizes in points made pixels.
    const text::CSMRow& first = list.find("Arial", Style::Regular)->rows[0];
    // 6 points times 1.3333334 is 8 pixels.
    EXPECT_FLOAT_EQ(first.fontSize, 6 * 1.3333334f);
    EXPECT_FLOAT_EQ(first.insideCutoff, 0.436f);
    EXPECT_FLOAT_EQ(first.outsideCutoff, -0.44f);
    // Every authored row keeps to the documented ranges.
    for (size_t i = 0; i < list.size(); ++i)
        for (const text::CSMRow& r : list.at(i).rows) {
            // The entry named "default" is left out of the range checks.
            if (list.at(i).fontName == "default")
                continue;
            // The bounds are 6 and 20 points in pixels, about 8 and 26.67. The 0.001 allows for
            // rounding in the float product.
            EXPECT_GE(r.fontSize, 6 * 1.3333334f - 0.001f);
            EXPECT_LE(r.fontSize, 20 * 1.3333334f + 0.001f);
            EXPECT_GE(r.insideCutoff, 0.01f);
            EXPECT_LE(r.insideCutoff, 0.8f);
            EXPECT_GE(r.outsideCutoff, -0.895f);
            EXPECT_LE(r.outsideCutoff, -0.29f);
        }
}

TEST(CSMTables, FindFallsBackToBoldItalicOnlyForStyledRequests)
{
    text::RenderingSettings movie;
    // A row lists size, colour type, inside cutoff and outside cutoff, in that order. Only a bold
    // italic table is installed, so whatever is found under this name can come from nowhere else.
    movie.setTable("Only", text::CSMTable::Style::BoldItalic, 0, {text::CSMRow {10, 0, 0.4f, -0.5f}});
    const text::CSMTable* boldItalic = movie.tables.find("Only", text::CSMTable::Style::BoldItalic);
    ASSERT_NE(boldItalic, nullptr);
    // Pointers are compared to show that the request is served by the bold italic table itself.
    EXPECT_EQ(movie.tables.find("Only", text::CSMTable::Style::Bold), boldItalic);
    EXPECT_EQ(movie.tables.find("Only", text::CSMTable::Style::Italic), boldItalic);
    // A regular request gets nothing, so the caller can go on to other sources instead of drawing
    // plain text with a table made for styled glyphs.
    EXPECT_EQ(movie.tables.find("Only", text::CSMTable::Style::Regular), nullptr);
    EXPECT_EQ(movie.tables.find("Other", text::CSMTable::Style::Bold), nullptr);
}

TEST(CSMTables, AnEmbeddedFontFindsItsTableByNameStyleAndHint)
{
    using Style = text::CSMTable::Style;
    text::RenderingSettings movie;
    // Installed before the rows are built, because one of them holds a pointer found in this list.
    movie.setTable("Georgia", text::CSMTable::Style::Bold, 0, {text::CSMRow {10, 0, 0.4f, -0.5f}});
    const text::CSMTableList& shared = text::builtInCSMTables();
    struct Row {
        bool font4;
        const char* name;
        bool bold, italic;
        int32_t hint;
        const text::CSMTable* expected;
    };
    // The first row has the same name and style as the second but sets font4, and gets the shared
    // regular Arial: neither the name nor the movie's table counts for it. Georgia italic falls
    // through to the shared list because the movie has only a bold table for that name.
    const Row rows[] = {
        {true, "Georgia", true, false, 0, shared.find("Arial", Style::Regular)},
        // The movie's table first, then the shared one of the style.
        {false, "Georgia", true, false, 0, movie.tables.find("Georgia", Style::Bold)},
        {false, "Georgia", false, true, 0, shared.find("Georgia", Style::Italic)},
        // No table of the style anywhere: the regular one.
        {false, "Tahoma", true, true, 0, shared.find("Tahoma", Style::Regular)},
        // No table of the name: the hint's.
        {false, "Unknown", false, false, 2, shared.find("Arial Black", Style::Regular)},
        {false, "Unknown", false, false, 1, shared.find("Arial", Style::Regular)},
        {false, "Unknown", false, false, 0, shared.find("Courier New", Style::Regular)},
        {false, "Unknown", false, false, 3, shared.find("default", Style::Regular)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " hint " + std::to_string(r.hint));
        // A missing expected table would be a null pointer and would match a lookup that finds
        // nothing, so it must stop the test first.
        ASSERT_NE(r.expected, nullptr);
        EXPECT_EQ(text::findCSMTableForFont(&movie.tables, r.font4, r.name, r.bold, r.italic, r.hint), r.expected);
    }
}

TEST(CSMTables, RowsBracketAndInterpolateBySize)
{
    text::CSMTable table;
    // The light row at 15 lies between the two dark ones. A lookup for colour type 0 has to skip
    // it: at size 15 it gets the mean of 0.2 and 0.6, which is 0.4, and not the light row's 0.1.
    table.rows = {{10, 0, 0.2f, -0.4f}, {20, 0, 0.6f, -0.8f}, {15, 1, 0.1f, -0.1f}};
    struct Row {
        float size;
        float lowerSize, upperSize;   // 0: none
        float inside;
    };
    const text::GlyphSettings plain;
    // A size equal to a row's takes that row as the lower one, so 10 gives 10 and 20, and the
    // result is exactly the lower value. Below the first row or from the last row on, one side is
    // missing and the other row's value is used unchanged.
    for (const Row& r : {Row {5, 0, 10, 0.2f}, Row {10, 10, 20, 0.2f}, Row {15, 10, 20, 0.4f}, Row {20, 20, 0, 0.6f},
             Row {30, 20, 0, 0.6f}}) {
        SCOPED_TRACE(r.size);
        // Both pointers start without a value, so bracketRows has to write each of them, with null
        // when there is no row on that side.
        const text::CSMRow *lower, *upper;
        table.bracketRows(r.size, 0, lower, upper);
        EXPECT_EQ(lower ? lower->fontSize : 0, r.lowerSize);
        EXPECT_EQ(upper ? upper->fontSize : 0, r.upperSize);
        EXPECT_FLOAT_EQ(text::CSMRow::interpolate(plain, r.size, lower, upper).adjustedInside, r.inside);
    }
    // Only light rows serve dark text through the other colour type; no rows
    // at all give the default row.
    text::CSMTable light;
    light.fontName = "Nowhere";
    light.rows = {{15, 1, 0.1f, -0.1f}};
    const text::CSMRow *lower, *upper;
    // Size 12 lies below the only row, so that row is returned as the upper one even though it is
    // light and dark was asked for.
    text::selectCSMRows(light, false, 12, 0, lower, upper);
    ASSERT_NE(upper, nullptr);
    EXPECT_FLOAT_EQ(upper->insideCutoff, 0.1f);
    text::CSMTable empty;
    text::selectCSMRows(empty, false, 12, 0, lower, upper);
    ASSERT_NE(lower, nullptr);
    // The row used when a table is empty has size 16 and comes back as the lower row.
    EXPECT_FLOAT_EQ(lower->fontSize, 16);
    EXPECT_FLOAT_EQ(lower->outsideCutoff, -0.56f);
    // White counts as light (1) and black as dark (0), the same codes the rows store.
    EXPECT_EQ(text::colorTypeOf(0xffffff), 1);
    EXPECT_EQ(text::colorTypeOf(0x000000), 0);
}

TEST(CSMTables, SharpnessAndThicknessClampBeforeTheyMoveTheCutoffs)
{
    const text::CSMRow row {20, 0, 0.5f, -0.5f};
    // 900 is cut to 200 by the setter, so both rounds must give the same cutoffs.
    for (double thickness : {200.0, 900.0}) {
        text::GlyphSettings s;
        s.setThickness(thickness);
        // Written to the field directly, past setSharpness, with a value that is already at the
        // limit.
        s.sharpness = 400;
        // With a single neighbouring row there is nothing to blend, so the row's cutoffs are used
        // and only the two settings move them.
        const text::CSMRow out = text::CSMRow::interpolate(s, 10, &row, nullptr);
        // k = 0.02, s = 0.04: inside moves by (-0.02 - 0.02) * 10, outside by (0.02 - 0.02) * 10.
        EXPECT_NEAR(out.adjustedInside, 0.5f - 0.4f, 1e-6);
        EXPECT_NEAR(out.adjustedOutside, -0.5f, 1e-6);
        s.absoluteCutoffs = true;
        // With absolute cutoffs the row's 0.5 drops out and the shift alone remains: (-0.02 -
        // 0.02) * 10 = -0.4.
        EXPECT_NEAR(text::CSMRow::interpolate(s, 10, &row, nullptr).adjustedInside, -0.4f, 1e-6);
    }
    text::GlyphSettings s;
    s.setSharpness(-1000);
    EXPECT_EQ(s.sharpness, -400);
    s.setSharpness(NAN);
    // NaN gets through the clamp. It compares unequal even to itself, so equality cannot test for
    // it.
    EXPECT_TRUE(std::isnan(s.sharpness));
}

TEST(GlyphSettings, CutDataReadsAsZeros)
{
    // Flags 0x48: anti-alias 1, grid fit 1; thickness 1.5; sharpness cut after two bytes.
    const uint8_t data[] = {0x48, 0x00, 0x00, 0xc0, 0x3f, 0x00, 0x00};
    // length is the number of bytes passed on; the other members are what must be read from that
    // many.
    struct Row {
        size_t length;
        int32_t antiAlias, gridFit;
        float thickness;
    };
    // 0x48 is 01 001 000 in bits, which gives the two leading ones. The four thickness bytes 00 00
    // c0 3f are little-endian for 1.5: with length 3 they are incomplete and read as 0, with
    // length 5 they are whole. With no data at all the grid fit is 7, not 0.
    for (const Row& r : {Row {0, 0, 7, 0}, Row {1, 1, 1, 0}, Row {3, 1, 1, 0}, Row {5, 1, 1, 1.5f}, Row {7, 1, 1, 1.5f}}) {
        SCOPED_TRACE(r.length);
        const text::GlyphSettings s = text::GlyphSettings::create(r.length ? data : nullptr, r.length, 9);
        EXPECT_EQ(s.antiAliasType, r.antiAlias);
        EXPECT_EQ(s.gridFitType, r.gridFit);
        EXPECT_EQ(s.thickness, r.thickness);
        EXPECT_EQ(s.sharpness, 0);
    }
    text::GlyphSettings s;
    s.antiAliasType = text::GlyphSettings::kAdvancedFrom8;
    // The type kAdvancedFrom8 depends on the second argument: 8 gives advanced and 7 does not.
    // With a first argument of 0 the result is 0 even at 8.
    EXPECT_EQ(s.effectiveAntiAliasType(999, 8), 1);
    EXPECT_EQ(s.effectiveAntiAliasType(999, 7), 0);
    EXPECT_EQ(s.effectiveAntiAliasType(0, 8), 0);
}

TEST(RenderingSettings, MaxLevelTakesThreeFourOrSeven)
{
    text::RenderingSettings r;
    // false covers two cases: 5 is refused, and 4 below is already in force. Both leave the level
    // at 4, so the result alone does not tell a refusal from a repeat.
    EXPECT_FALSE(r.setMaxLevel(5));
    EXPECT_EQ(r.maxLevel, 4);
    EXPECT_FALSE(r.setMaxLevel(4));
    EXPECT_TRUE(r.setMaxLevel(7));
    EXPECT_TRUE(r.setMaxLevel(3));
    EXPECT_EQ(r.maxLevel, 3);
}

TEST(TextFieldScript, ScrollVIsOneBasedAndClamped)
{
    TextRun run;
    run.bound.enter([&] {
        Atom field = run.field();
        // Thirty short lines, each ended by its own line feed, so the number of lines does not
        // depend on wrapping.
        std::string lines;
        for (int i = 1; i <= 30; ++i)
            lines += std::to_string(i) + "\n";
        run.bound.call("call1", {field, run.text("appendText"), run.text(lines.c_str())});
        EXPECT_EQ(run.get(field, "scrollV"), "1");
        // Kept as read because the exact figure depends on the font's line height; the test only
        // requires that there is room to scroll.
        const std::string max = run.get(field, "maxScrollV");
        EXPECT_GT(std::stoi(max), 5) << "30 lines do not fit 100 pixels";
        Atom metrics = run.bound.call("call1", {field, run.text("getLineMetrics"), run.number(0)});
        EXPECT_GT(std::stod(run.get(metrics, "height")), 0);
        Atom box = run.bound.call("call1", {field, run.text("getCharBoundaries"), run.number(0)});
        EXPECT_GT(std::stod(run.get(box, "width")), 0);
        EXPECT_EQ(run.roundTrip(field, "scrollV", run.number(3)), "3");
        EXPECT_GE(std::stoi(run.get(field, "bottomScrollV")), 4);
        EXPECT_EQ(run.roundTrip(field, "scrollV", run.number(0)), "1");
        EXPECT_EQ(run.roundTrip(field, "scrollV", run.number(-7)), "1");
        // This also leaves the field at its end, which the next check relies on.
        EXPECT_EQ(run.roundTrip(field, "scrollV", run.number(1000)), max);
        EXPECT_EQ(run.attempt("call1", {field, run.text("getCharBoundaries"), run.number(0)}), "null") << "line 1 is scrolled out";
        const int numLines = std::stoi(run.get(field, "numLines"));
        // Line indexes count from 0, so numLines itself is the first one refused.
        EXPECT_EQ(run.attempt("call1", {field, run.text("getLineOffset"), run.number(numLines)}), "#2006");
        const int lastOffset = std::stoi(run.attempt("call1", {field, run.text("getLineOffset"), run.number(numLines - 1)}));
        const int lastLength = std::stoi(run.attempt("call1", {field, run.text("getLineLength"), run.number(numLines - 1)}));
        // The last line's offset plus its length must come to the length of the whole text; a
        // character not counted in the last line would leave the sum short.
        EXPECT_EQ(std::to_string(lastOffset + lastLength), run.get(field, "length")) << "the lines cover the text";
    });
}

TEST(TextFieldScript, ANegativeScrollHActsAsItsSize)
{
    TextRun run;
    run.bound.enter([&] {
        Atom field = run.field();
        // One long word in a field whose wordWrap was not turned on, so the line runs past the
        // right edge.
        run.bound.call("call1", {field, run.text("appendText"), run.text(std::string(200, 'w').c_str())});
        // Without room to scroll, the comparisons below would only compare zeros, so the test
        // stops here in that case.
        ASSERT_NE(run.get(field, "maxScrollH"), "0");
        // What 10 reads back as is kept and used as the reference, without assuming that it comes
        // back as 10.
        const std::string positive = run.roundTrip(field, "scrollH", run.number(10));
        EXPECT_NE(positive, "0");
        EXPECT_EQ(run.roundTrip(field, "scrollH", run.number(-10)), positive);
        EXPECT_EQ(run.roundTrip(field, "scrollH", run.number(1e9)), run.get(field, "maxScrollH")) << "clamped";
    });
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

// The rich-text XML of fields, read back through the builtin XML class.
class RichTextRun : public TextRun {
public:
    // Parses the source by calling the builtin XML class's constructor with it, so malformed text
    // raises here.
    Atom xml(Atom source) { return bound.call("new1", {bound.toplevel()->getBuiltinClass(BuiltinClassId::XML)->atom(), source}); }
    Atom fieldWith(const char* content)
    {
        Atom f = field();
        EXPECT_EQ(put(f, "text", text(content)), "");
        return f;
    }
    // The textformat elements of a document: their text and one attribute.
    std::vector<std::string> elements(Atom document, const char* attribute)
    {
        // Reading a property of an XML object by an element name gives the list of its child
        // elements with that name.
        Atom list = bound.call("get", {xml(document), text("textformat")});
        std::vector<std::string> out;
        // length is a method on an XML list, not a property, so it has to be called.
        const int32_t count = int32_t(bound.core()->atomToNumber(bound.call("call0", {list, text("length")})));
        for (int32_t i = 0; i < count; ++i) {
            Atom element = atomPointer<OxmObject>(list)->getUintProperty(uint32_t(i));
            // Each entry is the element's text, a blank and the attribute, such as "(b) true". A
            // missing attribute leaves the blank at the end, as in "(a) ".
            out.push_back(show(element) + " " + attempt("call1", {element, text("attribute"), text(attribute)}));
        }
        return out;
    }
    // Gives "true" or "false" as the method returned it, or "#id" if it raised.
    std::string paste(Atom f, Atom document) { return attempt("call1", {f, text("pasteRichText"), document}); }
};

TEST(RichTextScript, EachRunBecomesOneElementWithItsFormatAndItsTextInParentheses)
{
    RichTextRun run;
    run.bound.enter([&] {
        // The whole body runs inside raisedBy, so a script error anywhere in it is reported as a
        // failed assertion.
        ASSERT_FALSE(run.bound.raisedBy([&] {
        Atom f = run.fieldWith("ab");
        Atom document = run.bound.call("call0", {f, run.text("getXMLText")});
        EXPECT_EQ(run.show(run.bound.call("call1", {run.xml(document), run.text("attribute"), run.text("version")})), "1");
        EXPECT_EQ(run.elements(document, "font"), (std::vector<std::string> {"(ab) Times New Roman"}));
        // Two runs; each carries only its own properties.
        Atom bold = run.format();
        run.put(bold, "bold", kTrueAtom);
        // Positions 1 to 2 cover only the "b", which splits the text into two runs.
        run.bound.call("call3", {f, run.text("setTextFormat"), bold, run.number(1), run.number(2)});
        document = run.bound.call("call0", {f, run.text("getXMLText")});
        EXPECT_EQ(run.elements(document, "bold"), (std::vector<std::string> {"(a) false", "(b) true"}));
        // With a range only the run inside it is written, so the "a" is absent.
        EXPECT_EQ(run.elements(run.bound.call("call2", {f, run.text("getXMLText"), run.number(1), run.number(2)}), "bold"),
            (std::vector<std::string> {"(b) true"}));
        // Only the names richTextFields lists are written, read as each run is written.
        Atom fields = run.bound.toplevel()->newArray(nullptr, 0)->atom();
        run.bound.call("call1", {fields, run.text("push"), run.text("size")});
        // The list belongs to the TextField class, so it changes the export of the fields in this
        // run from here on. That is why this step comes last.
        ASSERT_EQ(run.put(run.classOf(classes::TextField::id), "richTextFields", fields), "");
        document = run.bound.call("call0", {f, run.text("getXMLText")});
        // With "size" alone in the list, bold is no longer written, although the second run is
        // still bold.
        EXPECT_EQ(run.elements(document, "bold"), (std::vector<std::string> {"(a) ", "(b) "}));
        EXPECT_EQ(run.elements(document, "size"), (std::vector<std::string> {"(a) 12", "(b) 12"}));
        }).raised);
    });
}

// Blanks at either end and the characters XML escapes survive a copy and a
// paste, with their formats; the caret ends after the pasted text.
TEST(RichTextScript, CopyThenPasteKeepsBlanksMarkupCharactersAndFormats)
{
    RichTextRun run;
    run.bound.enter([&] {
        // Eight characters: two blanks, "a", "<", "&", ">", "b" and a blank. The three in the
        // middle have a meaning in XML and must be escaped in the document.
        Atom source = run.fieldWith("  a<&>b ");
        Atom italic = run.format();
        run.put(italic, "italic", kTrueAtom);
        // Positions 2 to 4 are "a" and "<", so the format changes in the middle of the markup
        // characters.
        run.bound.call("call3", {source, run.text("setTextFormat"), italic, run.number(2), run.number(4)});
        run.bound.call("call2", {source, run.text("setSelection"), run.number(0), run.number(8)});
        Atom copied = run.bound.call("call0", {source, run.text("copyRichText")});
        Atom target = run.fieldWith("xy");
        // An empty selection between "x" and "y": the paste inserts there and replaces nothing.
        run.bound.call("call2", {target, run.text("setSelection"), run.number(1), run.number(1)});
        EXPECT_EQ(run.paste(target, copied), "true");
        EXPECT_EQ(run.get(target, "text"), "x  a<&>b y");
        // The pasted text starts at 1, so source positions move by one: 3 is the italic "a", and 5
        // is the "&" after the italic range.
        EXPECT_EQ(run.get(run.bound.call("call1", {target, run.text("getTextFormat"), run.number(3)}), "italic"), "true");
        EXPECT_EQ(run.get(run.bound.call("call1", {target, run.text("getTextFormat"), run.number(5)}), "italic"), "false");
        // Caret 1 plus the eight pasted characters is 9.
        EXPECT_EQ(run.get(target, "selectionBeginIndex"), "9");
        EXPECT_EQ(run.get(target, "selectionEndIndex"), "9");
    });
}

// insertXMLText's refusals and what pasteRichText makes of them; a document
// without elements deletes the range, whichever way round it is given.
TEST(RichTextScript, InsertionRefusalsRaiseAndPastingTurnsThemIntoFalse)
{
    struct Row {
        const char* document;
        const char* raised;   // insertXMLText(1, 3, document) on "abcd"
        const char* text;     // the text after it
        const char* pasted;   // pasteRichText(document) at the caret 1
    };
    // The refusals cover a wrong and a missing version (both 2138), an unknown attribute (1056), a
    // bad attribute value (2008) and an element that is not closed (1085). The last row nests its
    // textformat in another element and is still found.
    const Row rows[] = {
        {R"(<zolvorichtext version="2"><textformat>(X)</textformat></zolvorichtext>)", "#2138", "abcd", "false"},
        {R"(<zolvorichtext><textformat>(X)</textformat></zolvorichtext>)", "#2138", "abcd", "false"},
        {R"(<zolvorichtext version="1"><textformat bolt="true">(X)</textformat></zolvorichtext>)", "#1056", "abcd", "false"},
        {R"(<zolvorichtext version="1"><textformat align="middle">(X)</textformat></zolvorichtext>)", "#2008", "abcd", "false"},
        {R"(<zolvorichtext version="1"><textformat>(X</zolvorichtext>)", "#1085", "abcd", "false"},
        {R"(<zolvorichtext version="1"/>)", "undefined", "ad", "true"},
        {R"(<zolvorichtext version="1"><p><textformat bold="true">(XY)</textformat></p></zolvorichtext>)", "undefined", "aXYd", "true"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.document);
        RichTextRun run;
        run.bound.enter([&] {
            // Each order gets a new field, since an accepted document changes the text. Both must
            // end alike: (3, 1) also replaces "bc".
            for (const auto& [begin, end] : {std::pair {1, 3}, std::pair {3, 1}}) {
                Atom f = run.fieldWith("abcd");
                EXPECT_EQ(run.attempt("call3", {f, run.text("insertXMLText"), run.number(begin), run.number(end), run.text(r.document)}),
                    r.raised);
                // After a refusal the text must still be whole: the old range may not be deleted
                // before the document has been accepted.
                EXPECT_EQ(run.get(f, "text"), r.text);
            }
            Atom f = run.fieldWith("abcd");
            run.bound.call("call2", {f, run.text("setSelection"), run.number(1), run.number(1)});
            EXPECT_EQ(run.paste(f, run.text(r.document)), r.pasted);
        });
    }
    RichTextRun run;
    run.bound.enter([&] {
        Atom f = run.fieldWith("abcd");
        EXPECT_EQ(run.paste(f, kNullObjectAtom), "false");
        // Null counts as a document without a valid version and raises the same 2138, while
        // pasting it only returns false.
        EXPECT_EQ(run.attempt("call3", {f, run.text("insertXMLText"), run.number(0), run.number(0), kNullObjectAtom}), "#2138");
    });
}

// With maxChars, a paste fills the room the selection and the limit leave:
// a run is cut to fit, and once no room is left the rest is dropped.
TEST(RichTextScript, PastingStopsAtMaxChars)
{
    // Three characters in two runs, so a limit can fall inside the first run, between the two or
    // after both.
    const char* twoRuns = R"(<zolvorichtext version="1"><textformat>(XY)</textformat><textformat>(Z)</textformat></zolvorichtext>)";
    struct Row {
        const char* text;
        int32_t maxChars, begin, end;
        const char* result;
    };
    // The room is the limit less the text plus the selection. For "abcd" with 5 that is 1, so "XY"
    // is cut to "X" and "Z" is dropped. For "abcde" with two characters selected it is 5 - 5 + 2 =
    // 2, which fits "XY" and drops "Z".
    const Row rows[] = {
        {"abcd", 5, 4, 4, "abcdX"},
        {"abcde", 5, 5, 5, "abcde"},
        {"abc", 5, 3, 3, "abcXY"},
        {"ab", 5, 2, 2, "abXYZ"},
        {"abcde", 5, 1, 3, "aXYde"},   // the selection's two characters make room for two
        {"abcd", 0, 4, 4, "abcdXYZ"},   // no limit
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.maxChars));
        RichTextRun run;
        run.bound.enter([&] {
            Atom f = run.fieldWith(r.text);
            ASSERT_EQ(run.put(f, "maxChars", run.number(r.maxChars)), "");
            run.bound.call("call2", {f, run.text("setSelection"), run.number(r.begin), run.number(r.end)});
            // The paste reports true even when nothing fitted, as with the full "abcde".
            EXPECT_EQ(run.paste(f, run.text(twoRuns)), "true");
            EXPECT_EQ(run.get(f, "text"), r.result);
            // insertXMLText without pasting ignores the limit.
            Atom g = run.fieldWith(r.text);
            run.put(g, "maxChars", run.number(r.maxChars));
            run.bound.call("call3", {g, run.text("insertXMLText"), run.number(r.begin), run.number(r.end), run.text(twoRuns)});
            // The whole insertion arrives: the old length less the replaced range plus 3. For
            // "abcde" with 1 to 3 replaced that is 5 - 2 + 3 = 6, one above the limit.
            EXPECT_EQ(run.get(g, "length"), std::to_string(std::string(r.text).size() - size_t(r.end - r.begin) + 3));
        });
    }
}

} // namespace
} // namespace coreplayer::test
