// Cluster measurement (tabs, tracking, visual neighbours) and line
// composition over shaped Debian fonts. Where exact widths matter the
// shaped glyphs get round advances by hand; paragraph checks keep the
// font's own advances and compare with a plain greedy fit worked out here.
#include "tests/text/engine/layout/ComposeTestSupport.h"
#include "text/engine/layout/compose/LineComposition.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using fontengine::FontFace;
using fontengine::FontTableSource;
using fontengine::LocaleTable;
using namespace textlayout;
using textlayout::testing::bufferOf;
using textlayout::testing::consistent;
using textlayout::testing::CountingHost;
using textlayout::testing::FileFace;
using textlayout::testing::Justifier;
using textlayout::testing::kDejaVu;
using textlayout::testing::kLiberationSans;
using textlayout::testing::px;
using textlayout::testing::shaped;
using textlayout::testing::shapedAt;

// Every glyph's advance set to 'pixels' (tab cases need round widths).
void setAdvances(GlyphBuffer* b, int32_t pixels)
{
    for (int32_t i = 0; i < b->count(); ++i)
        b->setMetrics(i, 0, 0, px(pixels), 0);
}

// Tab stops every 'every' pixels, or one stop of a kind at a position.
struct Tabs {
    TabStopProvider provider;
    int32_t every = 48;
    TabStop fixed{};
    bool useFixed = false;
    bool minimum = false;
    const char* token = ".";

    Tabs()
    {
        provider.user = this;
        provider.nextTabStop = [](TabStopProvider* p, Fixed11 current, TabStop* stop) {
            auto* self = static_cast<Tabs*>(p->user);
            if (self->useFixed) {
                *stop = self->fixed;
                return current < self->fixed.position;
            }
            const Fixed11 step = px(self->every);
            *stop = TabStop{(current / step + 1) * step, TabKind::Start, nullptr, 0};
            return true;
        };
        provider.minimumTabFlag = [](TabStopProvider* p) { return static_cast<Tabs*>(p->user)->minimum; };
    }
};

// Matches the token against the test's text by offset.
struct Matcher {
    DecimalTokenMatcher matcher;
    std::u32string text;
    explicit Matcher(std::u32string t) : text(std::move(t))
    {
        matcher.user = this;
        matcher.isTokenAt = [](DecimalTokenMatcher* m, uint32_t offset, const void* token, int32_t length) {
            auto* self = static_cast<Matcher*>(m->user);
            const auto* chars = static_cast<const char*>(token);
            for (int32_t k = 0; k < length; ++k)
                if (offset + uint32_t(k) >= self->text.size() || self->text[offset + uint32_t(k)] != char32_t(chars[k]))
                    return false;
            return true;
        };
    }
};

LineResult compose(GlyphBuffer* b, int32_t start, Fixed11 width, bool fitSomething, LineJustifier* j,
                   TabStopProvider* tabs = nullptr, DecimalTokenMatcher* decimal = nullptr,
                   HyphenationProvider* hyphenation = nullptr)
{
    LineResult r;
    r.lineEnd = -1;
    b->composeLine(start, b->count(), width, fitSomething, j, tabs, decimal, hyphenation, &r);
    return r;
}

