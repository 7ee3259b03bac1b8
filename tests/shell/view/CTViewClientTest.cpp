// The view client's view-side answers: every slot's answer through the
// client interface, the orientation name tables both ways, the supported
// list, the view rectangle and password masking.

#include "shell/view/CTViewClient.h"
#include "tests/player/events/view/ViewClientSlots.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace shell {
namespace {

std::string b(bool v) { return v ? "true" : "false"; }
// Prints the edges as xmin, xmax, ymin, ymax, the order in which the tests also write their
// rectangles: both x edges come before the y edges.
std::string r(const render::SRECT& rect)
{
    // An empty rectangle prints as a word, so a failure message cannot be mistaken for one with
    // real edges.
    return rect.isEmpty() ? "empty"
                          : std::to_string(rect.xmin) + " " + std::to_string(rect.xmax) + " " + std::to_string(rect.ymin) + " " +
                                std::to_string(rect.ymax);
}

// One operation of the client interface: where it is expected to sit, where it really sits, and
// what it answers.
struct Slot {
    // Written by hand and checked against the row's place in the table.
    int slot;
    // Taken from the member pointer by slotOf, so it follows the interface as it is declared and
    // differs from the number beside it once an operation is added, removed or moved.
    int actualSlot;
    // The answer as text. It is an empty string for operations that return nothing, where the row
    // shows only that the call comes back.
    const char* answer;
    // Makes the call and turns the result into text. It takes the interface type, so the call is
    // made as a player would make it.
    std::function<std::string(coreplayer::ViewClient&)> ask;
};

// Every operation from slot 2 to 70, asked in slot order of one client
// (320 x 480 points at scale 2, no view): the constant answers, then what
// the stage's state and the interface's defaults give. The IME is off and
// never composes, a soft keyboard is there, password text is masked.
TEST(CTViewClient, EverySlotAnswersThroughTheClientInterface)
{
    using C = coreplayer::ViewClient;
    using coreplayer::test::slotOf;
    // The three rectangles are captured by reference by some rows, so they are declared ahead of
    // the table and must live until the loop below has asked them all.
    render::SRECT rect { 0, 10, 0, 10 };
    // Four different edges, so that a call which leaves its argument alone can be told from one
    // that writes it: slot 56 must hand back 1 2 3 4.
    render::SRECT out { 1, 2, 3, 4 };
    render::SRECT out2 { 1, 2, 3, 4 };
    // The rows share one client and the order matters. Slot 38 reads full screen as off before 39
    // turns it on, and 40 is true only because 39 also asked for interaction. In the same way 43
    // reads the orientation before 44 sets it, and 47 reads auto-orientation before 48 does.
    // Moving a row changes the answers of others.
    const std::vector<Slot> slots = {
        { 2, slotOf(&C::captureMouse), "", [](C& c) { c.captureMouse(); return ""; } },
        { 3, slotOf(&C::releaseMouse), "", [](C& c) { c.releaseMouse(); return ""; } },
        { 4, slotOf(&C::isMouseInside), "false", [](C& c) { return b(c.isMouseInside()); } },
        { 5, slotOf(&C::isIMEEnabled), "false", [](C& c) { return b(c.isIMEEnabled()); } },
        { 6, slotOf(&C::setIMEEnabled), "false false", [](C& c) {
             // The result is kept in a local because C++ leaves open which operand of a plus is
             // evaluated first; in one expression the state could be read before the request was
             // made. The request is refused and the state stays off.
             const bool taken = c.setIMEEnabled(true);
             return b(taken) + " " + b(c.isIMEEnabled());
         } },
        { 7, slotOf(&C::getIMEConversionMode), "UNKNOWN", [](C& c) { return std::string(c.getIMEConversionMode()); } },
        { 8, slotOf(&C::setIMEConversionMode), "false", [](C& c) { return b(c.setIMEConversionMode("ALPHANUMERIC_FULL")); } },
        { 9, slotOf(&C::setCompositionCommit), "false", [](C& c) { return b(c.setCompositionCommit(true)); } },
        { 10, slotOf(&C::resetIMEForVersion), "", [](C& c) { c.resetIMEForVersion(5); return ""; } },
        { 11, slotOf(&C::closeIME), "", [](C& c) { c.closeIME(); return ""; } },
        { 12, slotOf(&C::setIMEOpen), "false", [](C& c) { return b(c.setIMEOpen(true)); } },
        { 13, slotOf(&C::platformHandlesIME), "false", [](C& c) { return b(c.platformHandlesIME()); } },
        { 14, slotOf(&C::onTextFieldMouse), "", [](C& c) { c.onTextFieldMouse(1, 2); return ""; } },
        { 15, slotOf(&C::consumesKeys), "false", [](C& c) { return b(c.consumesKeys()); } },
        { 16, slotOf(&C::setIMECompositionString), "false", [](C& c) { return b(c.setIMECompositionString("a")); } },
        { 17, slotOf(&C::imeDoConversion), "false", [](C& c) { return b(c.imeDoConversion()); } },
        { 18, slotOf(&C::resetPlatformIME), "false", [](C& c) { return b(c.resetPlatformIME()); } },
        { 19, slotOf(&C::clientHook19), "", [](C& c) { c.clientHook19(nullptr); return ""; } },
        { 20, slotOf(&C::onFocusEditText), "", [](C& c) { c.onFocusEditText(nullptr); return ""; } },
        { 21, slotOf(&C::onEditTextGlobalBoundsChanged), "", [&](C& c) { c.onEditTextGlobalBoundsChanged(nullptr, rect); return ""; } },
        { 22, slotOf(&C::editTextNeedsNewGlobalBounds), "false", [](C& c) { return b(c.editTextNeedsNewGlobalBounds(nullptr)); } },
        { 23, slotOf(&C::onEditTextSelectionChanged), "", [](C& c) { c.onEditTextSelectionChanged(nullptr); return ""; } },
        { 24, slotOf(&C::textFieldsKeepFocus), "true", [](C& c) { return b(c.textFieldsKeepFocus()); } },
        { 25, slotOf(&C::hasSoftKeyboard), "true", [](C& c) { return b(c.hasSoftKeyboard()); } },
        { 26, slotOf(&C::clientQuery26), "4", [](C& c) { return std::to_string(c.clientQuery26()); } },
        { 27, slotOf(&C::isSoftKeyboardActive), "true", [](C& c) { return b(c.isSoftKeyboardActive()); } },
        { 28, slotOf(&C::showSoftKeyboard), "false", [](C& c) { return b(c.showSoftKeyboard(true)); } },
        { 29, slotOf(&C::hideSoftKeyboard), "false", [](C& c) { return b(c.hideSoftKeyboard()); } },
        { 30, slotOf(&C::setSoftKeyboardType), "", [](C& c) { c.setSoftKeyboardType(1); return ""; } },
        { 31, slotOf(&C::wantsCaretRect), "false", [](C& c) { return b(c.wantsCaretRect()); } },
        { 32, slotOf(&C::maskPasswordText), "masked", [](C& c) {
             // The length passed is 2 of 3 characters, so the third, 67, must survive; both masked
             // ones become 0x25cf, the black circle.
             uint16_t t[3] = { 65, 66, 67 };
             c.maskPasswordText(t, 2);
             return t[0] == 0x25cf && t[1] == 0x25cf && t[2] == 67 ? "masked" : "not masked";
         } },
        { 33, slotOf(&C::onTextFieldKey), "", [](C& c) { c.onTextFieldKey(3); return ""; } },
        { 34, slotOf(&C::masksPasswordText), "true", [](C& c) { return b(c.masksPasswordText()); } },
        { 35, slotOf(&C::keepsTextFieldOnFocus), "false", [](C& c) { return b(c.keepsTextFieldOnFocus(true)); } },
        { 36, slotOf(&C::clientQuery36), "false", [](C& c) { return b(c.clientQuery36()); } },
        { 37, slotOf(&C::clientQuery37), "false", [](C& c) { return b(c.clientQuery37()); } },
        { 38, slotOf(&C::isFullScreen), "false", [](C& c) { return b(c.isFullScreen()); } },
        { 39, slotOf(&C::setFullScreen), "true", [](C& c) { c.setFullScreen(true, true); return b(c.isFullScreen()); } },
        { 40, slotOf(&C::isFullScreenInteractive), "true", [](C& c) { return b(c.isFullScreenInteractive()); } },
        { 41, slotOf(&C::clientQuery41), "false", [](C& c) { return b(c.clientQuery41()); } },
        { 42, slotOf(&C::clientQuery42), "false", [](C& c) { return b(c.clientQuery42()); } },
        { 43, slotOf(&C::orientation), "default", [](C& c) { return std::string(c.orientation()); } },
        { 44, slotOf(&C::setOrientation), "rotatedLeft", [](C& c) { c.setOrientation("rotatedLeft"); return std::string(c.orientation()); } },
        { 45, slotOf(&C::setAspectRatio), "", [](C& c) { c.setAspectRatio("portrait"); return ""; } },
        { 46, slotOf(&C::deviceOrientation), "default", [](C& c) { return std::string(c.deviceOrientation()); } },
        { 47, slotOf(&C::autoOrients), "false", [](C& c) { return b(c.autoOrients()); } },
        { 48, slotOf(&C::setAutoOrients), "true", [](C& c) { c.setAutoOrients(true); return b(c.autoOrients()); } },
        { 49, slotOf(&C::supportedOrientations), "default rotatedLeft rotatedRight upsideDown", [](C& c) {
             // The list ends with a null pointer, and the names are joined with single spaces in
             // the order given.
             std::string names;
             for (const char* const* name = c.supportedOrientations(); name && *name; ++name)
                 names += (names.empty() ? "" : " ") + std::string(*name);
             return names;
         } },
        { 50, slotOf(&C::canRender), "true", [](C& c) { return b(c.canRender()); } },
        { 51, slotOf(&C::endRender), "true", [](C& c) { return b(c.endRender()); } },
        { 52, slotOf(&C::redrawNow), "", [](C& c) { c.redrawNow(); return ""; } },
        { 53, slotOf(&C::requestRedraw), "true false", [](C& c) {
             // A local again, for the order of the calls: the first request must be the one that
             // gets true, the second false.
             const bool first = c.requestRedraw();
             return b(first) + " " + b(c.requestRedraw());
         } },
        { 54, slotOf(&C::beginPaint), "", [](C& c) { c.beginPaint(); return ""; } },
        { 55, slotOf(&C::paintWithoutContext), "", [](C& c) { c.paintWithoutContext(nullptr); return ""; } },
        { 56, slotOf(&C::stageSizeHook), "1 2 3 4", [&](C& c) { c.stageSizeHook(out); return r(out); } },
        { 57, slotOf(&C::getClientRect), "0 640 0 960", [&](C& c) { c.getClientRect(out); return r(out); } },
        { 58, slotOf(&C::getDisplayRect), "0 640 0 960", [&](C& c) { out = rect; c.getDisplayRect(out); return r(out); } },
        { 59, slotOf(&C::invalidateRect), "", [&](C& c) { c.invalidateRect(rect); return ""; } },
        { 60, slotOf(&C::clientQuery60), "false", [](C& c) { return b(c.clientQuery60()); } },
        { 61, slotOf(&C::getScreenRect), "0 640 0 960, 0 640 0 960", [&](C& c) {
             // Both rectangles are set back to 0 10 0 10 first. The rows before this one left 0
             // 640 0 960 in out, which is the answer expected here, so without the reset a call
             // that wrote nothing would pass. Slot 58 does the same after 57.
             out = out2 = rect;
             c.getScreenRect(out, out2);
             return r(out) + ", " + r(out2);
         } },
        { 62, slotOf(&C::clientQuery62), "false", [](C& c) { return b(c.clientQuery62()); } },
        { 63, slotOf(&C::clientQuery63), "false", [](C& c) { return b(c.clientQuery63()); } },
        // No view to draw: no context (the engines' answers: CTWorkerViewClientTest).
        { 64, slotOf(&C::createDisplayContext), "null", [&](C& c) { return c.createDisplayContext(1, 1, rect, rect) ? "context" : "null"; } },
        { 65, slotOf(&C::createBitmapSurface), "null", [](C& c) { return c.createBitmapSurface(16, 16, 1, 0) ? "surface" : "null"; } },
        { 66, slotOf(&C::createPlatformObject), "null", [](C& c) { return c.createPlatformObject(0) ? "object" : "null"; } },
        { 67, slotOf(&C::createPlatformVideoPlane), "null", [](C& c) { return c.createPlatformVideoPlane(0) ? "plane" : "null"; } },
        { 68, slotOf(&C::clientQuery68), "false", [](C& c) { return b(c.clientQuery68()); } },
        { 69, slotOf(&C::setCursor), "", [](C& c) { c.setCursor(1); return ""; } },
        { 70, slotOf(&C::setCustomCursor), "", [](C& c) { c.setCustomCursor(coreplayer::CursorImage {}); return ""; } },
    };
    // Slots 2 to 70 make 70 - 2 + 1 = 69 rows. The check is fatal, so a table of the wrong length
    // stops here and does not report a shifted number for each later row.
    ASSERT_EQ(slots.size(), 69u);   // 0 and 1 are the destructors
    CTViewClient client;
    // Content and bounds are both 320 x 480 points, and at scale 2 that gives the 640 x 960 pixels
    // expected in slots 57, 58 and 61.
    client.setContentSize(320, 480);
    client.setBoundsSize(320, 480);
    client.setScreenScale(2);
    // Asking through the base reference also reaches the operations whose answer is the
    // interface's own default.
    C& asked = client;
    for (size_t i = 0; i < slots.size(); ++i) {
        const Slot& s = slots[i];
        // Finds a row that is out of order or listed twice, while the next check finds an
        // operation that has moved in the interface itself.
        EXPECT_EQ(s.slot, int(i) + 2);
        EXPECT_EQ(s.actualSlot, s.slot) << "operation listed for slot " << s.slot;
        EXPECT_EQ(s.ask(asked), s.answer) << "slot " << s.slot;
    }
}

// The stage and the device each turn a number into a name, and setting the stage's orientation by
// name turns it back into a number.
TEST(CTViewClient, OrientationNamesBothWays)
{
    struct Case {
        int32_t value;
        const char* stage;
        const char* device;
    };
    // The stage and device names agree except for 3 and 4, where left and right are swapped, so
    // one table cannot serve both. Numbers outside 0 to 4, here 5 and -1, read as default; 0 alone
    // reads as unknown.
    const Case cases[] = {
        { 0, "unknown", "unknown" },         { 1, "default", "default" },
        { 2, "upsideDown", "upsideDown" },   { 3, "rotatedRight", "rotatedLeft" },
        { 4, "rotatedLeft", "rotatedRight" }, { 5, "default", "default" },
        { -1, "default", "default" },
    };
    CTViewClient client;
    for (const Case& c : cases) {
        // Both orientations get the same number in each round, so one client can serve all the
        // cases with nothing left over from the round before.
        client.setStageOrientation(c.value);
        client.setDeviceOrientation(c.value);
        EXPECT_STREQ(client.orientation(), c.stage) << c.value;
        EXPECT_STREQ(client.deviceOrientation(), c.device) << c.value;
    }
    struct Name {
        const char* name;
        int32_t value;
    };
    // Names are matched by exact case, and whatever is not in the table gives 0, including an
    // empty string and a null pointer. The two directions are therefore not mirror images: the
    // number 5 reads as default, while a name that is not known becomes 0 and not 1.
    const Name names[] = { { "default", 1 }, { "rotatedLeft", 4 }, { "rotatedRight", 3 }, { "upsideDown", 2 },
                           { "unknown", 0 }, { "Default", 0 },     { "", 0 },             { nullptr, 0 } };
    for (const Name& n : names) {
        client.setOrientation(n.name);
        // Streaming a null char pointer is undefined, so the null case is given a printable name
        // for the message.
        EXPECT_EQ(client.stageOrientation(), n.value) << (n.name ? n.name : "(null)");
    }
    std::vector<std::string> supported;
    for (const char* const* name = client.supportedOrientations(); *name; ++name)
        supported.push_back(*name);
    // The order counts as well as the names, since vectors compare element by element.
    EXPECT_EQ(supported, (std::vector<std::string> { "default", "rotatedLeft", "rotatedRight", "upsideDown" }));
}

TEST(CTViewClient, ViewRectAndPasswordMask)
{
    CTViewClient client;
    // No bounds are set in this test: the client rectangle comes from the content size and the
    // scale alone.
    client.setContentSize(320, 480);
    client.setScreenScale(2);
    render::SRECT rect;
    client.getClientRect(rect);
    EXPECT_EQ(rect, (render::SRECT { 0, 640, 0, 960 }));
    // The product is cut off, not the size before it: 320.7 * 1.5 = 481.05 gives 481, where
    // cutting first would give 320 * 1.5 = 480. The height is 480.2 * 1.5 = 720.3, so 720.
    client.setContentSize(320.7f, 480.2f);
    client.setScreenScale(1.5f);
    client.getClientRect(rect);
    EXPECT_EQ(rect, (render::SRECT { 0, 481, 0, 720 })) << "truncated";

    // Seven characters with a length of 5: the first five are overwritten in place and the last
    // two stay, so the mask goes by the length passed and not by the end of the text.
    std::u16string text = u"secret!";
    client.maskPasswordText(reinterpret_cast<uint16_t*>(text.data()), 5);
    EXPECT_EQ(text, u"\u25cf\u25cf\u25cf\u25cf\u25cft!");
    client.maskPasswordText(nullptr, 3);   // nothing to mask, no crash
}

// The stage rectangle is the view rectangle; the screen is the view's
// bounds in whole pixels; only the first display request is taken.
TEST(CTViewClient, StageAndScreenRectsAndTheFirstDisplayRequest)
{
    CTViewClient client;
    // Content and bounds differ in both directions, so each answer shows its source: 240 x 160
    // doubled is the stage's 480 x 320, and 320 x 568 doubled is the screen's 640 x 1136.
    client.setContentSize(240, 160);
    client.setBoundsSize(320, 568);
    client.setScreenScale(2);
    render::SRECT stage, screen, usable;
    client.getDisplayRect(stage);
    EXPECT_EQ(stage, (render::SRECT { 0, 480, 0, 320 }));
    client.getScreenRect(screen, usable);
    EXPECT_EQ(screen, (render::SRECT { 0, 640, 0, 1136 }));
    // The usable part is the whole screen; nothing is taken off for bars or a keyboard.
    EXPECT_EQ(usable, screen);
    // Nothing is drawn between the three requests, so the later two are refused while the first
    // one stands.
    EXPECT_TRUE(client.requestRedraw());
    EXPECT_FALSE(client.requestRedraw());
    EXPECT_FALSE(client.requestRedraw());
    EXPECT_FALSE(client.isMouseInside()) << "a touch screen has no hover";
}

// Full screen is the last request's state, interactive only when that
// request asked for interaction.
TEST(CTViewClient, FullScreenFollowsTheLastRequest)
{
    CTViewClient client;
    EXPECT_FALSE(client.isFullScreen());
    EXPECT_FALSE(client.isFullScreenInteractive());
    // Full screen without interaction comes first, so the two answers are seen to differ.
    client.setFullScreen(true, false);
    EXPECT_TRUE(client.isFullScreen());
    EXPECT_FALSE(client.isFullScreenInteractive());
    // A second request while already full screen replaces the first one's interaction setting;
    // there is no need to leave full screen in between.
    client.setFullScreen(true, true);
    EXPECT_TRUE(client.isFullScreenInteractive());
    // Leaving with interaction asked for must still read as not interactive: the second argument
    // counts only together with full screen.
    client.setFullScreen(false, true);
    EXPECT_FALSE(client.isFullScreen());
    EXPECT_FALSE(client.isFullScreenInteractive());
}

// Hiding the soft keyboard through the client interface ends editing on
// the stage view once per hide (also while full screen without
// interaction, when the keyboard itself is left); showing it does not.
TEST(CTViewClient, HidingTheKeyboardEndsEditing)
{
    CTViewClient client;
    int ended = 0;
    // The callback stands in for the stage view and counts how often it is told to end editing.
    client.setEndEditing([&] { ++ended; });
    coreplayer::ViewClient& asked = client;
    // The answer is false although the callback has run, so the result does not tell whether
    // editing was ended.
    EXPECT_FALSE(asked.hideSoftKeyboard());
    EXPECT_EQ(ended, 1);
    asked.showSoftKeyboard(true);
    EXPECT_EQ(ended, 1);
    // From here the client is full screen without interaction, and the hide must still reach the
    // callback: the count goes from 1 to 2.
    client.setFullScreen(true, false);
    asked.hideSoftKeyboard();
    EXPECT_EQ(ended, 2);
    // Clearing the callback is allowed at any time. The hide after it must test for an empty
    // callback, since calling an empty std::function throws, and the count stays at 2.
    client.setEndEditing(nullptr);
    asked.hideSoftKeyboard();
    EXPECT_EQ(ended, 2);
}

} // namespace
} // namespace shell
