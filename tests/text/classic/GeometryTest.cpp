// Positions on laid-out lines and scrolling: every character's start x
// leads back to the character, alignment moves the positions, the text's
// height leaves out a read-only field's trailing empty line, vertical
// scrolling stops when everything fits, and the caret pulls the view
// sideways in steps of max(16, width / 4).

#include "tests/text/classic/FieldTestSupport.h"

#include "text/classic/engine/EChar.h"

namespace coreplayer::test {
namespace {

using text::ELine;
using text::RichEdit;

std::string field(int32_t width, int32_t height, const std::string& flags, const std::string& layout = "")
{
    return "DefineEditText id=3 bounds=0," + std::to_string(width) + ",0," + std::to_string(height)
        + " font=1 height=240 flags=" + flags + (layout.empty() ? "" : " layout=" + layout) + "\nPlaceObject depth=1 id=3\n";
}

using Geometry = FieldTest;

TEST_F(Geometry, EveryCharacterStartLeadsBackToIt)
{
    for (const char* layout : { "0,0,0,0,0", "2,0,0,0,0", "1,100,200,50,0" }) {
        FieldMovie m(10, field(8000, 2000, "0x120", layout));
        RichEdit* f = m.field();
        const std::u16string text = u"AVATAR Toy, WAVE.";
        ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
        int32_t end = 0;
        double previous = -1;
        for (int32_t i = 0; i <= int32_t(text.size()); ++i) {
            const double x = f->xOfChar(0, i, &end, false);
            EXPECT_GT(x, previous) << layout << " " << i;
            EXPECT_EQ(f->charAtX(0, int32_t(x), false), i) << layout << " " << i;
            previous = x;
        }
        EXPECT_EQ(end, int32_t(previous)) << "the end x is the x after the last character";
        if (std::string(layout)[0] == '2') {
            // Centred: shifted by half the room the text leaves.
            const double raw = f->xOfChar(0, 0, nullptr, true);
            const int32_t rawEnd = int32_t(f->xOfChar(0, int32_t(text.size()), nullptr, true));
            EXPECT_EQ(int32_t(f->xOfChar(0, 0, nullptr, false)), int32_t(raw) + ((8000 - (rawEnd - int32_t(raw))) >> 1));
        }
    }
}

// A point a quarter into a character's box gives the character; three
// quarters in, the place after it.
TEST_F(Geometry, PointsInsideCharacterBoxesFindTheirCharacters)
{
    FieldMovie m(10, field(3000, 4000, "0x160", "2,0,0,0,0"));
    RichEdit* f = m.field();
    const std::u16string text = u"Wavy lines of text, centred.";
    ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
    ASSERT_GT(f->lineCount(), 1);
    int32_t top = f->layoutRect.ymin;
    for (int32_t l = 0; l < f->lineCount(); ++l) {
        const RichEdit::LineMetrics metrics = f->lineMetrics(l);
        const int32_t y = top + metrics.height / 2;
        const ELine& line = f->line(l);
        for (int32_t i = 0; i < line.count(); ++i) {
            const double x0 = f->xOfChar(l, i, nullptr, false), x1 = f->xOfChar(l, i + 1, nullptr, false);
            if (x1 - x0 < 8)
                continue;   // a break or a hairline: no room for a quarter
            const int32_t index = f->lineOffset(l) + i;
            EXPECT_EQ(f->charIndexAtPoint(int32_t(x0 + (x1 - x0) / 4), y), index) << l << " " << i;
            EXPECT_EQ(f->charIndexAtPoint(int32_t(x0 + 3 * (x1 - x0) / 4), y), index + 1) << l << " " << i;
        }
        top += metrics.height;
    }
    // Below the text: the last line.
    EXPECT_EQ(f->charIndexAtPoint(f->layoutRect.xmin, f->layoutRect.ymax), f->lineOffset(f->lineCount() - 1));
    int32_t line = 0, offset = 0;
    f->pointToCharacter(0, f->layoutRect.ymax, line, offset, true, true);
    EXPECT_EQ(line, -1) << "strict: no line under the point";
    // A narrower layout rectangle makes the layout stale; moving it does not from version 8.
    EXPECT_TRUE(f->setLayoutRect(render::SRECT { 0, 2000, 0, 4000 }));
    EXPECT_FALSE(f->setLayoutRect(render::SRECT { 100, 2100, 0, 4000 }));
    EXPECT_FALSE(f->setLayoutRect(render::SRECT { 100, 2100, 0, 4000 }));
}

// autoSize centre keeps the middle of the bounds; the box is the text with
// 40 twips around it.
TEST_F(Geometry, AutoSizeAndLineMetricsInPixels)
{
    for (RichEdit::AutoSize size : { RichEdit::AutoSize::Left, RichEdit::AutoSize::Center, RichEdit::AutoSize::Right }) {
        FieldMovie m(10, field(4000, 1000, "0x108"));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"Centre", 6, false, true));
        f->autoSize = size;
        const int32_t w = f->textWidth() + 80;
        const render::SRECT b = f->calcTextBounds();
        EXPECT_EQ(b.xmax - b.xmin, size == RichEdit::AutoSize::Center ? w / 2 * 2 : w) << int32_t(size);
        if (size == RichEdit::AutoSize::Center) {
            EXPECT_EQ(b.xmin, 2000 - w / 2);
        } else if (size == RichEdit::AutoSize::Right) {
            EXPECT_EQ(b.xmax, 4000);
        } else {
            EXPECT_EQ(b.xmin, 0);
        }
        EXPECT_EQ(b.ymax, f->textHeight() + 80);
        EXPECT_TRUE(f->boundsChanged);
    }
    // Negative leading is reported negative from version 10, as its size below.
    for (int32_t version : { 9, 10 }) {
        FieldMovie m(version, field(4000, 1000, "0x100", "0,0,0,0,-60"));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"Hi", 2, false, true));
        RichEdit::TextLineMetrics metrics;
        ASSERT_TRUE(f->getLineMetrics(0, metrics));
        EXPECT_DOUBLE_EQ(metrics.leading, version >= 10 ? -3.0 : 3.0);
        EXPECT_DOUBLE_EQ(metrics.ascent, f->lineMetrics(0).ascent / 20.0);
        EXPECT_GT(metrics.width, 0);
        EXPECT_FALSE(f->getLineMetrics(1, metrics));
    }
}

