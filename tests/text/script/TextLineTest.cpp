// TextBlock and TextLine through movie code of a bound player: lines made
// from installed fonts (hb-shape gives the advances the widths must sum
// to), creation results, the validity bookkeeping of the line list,
// boundary queries against ICU's iterators, atoms and bounds, and the
// failures that must leave the engine lock free and the block usable.

#include "tests/text/script/LineRun.h"
#include "text/script/LineNatives.h"
#include "text/script/host/TextEngineLock.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "gc/roots/GCRoot.h"
#include "scriptblocks/player/ids/EastAsianJustifierIds.h"
#include "scriptblocks/player/ids/GraphicElementIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "scriptblocks/player/ids/SpaceJustifierIds.h"
#include "scriptblocks/player/ids/TabStopIds.h"
#include "scriptblocks/player/ids/TextElementIds.h"

#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

bool lockFree() { return !textengine::textEngineLock().busy(); }

TEST(TextLines, HelloWorldIsAsWideAsItsShapedAdvances)
{
    const std::vector<int> advances = hbAdvances(kDejaVuSans, "Hello, world");
    ASSERT_EQ(advances.size(), 12u) << "hb-shape gave no glyphs";
    double sum = 0;
    for (int a : advances)
        sum += a;
    LineRun run;
    run.bound.enter([&] {
        Atom b = run.block(run.textElement("Hello, world", run.format("DejaVuSans", 12)));
        Atom first = run.line(b, kNullObjectAtom, 100);
        ASSERT_NE(first, kNullObjectAtom);
        // DejaVu Sans has 2048 units per em: at 12 px an advance is 12/2048 px a unit.
        EXPECT_EQ(run.num(first, "textWidth"), sum * 12 / 2048);
        EXPECT_EQ(run.num(first, "unjustifiedTextWidth"), sum * 12 / 2048);
        EXPECT_EQ(run.num(first, "specifiedWidth"), 100);
        EXPECT_EQ(run.str(b, "textLineCreationResult"), "success");
        EXPECT_EQ(run.line(b, first, 100), kNullObjectAtom);
        EXPECT_EQ(run.str(b, "textLineCreationResult"), "complete");
        EXPECT_EQ(run.num(first, "rawTextLength"), 12);
        EXPECT_EQ(run.num(first, "atomCount"), 12);
        EXPECT_EQ(run.read(b, "firstLine"), first);
        EXPECT_EQ(run.read(b, "lastLine"), first);
    });
}

TEST(TextLines, LinesCoverTheRawTextWithoutGaps)
{
    LineRun run;
    run.bound.enter([&] {
        const char* text = "The quick brown fox jumps over the lazy dog again and again";
        Atom f = run.format("DejaVuSans", 12);
        for (double width : {40.0, 75.0, 120.0, 1000.0}) {
            SCOPED_TRACE(width);
            Atom b = run.block(run.textElement(text, f));
            std::vector<Atom> made = run.lines(b, width);
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(run.str(b, "textLineCreationResult"), "complete");
            double next = 0;
            std::string joined;
            for (Atom l : made) {
                EXPECT_EQ(run.num(l, "textBlockBeginIndex"), next);
                EXPECT_LE(run.num(l, "textWidth"), width);
                EXPECT_EQ(run.str(l, "validity"), "valid");
                next += run.num(l, "rawTextLength");
            }
            EXPECT_EQ(next, std::string(text).size());
            EXPECT_EQ(run.read(b, "lastLine"), made.back());
            // Each line but the last is linked to the next.
            for (size_t k = 0; k + 1 < made.size(); ++k) {
                EXPECT_EQ(run.read(made[k], "nextLine"), made[k + 1]);
                EXPECT_EQ(run.read(made[k + 1], "previousLine"), made[k]);
            }
        }
    });
}

TEST(TextLines, CreationResultsOfEachPath)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 20);
        Atom b = run.block(run.textElement("Hello world", f));
        // A new block.
        EXPECT_EQ(run.str(b, "textLineCreationResult"), "null");
        EXPECT_EQ(run.read(b, "firstLine"), kNullObjectAtom);
        EXPECT_EQ(run.read(b, "firstInvalidLine"), kNullObjectAtom);
        // Narrower than the first letter, without fitSomething.
        EXPECT_EQ(run.line(b, kNullObjectAtom, 2), kNullObjectAtom);
        EXPECT_EQ(run.str(b, "textLineCreationResult"), "insufficientWidth");
        // With fitSomething one cluster is placed by an emergency break.
        Atom forced = run.apply(b, "createTextLine", {kNullObjectAtom, run.number(2), run.number(0), kTrueAtom});
        ASSERT_NE(forced, kNullObjectAtom);
        EXPECT_EQ(run.num(forced, "rawTextLength"), 1);
        EXPECT_EQ(run.str(b, "textLineCreationResult"), "emergency");
        // Re-creating a line at width 0 without fitSomething empties it.
        Atom again = run.result(b, "recreateTextLine", {forced, kNullObjectAtom, run.number(0)});
        EXPECT_EQ(again, kNullObjectAtom);
        EXPECT_EQ(run.str(forced, "validity"), "invalid");
        EXPECT_EQ(run.num(forced, "textWidth"), 0);
        EXPECT_EQ(run.native(forced)->logicalBounds()[0], 0);
        EXPECT_EQ(run.native(forced)->logicalBounds()[1], 0);
        EXPECT_EQ(run.str(b, "textLineCreationResult"), "insufficientWidth");
        // Argument checks of the compiled half.
        EXPECT_EQ(run.invoke(b, "createTextLine", {kNullObjectAtom, run.number(-1)}), "#2004");
        EXPECT_EQ(run.invoke(b, "createTextLine", {kNullObjectAtom, run.number(NAN)}), "#2004");
        EXPECT_EQ(run.invoke(b, "createTextLine", {kNullObjectAtom, run.number(1000001)}), "#2004");
        EXPECT_EQ(run.invoke(b, "recreateTextLine", {kNullObjectAtom}), "#2007");
        Atom other = run.block(run.textElement("x", f));
        Atom foreign = run.line(other, kNullObjectAtom, 100);
        EXPECT_EQ(run.invoke(b, "createTextLine", {foreign, run.number(100)}), "#2004");
        EXPECT_TRUE(lockFree());
    });
}

