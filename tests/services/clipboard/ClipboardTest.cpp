// Clipboard as script code sees it without a display: a private clipboard
// holds text under "qri:text" only, a deferred handler runs inside an entry
// of the player with its errors dropped, and the general clipboard is one
// object whose text, without a desktop, SDL keeps in the process.

#include "tests/services/clipboard/ClipboardScript.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

TEST(Clipboard, APrivateClipboardHoldsTextUnderItsOneFormat)
{
    PlayerFixture fixture;
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom own = run.bound.call("make");
        EXPECT_EQ(run.formats(own), "");
        EXPECT_EQ(run.data(own), "(null)");
        struct Step {
            const char* what;
            std::function<void()> act;
            const char* formats;
            const char* text;
        };
        const std::vector<Step> steps = {
            {"text set", [&] { EXPECT_TRUE(run.setData(own, "qri:text", "caf\xc3\xa9")); }, "qri:text", "caf\xc3\xa9"},
            {"a system format without a row refused", [&] { EXPECT_FALSE(run.setData(own, "qri:unmapped", "x")); }, "qri:text", "caf\xc3\xa9"},
            {"a longer name beginning with the format has no row", [&] { EXPECT_FALSE(run.setData(own, "qri:text-utf8", "two")); }, "qri:text", "caf\xc3\xa9"},
            {"text replaced", [&] { EXPECT_TRUE(run.setData(own, "qri:text", "two")); }, "qri:text", "two"},
            {"clearData of another format", [&] { run.call(own, "clearData", {run.text("qri:url")}); }, "qri:text", "two"},
            {"clearData of text", [&] { run.call(own, "clearData", {run.text("qri:text")}); }, "", "(null)"},
            {"text again", [&] { EXPECT_TRUE(run.setData(own, "qri:text", "three")); }, "qri:text", "three"},
            {"clear", [&] { run.call(own, "clear"); }, "", "(null)"},
        };
        for (const Step& s : steps) {
            s.act();
            EXPECT_EQ(run.formats(own), s.formats) << s.what;
            EXPECT_EQ(run.data(own), s.text) << s.what;
        }
        EXPECT_EQ(run.call(own, "getData", {run.text("qri:html")}), kNullObjectAtom);
        // Two private clipboards do not share their text.
        Atom other = run.bound.call("make");
        ASSERT_TRUE(run.setData(own, "qri:text", "mine"));
        EXPECT_EQ(run.data(other), "(null)");
    });
}

TEST(Clipboard, ADeferredHandlerGivesTheTextWhenItIsRead)
{
    PlayerFixture fixture;
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom own = run.bound.call("make");
        EXPECT_EQ(run.call(own, "setDataHandler", {run.text("qri:text"), run.method("deferred")}), kTrueAtom);
        // Bitmaps have a row in the format map (true) though this platform
        // defers only text; a system format without a row is refused.
        EXPECT_EQ(run.call(own, "setDataHandler", {run.text("qri:bitmap"), run.method("deferred")}), kTrueAtom);
        EXPECT_EQ(run.call(own, "setDataHandler", {run.text("zolvo:x"), run.method("deferred")}), kFalseAtom);
        EXPECT_EQ(run.call(own, "setDataHandler", {run.text("qri:unmapped"), run.method("deferred")}), kFalseAtom);
        EXPECT_EQ(run.call(own, "setDataHandler", {run.text("custom"), run.method("deferred")}), kTrueAtom);
        EXPECT_EQ(run.data(own), "deferred");
        // The handler runs for each read until text is set directly.
        ASSERT_EQ(run.call(own, "setDataHandler", {run.text("qri:text"), run.method("counted")}), kTrueAtom);
        EXPECT_EQ(run.data(own), "counted");
        EXPECT_EQ(run.data(own), "counted");
        EXPECT_EQ(run.bound.globalProperty("calls"), run.bound.core()->intToAtom(2));
        ASSERT_TRUE(run.setData(own, "qri:text", "direct"));
        EXPECT_EQ(run.data(own), "direct");
        EXPECT_EQ(run.bound.globalProperty("calls"), run.bound.core()->intToAtom(2));
        // A handler that raises: dropped, the text stays what it was.
        ASSERT_EQ(run.call(own, "setDataHandler", {run.text("qri:text"), run.method("failing")}), kTrueAtom);
        Thrown raised = run.bound.raisedBy([&] { EXPECT_EQ(run.data(own), "direct"); });
        EXPECT_FALSE(raised.raised);
    });
}

TEST(Clipboard, TheGeneralClipboardIsOneObjectAndWithoutADesktopKeepsItsTextInTheProcess)
{
    PlayerFixture fixture;
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom general = run.bound.call("general");
        EXPECT_EQ(run.bound.call("general"), general);
        EXPECT_NE(run.bound.call("make"), general);
        // The dummy video driver has no desktop clipboard: SDL keeps the
        // text in the process, where every player's general clipboard sees it.
        EXPECT_TRUE(run.setData(general, "qri:text", "in process"));
        EXPECT_EQ(run.data(general), "in process");
        EXPECT_EQ(run.formats(general), "qri:text");
    });
    ClipboardRun second(fixture);
    second.bound.enter([&] {
        ASSERT_TRUE(second.bound.load(kClipboardProgram, true));
        EXPECT_EQ(second.data(second.bound.call("general")), "in process");
    });
}

} // namespace
} // namespace coreplayer::test