TEST_F(Geometry, AZeroWidthCharacterSharesItsNeighboursX)
{
    FieldMovie m(10, field(8000, 2000, "0x120"));
    RichEdit* f = m.field();
    ASSERT_TRUE(f->insertText(u"a\u4e00b", 3, false, true));
    EXPECT_EQ(f->xOfChar(0, 1, nullptr, false), f->xOfChar(0, 2, nullptr, false)) << "no glyph, no advance";
    EXPECT_EQ(f->charAtX(0, int32_t(f->xOfChar(0, 1, nullptr, false)), false), 1);
}

TEST_F(Geometry, HeightAndVerticalScrolling)
{
    {
        // Everything fits: no vertical scrolling.
        FieldMovie m(10, field(4000, 4000, "0x160"));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"one\rtwo", 7, false, true));
        EXPECT_EQ(f->maxScrollV(), 0);
        EXPECT_EQ(f->visibleLineCount(), 2);
    }
    {
        FieldMovie m(10, field(4000, 700, "0x160"));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"1\r2\r3\r4\r5", 9, false, true));
        const RichEdit::LineMetrics line = f->lineMetrics(0);
        // 700 twips hold two lines of 276 + 0.
        ASSERT_EQ(line.height, line.ascent + line.descent);
        EXPECT_EQ(f->visibleLineCount(), 700 / line.height);
        EXPECT_EQ(f->maxScrollV(), 5 - 700 / line.height);
        f->setScrollV(99);
        EXPECT_EQ(f->scrollV, f->maxScrollV());
        EXPECT_EQ(f->heightAboveScroll(), f->scrollV * line.height);
        f->setSelection(0, 0, false, false);
        f->scrollToCaret();
        EXPECT_EQ(f->scrollV, 0) << "the caret's line comes into view";
    }
    // A read-only field's trailing empty line takes no height.
    for (bool readOnly : { false, true }) {
        FieldMovie m(10, field(4000, 4000, readOnly ? "0x168" : "0x160"));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"a\rb\r", 4, false, true));
        ASSERT_EQ(f->lineCount(), 3);
        const int32_t lineHeight = f->lineMetrics(0).height;
        EXPECT_EQ(f->textHeight(), (readOnly ? 2 : 3) * lineHeight) << readOnly;
    }
}