TEST(LineMeasure, TabStops)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    Justifier just(&host.host);
    struct Case {
        const char* name;
        std::u32string text;
        int32_t advance;       // every glyph, pixels
        TabKind kind;          // Start: stops every 48 px
        int32_t stop;          // pixels, for the other kinds
        bool token;            // the decimal token is in the text
        int32_t width;         // line width
        int32_t tabAdvance;    // pixels, the tab's advance after composition
        int32_t natural;       // pixels
        int32_t lineEnd;       // -1: the whole text
    };
    const Case cases[] = {
        // 30 px before the tab: the next 48 px stop leaves 18.
        {"start", U"abc\tde", 10, TabKind::Start, 0, false, 300, 18, 68, -1},
        // An end tab at 100 shrinks by the 20 px word after it.
        {"end", U"\tab", 10, TabKind::End, 100, false, 300, 80, 100, -1},
        // ... or by all it has when the word is wider than that.
        {"end, word wider", U"ab\tcdef", 10, TabKind::End, 30, false, 300, 0, 60, -1},
        // A center tab gives up half of what follows.
        {"center", U"\tabcd", 10, TabKind::Center, 100, false, 300, 80, 120, -1},
        // The digits before the token count fully, the token half, what follows not.
        {"decimal", U"\t12.5", 10, TabKind::Decimal, 100, true, 300, 75, 115, -1},
        // Without the token the decimal tab is an end tab.
        {"decimal, no token", U"\t1234", 10, TabKind::Decimal, 100, false, 300, 60, 100, -1},
        // A stop beyond the width: the tab runs to the width, and the line
        // breaks after it.
        {"beyond the width", U"ab\tc", 10, TabKind::End, 500, false, 200, 180, 200, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u32string text = c.text;
        if (!c.token)
            std::replace(text.begin(), text.end(), U'.', U',');
        GlyphBuffer* b = shaped(&host.host, text, dejavu.face, px(12), just.j);
        ASSERT_EQ(b->error(), 0u);
        setAdvances(b, c.advance);
        Tabs tabs;
        if (c.kind != TabKind::Start) {
            tabs.useFixed = true;
            tabs.fixed = TabStop{px(c.stop), c.kind, ".", 1};
        }
        Matcher m(text);
        const LineResult r = compose(b, 0, px(c.width), true, just.j, &tabs.provider, &m.matcher);
        const int32_t tab = int32_t(text.find(U'\t'));
        EXPECT_EQ(r.lineEnd, c.lineEnd < 0 ? b->count() : c.lineEnd);
        EXPECT_TRUE(r.tabPending);
        EXPECT_EQ(b->advance(tab), px(c.tabAdvance));
        EXPECT_EQ(r.naturalWidth, px(c.natural));
        // What the glyphs add up to is the line's width.
        EXPECT_EQ(b->sumOfAdvances(0, r.contentEnd), r.naturalWidth);
        EXPECT_TRUE(consistent(*b));
        GlyphBuffer::destroy(b);
    }
}

TEST(LineMeasure, TabWithoutWidth)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    Justifier just(&host.host);
    for (bool minimum : {false, true}) {
        // 48 px of text, then a tab whose start stop is exactly there.
        GlyphBuffer* b = shaped(&host.host, U"abcd\tx", dejavu.face, px(12), just.j);
        setAdvances(b, 12);
        Tabs tabs;
        tabs.useFixed = true;
        tabs.fixed = TabStop{px(48), TabKind::Start, nullptr, 0};
        tabs.minimum = minimum;
        const LineResult r = compose(b, 0, px(48), true, just.j, &tabs.provider);
        EXPECT_EQ(b->advance(4), minimum ? px(1) : 0) << minimum;
        // The tab ran to the width: a break is allowed after it.
        EXPECT_EQ(b->positionFlag(5, PositionFlag::BreakKind), kBreakAllowedHere);
        // With the pixel the tab overflows: the line ends where the text fit.
        EXPECT_EQ(r.lineEnd, minimum ? 4 : 5);
        GlyphBuffer::destroy(b);
    }
    // No provider: the tab takes no room.
    GlyphBuffer* b = shaped(&host.host, U"ab\tc", dejavu.face, px(12), just.j);
    setAdvances(b, 10);
    const LineResult r = compose(b, 0, px(300), true, just.j);
    EXPECT_EQ(r.naturalWidth, px(30));
    EXPECT_FALSE(r.tabPending);
    GlyphBuffer::destroy(b);
}