TEST(TextLines, BuildFailuresAreReportedAsUncaughtWithTheLockFree)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        // A text element without format.
        Atom bare = run.make(classes::TextElement::id, run.text("abc"));
        Atom b = run.block(bare);
        EXPECT_EQ(run.line(b, kNullObjectAtom, 100), kNullObjectAtom);
        ASSERT_EQ(run.uncaught.size(), 1u);
        EXPECT_EQ(run.uncaught[0], "2175");
        EXPECT_TRUE(lockFree());
        // The boundary queries report the same way and answer -1.
        EXPECT_EQ(run.invoke(b, "findNextAtomBoundary", {run.integer(0)}), "-1");
        EXPECT_EQ(run.uncaught.size(), 2u);
        EXPECT_TRUE(lockFree());
        // The block stays usable once the element has a format.
        EXPECT_EQ(run.put(bare, "elementFormat", f), "");
        EXPECT_NE(run.line(b, kNullObjectAtom, 100), kNullObjectAtom);
        EXPECT_EQ(run.invoke(b, "findNextAtomBoundary", {run.integer(0)}), "1");
        EXPECT_EQ(run.uncaught.size(), 2u);
    });
}

// Groups nested deeper than 256 levels are refused when the paragraph is
// built (Error 2161), before the walk can run out of native stack.
TEST(TextLines, DeepGroupsAreRefusedAndTheBlockStaysUsable)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        struct Case {
            int groups;
            bool refused;
        };
        for (const Case c : {Case {256, false}, Case {257, true}, Case {3000, true}}) {
            SCOPED_TRACE(c.groups);
            run.uncaught.clear();
            Atom content = run.textElement("deep", f);
            for (int k = 0; k < c.groups; ++k)
                content = run.group({content});
            Atom b = run.block(content);
            Atom made = run.line(b, kNullObjectAtom, 100);
            EXPECT_EQ(made == kNullObjectAtom, c.refused);
            EXPECT_EQ(run.uncaught, c.refused ? std::vector<std::string> {"2161"} : std::vector<std::string> {});
            EXPECT_TRUE(lockFree());
            if (c.refused) {
                EXPECT_EQ(run.put(b, "content", run.textElement("flat", f)), "");
                Atom flat = run.line(b, kNullObjectAtom, 100);
                ASSERT_NE(flat, kNullObjectAtom);
                EXPECT_EQ(run.num(flat, "rawTextLength"), 4);
            } else {
                EXPECT_EQ(run.num(made, "rawTextLength"), 4);
            }
        }
    });
}

TEST(TextLines, ValidityTransitions)
{
    LineRun run;
    run.bound.enter([&] {
        Atom b = run.block(run.textElement("Some text", run.format("DejaVuSans", 12)));
        Atom l = run.line(b, kNullObjectAtom, 100);
        ASSERT_NE(l, kNullObjectAtom);
        struct Step {
            const char* to;
            const char* outcome;   // "" stored, else the error
            const char* after;
        };
        const Step steps[] = {
            {"possiblyInvalid", "#2008", "valid"}, {"valid", "", "valid"},   {"bogus", "#2008", "valid"},
            {nullptr, "#2007", "valid"},           {"invalid", "", "invalid"}, {"valid", "#2008", "invalid"},
            {"possiblyInvalid", "#2008", "invalid"}, {"static", "", "static"}, {"invalid", "#2008", "static"},
            {"valid", "#2008", "static"},           {"static", "", "static"},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.to ? s.to : "null") + " after " + run.str(l, "validity"));
            EXPECT_EQ(run.put(l, "validity", run.text(s.to)), s.outcome);
            EXPECT_EQ(run.str(l, "validity"), s.after);
        }
        // A static line has left its block but keeps its neighbours' links.
        EXPECT_EQ(run.read(l, "textBlock"), kNullObjectAtom);
        EXPECT_EQ(run.read(b, "firstInvalidLine"), l);
    });
}

TEST(TextBlocks, SettersCheckTheirValues)
{
    LineRun run;
    run.bound.enter([&] {
        Atom b = run.block(kNullObjectAtom);
        struct Row {
            const char* name;
            Atom value;
            const char* outcome;
        };
        Atom nan = run.make(classes::TabStop::id);
        // NaN passes the TabStop's own check, not the block's.
        EXPECT_EQ(run.put(nan, "position", run.number(NAN)), "");
        const Row rows[] = {
            {"bidiLevel", run.integer(-1), "#2004"},
            {"bidiLevel", run.integer(2), ""},
            {"baselineFontSize", run.number(-1), "#2004"},
            {"baselineFontSize", run.number(NAN), ""},
            {"baselineZero", kNullObjectAtom, "#2007"},
            {"baselineZero", run.text("middle"), "#2008"},
            {"baselineZero", run.text("ascent"), ""},
            {"lineRotation", kNullObjectAtom, "#2007"},
            {"lineRotation", run.text("rotate45"), "#2008"},
            {"lineRotation", run.text("rotate90"), ""},
            {"textJustifier", kNullObjectAtom, "#2007"},
            {"textJustifier", run.make(classes::EastAsianJustifier::id), ""},
            {"tabStops", run.tabStops({run.tabStop(10), run.tabStop(10), run.tabStop(20)}), ""},
            {"tabStops", run.tabStops({run.tabStop(20), run.tabStop(10)}), "#2004"},
            {"tabStops", run.tabStops({run.tabStop(10), kNullObjectAtom}), "#2004"},
            {"tabStops", run.tabStops({nan}), "#2004"},
            {"tabStops", kNullObjectAtom, ""},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + " " + r.outcome);
            EXPECT_EQ(run.put(b, r.name, r.value), r.outcome);
        }
        EXPECT_EQ(run.str(b, "baselineZero"), "ascent");
        EXPECT_EQ(run.str(b, "lineRotation"), "rotate90");
        EXPECT_EQ(run.str(b, "tabStops"), "null");
        // An element inside a group cannot be a block's content.
        Atom inner = run.textElement("x", run.format("DejaVuSans", 12));
        run.group({inner});
        EXPECT_EQ(run.put(b, "content", inner), "#2004");
    });
}