TEST_F(Geometry, TheCaretScrollsSidewaysInSteps)
{
    FieldMovie m(10, field(2000, 400, "0x100"));
    RichEdit* f = m.field();
    const std::u16string text = u"A long single line of text that runs past the edge";
    ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
    f->setSelection(f->length(), f->length(), false, false);
    f->scrollToCaret();
    const int32_t caret = int32_t(f->xOfChar(0, f->length(), nullptr, false));
    const int32_t step = std::max(16, 2000 / 4);
    const int32_t over = caret - (2000 - 4);
    EXPECT_EQ(f->scrollH, (over + step - 1) / step * step);
    EXPECT_LE(f->scrollH, f->maxScrollH());
    f->setSelection(0, 0, false, false);
    f->scrollToCaret();
    EXPECT_EQ(f->scrollH, 0);
    // A word-wrapped field never scrolls sideways.
    f->flags |= RichEdit::kWordWrap;
    f->setScrollH(300);
    EXPECT_EQ(f->scrollH, 0);
}

// The run cache against measuring characters directly: for every offset of
// a line of two formats and tabs, the cached runs give the x measureLine
// gives, and after an edit they follow the new text.
TEST_F(Geometry, CachedRunsGiveTheXThatMeasuringGives)
{
    FieldMovie m(10, field(8000, 2000, "0x100"));
    RichEdit* f = m.field();
    ASSERT_TRUE(f->insertText(u"AVo\tWey ", 8, false, true));
    f->charFormat.size = -400;
    f->charFormat.invalidateMetrics();
    ASSERT_TRUE(f->insertText(u"Toy.\tLe", 7, false, true));
    auto agree = [&](const char* when) {
        ASSERT_EQ(f->lineCount(), 1) << when;
        for (int32_t i = 0; i <= f->line(0).count(); ++i)
            EXPECT_EQ(f->xOfChar(0, i, nullptr, false), f->measureLine(0, 0, i, nullptr, false, true, 0)) << when << " " << i;
    };
    agree("as typed");
    ASSERT_NE(f->line(0).runCache, nullptr);
    EXPECT_EQ(f->line(0).runCache->runs.size(), 6u) << "two tabs between four runs of two formats";
    f->setSelection(1, 1, true, false);
    ASSERT_TRUE(f->insertText(u"WW", 2, false, true));
    agree("after an insertion");
}

// A tab past the last stop leaves the pen where it is; one before it goes
// to the stop (its x counted from the layout origin plus the left margin).
TEST_F(Geometry, TabsGoToTheNextStopOrStay)
{
    FieldMovie m(10, field(8000, 2000, "0x100"));
    RichEdit* f = m.field();
    f->paraFormat.tabStops = { 30 };
    ASSERT_TRUE(f->insertText(u"A\tB\tC", 5, false, true));
    EXPECT_EQ(f->xOfChar(0, 2, nullptr, false), 30 * 20.0) << "to the stop at 30 px";
    EXPECT_EQ(f->xOfChar(0, 4, nullptr, false), f->xOfChar(0, 3, nullptr, false)) << "no stop left: the tab does not move";
}