TEST(LineMeasure, LeadingTrackingGoesTowardTheLeftNeighbour)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    Justifier just(&host.host);
    struct Case {
        std::u32string text;
        int32_t tracked;  // clusters with 0.1 em of leading tracking, from the first
        int32_t extra;    // pixels of tracking in the width
    };
    const Case cases[] = {
        {U"ab", 2, 2},    // the first has no left neighbour
        {U"abc", 3, 4},
        {U"abc", 1, 0},
        {U"a\tb", 3, 0},  // a tab neighbour is not tracked
    };
    for (const Case& c : cases) {
        GlyphBuffer* b = shaped(&host.host, c.text, dejavu.face, px(20), just.j);
        setAdvances(b, 10);
        for (int32_t i = 0; i < c.tracked; ++i)
            b->setTracking(i, kFixed11One / 10 + 1, 0);
        ASSERT_TRUE(b->hasTracking());
        const LineResult r = compose(b, 0, px(300), true, just.j);
        const int32_t glyphs = int32_t(c.text.size() - size_t(std::count(c.text.begin(), c.text.end(), U'\t')));
        EXPECT_NEAR(double(r.naturalWidth - px(10 * glyphs)) / kFixed11One, c.extra, 0.01)
            << int32_t(c.text.size()) << " " << c.tracked;
        EXPECT_EQ(b->sumOfAdvances(0, r.contentEnd), r.naturalWidth);
        if (c.text == U"ab") {
            EXPECT_NEAR(double(b->format(1).pairSpacing) / kFixed11One, 2.0, 0.01);
        }
        GlyphBuffer::destroy(b);
    }
}

