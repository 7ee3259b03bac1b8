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
    EXPECT_TRUE(f->setLayoutRect(SRECT { 0, 2000, 0, 4000 }));
    EXPECT_FALSE(f->setLayoutRect(SRECT { 100, 2100, 0, 4000 }));
    EXPECT_FALSE(f->setLayoutRect(SRECT { 100, 2100, 0, 4000 }));
}

// autoSize centre keeps the middle of the bounds; the box is the text with
// 40 twips around it.
TEST_F(Geometry, AutoSizeAndLineMetricsInPixels)
{
    for (int32_t size : { RichEdit::kAutoSizeLeft, RichEdit::kAutoSizeCenter, RichEdit::kAutoSizeRight }) {
        FieldMovie m(10, field(4000, 1000, "0x108"));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"Centre", 6, false, true));
        f->autoSize = size;
        const int32_t w = f->textWidth() + 80;
        const SRECT b = f->calcTextBounds();
        EXPECT_EQ(b.xmax - b.xmin, size == RichEdit::kAutoSizeCenter ? w / 2 * 2 : w) << size;
        if (size == RichEdit::kAutoSizeCenter) {
            EXPECT_EQ(b.xmin, 2000 - w / 2);
        } else if (size == RichEdit::kAutoSizeRight) {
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

} // namespace
} // namespace coreplayer::test