TEST(TextBlocks, ContentChangesInvalidateEveryLine)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        struct Change {
            const char* name;
            Atom value;
        };
        const Change changes[] = {
            {"bidiLevel", run.integer(1)},
            {"lineRotation", run.text("rotate180")},
            {"textJustifier", run.make(classes::SpaceJustifier::id)},
            {"tabStops", run.tabStops({run.tabStop(5)})},
        };
        for (const Change& c : changes) {
            SCOPED_TRACE(c.name);
            Atom b = run.block(run.textElement("one two three four five six", f));
            std::vector<Atom> made = run.lines(b, 40);
            ASSERT_GE(made.size(), 3u);
            EXPECT_EQ(run.put(b, c.name, c.value), "");
            for (Atom l : made)
                EXPECT_EQ(run.str(l, "validity"), "invalid");
            EXPECT_EQ(run.read(b, "firstInvalidLine"), made[0]);
            EXPECT_EQ(run.str(b, "textLineCreationResult"), "null");
        }
        // Settings that do not touch the lines.
        Atom b = run.block(run.textElement("one two three four five six", f));
        std::vector<Atom> made = run.lines(b, 40);
        EXPECT_EQ(run.put(b, "baselineZero", run.text("descent")), "");
        EXPECT_EQ(run.put(b, "baselineFontSize", run.number(30)), "");
        for (Atom l : made)
            EXPECT_EQ(run.str(l, "validity"), "valid");
    });
}

TEST(TextBlocks, ReleaseLinesInEitherOrder)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(swapped);
            Atom b = run.block(run.textElement("aaa bbb ccc ddd eee fff", f));
            std::vector<Atom> l = run.lines(b, 30);
            ASSERT_GE(l.size(), 5u);
            EXPECT_EQ(run.invoke(b, "releaseLines", {swapped ? l[2] : l[1], swapped ? l[1] : l[2]}), "undefined");
            for (int k : {1, 2}) {
                EXPECT_EQ(run.read(l[k], "textBlock"), kNullObjectAtom);
                EXPECT_EQ(run.read(l[k], "previousLine"), kNullObjectAtom);
                EXPECT_EQ(run.read(l[k], "nextLine"), kNullObjectAtom);
            }
            EXPECT_EQ(run.read(l[0], "nextLine"), l[3]);
            EXPECT_EQ(run.read(l[3], "previousLine"), l[0]);
            EXPECT_EQ(run.str(l[0], "validity"), "valid");
            for (size_t k = 1; k < l.size(); ++k)
                EXPECT_EQ(run.str(l[k], "validity"), "invalid");
            EXPECT_EQ(run.invoke(b, "releaseLines", {kNullObjectAtom, l[0]}), "#2007");
            EXPECT_EQ(run.invoke(b, "releaseLines", {l[0], kNullObjectAtom}), "#2007");
            // A released line is no longer the block's.
            EXPECT_EQ(run.invoke(b, "releaseLines", {l[0], l[1]}), "#2004");
            // Releasing both ends empties the list.
            EXPECT_EQ(run.invoke(b, "releaseLines", {l.back(), l[0]}), "undefined");
            EXPECT_EQ(run.read(b, "firstLine"), kNullObjectAtom);
            EXPECT_EQ(run.read(b, "lastLine"), kNullObjectAtom);
        }
    });
}

TEST(TextBlocks, LineAtIndexAndQueriesThroughInvalidLines)
{
    LineRun run;
    run.bound.enter([&] {
        Atom b = run.block(run.textElement("aaa bbb ccc ddd eee fff", run.format("DejaVuSans", 12)));
        EXPECT_EQ(run.invoke(b, "getTextLineAtCharIndex", {run.integer(0)}), "null");
        Atom first = run.line(b, kNullObjectAtom, 30);
        Atom second = run.line(b, first, 30);
        const int32_t length = 23;
        EXPECT_EQ(run.result(b, "getTextLineAtCharIndex", {run.integer(0)}), first);
        EXPECT_EQ(run.result(b, "getTextLineAtCharIndex", {run.number(run.num(second, "textBlockBeginIndex"))}), second);
        // Past the lines made so far: the last one.
        EXPECT_EQ(run.result(b, "getTextLineAtCharIndex", {run.integer(length - 1)}), second);
        for (const char* query : {"getTextLineAtCharIndex", "findNextAtomBoundary", "findPreviousAtomBoundary",
                                  "findNextWordBoundary", "findPreviousWordBoundary"}) {
            SCOPED_TRACE(query);
            EXPECT_EQ(run.invoke(b, query, {run.integer(length)}), "#2006");
            EXPECT_EQ(run.invoke(b, query, {run.integer(-1)}), "#2006");
        }
        EXPECT_EQ(run.invoke(b, "findNextAtomBoundary", {run.integer(1)}), "2");
        EXPECT_EQ(run.put(first, "validity", run.text("invalid")), "");
        EXPECT_EQ(run.invoke(b, "findNextAtomBoundary", {run.integer(1)}), "#2160");
        EXPECT_EQ(run.read(b, "firstInvalidLine"), first);
    });
}