// Visual order by reversing runs from the highest level down.
std::vector<int32_t> visualOrder(const std::vector<int32_t>& levels)
{
    std::vector<int32_t> order(levels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    const int32_t top = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    const int32_t lowestOdd = [&] {
        int32_t m = top;
        for (int32_t l : levels)
            m = std::min(m, l);
        return m | 1;
    }();
    for (int32_t level = top; level >= lowestOdd; --level) {
        for (size_t i = 0; i < order.size();) {
            if (levels[size_t(order[i])] < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && levels[size_t(order[j])] >= level)
                ++j;
            std::reverse(order.begin() + long(i), order.begin() + long(j));
            i = j;
        }
    }
    return order;
}

TEST(LineMeasure, VisualNeighboursFollowTheDisplayOrder)
{
    CountingHost host;
    std::mt19937 random(159);
    for (int round = 0; round < 400; ++round) {
        const int32_t n = 1 + int32_t(random() % 12);
        const int32_t paragraph = int32_t(random() % 2);
        std::vector<int32_t> levels(static_cast<size_t>(n), 0);
        for (int32_t& l : levels)
            l = paragraph + int32_t(random() % 4);
        GlyphBuffer* b = bufferOf(&host.host, std::u32string(size_t(n), U'a'), paragraph);
        for (int32_t i = 0; i < n; ++i) {
            b->setFlag(i, GlyphFlag::ResolvedLevel, uint32_t(levels[size_t(i)]));
            b->setFlag(i, GlyphFlag::ParagraphLevel, uint32_t(paragraph));
        }
        const std::vector<int32_t> order = visualOrder(levels);
        for (int32_t v = 0; v < n; ++v) {
            const int32_t g = order[size_t(v)];
            const VisualNeighbours got = visualNeighbours(0, n, *b, g, g + 1);
            const int32_t left = v > 0 ? order[size_t(v - 1)] : -1;
            const int32_t right = v + 1 < n ? order[size_t(v + 1)] : -1;
            std::string shown;
            for (int32_t l : levels)
                shown += std::to_string(l);
            ASSERT_EQ(got.left, left) << "levels " << shown << " paragraph " << paragraph << " glyph " << g;
            ASSERT_EQ(got.right, right) << "levels " << shown << " paragraph " << paragraph << " glyph " << g;
        }
        GlyphBuffer::destroy(b);
    }
}

// Greedy lines from the buffer's own advances: the last allowed break whose
// counted width fits (spaces hang), else the first cluster.
std::vector<int32_t> greedyLineEnds(const GlyphBuffer& b, Fixed11 width)
{
    std::vector<int32_t> ends;
    int32_t start = 0;
    while (start < b.count()) {
        int32_t best = -1, lastFit = -1;
        int64_t w = 0, content = 0;
        for (int32_t i = start; i < b.count(); ++i) {
            const uint32_t cls = b.flag(i, GlyphFlag::JustificationClass);
            w += b.advance(i);
            if (cls != 5 && cls != 2)
                content = w;
            if (content <= width)
                lastFit = i + 1;
            const uint32_t k = b.positionFlag(i + 1, PositionFlag::BreakKind);
            if (k >= 2) {
                if (content > width)
                    break;
                best = i + 1;
            }
        }
        if (best < 0)
            best = lastFit > start ? lastFit : b.atomEnd(start, b.count());
        ends.push_back(best);
        start = best;
    }
    return ends;
}

const char32_t kParagraph[] =
    U"The quick brown fox jumps over the lazy dog while a sphinx of black quartz judges my vow; "
    U"pack my box with five dozen liquor jugs, and waltz, bad nymph, for quick jigs vex.";

TEST(LineComposition, ParagraphLinesAreTheGreedyFit)
{
    CountingHost host;
    for (const char* path : {kDejaVu, kLiberationSans}) {
        FileFace font(path);
        Justifier just(&host.host);
        for (int32_t pixels : {50, 100, 300}) {
            SCOPED_TRACE(std::string(path) + " " + std::to_string(pixels));
            GlyphBuffer* b = shaped(&host.host, kParagraph, font.face, px(12), just.j);
            ASSERT_EQ(b->error(), 0u);
            const std::vector<int32_t> expected = greedyLineEnds(*b, px(pixels));
            std::vector<int32_t> got;
            for (int32_t start = 0; start < b->count() && got.size() < 400;) {
                const LineResult r = compose(b, start, px(pixels), true, just.j);
                ASSERT_GT(r.lineEnd, start);
                ASSERT_LE(r.contentEnd, r.lineEnd);
                // Unjustified: the pen runs over the glyphs' own advances.
                EXPECT_EQ(b->sumOfAdvances(start, r.contentEnd), r.naturalWidth);
                EXPECT_EQ(r.justifiedWidth, r.naturalWidth);
                const bool emergency = b->positionFlag(r.lineEnd, PositionFlag::BreakKind) == kBreakProhibited;
                if (!emergency) {
                    EXPECT_LE(r.naturalWidth, px(pixels));
                }
                EXPECT_EQ(b->positionFlag(r.lineEnd, PositionFlag::LineEnd), 1u);
                got.push_back(r.lineEnd);
                start = r.lineEnd;
            }
            EXPECT_EQ(got, expected);
            EXPECT_TRUE(consistent(*b));
            GlyphBuffer::destroy(b);
        }
    }
}

TEST(LineComposition, JustifiedLinesFillTheWidth)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    for (auto lj : {LineJustification::AllButLast, LineJustification::AllIncludingLast,
                    LineJustification::AllButMandatoryBreak}) {
        Justifier just(&host.host, lj);
        GlyphBuffer* b = shaped(&host.host, kParagraph, dejavu.face, px(12), just.j);
        const Fixed11 width = px(180);
        for (int32_t start = 0; start < b->count();) {
            const LineResult r = compose(b, start, width, true, just.j);
            ASSERT_GT(r.lineEnd, start);
            const bool last = r.lineEnd == b->count();
            const bool stretched = !(last && lj != LineJustification::AllIncludingLast);
            // The glyphs add up to the width the fit reached.
            EXPECT_NEAR(b->sumOfAdvances(start, r.contentEnd), r.justifiedWidth, 8) << int32_t(lj) << " " << start;
            if (stretched) {
                EXPECT_EQ(r.justifiedWidth, width) << int32_t(lj) << " " << start;
            } else {
                EXPECT_EQ(r.justifiedWidth, std::min(width, r.naturalWidth)) << int32_t(lj);
            }
            start = r.lineEnd;
        }
        GlyphBuffer::destroy(b);
    }
}

