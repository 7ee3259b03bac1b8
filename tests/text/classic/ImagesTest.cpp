// Embedded images of HTML fields: the per-line margins beside them, how
// images on one side stack, the image below the text, deletion of
// placeholders, and the re-layout after a loaded image reports its size.
// The script side here keeps a list of the display objects it was asked
// to make, move and drop.

#include "tests/text/classic/FieldTestSupport.h"

#include <numeric>

namespace coreplayer::test {
namespace {

using text::ImageTag;
using text::RichEdit;

// Stands in for the script side by appending each load, move and removal to a list that tests read
// afterwards. The fixture owns one instance and hooks it to the movies a test makes, so the
// records pile up from one movie to the next unless a test clears them.
class ImageScriptSide final : public text::FieldScriptSide {
public:
    bool hasDisplayObject(const RichEdit&) const override { return true; }
    bool dispatchTextInput(RichEdit&, const std::string&) override { return false; }
    std::optional<ImageObject> loadImage(RichEdit& f, size_t index) override
    {
        // Recorded before the name is built, so instance names count from 1: the first image
        // becomes "instance1".
        loaded.push_back(f.imageTags()[index].src);
        return ImageObject { "instance" + std::to_string(loaded.size()), f.imageTags()[index].isMedia, 0, 0 };
    }
    void moveImage(RichEdit& f, size_t index, double x, double y) override
    {
        moves.push_back({ f.imageTags()[index].src, x, y });
    }
    // Looks the tag up by index, so the field has to call this while the tag is still in its list.
    void removeImage(RichEdit& f, size_t index) override { removed.push_back(f.imageTags()[index].src); }
    void dispatchChange(RichEdit&) override { ++changes; }
    struct Move {
        std::string src;
        double x, y;
    };
    std::vector<std::string> loaded, removed;
    std::vector<Move> moves;
    int changes = 0;
};

// A word-wrapping multiline HTML field 200 pixels wide and 300 high.
std::string wrappingField()
{
    // Bounds are in twips, 20 to the pixel: 4000 / 20 = 200 wide and 6000 / 20 = 300 high.
    return "DefineEditText id=3 bounds=0,4000,0,6000 font=1 height=240 flags=0x260\nPlaceObject depth=1 id=3\n";
}

// Long enough to wrap well past a 20 pixel high image, so a test sees lines beside the image as
// well as lines below it.
const std::string kWords = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                           "sixteen seventeen eighteen nineteen twenty";

class Images : public FieldTest {
protected:
    // The field of a movie that lives on the test's stack, where the
    // collector finds it.
    RichEdit* field(FieldMovie& m)
    {
        // The field keeps a pointer to a member of the fixture, which outlives the movies local to
        // a test body.
        m.services.scriptSide = &side;
        return m.field();
    }
    // The margins are stored with the paragraph's format, but marginAt indexes them by the field's
    // line number.
    static const std::vector<uint16_t>& margins(RichEdit& f, int32_t lineIndex, bool right)
    {
        const text::EParaFormat& p = f.paraFormatOfLine(lineIndex);
        return right ? p.lineRightMargins : p.lineLeftMargins;
    }
    static uint16_t marginAt(RichEdit& f, int32_t lineIndex, bool right)
    {
        const std::vector<uint16_t>& m = margins(f, lineIndex, right);
        // A list shorter than the line index means the line has no margin, which reads as 0.
        return size_t(lineIndex) < m.size() ? m[size_t(lineIndex)] : 0;
    }
    // Includes lastLine itself, so passing i - 1 gives the top of line i, and -1 gives 0 for the
    // first line.
    static int32_t heightThrough(RichEdit& f, int32_t lastLine)
    {
        int32_t total = 0;
        for (int32_t i = 0; i <= lastLine; ++i)
            total += f.lineMetrics(i).height;
        return total;
    }
    ImageScriptSide side;
};

TEST_F(Images, RightImageNarrowsTheLinesBesideItAndSitsAtTheRightEdge)
{
    // One movie at a time: a runner fixture does not share its thread.
    int32_t plainFirst = 0;
    {
        FieldMovie plainMovie(10, wrappingField());
        RichEdit* plain = field(plainMovie);
        ASSERT_NE(plain, nullptr);
        // The leading space stands where the image's placeholder stands in the second movie, so
        // both first lines count the same characters and differ just in the room they have.
        plain->importHtml(" " + kWords, true);
        plainFirst = plain->line(0).count();
    }
    {
        FieldMovie fMovie(10, wrappingField());
        RichEdit* f = field(fMovie);
        ASSERT_NE(f, nullptr);
        f->importHtml("<img src='box' width='40' height='20' align='right'>" + kWords, true);
        ASSERT_EQ(f->imageTags().size(), 1u);
        const ImageTag& image = f->imageTags()[0];
        EXPECT_TRUE(image.startsText);
        // An image ahead of the text starts level with the first line. One that follows text in
        // its line starts below that line, as the stacking test shows.
        EXPECT_EQ(image.top, 0);
        EXPECT_EQ(side.loaded, std::vector<std::string> { "box" });
        // (40 + 2 x 8 + 0) x 20 twips on the right of the lines beside it.
        EXPECT_EQ(marginAt(*f, 0, true), 1120);
        EXPECT_EQ(marginAt(*f, 0, false), 0);
        EXPECT_LT(f->line(0).count(), plainFirst);
        // The text's right edge moves in by the 56 pixels.
        const double edge = f->layoutToPixels(f->layoutRect.xmax) - 56;
        int32_t narrowed = 0;
        for (int32_t i = 0; i < f->lineCount(); ++i) {
            // A line counts as beside the image if its top lies above the bottom of the image's
            // box, even when it reaches further down. A line starting exactly at the bottom gets
            // its full width back.
            const bool beside = heightThrough(*f, i - 1) < image.top + f->imageBoxHeight(image);
            EXPECT_EQ(marginAt(*f, i, true), beside ? 1120 : 0) << "line " << i;
            narrowed += beside;
            // The last character before the spaces that hang on the line.
            int32_t last = f->line(i).count() - 1;
            while (last > 0 && (f->line(i).at(last).code == ' ' || f->line(i).at(last).code == '\n'))
                --last;
            render::SRECT box;
            if (beside && last > 0 && f->getCharBoundaries(f->lineOffset(i) + last, box, false)) {
                // Half a pixel of tolerance, then pixels to twips to match the character's box.
                EXPECT_LE(box.xmax, (edge + 0.5) * 20) << "line " << i;
            }
        }
        // Without these two bounds the loop could pass with no narrowed line, or with no line back
        // at full width.
        EXPECT_GE(narrowed, 1);
        EXPECT_LT(narrowed, f->lineCount());
        // Version 9 on: bounds width / 20 + xmin / 20 - width - hspace - margin.
        EXPECT_EQ(f->imageX(image), 200 + 0 - 40 - 8 - 0);
        ASSERT_FALSE(side.moves.empty());
        // Equal to imageX, 200 - 40 - 8 = 152, so the script side is given pixels, not twips.
        EXPECT_EQ(side.moves.back().x, 152);
        EXPECT_EQ(side.moves.back().y, 8 + 2);
    }
    // Below version 9 the right edge is 4 pixels in.
    FieldMovie oldMovie(8, wrappingField());
    RichEdit* old = field(oldMovie);
    ASSERT_NE(old, nullptr);
    old->importHtml("<img src='box' width='40' height='20' align='right'>" + kWords, true);
    ASSERT_EQ(old->imageTags().size(), 1u);
    EXPECT_EQ(old->imageX(old->imageTags()[0]), 200 - 4 - 40 - 8);
}

TEST_F(Images, LeftImagesOnConsecutiveLinesStackFromVersion9)
{
    for (int32_t version : { 8, 9, 10 }) {
        FieldMovie fMovie(version, wrappingField());
        RichEdit* f = field(fMovie);
        ASSERT_NE(f, nullptr);
        f->importHtml("a<img src='p' width='30' height='60'>b<br>c<img src='q' width='30' height='60'>d<br>e<br>f<br>g", true);
        ASSERT_EQ(f->imageTags().size(), 2u) << version;
        const ImageTag& first = f->imageTags()[0];
        const ImageTag& second = f->imageTags()[1];
        EXPECT_EQ(first.top, heightThrough(*f, 0)) << version;
        const int32_t expected = version >= 9 ? first.top + f->imageBoxHeight(first) : heightThrough(*f, 1);
        EXPECT_EQ(second.top, expected) << version;
        // One image's width, 46 x 20 = 920 twips.
        EXPECT_EQ(marginAt(*f, 1, false), (30 + 16) * 20) << version;
        EXPECT_EQ(f->imageX(second), 8 + (version >= 9 ? 2 : 0)) << version;
    }
}

TEST_F(Images, AnImageInTheLastLineSitsBelowTheText)
{
    FieldMovie fMovie(10, wrappingField());
    RichEdit* f = field(fMovie);
    ASSERT_NE(f, nullptr);
    f->importHtml("first<br>second<img src='p' width='10' height='10'>", true);
    ASSERT_EQ(f->imageTags().size(), 1u);
    EXPECT_EQ(f->imageTags()[0].top, heightThrough(*f, f->lineCount() - 1));
    // Typing moves the anchor along and keeps the image below the text.
    f->setSelection(0, 0, true, false);
    const char16_t x = 'x';
    f->insertText(&x, 1, false, true);
    // "first" is 5 characters, the break 1 and "second" 6, which puts the placeholder at 12; the
    // typed character pushes it to 13.
    EXPECT_EQ(f->imageTags()[0].position, 13);
    EXPECT_EQ(f->imageTags()[0].top, heightThrough(*f, f->lineCount() - 1));
}

TEST_F(Images, DeletingRemovesTheImagesOfTheRangeAndShiftsTheRest)
{
    // Placeholders at 1, 3 and 5 of "a b c d".
    const std::string html = "a<img src='p'>b<img src='q'>c<img src='r'>d";
    // Positions after the range drop by its length: deleting 3 to 4 takes "q" and moves "r" from 5
    // to 4. When several images go, the removals are reported from the last to the first, hence
    // "r", "q", "p".
    struct Case {
        int32_t start, end;
        std::vector<std::string> removed;
        std::vector<int32_t> positions;
    } cases[] = {
        { 3, 4, { "q" }, { 1, 4 } },
        // The range is half-open: the image at its end stays and moves to its start.
        { 2, 5, { "q" }, { 1, 2 } },
        { 1, 6, { "r", "q", "p" }, {} },
        { 0, 1, {}, { 0, 2, 4 } },
        { 6, 7, {}, { 1, 3, 5 } },
    };
    for (const Case& c : cases) {
        // Cleared before the new movie is made and after the last one is gone, so the list holds
        // this case's removals alone.
        side.removed.clear();
        FieldMovie fMovie(10, wrappingField());
        RichEdit* f = field(fMovie);
        ASSERT_NE(f, nullptr);
        f->importHtml(html, true);
        ASSERT_EQ(f->imageTags().size(), 3u);
        f->deleteRange(c.start, c.end);
        EXPECT_EQ(side.removed, c.removed) << c.start << "," << c.end;
        std::vector<int32_t> positions;
        for (const ImageTag& image : f->imageTags())
            positions.push_back(image.position);
        EXPECT_EQ(positions, c.positions) << c.start << "," << c.end;
        for (const ImageTag& image : f->imageTags()) {
            // The letters contain no spaces of their own, so finding one at the stored position
            // proves that the tag still points at its placeholder.
            int32_t lineIndex = 0, offset = 0;
            f->findLineOfChar(image.position, lineIndex, offset);
            EXPECT_EQ(f->line(lineIndex).at(offset).code, ' ') << image.src;
        }
    }
}

TEST_F(Images, LineMarginsSaturateAt65535)
{
    // The margin is (width + 2 x hspace + margin) x 20, so 40, 0, 5 gives 45 x 20 = 900. A width
    // of 3277 gives 65540, which would wrap round to 4 in 16 bits if it were not held at 65535.
    struct Case {
        int32_t width, hspace, margin;
        uint16_t twips;
    } cases[] = {
        { 40, 8, 0, 1120 }, { 40, 0, 5, 900 }, { 3200, 8, 0, 64320 }, { 3277, 0, 0, 65535 }, { 5000, 8, 0, 65535 },
        { 0, 0, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RichEdit::imageLineMargin(c.width, c.hspace, c.margin), c.twips) << c.width;
    FieldMovie fMovie(10, wrappingField());
    RichEdit* f = field(fMovie);
    ASSERT_NE(f, nullptr);
    // Far wider than the 200 pixel field: the held value must also reach the line's stored margin,
    // and layout must finish with no room left beside the image.
    f->importHtml("<img src='wide' width='5000' height='40'>" + kWords, true);
    EXPECT_EQ(marginAt(*f, 0, false), 65535);
}

TEST_F(Images, ALoadedImageWithoutASizeReflowsTheTextAndReportsAChange)
{
    FieldMovie fMovie(10, wrappingField());
    RichEdit* f = field(fMovie);
    ASSERT_NE(f, nullptr);
    f->importHtml("<img src='pic.png' id='pic'>" + kWords, true);
    ASSERT_EQ(f->imageTags().size(), 1u);
    // With no size in the tag, the image takes no room until it reports one.
    EXPECT_EQ(marginAt(*f, 0, false), 0);
    const int32_t before = f->line(0).count();
    // An id that matches no image is refused and must not report a change.
    EXPECT_FALSE(f->imageLoaded("other", 40, 20));
    EXPECT_EQ(side.changes, 0);
    int32_t sx = 0, sy = 0;
    ASSERT_TRUE(f->imageLoaded("pic", 40, 20, &sx, &sy));
    EXPECT_EQ(side.changes, 1);
    EXPECT_EQ(f->imageTags()[0].width, 40);
    EXPECT_EQ(marginAt(*f, 0, false), 1120);
    EXPECT_LT(f->line(0).count(), before);
    // The scale is a percentage; the image took on its reported width of 40, so it is shown at
    // 100.
    EXPECT_EQ(sx, 100);
}

TEST_F(Images, ALoadedImageOfAGivenSizeIsScaledAndAnEmptyOneIsNot)
{
    // Each axis is scaled by itself, as tag size x 100 / reported size: 40 x 100 / 20 = 200. A
    // reported 0 would divide by zero and gives 100 instead, while the other axis is still scaled,
    // as in 0 x 40 giving 100 and 50.
    struct Case {
        int32_t reportedW, reportedH, scaleX, scaleY;
    } cases[] = { { 20, 10, 200, 200 }, { 80, 40, 50, 50 }, { 0, 0, 100, 100 }, { 0, 40, 100, 50 }, { 40, 0, 100, 100 } };
    for (const Case& c : cases) {
        FieldMovie fMovie(10, wrappingField());
        RichEdit* f = field(fMovie);
        ASSERT_NE(f, nullptr);
        f->importHtml("<img src='pic.png' id='pic' width='40' height='20'>text", true);
        // Starting from -1, which no case expects, shows that both results were written.
        int32_t sx = -1, sy = -1;
        ASSERT_TRUE(f->imageLoaded("pic", c.reportedW, c.reportedH, &sx, &sy));
        EXPECT_EQ(sx, c.scaleX) << c.reportedW << "x" << c.reportedH;
        EXPECT_EQ(sy, c.scaleY) << c.reportedW << "x" << c.reportedH;
        EXPECT_TRUE(f->imageTags()[0].loaded);
        EXPECT_EQ(f->imageTags()[0].width, 40);
    }
    // The tag's size already fixed the layout, so none of these loads reports a change.
    EXPECT_EQ(side.changes, 0);
}

} // namespace
} // namespace coreplayer::test
