// The client interface: every operation sits in its slot and the default
// client answers each with its default; the display scale factors.

#include "player/display/list/ScaleFactors.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/ViewClient.h"
#include "tests/player/events/view/ViewClientSlots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using test::slotOf;

// The answers of all operations are compared as text, so booleans and rectangles are turned into
// words here and below.
std::string b(bool v) { return v ? "true" : "false"; }
// Tells only whether the rectangle has an area, which is enough to see if the client emptied it.
std::string r(const render::SRECT& rect) { return rect.isEmpty() ? "empty" : "rect"; }

// One operation of the interface: the slot it should have, the slot its member pointer really
// names, and the default client's answer as text. An operation that returns nothing answers "",
// which shows just that the call came back.
struct Row {
    int slot;
    int actualSlot;
    const char* answer;
    std::function<std::string(ViewClient&)> ask;
};

// The table checks layout and behaviour together. Inserting, removing or reordering a virtual
// function shifts the slots after it, and the rows from that point on fail with the slot they were
// listed for.
TEST(ViewClientTable, EveryOperationHasItsSlotAndTheDefaultClientAnswersItsDefault)
{
    using C = ViewClient;
    // An input rectangle with an area. Some rows also copy it into an output first, so that an
    // "empty" answer proves the client did the emptying.
    render::SRECT rect {0, 10, 0, 10};
    // Both outputs start with an area and are shared by the rows through reference captures, so
    // these rows depend on running in order. The row for slot 56 must leave out as it is, slot 57
    // then empties it, and the rows for 58 and 61 fill it again before they ask.
    render::SRECT out {1, 2, 3, 4};
    render::SRECT out2 {1, 2, 3, 4};
    // Rows for setters such as setFullScreen, setOrientation and setAutoOrients call the setter
    // and then read the value back, so their answer shows that the default client doesn't keep it.
    // The maskPasswordText row answers "" only if both characters come back unchanged.
    const std::vector<Row> rows = {
        {2, slotOf(&C::captureMouse), "", [](C& c) { c.captureMouse(); return ""; }},
        {3, slotOf(&C::releaseMouse), "", [](C& c) { c.releaseMouse(); return ""; }},
        {4, slotOf(&C::isMouseInside), "false", [](C& c) { return b(c.isMouseInside()); }},
        {5, slotOf(&C::isIMEEnabled), "true", [](C& c) { return b(c.isIMEEnabled()); }},
        {6, slotOf(&C::setIMEEnabled), "false", [](C& c) { return b(c.setIMEEnabled(true)); }},
        {7, slotOf(&C::getIMEConversionMode), "UNKNOWN", [](C& c) { return std::string(c.getIMEConversionMode()); }},
        {8, slotOf(&C::setIMEConversionMode), "false", [](C& c) { return b(c.setIMEConversionMode("ALPHANUMERIC_FULL")); }},
        {9, slotOf(&C::setCompositionCommit), "false", [](C& c) { return b(c.setCompositionCommit(true)); }},
        {10, slotOf(&C::resetIMEForVersion), "", [](C& c) { c.resetIMEForVersion(9); return ""; }},
        {11, slotOf(&C::closeIME), "", [](C& c) { c.closeIME(); return ""; }},
        {12, slotOf(&C::setIMEOpen), "false", [](C& c) { return b(c.setIMEOpen(true)); }},
        {13, slotOf(&C::platformHandlesIME), "true", [](C& c) { return b(c.platformHandlesIME()); }},
        {14, slotOf(&C::onTextFieldMouse), "", [](C& c) { c.onTextFieldMouse(1, 2); return ""; }},
        {15, slotOf(&C::consumesKeys), "false", [](C& c) { return b(c.consumesKeys()); }},
        {16, slotOf(&C::setIMECompositionString), "false", [](C& c) { return b(c.setIMECompositionString("a")); }},
        {17, slotOf(&C::imeDoConversion), "false", [](C& c) { return b(c.imeDoConversion()); }},
        {18, slotOf(&C::resetPlatformIME), "false", [](C& c) { return b(c.resetPlatformIME()); }},
        {19, slotOf(&C::clientHook19), "", [](C& c) { c.clientHook19(nullptr); return ""; }},
        {20, slotOf(&C::onFocusEditText), "", [](C& c) { c.onFocusEditText(nullptr); return ""; }},
        {21, slotOf(&C::onEditTextGlobalBoundsChanged), "", [&](C& c) { c.onEditTextGlobalBoundsChanged(nullptr, rect); return ""; }},
        {22, slotOf(&C::editTextNeedsNewGlobalBounds), "false", [](C& c) { return b(c.editTextNeedsNewGlobalBounds(nullptr)); }},
        {23, slotOf(&C::onEditTextSelectionChanged), "", [](C& c) { c.onEditTextSelectionChanged(nullptr); return ""; }},
        {24, slotOf(&C::textFieldsKeepFocus), "false", [](C& c) { return b(c.textFieldsKeepFocus()); }},
        {25, slotOf(&C::hasSoftKeyboard), "false", [](C& c) { return b(c.hasSoftKeyboard()); }},
        {26, slotOf(&C::clientQuery26), "1", [](C& c) { return std::to_string(c.clientQuery26()); }},
        {27, slotOf(&C::isSoftKeyboardActive), "true", [](C& c) { return b(c.isSoftKeyboardActive()); }},
        {28, slotOf(&C::showSoftKeyboard), "false", [](C& c) { return b(c.showSoftKeyboard(true)); }},
        {29, slotOf(&C::hideSoftKeyboard), "false", [](C& c) { return b(c.hideSoftKeyboard()); }},
        {30, slotOf(&C::setSoftKeyboardType), "", [](C& c) { c.setSoftKeyboardType(1); return ""; }},
        {31, slotOf(&C::wantsCaretRect), "false", [](C& c) { return b(c.wantsCaretRect()); }},
        {32, slotOf(&C::maskPasswordText), "", [](C& c) { uint16_t t[2] = {65, 66}; c.maskPasswordText(t, 2); return t[0] == 65 && t[1] == 66 ? "" : "changed"; }},
        {33, slotOf(&C::onTextFieldKey), "", [](C& c) { c.onTextFieldKey(3); return ""; }},
        {34, slotOf(&C::masksPasswordText), "false", [](C& c) { return b(c.masksPasswordText()); }},
        {35, slotOf(&C::keepsTextFieldOnFocus), "false", [](C& c) { return b(c.keepsTextFieldOnFocus(true)); }},
        {36, slotOf(&C::clientQuery36), "true", [](C& c) { return b(c.clientQuery36()); }},
        {37, slotOf(&C::clientQuery37), "true", [](C& c) { return b(c.clientQuery37()); }},
        {38, slotOf(&C::isFullScreen), "false", [](C& c) { return b(c.isFullScreen()); }},
        {39, slotOf(&C::setFullScreen), "false", [](C& c) { c.setFullScreen(true, true); return b(c.isFullScreen()); }},
        {40, slotOf(&C::isFullScreenInteractive), "false", [](C& c) { return b(c.isFullScreenInteractive()); }},
        {41, slotOf(&C::clientQuery41), "false", [](C& c) { return b(c.clientQuery41()); }},
        {42, slotOf(&C::clientQuery42), "false", [](C& c) { return b(c.clientQuery42()); }},
        {43, slotOf(&C::orientation), "null", [](C& c) { return c.orientation() ? "name" : "null"; }},
        {44, slotOf(&C::setOrientation), "null", [](C& c) { c.setOrientation("rotatedLeft"); return c.orientation() ? "name" : "null"; }},
        {45, slotOf(&C::setAspectRatio), "", [](C& c) { c.setAspectRatio("portrait"); return ""; }},
        {46, slotOf(&C::deviceOrientation), "null", [](C& c) { return c.deviceOrientation() ? "name" : "null"; }},
        {47, slotOf(&C::autoOrients), "false", [](C& c) { return b(c.autoOrients()); }},
        {48, slotOf(&C::setAutoOrients), "false", [](C& c) { c.setAutoOrients(true); return b(c.autoOrients()); }},
        {49, slotOf(&C::supportedOrientations), "null", [](C& c) { return c.supportedOrientations() ? "list" : "null"; }},
        {50, slotOf(&C::canRender), "true", [](C& c) { return b(c.canRender()); }},
        {51, slotOf(&C::endRender), "true", [](C& c) { return b(c.endRender()); }},
        {52, slotOf(&C::redrawNow), "", [](C& c) { c.redrawNow(); return ""; }},
        {53, slotOf(&C::requestRedraw), "false", [](C& c) { return b(c.requestRedraw()); }},
        {54, slotOf(&C::beginPaint), "", [](C& c) { c.beginPaint(); return ""; }},
        {55, slotOf(&C::paintWithoutContext), "", [](C& c) { c.paintWithoutContext(nullptr); return ""; }},
        {56, slotOf(&C::stageSizeHook), "rect", [&](C& c) { c.stageSizeHook(out); return r(out); }},
        {57, slotOf(&C::getClientRect), "empty", [&](C& c) { c.getClientRect(out); return r(out); }},
        {58, slotOf(&C::getDisplayRect), "empty", [&](C& c) { out = rect; c.getDisplayRect(out); return r(out); }},
        {59, slotOf(&C::invalidateRect), "", [&](C& c) { c.invalidateRect(rect); return ""; }},
        {60, slotOf(&C::clientQuery60), "false", [](C& c) { return b(c.clientQuery60()); }},
        {61, slotOf(&C::getScreenRect), "empty empty", [&](C& c) { out = out2 = rect; c.getScreenRect(out, out2); return r(out) + " " + r(out2); }},
        {62, slotOf(&C::clientQuery62), "false", [](C& c) { return b(c.clientQuery62()); }},
        {63, slotOf(&C::clientQuery63), "false", [](C& c) { return b(c.clientQuery63()); }},
        {64, slotOf(&C::createDisplayContext), "null", [&](C& c) { return c.createDisplayContext(1, 1, rect, rect) ? "context" : "null"; }},
        {65, slotOf(&C::createBitmapSurface), "null", [](C& c) { return c.createBitmapSurface(16, 16, 1, 0) ? "surface" : "null"; }},
        {66, slotOf(&C::createPlatformObject), "null", [](C& c) { return c.createPlatformObject(0) ? "object" : "null"; }},
        {67, slotOf(&C::createPlatformVideoPlane), "null", [](C& c) { return c.createPlatformVideoPlane(0) ? "plane" : "null"; }},
        {68, slotOf(&C::clientQuery68), "false", [](C& c) { return b(c.clientQuery68()); }},
    };
    ASSERT_EQ(rows.size(), 67u);   // slots 2..68; 0 and 1 are the destructors
    // One client answers the whole table, so a value kept by one operation could show up in a
    // later row as well.
    DefaultViewClient client;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // Keeps the table itself in order: row 0 is slot 2 and row 66 is slot 68, with no gap or
        // duplicate. Without this check a skipped slot could go unnoticed as long as the other
        // rows were right.
        EXPECT_EQ(row.slot, int(i) + 2);
        // Compares the position written in the table with the one the compiler gave the function.
        EXPECT_EQ(row.actualSlot, row.slot) << "operation listed for slot " << row.slot;
        EXPECT_EQ(row.ask(client), row.answer) << "slot " << row.slot;
    }
}