// Re-making a line in the middle invalidates the lines it overlaps; when it
// ends where the old following line began, that line and the ones after it
// are valid again, else they stay possibly invalid. An edit of the text
// invalidates for a content change: from the line before it on (content
// older than version 26) or the whole block, and nothing comes back.
TEST(TextBlocks, RemakingALineRevalidatesTheLinesAfterIt)
{
    for (int32_t version : {25, 32}) {
        SCOPED_TRACE(version);
        LineRun run;
        run.bound.player()->rootMovie().version = version;
        run.bound.enter([&] {
            Atom f = run.format("DejaVuSans", 12);
            Atom tail = run.textElement("gg hh", f);
            Atom b = run.block(run.group({run.textElement("aa bb cc dd ee ff ", f), tail}));
            // Two words a line at 40 px.
            std::vector<Atom> l = run.lines(b, 40);
            ASSERT_EQ(l.size(), 4u);
            Atom again = run.line(b, l[0], 40);
            ASSERT_NE(again, kNullObjectAtom);
            EXPECT_EQ(run.read(l[0], "nextLine"), again);
            EXPECT_EQ(run.read(again, "nextLine"), l[2]);
            EXPECT_EQ(run.str(l[1], "validity"), "invalid");
            EXPECT_EQ(run.str(l[2], "validity"), "valid");
            EXPECT_EQ(run.str(l[3], "validity"), "valid");
            EXPECT_EQ(run.read(b, "firstInvalidLine"), kNullObjectAtom);
            // Three words end inside the old third line: it is cut short,
            // the fourth stays possibly invalid.
            Atom wider = run.line(b, l[0], 55);
            ASSERT_NE(wider, kNullObjectAtom);
            EXPECT_EQ(run.num(wider, "rawTextLength"), 9);
            EXPECT_EQ(run.str(l[2], "validity"), "invalid");
            EXPECT_EQ(run.num(l[2], "rawTextLength"), 3);
            EXPECT_EQ(run.str(l[3], "validity"), "possiblyInvalid");
            EXPECT_EQ(run.read(b, "firstInvalidLine"), l[2]);
            // An edit in the last element.
            std::vector<Atom> fresh = run.lines(b, 40);
            ASSERT_EQ(fresh.size(), 4u);
            EXPECT_EQ(run.invoke(tail, "replaceText", {run.integer(0), run.integer(1), run.text("G")}), "undefined");
            EXPECT_EQ(run.str(fresh[0], "validity"), version >= 26 ? "invalid" : "valid");
            EXPECT_EQ(run.str(fresh[2], "validity"), "invalid");
            EXPECT_EQ(run.str(fresh[3], "validity"), "invalid");
        });
    }
}

// Atom and word boundaries of the paragraph against ICU's character and
// word iterators, over strings where the two rule sets agree. Word rules
// differ for runs of spaces (later Unicode keeps them together) and for
// characters unassigned in 5.1 (the emoji); an index inside a surrogate
// pair is no caret position, so it is not asked.
TEST(TextBlocks, BoundariesFollowTheCharacterAndWordIterators)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        struct Case {
            const char* text;
            bool words;
        };
        const Case cases[] = {
            {"Hello, world", true}, {"e\xCC\x81t\xC3\xA9 ok", true}, {"don't stop", true}, {"3.14 and 2,5", true},
            {"a  b  c", false},     {"x\xF0\x9F\x98\x80y", false},
            // A carriage return with its line feed; Hangul jamo (L V T) and
            // a syllable with a trailing jamo, each one cluster (words only
            // for the characters: ICU's word rules part a syllable from a
            // trailing jamo, where both are letters to the 5.1 rules).
            {"ab\r\ncd", true},
            {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8 \xEA\xB0\x80\xE1\x86\xA8", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            Atom b = run.block(run.textElement(c.text, f));
            const icu::UnicodeString u = icu::UnicodeString::fromUTF8(c.text);
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> chars(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
            ASSERT_TRUE(U_SUCCESS(status));
            chars->setText(u);
            words->setText(u);
            auto expected = [&](icu::BreakIterator& it, int32_t i, bool next) {
                const int32_t r = next ? it.following(i) : it.preceding(i);
                return r == icu::BreakIterator::DONE ? std::string("#2006") : std::to_string(r);
            };
            for (int32_t i = 0; i < u.length(); ++i) {
                if (U16_IS_TRAIL(u.charAt(i)))
                    continue;
                SCOPED_TRACE(i);
                EXPECT_EQ(run.invoke(b, "findNextAtomBoundary", {run.integer(i)}), expected(*chars, i, true));
                EXPECT_EQ(run.invoke(b, "findPreviousAtomBoundary", {run.integer(i)}), expected(*chars, i, false));
                if (!c.words)
                    continue;
                EXPECT_EQ(run.invoke(b, "findNextWordBoundary", {run.integer(i)}), expected(*words, i, true));
                EXPECT_EQ(run.invoke(b, "findPreviousWordBoundary", {run.integer(i)}), expected(*words, i, false));
            }
        }
    });
}

TEST(TextLines, MetricsAtomsAndBounds)
{
    LineRun run;
    run.bound.enter([&] {
        Atom b = run.block(run.textElement("Wide atoms", run.format("DejaVuSans", 20)));
        Atom l = run.line(b, kNullObjectAtom, 500);
        ASSERT_NE(l, kNullObjectAtom);
        const double ascent = run.num(l, "ascent"), descent = run.num(l, "descent");
        EXPECT_GT(ascent, 0);
        EXPECT_GT(descent, 0);
        EXPECT_EQ(run.num(l, "textHeight"), ascent + descent);
        EXPECT_EQ(run.num(l, "totalHeight"), ascent + descent);
        EXPECT_EQ(run.num(run.result(l, "getBaselinePosition", {run.text("roman")})), 0);
        EXPECT_EQ(run.num(run.result(l, "getBaselinePosition", {run.text("ascent")})), -ascent);
        EXPECT_EQ(run.num(run.result(l, "getBaselinePosition", {run.text("descent")})), descent);
        EXPECT_EQ(run.invoke(l, "getBaselinePosition", {run.text("middle")}), "#2008");
        EXPECT_EQ(run.invoke(l, "getBaselinePosition", {kNullObjectAtom}), "#2007");
        const int32_t atoms = int32_t(run.num(l, "atomCount"));
        ASSERT_EQ(atoms, 10);
        double x = 0;
        for (int32_t i = 0; i < atoms; ++i) {
            SCOPED_TRACE(i);
            Atom box = run.result(l, "getAtomBounds", {run.integer(i)});
            EXPECT_EQ(run.num(box, "x"), x);
            EXPECT_EQ(run.num(box, "y"), -ascent);
            EXPECT_EQ(run.num(box, "height"), ascent + descent);
            EXPECT_EQ(run.num(run.result(l, "getAtomCenter", {run.integer(i)})), x + run.num(box, "width") / 2);
            EXPECT_EQ(run.num(run.result(l, "getAtomTextBlockBeginIndex", {run.integer(i)})), i);
            EXPECT_EQ(run.num(run.result(l, "getAtomTextBlockEndIndex", {run.integer(i)})), i + 1);
            EXPECT_EQ(run.num(run.result(l, "getAtomIndexAtCharIndex", {run.integer(i)})), i);
            EXPECT_EQ(run.show(run.result(l, "getAtomTextRotation", {run.integer(i)})), "rotate0");
            // A point inside the box finds the atom.
            EXPECT_EQ(run.num(run.result(l, "getAtomIndexAtPoint", {run.number(x + 0.5), run.number(0)})), i);
            x += run.num(box, "width");
        }
        EXPECT_EQ(x, run.num(l, "textWidth"));
        EXPECT_EQ(run.invoke(l, "getAtomWordBoundaryOnLeft", {run.integer(5)}), "true");
        EXPECT_EQ(run.invoke(l, "getAtomWordBoundaryOnLeft", {run.integer(2)}), "false");
        EXPECT_EQ(run.invoke(l, "getAtomBounds", {run.integer(atoms)}), "#2006");
        EXPECT_EQ(run.invoke(l, "getAtomBounds", {run.integer(-1)}), "#2006");
        EXPECT_EQ(run.invoke(l, "getAtomIndexAtPoint", {run.number(5000), run.number(5000)}), "-1");
        EXPECT_EQ(run.invoke(l, "getAtomIndexAtCharIndex", {run.integer(99)}), "-1");
        // NaN counts as 0: the first atom.
        EXPECT_EQ(run.invoke(l, "getAtomIndexAtPoint", {run.number(NAN), run.number(NAN)}), "0");
    });
}