std::string bigField(int32_t height, const std::string& flags)
{
    return "DefineEditText id=3 bounds=0,6000,0," + std::to_string(height) + " font=1 height=720 flags=" + flags
        + "\nPlaceObject depth=1 id=3\n";
}

// Every character's box, read back as a pixel point at its middle, finds
// that character and its line, for fields of both offset rules.
TEST_F(Geometry, CharacterBoxesAndPointQueriesAgree)
{
    for (int32_t version : { 8, 10 }) {
        SCOPED_TRACE("version " + std::to_string(version));
        FieldMovie m(version, bigField(4000, "0x120"));
        RichEdit* f = m.field();
        const std::u16string text = u"Wim. Ay\rToy";
        ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
        for (int32_t i = 0; i < f->length(); ++i) {
            if (text[size_t(i)] == u'\r')
                continue;
            render::SRECT box;
            ASSERT_TRUE(f->getCharBoundaries(i, box, false)) << i;
            EXPECT_GT(box.xmax, box.xmin);
            const double x = (box.xmin + box.xmax) / 40.0, y = (box.ymin + box.ymax) / 40.0;
            EXPECT_EQ(f->getCharIndexAtPoint(x, y), i) << "at " << x << "," << y;
            EXPECT_EQ(f->getCharIndexNearestPoint(x, y), i);
            EXPECT_EQ(f->getLineIndexAtPoint(x, y), i < 8 ? 0 : 1);
        }
        render::SRECT first, caretBox;
        ASSERT_TRUE(f->getCharBoundaries(0, first, false));
        EXPECT_EQ(first.xmin, version >= 9 ? 40 : 0) << "placed fields of 9 on count from the field's corner";
        // The end of the text has a caret box and no character box.
        EXPECT_FALSE(f->getCharBoundaries(f->length(), caretBox, false));
        ASSERT_TRUE(f->getCharBoundaries(f->length(), caretBox, true));
        EXPECT_EQ(caretBox.xmin, caretBox.xmax);
        // Right of the last character of a line: no character, nearest the line's end.
        render::SRECT last;
        ASSERT_TRUE(f->getCharBoundaries(6, last, false));
        const double middle = (last.ymin + last.ymax) / 40.0;
        EXPECT_EQ(f->getCharIndexAtPoint(last.xmax / 20.0 + 30, middle), -1);
        EXPECT_EQ(f->getCharIndexAtPoint(-50, middle), -1);
        EXPECT_EQ(f->getLineIndexAtPoint(10, -50), -1);
        // Below the last line: the text's length.
        EXPECT_EQ(f->getCharIndexNearestPoint(5, 190), f->length());
    }
}

TEST_F(Geometry, CharacterBoxesOfScrolledAndEmptyPlaces)
{
    {
        FieldMovie m(10, field(8000, 2000, "0x120"));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"a\u4e00b", 3, false, true));
        render::SRECT box;
        EXPECT_FALSE(f->getCharBoundaries(1, box, false)) << "a character of no width has no box";
        EXPECT_TRUE(f->getCharBoundaries(2, box, false));
        EXPECT_FALSE(f->getCharBoundaries(-1, box, true));
    }
    // Lines out of view have no boxes; below 13 a box's top counts every
    // line above it, from 13 only those from the first visible one.
    for (int32_t version : { 12, 13 }) {
        FieldMovie m(version, field(4000, 700, "0x160"));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"1\r2\r3\r4\r5\r6\r7", 13, false, true));
        f->setScrollV(2);
        ASSERT_EQ(f->scrollV, 2);
        render::SRECT box;
        EXPECT_FALSE(f->getCharBoundaries(0, box, false)) << "line 0 is above the view";
        ASSERT_TRUE(f->getCharBoundaries(4, box, false));
        const int32_t height = f->lineMetrics(0).height;
        EXPECT_EQ(box.ymin, 40 + (version >= 13 ? 0 : 2 * height)) << version;
    }
}

} // namespace
} // namespace coreplayer::test