// The recorded calls show the path: each reset ends in setIMEOpen, with 1 for version 5 and 0 for
// version 6, which puts the boundary exactly between them. Closing takes the same way with 0,
// while a reset for version 6 reaches setIMEOpen without passing through closeIME.
TEST(ViewClientTable, ResettingTheImeClosesItFromVersionSixAndOpensItBelow)
{
    RecordingViewClient client(10, 10);
    client.resetIMEForVersion(5);
    client.resetIMEForVersion(6);
    client.closeIME();
    EXPECT_EQ(client.calls, (std::vector<std::string> {"resetIMEForVersion 5", "setIMEOpen 1", "resetIMEForVersion 6",
                                                       "setIMEOpen 0", "closeIME", "setIMEOpen 0"}));
}

// The answer depends on two conditions, and each is taken away in turn.
TEST(ViewClientTable, InteractiveFullScreenNeedsFullScreen)
{
    RecordingViewClient client(10, 10);
    // The flag alone isn't enough while the client is not in full screen.
    client.setFullScreenInteractiveFlag(true);
    EXPECT_FALSE(client.isFullScreenInteractive());
    client.setFullScreen(true, true);
    EXPECT_TRUE(client.isFullScreenInteractive());
    // Full screen is asked for again, this time with false as second argument. That is enough to
    // end the interactive state, though nobody touches the flag directly.
    client.setFullScreen(true, false);
    EXPECT_FALSE(client.isFullScreenInteractive());
}