TEST(LineComposition, LineEnds)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    Justifier just(&host.host);
    struct Case {
        const char* name;
        std::u32string text;
        int32_t width;
        bool fitSomething;
        int32_t lineEnd;
        int32_t contentEnd;
        uint32_t breakKind;  // at the line end
    };
    const Case cases[] = {
        {"over-wide word split where it fits", U"abcdefgh ij", 25, false, 2, 2, kBreakProhibited},
        {"nothing fits, fitSomething off", U"abcdefgh ij", 5, false, 0, 0, 0},
        {"first cluster wider than the line", U"abcdefgh ij", 5, true, 1, 1, kBreakProhibited},
        {"mandatory break inside the width", U"ab\ncd ef", 300, true, 3, 2, kBreakMandatoryHere},
        {"trailing spaces hang", U"abc   defgh", 55, true, 6, 3, kBreakAllowedHere},
        {"unlimited width", U"ab cd ef", kUnlimitedWidth, false, 8, 8, kBreakMandatoryHere},
        {"a line that fits whole", U"ab cd", 300, false, 5, 5, kBreakMandatoryHere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphBuffer* b = shaped(&host.host, c.text, dejavu.face, px(12), just.j);
        setAdvances(b, 10);
        const Fixed11 width = c.width == kUnlimitedWidth ? kUnlimitedWidth : px(c.width);
        const LineResult r = compose(b, 0, width, c.fitSomething, just.j);
        EXPECT_EQ(r.lineEnd, c.lineEnd);
        EXPECT_EQ(r.contentEnd, c.contentEnd);
        EXPECT_EQ(r.naturalWidth, px(10 * c.contentEnd));
        if (c.lineEnd > 0) {
            EXPECT_EQ(b->positionFlag(c.lineEnd, PositionFlag::BreakKind), c.breakKind);
        }
        GlyphBuffer::destroy(b);
    }
}

TEST(LineComposition, Failures)
{
    FileFace dejavu(kDejaVu);
    {
        CountingHost host;
        Justifier just(&host.host);
        GlyphBuffer* b = shaped(&host.host, U"ab cd", dejavu.face, px(12), just.j);
        LineResult r;
        r.lineEnd = -7;
        EXPECT_EQ(b->composeLine(0, b->count() + 1, px(100), true, just.j, nullptr, nullptr, nullptr, &r),
                  b->count() + 1);
        EXPECT_EQ(layoutErrorKind(b->error()), uint32_t(LayoutErrorKind::BadInput));
        // With the error word set nothing happens.
        EXPECT_EQ(b->composeLine(0, b->count(), px(100), true, just.j, nullptr, nullptr, nullptr, &r), b->count());
        EXPECT_EQ(r.lineEnd, -7);
        GlyphBuffer::destroy(b);
    }
    // Each allocation of a composition refused in turn: an error, no leak.
    bool completed = false;
    for (int64_t refuse = 0; refuse < 200 && !completed; ++refuse) {
        CountingHost host;
        Justifier just(&host.host, LineJustification::AllIncludingLast);
        GlyphBuffer* b = shaped(&host.host, U"ab cd ef gh", dejavu.face, px(12), just.j);
        ASSERT_EQ(b->error(), 0u);
        host.refuse = host.calls + refuse;
        Tabs tabs;
        const LineResult r = compose(b, 0, px(40), true, just.j, &tabs.provider);
        completed = b->error() == 0;
        if (completed) {
            EXPECT_GT(r.lineEnd, 0);
        } else {
            EXPECT_EQ(layoutErrorKind(b->error()), uint32_t(LayoutErrorKind::OutOfMemory)) << refuse;
        }
        GlyphBuffer::destroy(b);
    }
    EXPECT_TRUE(completed);
}

// The host's hyphenation: each U+00AD strictly inside the word, in order;
// the replacement is the text before it, U+002D and the text after it,
// shaped with 10 px advances (shaping merges each soft hyphen into the
// glyph before it).
struct SoftHyphens {
    HyphenationProvider provider;
    HyphenationCursor cursor;
    LayoutHost* host;
    FontFace* face;
    const LineJustifier* justifier;
    std::u32string text;
    uint32_t wordStart = 0, wordEnd = 0, at = 0;
    int begun = 0, ended = 0, live = 0;