// The logical bounds of one line under each line rotation: the width runs
// along x or y, forward or backward, and the height across it.
TEST(TextLines, LogicalBoundsUnderEachRotation)
{
    LineRun run;
    run.bound.enter([&] {
        struct Case {
            const char* rotation;
            bool widthAlongY;
            bool backward;
        };
        const Case cases[] = {
            {"rotate0", false, false}, {"rotate90", true, false}, {"rotate180", false, true}, {"rotate270", true, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rotation);
            Atom b = run.block(run.textElement("Turn", run.format("DejaVuSans", 20)));
            EXPECT_EQ(run.put(b, "lineRotation", run.text(c.rotation)), "");
            Atom l = run.line(b, kNullObjectAtom, 500);
            ASSERT_NE(l, kNullObjectAtom);
            const int32_t* r = run.native(l)->logicalBounds();
            const int32_t w = int32_t(std::ceil(run.num(l, "textWidth") * 20));
            const int32_t along[2] = {c.widthAlongY ? r[2] : r[0], c.widthAlongY ? r[3] : r[1]};
            const int32_t across[2] = {c.widthAlongY ? r[0] : r[2], c.widthAlongY ? r[1] : r[3]};
            EXPECT_EQ(along[0], c.backward ? -w : 0);
            EXPECT_EQ(along[1], c.backward ? 0 : w);
            const double height = (run.num(l, "ascent") + run.num(l, "descent")) * 20;
            EXPECT_NEAR(across[1] - across[0], height, 2);
            EXPECT_LT(across[0], across[1]);
        }
    });
}

TEST(TextLines, SurrogatesGraphicsAndRotatedRuns)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        // A pair of surrogates is one atom over two indices.
        Atom b = run.block(run.textElement("a\xF0\x9F\x98\x80" "b", f));
        Atom l = run.line(b, kNullObjectAtom, 500);
        ASSERT_NE(l, kNullObjectAtom);
        EXPECT_EQ(run.num(l, "rawTextLength"), 4);
        EXPECT_EQ(run.num(l, "atomCount"), 3);
        EXPECT_EQ(run.num(run.result(l, "getAtomTextBlockEndIndex", {run.integer(1)})), 3);
        EXPECT_EQ(run.num(run.result(l, "getAtomIndexAtCharIndex", {run.integer(2)})), 1);

        // A graphic is one atom as wide as the element; without a graphic
        // the element adds nothing and later indices stay the content's.
        Atom shape = run.make(classes::Shape::id);
        Atom picture = run.make(classes::GraphicElement::id, shape);
        EXPECT_EQ(run.put(picture, "elementWidth", run.number(30)), "");
        EXPECT_EQ(run.put(picture, "elementHeight", run.number(40)), "");
        EXPECT_EQ(run.put(picture, "elementFormat", f), "");
        Atom empty = run.make(classes::GraphicElement::id);
        EXPECT_EQ(run.put(empty, "elementFormat", f), "");
        Atom g = run.block(run.group({run.textElement("ab", f), picture, empty, run.textElement("cd", f)}));
        Atom gl = run.line(g, kNullObjectAtom, 500);
        ASSERT_NE(gl, kNullObjectAtom);
        EXPECT_EQ(run.str(gl, "hasGraphicElement"), "true");
        EXPECT_EQ(run.num(gl, "atomCount"), 5);
        EXPECT_EQ(run.num(gl, "rawTextLength"), 6);
        EXPECT_EQ(run.result(gl, "getAtomGraphic", {run.integer(2)}), shape);
        EXPECT_EQ(run.result(gl, "getAtomGraphic", {run.integer(1)}), kNullObjectAtom);
        EXPECT_EQ(run.num(run.result(gl, "getAtomBounds", {run.integer(2)}), "width"), 30);
        EXPECT_EQ(run.num(run.result(gl, "getAtomTextBlockBeginIndex", {run.integer(3)})), 4);
        EXPECT_EQ(run.num(gl, "totalAscent"), 40);
        EXPECT_EQ(run.read(shape, "parent"), gl);

        // A rotated element inside a group is one nested run: its atoms
        // report the rotation and turn their boxes.
        Atom turned = run.textElement("up", f);
        EXPECT_EQ(run.put(turned, "textRotation", run.text("rotate90")), "");
        Atom r = run.block(run.group({run.textElement("ab", f), turned}));
        Atom rl = run.line(r, kNullObjectAtom, 500);
        ASSERT_NE(rl, kNullObjectAtom);
        EXPECT_EQ(run.num(rl, "atomCount"), 4);
        EXPECT_EQ(run.show(run.result(rl, "getAtomTextRotation", {run.integer(0)})), "rotate0");
        EXPECT_EQ(run.show(run.result(rl, "getAtomTextRotation", {run.integer(2)})), "rotate90");
        Atom upright = run.result(rl, "getAtomBounds", {run.integer(0)});
        Atom sideways = run.result(rl, "getAtomBounds", {run.integer(2)});
        EXPECT_EQ(run.num(upright, "height"), run.num(rl, "ascent") + run.num(rl, "descent"));
        EXPECT_EQ(run.num(sideways, "width"), run.num(upright, "height"));
    });
}