// Indexes 0 and 1 are the factors that can be set, and index 2 reads their product. The numbers
// used are exact in binary floating point, so comparing with equality is sound.
TEST(ScaleFactorsTest, SetKeepsTheProductAndRefusesWhatIsNoChange)
{
    ScaleFactors f;
    // All three start at 1, the neutral value of a product, so setting one factor alone makes the
    // product equal to it.
    EXPECT_EQ(f.get(0), 1.0f);
    EXPECT_EQ(f.get(1), 1.0f);
    EXPECT_EQ(f.get(2), 1.0f);
    EXPECT_TRUE(f.set(0, 2.0f));
    EXPECT_EQ(f.get(2), 2.0f);
    // The same value again is no change and returns false, so a caller can use the result to
    // decide whether anything has to be updated.
    EXPECT_FALSE(f.set(0, 2.0f));
    EXPECT_TRUE(f.set(1, 1.5f));
    // 2.0 times 1.5; setting one factor keeps the other.
    EXPECT_EQ(f.get(2), 3.0f);
    struct Refused {
        int index;
        float value;
    };
    // One case for each reason to refuse: zero, a negative value, not a number, the derived
    // product at index 2, and an index below the range. NaN compares unequal even to itself, so a
    // check for "same value" would not stop it.
    for (Refused refused : {Refused {1, 0.0f}, Refused {1, -1.0f}, Refused {0, std::nanf("")}, Refused {2, 3.0f}, Refused {-1, 3.0f}}) {
        EXPECT_FALSE(f.set(refused.index, refused.value)) << refused.index << " " << refused.value;
        // All three are read after each refusal, which shows that a refused call changes neither
        // the factors nor the product.
        EXPECT_EQ(f.get(0), 2.0f);
        EXPECT_EQ(f.get(1), 1.5f);
        EXPECT_EQ(f.get(2), 3.0f);
    }
    // An index outside the range reads as 0. No valid factor can be mistaken for that, since set()
    // refuses zero.
    EXPECT_EQ(f.get(5), 0.0f);
    EXPECT_EQ(f.get(-1), 0.0f);
    // Goes back to the neutral factors, so the product is 1 again and not the 3 from before.
    f.reset();
    EXPECT_EQ(f.get(2), 1.0f);
}

} // namespace
} // namespace coreplayer