    void skipToHyphen()
    {
        while (at < wordEnd && text[at] != 0xAD)
            ++at;
    }
    SoftHyphens(LayoutHost* h, FontFace* f, const LineJustifier* j, std::u32string t)
        : host(h), face(f), justifier(j), text(std::move(t))
    {
        provider.user = cursor.user = this;
        provider.begin = [](HyphenationProvider* p, uint32_t*, uint32_t start, uint32_t end) -> HyphenationCursor* {
            auto* self = static_cast<SoftHyphens*>(p->user);
            ++self->begun;
            self->wordStart = start;
            self->wordEnd = end;
            self->at = start + 1;
            self->skipToHyphen();
            return &self->cursor;
        };
        provider.end = [](HyphenationProvider* p, uint32_t*, HyphenationCursor*) {
            ++static_cast<SoftHyphens*>(p->user)->ended;
        };
        cursor.hasCandidate = [](HyphenationCursor* c) {
            auto* self = static_cast<SoftHyphens*>(c->user);
            return self->at < self->wordEnd - 1;
        };
        cursor.next = [](HyphenationCursor* c) {
            auto* self = static_cast<SoftHyphens*>(c->user);
            ++self->at;
            self->skipToHyphen();
        };
        cursor.replacement = [](HyphenationCursor* c, uint32_t*, uint32_t* start, uint32_t* end) {
            auto* self = static_cast<SoftHyphens*>(c->user);
            std::u32string word = self->text.substr(self->wordStart, self->wordEnd - self->wordStart);
            word[self->at - self->wordStart] = U'-';
            GlyphBuffer* r = shapedAt(self->host, word, int32_t(self->wordStart), self->face, px(12), self->justifier);
            setAdvances(r, 10);
            *start = self->wordStart;
            *end = self->wordEnd;
            ++self->live;
            return r;
        };
        cursor.release = [](HyphenationCursor* c, GlyphBuffer* b) {
            --static_cast<SoftHyphens*>(c->user)->live;
            GlyphBuffer::destroy(b);
        };
    }
};

TEST(LineComposition, SoftHyphens)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    Justifier just(&host.host);
    GlyphBuffer* dash = shaped(&host.host, U"-", dejavu.face, px(12), just.j);
    const uint32_t hyphenGlyph = dash->code(0);
    GlyphBuffer::destroy(dash);
    struct Case {
        const char* name;
        std::u32string text;
        int32_t width;
        int32_t lineEnd;      // after the first composition
        int32_t countAfter;   // glyphs in the buffer then
        bool hyphen;          // the line ends with a visible hyphen
    };
    const Case cases[] = {
        {"split at the soft hyphen", U"ab xy\u00ADzw", 65, 6, 8, true},
        {"the hyphenated line does not fit", U"ab xy\u00ADzw", 45, 3, 7, false},
        {"the later of two points fits", U"ab x\u00ADy\u00ADzw", 65, 6, 8, true},
        // 60 px shrinks to 55 (the space gives up half), not to 52.
        {"the later of two points shrinks in", U"ab x\u00ADy\u00ADzw", 55, 6, 8, true},
        {"only the earlier of two fits", U"ab x\u00ADy\u00ADzw", 52, 5, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphBuffer* b = shaped(&host.host, c.text, dejavu.face, px(12), just.j);
        setAdvances(b, 10);
        // The soft hyphens themselves allow no break: only hyphenation does.
        for (int32_t p = 1; p < b->count(); ++p)
            if (c.text[GlyphBuffer::textOffset(b->positionWord0(p)) - 1] == 0xAD)
                b->setPositionFlag(p, PositionFlag::BreakKind, kBreakProhibited);
        const int32_t original = b->count();
        SoftHyphens hyphens(&host.host, dejavu.face, just.j, c.text);
        const LineResult r = compose(b, 0, px(c.width), true, just.j, nullptr, nullptr, &hyphens.provider);
        EXPECT_EQ(r.lineEnd, c.lineEnd);
        EXPECT_EQ(b->count(), c.countAfter);
        EXPECT_EQ(b->code(r.lineEnd - 1) == hyphenGlyph, c.hyphen);
        EXPECT_EQ(r.justifiedWidth, b->sumOfAdvances(0, r.contentEnd));
        EXPECT_EQ(hyphens.begun, 1);
        EXPECT_EQ(hyphens.ended, 1);
        EXPECT_EQ(hyphens.live, 0);
        EXPECT_TRUE(consistent(*b));
        // The next line carries on after the hyphen, then recomposing the
        // first line at a wide width brings the whole word back.
        const LineResult next = compose(b, r.lineEnd, px(300), true, just.j);
        EXPECT_EQ(next.lineEnd, b->count());
        const LineResult whole = compose(b, 0, px(300), true, just.j, nullptr, nullptr, &hyphens.provider);
        EXPECT_EQ(b->count(), original);
        EXPECT_EQ(whole.lineEnd, original);
        EXPECT_TRUE(consistent(*b));
        GlyphBuffer::destroy(b);
    }
}

} // namespace