// The atoms of a run turned by each rotation: a quarter turn swaps each
// box's width and height, a half turn keeps them; the run's boxes follow
// one another along the turned direction, edge to edge, and together are
// as long as the run's advances in either direction.
TEST(TextLines, AtomBoundsTurnWithTheirRun)
{
    struct Case {
        const char* rotation;
        bool quarter;
    };
    const Case cases[] = {{"rotate0", false}, {"rotate90", true}, {"rotate180", false}, {"rotate270", true}};
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 20);
        // The same letters unturned give the advances.
        Atom plain = run.line(run.block(run.textElement("mini", f)), kNullObjectAtom, 500);
        ASSERT_NE(plain, kNullObjectAtom);
        std::vector<double> advances;
        for (int32_t i = 0; i < 4; ++i)
            advances.push_back(run.num(run.result(plain, "getAtomBounds", {run.integer(i)}), "width"));
        const double height = run.num(plain, "ascent") + run.num(plain, "descent");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rotation);
            Atom turned = run.textElement("mini", f);
            EXPECT_EQ(run.put(turned, "textRotation", run.text(c.rotation)), "");
            Atom l = run.line(run.block(run.group({run.textElement("ab", f), turned})), kNullObjectAtom, 500);
            ASSERT_NE(l, kNullObjectAtom);
            ASSERT_EQ(run.num(l, "atomCount"), 6);
            double along = 0;
            for (int32_t k = 0; k < 4; ++k) {
                SCOPED_TRACE(k);
                Atom box = run.result(l, "getAtomBounds", {run.integer(2 + k)});
                EXPECT_EQ(run.show(run.result(l, "getAtomTextRotation", {run.integer(2 + k)})), c.rotation);
                const double w = run.num(box, "width"), h = run.num(box, "height");
                EXPECT_EQ(c.quarter ? h : w, advances[size_t(k)]);
                EXPECT_EQ(c.quarter ? w : h, height);
                along += c.quarter ? h : w;
                if (k == 0)
                    continue;
                // Edge to edge with the atom before, on one side or the other.
                Atom before = run.result(l, "getAtomBounds", {run.integer(1 + k)});
                const char* lo = c.quarter ? "y" : "x";
                const char* extent = c.quarter ? "height" : "width";
                const double a0 = run.num(before, lo), a1 = a0 + run.num(before, extent);
                const double b0 = run.num(box, lo), b1 = b0 + run.num(box, extent);
                EXPECT_TRUE(b0 == a1 || b1 == a0) << a0 << " " << a1 << " " << b0 << " " << b1;
                EXPECT_EQ(run.num(box, c.quarter ? "x" : "y"), run.num(before, c.quarter ? "x" : "y"));
            }
            EXPECT_EQ(along, advances[0] + advances[1] + advances[2] + advances[3]);
        }
    });
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// Soft hyphens break a word only through hyphenation: the line ends with a
// visible hyphen's glyph in place of the soft hyphen and the next line
// carries on after it; the lines still cover the raw text.
TEST(TextLines, SoftHyphensHyphenateTheOverflowingWord)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        // "ab " is 22.6 px; "ab xy-" 52 px; the whole text 78.6 px.
        Atom b = run.block(run.textElement("ab xy\xC2\xADzwvu", f));
        std::vector<Atom> made = run.lines(b, 55);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(run.num(made[0], "rawTextLength"), 6);
        EXPECT_EQ(run.num(made[1], "textBlockBeginIndex"), 6);
        EXPECT_EQ(run.num(made[1], "rawTextLength"), 4);
        // The hyphen is drawn: wider than the letters before it alone.
        Atom plain = run.block(run.textElement("ab xy", f));
        Atom plainLine = run.line(plain, kNullObjectAtom, 500);
        EXPECT_GT(run.num(made[0], "textWidth"), run.num(plainLine, "textWidth"));
        // Too narrow for the hyphenated part: the word moves down whole.
        Atom narrow = run.block(run.textElement("ab xy\xC2\xADzwvu", f));
        std::vector<Atom> two = run.lines(narrow, 40);
        ASSERT_GE(two.size(), 2u);
        EXPECT_LE(run.num(two[0], "textWidth"), 40);
        EXPECT_TRUE(lockFree());
    });
}

