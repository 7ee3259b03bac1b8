// Style sheets on text fields of a display world with a Stage, a View and
// the player's field registry: a change of the sheet reaches the fields on
// the display that use it (and no other), and pointer moves through the
// View give the link under the pointer its hover style and take it back.

#include "tests/player/display/script/stage/StageWorld.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/script/TextNatives.h"
#include "text/classic/view/FieldRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;

struct Fields {
    DisplayWorld& w;
    StageWorld& s;

    Atom field(const char* html, Atom sheet)
    {
        const Atom f = w.make("zolvo.text.TextField");
        w.set(f, "styleSheet", sheet);
        w.set(f, "htmlText", w.str(html));
        w.call(s.stage, "addChild", {f});
        return f;
    }
    Atom sheet(const char* css)
    {
        const Atom sheet = w.make("zolvo.text.StyleSheet");
        w.call(sheet, "parseCSS", {w.str(css)});
        return sheet;
    }
    std::string size(Atom f) { return w.text(w.get(w.call(f, "getTextFormat", {w.num(0), w.num(1)}), "size")); }
    std::string colour(Atom f, int32_t i)
    {
        return w.text(w.get(w.call(f, "getTextFormat", {w.num(i), w.num(i + 1)}), "color"));
    }
};

// Gives field 'f' a sheet parsed from 'css' that nothing else holds: no
// root, and no stack frame once this returns.
[[gnu::noinline]] void giveUnheldSheet(DisplayWorld& w, Atom f, const char* css)
{
    qorex::ClassClosure* cls = w.playerClass("zolvo.text.StyleSheet");
    Atom argv[2] = {cls->atom(), qorex::kNullObjectAtom};
    argv[0] = cls->construct(0, argv);
    argv[1] = w.str(css);
    qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(argv[0]), w.name("parseCSS"), 1, argv);
    w.set(f, "styleSheet", argv[0]);
}

void withFields(const std::function<void(Fields&)>& body)
{
    runStage([&](DisplayWorld& w, StageWorld& s) {
        text::FieldRegistry registry(w.player->gc());
        w.player->displayTree().textFields = &registry;
        Fields f {w, s};
        body(f);
        w.player->displayTree().textFields = nullptr;
    });
}

TEST(StyleSheetStage, AChangedSheetReachesTheFieldsThatUseIt)
{
    withFields([](Fields& t) {
        const Atom shared = t.sheet(".x { font-size: 30; }");
        const Atom a = t.field("<p class=\"x\">a</p>", shared);
        const Atom b = t.field("<p class=\"x\">b</p>", shared);
        const Atom other = t.field("<p class=\"x\">c</p>", t.sheet(".x { font-size: 20; }"));
        // A field of the sheet that is not on the display is left alone.
        const Atom off = t.w.make("zolvo.text.TextField");
        t.w.set(off, "styleSheet", shared);
        t.w.set(off, "htmlText", t.w.str("<p class=\"x\">d</p>"));
        EXPECT_EQ(t.size(a), "30");
        EXPECT_EQ(t.size(other), "20");

        const Atom style = t.w.make("Object");
        t.w.set(style, "fontSize", t.w.str("40"));
        t.w.call(shared, "setStyle", {t.w.str(".X"), style});
        EXPECT_EQ(t.size(a), "40");
        EXPECT_EQ(t.size(b), "40");
        EXPECT_EQ(t.size(other), "20");
        EXPECT_EQ(t.size(off), "30");
        // The source is imported again, not the field's current text.
        EXPECT_EQ(t.w.text(t.w.get(a, "htmlText")), "<p class=\"x\">a</p>");

        t.w.call(shared, "clear");
        EXPECT_EQ(t.size(a), "12");
        t.w.call(shared, "parseCSS", {t.w.str(".x { font-size: 25; }")});
        EXPECT_EQ(t.size(b), "25");
        // A sheet text with an error changes no style but still refreshes.
        t.w.call(shared, "parseCSS", {t.w.str(".x { font-size: 9")});
        EXPECT_EQ(t.size(b), "25");
    });
}

TEST(StyleSheetStage, PointerMovesOverALinkGiveItTheHoverStyle)
{
    withFields([](Fields& t) {
        const Atom f = t.field("<p>x <a href=\"u\">link</a> y</p>", t.sheet("a:hover { color: #FF0000; }"));
        text::RichEdit* e = qorex::atomPointer<TextFieldObject>(f)->field();
        ASSERT_NE(e, nullptr);
        // Across the field's first line in device pixels until the link
        // takes the style.
        bool hovered = false;
        for (int32_t y = 1; y < 30 && !hovered; ++y)
            for (int32_t x = 1; x < 150 && !hovered; ++x) {
                t.s.view.mouseMove(x, y, false, false);
                hovered = e->anchorStyle.state == text::RichEdit::AnchorStyleInfo::State::Hover;
            }
        ASSERT_TRUE(hovered);
        EXPECT_EQ(e->anchorStyle.begin, 2);
        EXPECT_EQ(e->anchorStyle.end, 6);
        EXPECT_EQ(t.colour(f, 2), "16711680");
        EXPECT_EQ(t.colour(f, 1), "0");
        // Far from the field: the link is given back.
        t.s.view.mouseMove(700, 500, false, false);
        EXPECT_EQ(e->anchorStyle.state, text::RichEdit::AnchorStyleInfo::State::None);
        EXPECT_EQ(t.colour(f, 2), "0");
    });
}

// A sheet held only by the field that uses it, and the sheet's styles held
// only by the sheet, are counted references: the zero-count reap at the
// start of a collection must free neither.
TEST(StyleSheetStage, ASheetHeldOnlyByItsFieldOutlivesACollection)
{
    withFields([](Fields& t) {
        const Atom f = t.field("<p class=\"x\">a</p>", qorex::kNullObjectAtom);
        giveUnheldSheet(t.w, f, ".x { font-size: 30; }");
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            t.w.player->gc()->collect();
            // Importing again reads the styles through the sheet's natives.
            t.w.set(f, "htmlText", t.w.str("<p class=\"x\">b</p>"));
            EXPECT_EQ(t.size(f), "30");
            const Atom sheet = t.w.get(f, "styleSheet");
            ASSERT_TRUE(qorex::isObjectAtom(sheet));
            EXPECT_EQ(t.w.text(t.w.get(sheet, "styleNames")), ".x");
        }
    });
}

} // namespace
} // namespace coreplayer::test