namespace {

// Japanese at 20 px in Noto Sans CJK, justified all but the last line:
// ideographs a full em each, the ideographic full stop half an em with half
// an em of glue after it that may shrink to nothing. No line may start with
// the small kana U+3063, so the legal breaks around it are before U+516D
// (120 px of text) and after the kana (160 px, 150 px with the glue shrunk).
// The justifier's style decides between the two only on justified lines.
TEST(LineComposition, EastAsianLineEndStyles)
{
    CountingHost host;
    FileFace cjk("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    ASSERT_NE(cjk.face, nullptr);
    const std::u32string text = U"\u4E00\u4E8C\u4E09\u3002\u56DB\u4E94\u516D\u3063\u4E03\u516B";
    struct Case {
        const char* name;
        EastAsianStyle style;
        LineJustification justification;
        int32_t width;
        int32_t lineEnd;
        int32_t justified;  // pixels
    };
    constexpr auto kJustified = LineJustification::AllButLast;
    const Case cases[] = {
        // The small kana is pulled in: the glue after the full stop gives up
        // its 10 px.
        {"push in when the line can shrink", EastAsianStyle::PushInKinsoku, kJustified, 150, 8, 150},
        // 5 px short even when shrunk: the earlier break, stretched.
        {"push in needs the fit", EastAsianStyle::PushInKinsoku, kJustified, 145, 6, 145},
        // After U+4E03 the line could shrink from 180 to 170 px, but an
        // ideograph before the break is no reason to push in.
        {"push in only before the listed classes", EastAsianStyle::PushInKinsoku, kJustified, 170, 8, 170},
        {"push out never shrinks", EastAsianStyle::PushOutOnly, kJustified, 150, 6, 150},
        {"push out with room to spare", EastAsianStyle::PushOutOnly, kJustified, 155, 6, 155},
        {"a line that fits", EastAsianStyle::PushOutOnly, kJustified, 160, 8, 160},
        // Unjustified lines take the last break that fits, whatever the style.
        {"unjustified", EastAsianStyle::PushInKinsoku, LineJustification::Unjustified, 150, 6, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t error = 0;
        LineJustifier* j = LineJustifier::createEastAsian(&host.host, &error);
        setEastAsianStyle(j, c.style);
        j->lineJustification = c.justification;
        GlyphBuffer* b = shapedAt(&host.host, text, 0, cjk.face, px(20), j);
        ASSERT_EQ(b->error(), 0u);
        ASSERT_EQ(b->count(), int32_t(text.size()));
        EXPECT_EQ(b->advance(0), px(20));
        EXPECT_EQ(b->advance(3), px(10));  // set half-width
        EXPECT_EQ(b->positionFlag(6, PositionFlag::BreakKind), kBreakAllowedHere);
        EXPECT_EQ(b->positionFlag(7, PositionFlag::BreakKind), kBreakProhibited);
        EXPECT_EQ(b->positionFlag(8, PositionFlag::BreakKind), kBreakAllowedHere);
        const LineResult r = compose(b, 0, px(c.width), true, j);
        EXPECT_EQ(r.lineEnd, c.lineEnd);
        EXPECT_EQ(r.justifiedWidth, px(c.justified));
        // The glyphs add up to it, give or take the rounding of each glyph's
        // share of the glue (1/64 px).
        EXPECT_NEAR(b->sumOfAdvances(0, r.contentEnd), r.justifiedWidth, 32);
        GlyphBuffer::destroy(b);
        LineJustifier::destroy(j);
    }
}

} // namespace