// Random content trees (surrogates, soft hyphens, tabs, graphics, rotated
// elements, elements without format, deep groups) broken at random widths:
// nothing crashes, the lock is free after every call, and a block that
// builds and completes has lines covering its raw text in order.
TEST(TextLines, RandomTreesAtRandomWidths)
{
    LineRun run;
    run.bound.enter([&] {
        std::mt19937 random(161);
        Atom f = run.format("DejaVuSans", 12);
        const char* pieces[] = {"a", "b", " ", "\xC2\xAD", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD", "\xD7\x90", "\t", "-", "9"};
        std::function<Atom(int, bool)> element = [&](int depth, bool rotatedAbove) -> Atom {
            const int kind = int(random() % 4);
            if (kind == 0 && depth < 4) {
                Atom g = run.keep(run.group({}));
                Atom vector = run.keep(run.vectorOf({}));
                for (int n = int(random() % 4); n > 0; --n)
                    run.result(vector, "push", {element(depth + 1, rotatedAbove)});
                run.invoke(g, "setElements", {vector});
                return g;
            }
            if (kind == 1) {
                // Graphics without a display object add no entry, so the
                // lines would not cover their index: those have a test of
                // their own.
                Atom graphic = run.keep(run.make(classes::GraphicElement::id, run.keep(run.make(classes::Shape::id))));
                run.put(graphic, "elementFormat", f);
                run.put(graphic, "elementWidth", run.number(double(random() % 40)));
                return graphic;
            }
            std::string text;
            for (int n = int(random() % 12); n > 0; --n)
                text += pieces[random() % (sizeof pieces / sizeof *pieces)];
            Atom t = run.keep(run.textElement(text.c_str(), f));
            if (!rotatedAbove && random() % 5 == 0)
                run.put(t, "textRotation", run.text(random() % 2 ? "rotate90" : "rotate180"));
            if (random() % 9 == 0)
                run.put(t, "elementFormat", kNullObjectAtom);
            return t;
        };
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(round);
            run.uncaught.clear();
            Atom content = element(0, false);
            if (round % 10 == 9)
                for (int k = 0; k < 300; ++k)
                    content = run.group({content});
            Atom b = run.block(kNullObjectAtom);
            if (run.put(b, "content", content) != "")
                continue;
            const double length = run.num(run.read(content, "rawText"), "length");
            double covered = 0;
            std::string last;
            for (Atom previous = kNullObjectAtom; ;) {
                const double width = double(random() % 300);
                Atom made = run.apply(b, "createTextLine", {previous, run.number(width), run.number(0),
                                                           random() % 2 ? kTrueAtom : kFalseAtom});
                EXPECT_TRUE(lockFree());
                last = run.str(b, "textLineCreationResult");
                if (made == kNullObjectAtom) {
                    if (last == "insufficientWidth")
                        continue;
                    break;
                }
                EXPECT_EQ(run.num(made, "textBlockBeginIndex"), covered);
                covered += run.num(made, "rawTextLength");
                for (int32_t i = 0, n = int32_t(run.num(made, "atomCount")); i < n; ++i)
                    run.invoke(made, "getAtomBounds", {run.integer(i)});
                previous = made;
            }
            for (int32_t i = 0; i < int32_t(length); i += 3)
                run.invoke(b, "findNextWordBoundary", {run.integer(i)});
            EXPECT_TRUE(lockFree());
            if (run.uncaught.empty()) {
                EXPECT_EQ(last, "complete");
                EXPECT_EQ(covered, length);
            }
        }
    });
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// Mixed-direction lines: the atoms run in display order, left to right,
// each as far as the one before it ends, in the order ICU's bidi reordering
// (with its trailing-whitespace rule) gives the characters, at ICU's levels.
TEST(TextLines, MixedDirectionAtomsAreInDisplayOrder)
{
    struct Case {
        const char* text;
        int32_t paragraphLevel;
    };
    const Case cases[] = {
        {"ab \xD7\x90\xD7\x91 cd", 0},                      // ab אב cd
        {"\xD7\x90\xD7\x91 ab", 1},                         // אב ab
        {"\xD7\x90\xD7\x91 ab  ", 0},
        {"\xD7\x90\t\xD7\x91", 0},                          // a tab resets to the paragraph's level
        {"ab \xD7\x90\xD7\x91  ", 1},
        {"\xD7\x90 12 \xD7\x91 a", 1},                      // numbers inside right to left
        {"a \xD8\xA8\xD9\x84 b", 0},                        // Arabic in Latin
        {"abc", 1},
    };
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 16);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            Atom b = run.block(run.textElement(c.text, f));
            EXPECT_EQ(run.put(b, "bidiLevel", run.integer(c.paragraphLevel)), "");
            Atom l = run.line(b, kNullObjectAtom, 1000);
            ASSERT_NE(l, kNullObjectAtom);

            const icu::UnicodeString units = icu::UnicodeString::fromUTF8(c.text);
            UErrorCode status = U_ZERO_ERROR;
            UBiDi* bidi = ubidi_openSized(units.length(), 0, &status);
            ubidi_setPara(bidi, units.getBuffer(), units.length(), UBiDiLevel(c.paragraphLevel), nullptr, &status);
            std::vector<int32_t> visualToLogical(size_t(units.length()));
            ubidi_getVisualMap(bidi, visualToLogical.data(), &status);
            ASSERT_TRUE(U_SUCCESS(status));

            ASSERT_EQ(run.num(l, "atomCount"), units.length());
            double left = 0;
            for (int32_t i = 0; i < units.length(); ++i) {
                SCOPED_TRACE(i);
                const int32_t logical = visualToLogical[size_t(i)];
                EXPECT_EQ(run.num(run.result(l, "getAtomTextBlockBeginIndex", {run.integer(i)})), logical);
                EXPECT_EQ(run.num(run.result(l, "getAtomIndexAtCharIndex", {run.integer(logical)})), i);
                EXPECT_EQ(run.num(run.result(l, "getAtomBidiLevel", {run.integer(i)})), ubidi_getLevelAt(bidi, logical));
                Atom box = run.result(l, "getAtomBounds", {run.integer(i)});
                EXPECT_EQ(run.num(box, "x"), left);
                left += run.num(box, "width");
            }
            // Trailing spaces have atoms but are not part of the text's width.
            if (units.endsWith(u' '))
                EXPECT_GT(left, run.num(l, "textWidth"));
            else
                EXPECT_EQ(left, run.num(l, "textWidth"));
            ubidi_close(bidi);
        }
    });
}

// Characters of automatic rotation stand upright on a quarter-turned
// ("rotate90") line when they are wide or full-width, and run along every
// other line; a rotation given outright stays.
TEST(TextLines, AutomaticRotationFollowsTheLineAndTheCharacterWidth)
{
    struct Case {
        const char* lineRotation;
        const char* elementRotation;
        const char* wide;    // the atom of 中
        const char* narrow;  // the atom of a
    };
    const Case cases[] = {
        {"rotate90", "auto", "rotate270", "rotate0"},  {"rotate0", "auto", "rotate0", "rotate0"},
        {"rotate270", "auto", "rotate0", "rotate0"},   {"rotate180", "auto", "rotate0", "rotate0"},
        {"rotate90", "rotate0", "rotate0", "rotate0"}, {"rotate90", "rotate180", "rotate180", "rotate180"},
    };
    LineRun run;
    run.bound.enter([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.lineRotation) + " " + c.elementRotation);
            Atom f = run.format("DejaVuSans", 16);
            EXPECT_EQ(run.str(f, "textRotation"), "auto");
            EXPECT_EQ(run.put(f, "textRotation", run.text(c.elementRotation)), "");
            Atom b = run.block(run.textElement("\xE4\xB8\xAD" "a", f));
            EXPECT_EQ(run.put(b, "lineRotation", run.text(c.lineRotation)), "");
            Atom l = run.line(b, kNullObjectAtom, 1000);
            ASSERT_NE(l, kNullObjectAtom);
            ASSERT_EQ(run.num(l, "atomCount"), 2);
            EXPECT_EQ(run.show(run.result(l, "getAtomTextRotation", {run.integer(0)})), c.wide);
            EXPECT_EQ(run.show(run.result(l, "getAtomTextRotation", {run.integer(1)})), c.narrow);
        }
    });
}

// A line made again in place of an old one keeps none of the listeners
// script code gave the old one.
TEST(TextLines, AReusedLineHasNoListeners)
{
    LineRun run;
    run.bound.enter([&] {
        Atom b = run.block(run.textElement("Listen here", run.format("DejaVuSans", 12)));
        Atom l = run.keep(run.line(b, kNullObjectAtom, 500));
        ASSERT_NE(l, kNullObjectAtom);
        Atom listener = run.keep(run.read(run.keep(run.vectorOf({})), "push"));
        for (const char* type : {"click", "enterFrame", "mouseOver"})
            run.result(l, "addEventListener", {run.text(type), listener});
        EXPECT_EQ(run.invoke(l, "hasEventListener", {run.text("click")}), "true");
        Atom again = run.result(b, "recreateTextLine", {l, kNullObjectAtom, run.number(500)});
        ASSERT_EQ(again, l);
        for (const char* type : {"click", "enterFrame", "mouseOver"})
            EXPECT_EQ(run.invoke(l, "hasEventListener", {run.text(type)}), "false") << type;
    });
}

// The ink bounds (twips) are the glyphs' font boxes at their size, set at
// their pen positions, with a pixel of margin right and below: FreeType's
// reading of the face's box is the oracle. A line of nothing but a graphic
// has no ink of its own (the graphic is its child).
TEST(TextLines, InkBoundsAreTheGlyphsFontBoxes)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kDejaVuSans, 0, &face), 0);
    const double scale = 20.0 / face->units_per_EM;   // pixels per font unit at 20 px
    const FT_BBox box = face->bbox;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 20);
        Atom l = run.line(run.block(run.textElement("ab", f)), kNullObjectAtom, 500);
        ASSERT_NE(l, kNullObjectAtom);
        const double lastPen = run.num(run.result(l, "getAtomBounds", {run.integer(1)}), "x");
        const int32_t* ink = run.native(l)->inkBounds();
        EXPECT_NEAR(ink[0], std::floor(box.xMin * scale * 20), 1);
        EXPECT_NEAR(ink[1], std::ceil((lastPen + box.xMax * scale + 1) * 20), 1);
        EXPECT_NEAR(ink[2], std::floor(-box.yMax * scale * 20), 1);
        EXPECT_NEAR(ink[3], std::ceil((1 - box.yMin * scale) * 20), 1);
        // The face's box reaches above the line's ascent.
        EXPECT_LT(ink[2], std::floor(-run.num(l, "ascent") * 20));

        Atom picture = run.make(classes::GraphicElement::id, run.make(classes::Shape::id));
        EXPECT_EQ(run.put(picture, "elementFormat", f), "");
        Atom g = run.line(run.block(picture), kNullObjectAtom, 500);
        ASSERT_NE(g, kNullObjectAtom);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(run.native(g)->inkBounds()[k], 0x7FFFFFF) << k;
    });
}

// A line made after a line an edit made invalid: the paragraph was built
// again, so the old line's text range no longer matches it, and the line
// holding the new line's end may be the previous line itself. The new line
// must not take it as its following line (that would link the two in a
// ring); the list stays a chain from the first line to the last.
TEST(TextLines, ALineAfterAnEditedLineKeepsTheListAChain)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        struct Edit {
            int32_t begin, end;
            const char* text;
        };
        const Edit edits[] = {{15, 15, "x y"}, {15, 15, "\xC2\xAD"}, {15, 0, "x y"}, {15, 0, "\xC2\xAD"}, {3, 30, ""}};
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::to_string(e.begin) + " " + std::to_string(e.end) + " " + e.text);
            Atom text = run.textElement("aaaa bbbb cccc dddd eeee ffff gggg", f);
            Atom b = run.block(text);
            Atom first = run.keep(run.line(b, kNullObjectAtom, 1000));
            ASSERT_NE(first, kNullObjectAtom);
            run.result(text, "replaceText", {run.integer(e.begin), run.integer(e.end), run.text(e.text)});
            EXPECT_EQ(run.str(first, "validity"), "invalid");
            for (double width : {16.0, 1000.0}) {
                Atom made = run.apply(b, "createTextLine", {first, run.number(width)});
                EXPECT_TRUE(lockFree());
                if (made == kNullObjectAtom)
                    continue;
                run.keep(made);
                // From the first line forward and from the last back, each
                // line once, ending where the block says.
                int count = 0;
                Atom last = kNullObjectAtom;
                for (Atom l = run.read(b, "firstLine"); l != kNullObjectAtom && count < 10; l = run.read(l, "nextLine")) {
                    last = l;
                    ++count;
                }
                EXPECT_LT(count, 10);
                EXPECT_EQ(last, run.read(b, "lastLine"));
                int back = 0;
                for (Atom l = run.read(b, "lastLine"); l != kNullObjectAtom && back < 10; l = run.read(l, "previousLine"))
                    ++back;
                EXPECT_EQ(back, count);
            }
        }
    });
}

} // namespace
} // namespace coreplayer::test
