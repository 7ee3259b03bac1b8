// RadazEdad's natives on a display world with a Stage: the property
// checks and read-backs, the viewport's checks, disposal, the root-player
// check, the bitmap sizes of drawViewPortToBitmapData, and an edit through
// the overlay editor held by the stage view's host.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/script/stage/StageObject.h"
#include "tests/player/display/script/stage/StageWorld.h"
#include "text/classic/native/OverlayTextHost.h"
#include "text/classic/script/RadazEdadNatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::kFalseAtom;
using qorex::kNullObjectAtom;
using qorex::kTrueAtom;

std::string readBack(DisplayWorld& w, Atom edad, const char* property)
{
    Atom value = w.get(edad, property);
    return value == kNullObjectAtom ? "null" : w.text(value);
}

TEST(RadazEdadNatives, PropertiesStartAtTheirDefaults)
{
    runStage([](DisplayWorld& w, StageWorld&) {
        Atom edad = w.make("zolvo.text.RadazEdad");
        const std::pair<const char*, const char*> defaults[] = {
            {"editable", "true"}, {"text", ""}, {"fontFamily", "null"}, {"fontSize", "12"}, {"color", "0"},
            {"fontWeight", "normal"}, {"fontPosture", "normal"}, {"displayAsPassword", "false"}, {"maxChars", "0"},
            {"multiline", "false"}, {"restrict", "null"}, {"returnKeyLabel", "default"}, {"textAlign", "start"},
            {"softKeyboardType", "default"}, {"autoCapitalize", "none"}, {"autoCorrect", "false"}, {"locale", "en"},
            {"selectionAnchorIndex", "-1"}, {"selectionActiveIndex", "-1"}, {"visible", "true"}, {"stage", "null"},
        };
        for (auto [property, expected] : defaults)
            EXPECT_EQ(readBack(w, edad, property), expected) << property;
        EXPECT_EQ(w.text(w.call(w.get(edad, "viewPort"), "toString")), "(x=0, y=0, w=0, h=0)");
    });
}

TEST(RadazEdadNatives, SettersCheckTheirValuesAndReadBack)
{
    runStage([](DisplayWorld& w, StageWorld&) {
        Atom edad = w.make("zolvo.text.RadazEdad");
        struct Row {
            const char* property;
            Atom value;
            const char* raised;     // "" when accepted
            const char* readBack;   // after the row
        };
        const Row rows[] = {
            {"textAlign", w.str("Left"), "ArgumentError #2008", "start"},
            {"textAlign", w.str("justify"), "", "justify"},
            {"textAlign", w.str("end"), "", "end"},
            {"textAlign", kNullObjectAtom, "ArgumentError #2008", "end"},
            {"fontWeight", w.str("bold"), "", "bold"},
            {"fontWeight", w.str("Bold"), "ArgumentError #2008", "bold"},
            {"fontPosture", w.str("italic"), "", "italic"},
            {"fontPosture", w.str("oblique"), "ArgumentError #2008", "italic"},
            {"returnKeyLabel", w.str("go"), "", "go"},
            {"returnKeyLabel", w.str("GO"), "ArgumentError #2008", "go"},
            {"softKeyboardType", w.str("email"), "", "email"},
            {"softKeyboardType", w.str("phone"), "ArgumentError #2008", "email"},
            {"autoCapitalize", w.str("all"), "", "all"},
            {"autoCapitalize", kNullObjectAtom, "ArgumentError #2008", "all"},
            // The top byte is dropped on reading.
            {"color", w.num(double(0xab123456u)), "", "1193046"},
            {"text", kNullObjectAtom, "", ""},
            {"text", w.str("h\u00e9llo"), "", "h\u00e9llo"},
            {"restrict", w.str("a-z"), "", "a-z"},
            {"restrict", kNullObjectAtom, "", "null"},
            {"fontSize", w.num(300), "", "300"},
            {"maxChars", w.num(-3), "", "-3"},
            {"locale", w.str("fr"), "", "fr"},
            {"fontFamily", w.str("_sans"), "", "_sans"},
            {"visible", kFalseAtom, "", "false"},
            {"autoCorrect", kTrueAtom, "", "true"},
            {"displayAsPassword", kTrueAtom, "", "true"},
            {"editable", kFalseAtom, "", "false"},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.property) + " = " + (r.value == kNullObjectAtom ? "null" : w.text(r.value)));
            EXPECT_EQ(w.raised([&] { w.set(edad, r.property, r.value); }), r.raised);
            EXPECT_EQ(readBack(w, edad, r.property), r.readBack);
        }
        // The message names the property.
        EXPECT_NE(w.raisedMessage([&] { w.set(edad, "textAlign", w.str("Left")); }).find("2008"), std::string::npos);
    });
}

TEST(RadazEdadNatives, TheViewPortIsCheckedAndKept)
{
    runStage([](DisplayWorld& w, StageWorld&) {
        Atom edad = w.make("zolvo.text.RadazEdad");
        auto rect = [&](double x, double y, double width, double height) {
            return w.make("zolvo.geom.Rectangle", {w.num(x), w.num(y), w.num(width), w.num(height)});
        };
        struct Row {
            Atom rect;
            const char* raised;
        };
        const Row rows[] = {
            {rect(8191, 0, 0, 10), ""},
            {rect(8191, 0, 1, 10), "ArgumentError #2006"},
            {rect(0, 0, -1, 10), "ArgumentError #2004"},
            {rect(NAN, 0, 10, 10), "ArgumentError #2004"},
            {rect(0, INFINITY, 10, 10), "ArgumentError #2004"},
            {rect(-8193, 0, 10, 10), "ArgumentError #2006"},
            {rect(-8192, -8192, 10, 16383), ""},
            {rect(-8192, -8192, 10, 16384), "ArgumentError #2006"},
            {rect(0, 8000, 10, 192), "ArgumentError #2006"},
            {kNullObjectAtom, "TypeError #2007"},
            {rect(10.5, 20, 100, 50), ""},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.rect == kNullObjectAtom ? "null" : w.text(w.call(r.rect, "toString")));
            EXPECT_EQ(w.raised([&] { w.set(edad, "viewPort", r.rect); }), r.raised);
        }
        EXPECT_EQ(w.text(w.call(w.get(edad, "viewPort"), "toString")), "(x=10.5, y=20, w=100, h=50)");
    });
}

TEST(RadazEdadNatives, DisposeLeavesOnlyItsGettersWorking)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom edad = w.make("zolvo.text.RadazEdad", {w.make("zolvo.text.RadazEdadInitOptions", {kTrueAtom})});
        w.set(edad, "stage", s.stage);
        EXPECT_EQ(w.get(edad, "stage"), s.stage);
        const double children = w.number(s.stage, "numChildren");
        EXPECT_EQ(w.raised([&] { w.call(edad, "dispose"); }), "");
        EXPECT_EQ(w.number(s.stage, "numChildren"), children - 1) << "the impl left the stage";
        EXPECT_EQ(w.text(w.call(s.stage, "hasEventListener", {w.str("fullScreen")})), "false");
        EXPECT_EQ(w.raised([&] { w.call(edad, "dispose"); }), "Error #3694");
        EXPECT_EQ(readBack(w, edad, "stage"), "null");
        EXPECT_EQ(readBack(w, edad, "multiline"), "true");
        EXPECT_EQ(w.raised([&] { w.get(edad, "viewPort"); }), "");
        for (const char* property : {"text", "editable", "color", "textAlign", "selectionActiveIndex"})
            EXPECT_EQ(w.raised([&] { w.get(edad, property); }), "Error #3694") << property;
        EXPECT_EQ(w.raised([&] { w.call(edad, "assignFocus"); }), "Error #3694");
        EXPECT_EQ(w.raised([&] { w.set(edad, "viewPort", w.make("zolvo.geom.Rectangle")); }), "Error #3694");
        // The bitmap is tested first.
        EXPECT_EQ(w.raised([&] { w.call(edad, "drawViewPortToBitmapData", {kNullObjectAtom}); }), "TypeError #2007");
    });
}

TEST(RadazEdadNatives, TheStageSetterMovesTheImplAndItsFullScreenListener)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom edad = w.make("zolvo.text.RadazEdad");
        const double children = w.number(s.stage, "numChildren");
        w.set(edad, "stage", s.stage);
        EXPECT_EQ(w.number(s.stage, "numChildren"), children + 1);
        EXPECT_EQ(w.text(w.call(s.stage, "hasEventListener", {w.str("fullScreen")})), "true");
        w.set(edad, "stage", s.stage);   // the same stage: nothing
        EXPECT_EQ(w.number(s.stage, "numChildren"), children + 1);
        w.set(edad, "stage", kNullObjectAtom);
        EXPECT_EQ(w.number(s.stage, "numChildren"), children);
        EXPECT_EQ(w.text(w.call(s.stage, "hasEventListener", {w.str("fullScreen")})), "false");
        EXPECT_EQ(readBack(w, edad, "stage"), "null");
    });
}

TEST(RadazEdadNatives, TheBitmapMatchesTheViewPortOrItsContentScale)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom edad = w.make("zolvo.text.RadazEdad");
        w.set(edad, "viewPort", w.make("zolvo.geom.Rectangle", {w.num(0), w.num(0), w.num(100), w.num(50)}));
        auto draw = [&](double width, double height) {
            Atom bitmap = w.make("zolvo.display.BitmapData", {w.num(width), w.num(height)});
            return w.raised([&] { w.call(edad, "drawViewPortToBitmapData", {bitmap}); });
        };
        struct Row {
            bool onStage;
            float contentScale;
            double width, height;
            const char* raised;
        };
        const Row rows[] = {
            {false, 1, 100, 50, ""},
            {false, 1, 200, 100, "ArgumentError #2004"},
            {false, 1, 100, 51, "ArgumentError #2004"},
            {true, 1, 200, 100, "ArgumentError #2004"},
            {true, 2, 200, 100, ""},
            {true, 2, 100, 50, ""},
            {true, 2, 150, 75, "ArgumentError #2004"},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height) + " scale " + std::to_string(r.contentScale));
            w.list.scaleFactors().reset();
            w.list.scaleFactors().set(ScaleFactors::kContents, r.contentScale);
            w.set(edad, "stage", r.onStage ? s.stage : kNullObjectAtom);
            EXPECT_EQ(draw(r.width, r.height), r.raised);
        }
    });
}

// What an editor drew into a bitmap: the pixels, and the box and number
// of those of the ink's colour (a channel above 150, the others below 100).
struct Ink {
    std::vector<uint32_t> pixels;
    int count = 0;
    int32_t minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

Ink inkOf(Atom bitmap, int shift)
{
    BitmapDataImpl* b = qorex::atomPointer<BitmapDataObject>(bitmap)->bitmap();
    Ink ink;
    for (int32_t y = 0; y < b->getHeight(); ++y)
        for (int32_t x = 0; x < b->getWidth(); ++x) {
            const uint32_t p = b->row(y)[x];
            ink.pixels.push_back(p);
            bool inked = true;
            for (int channel : {16, 8, 0})
                inked = inked && (channel == shift ? (p >> channel & 0xff) > 150 : (p >> channel & 0xff) < 100);
            if (!inked)
                continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

// drawViewPortToBitmapData draws the overlay editor over the bitmap's
// pixels: its text in its size, weight, colour and alignment, secure entry
// as U+25CF, nothing for an empty text; on a stage with content scale 2
// the bitmap of twice the viewport's size holds the editor at twice the size.
TEST(RadazEdadNatives, TheViewPortIsDrawnIntoTheBitmap)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        // Values of script strings are kept from the collector.
        struct Setup {
            const char* name;
            std::vector<std::pair<const char*, Atom>> set;
            bool onStage = false;
        };
        auto draw = [&](const Setup& setup, int shift = 16) {
            Atom edad = w.make("zolvo.text.RadazEdad");
            const double scale = setup.onStage ? 2 : 1;
            Atom bitmap = kNullObjectAtom;
            EXPECT_EQ(w.raised([&] {
                w.set(edad, "viewPort", w.make("zolvo.geom.Rectangle", {w.num(0), w.num(0), w.num(120), w.num(40)}));
                w.set(edad, "fontSize", w.num(20));
                w.set(edad, "color", w.num(0xff0000));
                w.set(edad, "text", w.str("Hi"));
                for (auto [property, value] : setup.set)
                    w.set(edad, property, value);
                w.list.scaleFactors().reset();
                w.list.scaleFactors().set(ScaleFactors::kContents, float(scale));
                w.set(edad, "stage", setup.onStage ? s.stage : kNullObjectAtom);
                bitmap = w.keep(w.make("zolvo.display.BitmapData", {w.num(120 * scale), w.num(40 * scale), kFalseAtom, w.num(0xffffffff)}));
                w.call(edad, "drawViewPortToBitmapData", {bitmap});
                w.call(edad, "dispose");
            }), "") << setup.name;
            return inkOf(bitmap, shift);
        };
        const Ink plain = draw({"plain", {}});
        EXPECT_GT(plain.count, 30);
        EXPECT_LE(plain.minX, 6) << "left-aligned, two pixels in";
        EXPECT_LT(plain.maxX, 40);
        EXPECT_GE(plain.minY, 2);
        EXPECT_LE(plain.maxY, 26) << "one 20-pixel line";

        const Ink empty = draw({"empty", {{"text", w.keep(w.str(""))}}});
        EXPECT_TRUE(std::all_of(empty.pixels.begin(), empty.pixels.end(), [](uint32_t p) { return p == 0xffffffffu; }))
            << "nothing drawn: the bitmap's own pixels stay";
        const Ink right = draw({"right", {{"textAlign", w.keep(w.str("right"))}}});
        EXPECT_GT(right.minX, 70);
        EXPECT_GE(right.maxX, 110);
        const Ink centre = draw({"center", {{"textAlign", w.keep(w.str("center"))}}});
        EXPECT_GT(centre.minX, 35);
        EXPECT_LT(centre.maxX, 85);
        const Ink large = draw({"size 30", {{"fontSize", w.num(30)}}});
        EXPECT_GT(large.maxY - large.minY, plain.maxY - plain.minY + 4);
        EXPECT_GT(large.maxX - large.minX, plain.maxX - plain.minX + 4);
        EXPECT_GT(draw({"bold", {{"fontWeight", w.keep(w.str("bold"))}}}).count, plain.count + 10);
        const Ink secure = draw({"secure", {{"displayAsPassword", kTrueAtom}}});
        EXPECT_EQ(secure.pixels, draw({"circles", {{"text", w.keep(w.str("\u25cf\u25cf"))}}}).pixels) << "one U+25CF a unit";
        EXPECT_NE(secure.pixels, plain.pixels);
        EXPECT_EQ(draw({"blue", {{"color", w.num(0x0000ff)}}}).count, 0) << "no red";
        EXPECT_EQ(draw({"blue", {{"color", w.num(0x0000ff)}}}, 0).count, plain.count) << "the same glyphs in blue";
        // A phone family is drawn in the stand-in for its styled face (under
        // the project's fonts: Georgia's is DejaVu Serif), not in the
        // fallback a family unknown to fontconfig gets.
        const Ink georgia = draw({"Georgia bold", {{"fontFamily", w.keep(w.str("Georgia"))}, {"fontWeight", w.keep(w.str("bold"))}}});
        EXPECT_EQ(georgia.pixels,
                  draw({"DejaVu Serif bold", {{"fontFamily", w.keep(w.str("DejaVu Serif"))}, {"fontWeight", w.keep(w.str("bold"))}}}).pixels);
        EXPECT_NE(georgia.pixels,
                  draw({"DejaVu Sans bold", {{"fontFamily", w.keep(w.str("DejaVu Sans"))}, {"fontWeight", w.keep(w.str("bold"))}}}).pixels);
        EXPECT_NE(georgia.pixels, draw({"Georgia", {{"fontFamily", w.keep(w.str("Georgia"))}}}).pixels);
        const Ink doubled = draw({"content scale 2", {}, true});
        EXPECT_NEAR(doubled.maxX - doubled.minX, 2 * (plain.maxX - plain.minX), 4);
        EXPECT_NEAR(doubled.maxY - doubled.minY, 2 * (plain.maxY - plain.minY), 4);
    });
}

// The overlay editor held by the stage view's host: focus brings the
// keyboard (activating, focusIn, activate with the keyboard's area), typed
// text passes maxChars and the restrict map, Return sends Enter down and
// up and hides the keyboard with a user-triggered deactivate.
TEST(RadazEdadNatives, AnEditThroughTheOverlayEditor)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        textinput::OverlayTextHost host({0, 0, 400, 300}, 2);
        int textInputStarts = 0, textInputStops = 0;
        host.setTextInputHook([&](bool on) { ++(on ? textInputStarts : textInputStops); });
        setNativeTextHost(&w.core, &host);
        // The stage matrix a player gives its list: twips to sub-pixels.
        const float aa = float(DisplayList::antialiasFactorOf(&w.list));
        render::MATRIX::setScaleFloat(aa / 20, aa / 20, w.list.stageMatrix());
        Atom edad = w.make("zolvo.text.RadazEdad");
        std::string heard;
        Atom recorder = w.listener([&](EventObject* e) {
            const std::string type = w.text(w.get(e->atom(), "type"));
            heard += type;
            if (type.rfind("softKeyboard", 0) == 0)
                heard += " " + w.text(w.get(e->atom(), "triggerType"));
            heard += "\n";
        });
        for (const char* type : {"softKeyboardActivating", "softKeyboardActivate", "softKeyboardDeactivate", "focusIn", "change", "keyDown", "keyUp", "complete"})
            w.call(edad, "addEventListener", {w.str(type), recorder});
        w.set(edad, "viewPort", w.make("zolvo.geom.Rectangle", {w.num(20), w.num(500), w.num(200), w.num(40)}));
        EXPECT_EQ(std::exchange(heard, ""), "") << "off the stage the viewport is only kept";
        w.set(edad, "stage", s.stage);
        EXPECT_EQ(std::exchange(heard, ""), "complete\n") << "addToStage applies the kept viewport";
        // Typing before focus goes nowhere.
        EXPECT_FALSE(host.typeText(u"x"));
        w.call(edad, "assignFocus");
        EXPECT_EQ(std::exchange(heard, ""),
                  "softKeyboardActivating contentTriggered\nfocusIn\nsoftKeyboardActivate contentTriggered\n");
        EXPECT_EQ(textInputStarts, 1);
        // Stage pixels (20, 500, 200, 40) are points (10, 250, 100, 20) at
        // scale 2; the keyboard leaves 180 of 300 points, so the stage pans
        // up by 270 - 180.
        EXPECT_EQ(qorex::atomPointer<RadazEdadObject>(edad)->platformObject()->controller().frame(), (textinput::ViewRect {10, 250, 100, 20}));
        EXPECT_EQ(host.panOffset(), -90);
        EXPECT_EQ(w.get(s.stage, "focus"), w.keep(qorex::atomPointer<RadazEdadObject>(edad)->impl()->atom()));
        // The keyboard is the bottom 40 % of 300 points, in device pixels.
        EXPECT_EQ(w.text(w.call(w.get(s.stage, "softKeyboardRect"), "toString")), "(x=0, y=360, w=800, h=240)");
        w.set(edad, "maxChars", w.num(5));
        EXPECT_TRUE(host.typeText(u"h\u00e9llo"));
        EXPECT_EQ(w.text(w.get(edad, "text")), "h\u00e9llo");
        EXPECT_EQ(std::exchange(heard, ""), "change\n");
        EXPECT_FALSE(host.typeText(u"!")) << "a sixth character";
        EXPECT_EQ(w.text(w.get(edad, "text")), "h\u00e9llo");
        w.set(edad, "maxChars", w.num(0));
        w.set(edad, "restrict", w.str("a-z"));
        EXPECT_FALSE(host.typeText(u"1"));
        EXPECT_TRUE(host.typeText(u"z"));
        EXPECT_EQ(std::exchange(heard, ""), "change\n");
        w.set(edad, "displayAsPassword", kTrueAtom);
        EXPECT_EQ(qorex::atomPointer<RadazEdadObject>(edad)->platformObject()->controller().shownText(), u"\u25cf\u25cf\u25cf\u25cf\u25cf\u25cf");
        EXPECT_TRUE(host.returnKey());
        EXPECT_EQ(std::exchange(heard, ""), "keyDown\nkeyUp\nsoftKeyboardDeactivate userTriggered\n");
        EXPECT_EQ(textInputStops, 1);
        EXPECT_EQ(host.panOffset(), 0) << "the stage is back in its place";
        EXPECT_EQ(w.text(w.call(w.get(s.stage, "softKeyboardRect"), "toString")), "(x=0, y=0, w=0, h=0)");
        EXPECT_FALSE(host.typeText(u"a")) << "the editor resigned";
        // A prevented Enter keeps the editor and the keyboard.
        w.call(edad, "assignFocus");
        heard.clear();
        w.call(edad, "addEventListener", {w.str("keyDown"), w.listener([](EventObject* e) { e->preventDefault(); })});
        EXPECT_TRUE(host.returnKey());
        EXPECT_EQ(std::exchange(heard, ""), "keyDown\nkeyUp\n");
        EXPECT_TRUE(host.typeText(u"q"));
        w.call(edad, "dispose");
        EXPECT_EQ(host.firstResponder(), nullptr);
        setNativeTextHost(&w.core, nullptr);
    });
}

// The overlay host for the world's RadazEdads and the stage matrix a
// player gives its list (twips to sub-pixels, a stage pixel a device
// pixel); answers the anti-alias factor.
float unscaledStageWithHost(DisplayWorld& w, textinput::OverlayTextHost& host)
{
    setNativeTextHost(&w.core, &host);
    const float aa = float(DisplayList::antialiasFactorOf(&w.list));
    render::MATRIX::setScaleFloat(aa / 20, aa / 20, w.list.stageMatrix());
    return aa;
}

// A change of the stage's layout (the display list's notice to the
// stage's children after a resize or a new stage matrix) places the editor
// again over the same viewport through the new matrix; off the stage the
// notice reaches nothing.
TEST(RadazEdadNatives, AStageLayoutChangePlacesTheEditorAgain)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        textinput::OverlayTextHost host({0, 0, 400, 300}, 2);
        const float aa = unscaledStageWithHost(w, host);
        Atom edad = w.make("zolvo.text.RadazEdad");
        int completes = 0;
        w.call(edad, "addEventListener", {w.str("complete"), w.listener([&](EventObject*) { ++completes; })});
        w.set(edad, "viewPort", w.make("zolvo.geom.Rectangle", {w.num(20), w.num(500), w.num(200), w.num(40)}));
        w.set(edad, "stage", s.stage);
        const textinput::RadazEdadPlatform& platform = *qorex::atomPointer<RadazEdadObject>(edad)->platformObject();
        const textinput::RadazEdadCntlr& controller = platform.controller();
        EXPECT_EQ(controller.frame(), (textinput::ViewRect {10, 250, 100, 20}));
        EXPECT_EQ(std::exchange(completes, 0), 1);
        // 12 pixels on a screen of two device pixels a point.
        EXPECT_EQ(platform.pointSize(), 6);
        // Two device pixels a stage pixel down the stage: the font follows
        // the stage's vertical scale.
        render::MATRIX::setScaleFloat(aa / 20, aa / 10, w.list.stageMatrix());
        w.list.onStageChanged();
        EXPECT_NEAR(platform.stageScale(), 2.0, 1e-4);
        EXPECT_EQ(platform.pointSize(), 12);
        EXPECT_EQ(std::exchange(completes, 0), 1);
        // Two device pixels a stage pixel, 10 across the left.
        render::MATRIX::setScaleFloat(aa / 10, aa / 10, w.list.stageMatrix());
        w.list.stageMatrix().tx = int32_t(10 * aa);
        w.list.onStageChanged();
        EXPECT_EQ(controller.frame(), (textinput::ViewRect {25, 500, 200, 40}));
        EXPECT_EQ(std::exchange(completes, 0), 1);
        w.set(edad, "stage", qorex::kNullObjectAtom);
        render::MATRIX::setScaleFloat(aa / 20, aa / 20, w.list.stageMatrix());
        w.list.onStageChanged();
        EXPECT_EQ(completes, 0) << "off the stage";
        w.call(edad, "dispose");
        setNativeTextHost(&w.core, nullptr);
    });
}

// The stage view turning with the keyboard up: the keyboard hides and
// comes up again in the turned bounds, and, as it hid while the view was
// reorienting, the editor asks "softKeyboardActivating" again before its
// "softKeyboardActivate" with the new keyboard; a keyboard that stays up
// through turns only shows again. Without the keyboard, or to the same
// bounds, a turn sends nothing.
TEST(RadazEdadNatives, TheKeyboardComesUpAgainInTheTurnedView)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        textinput::OverlayTextHost host({0, 0, 400, 300}, 2);
        (void)unscaledStageWithHost(w, host);
        Atom edad = w.make("zolvo.text.RadazEdad");
        std::string heard;
        Atom recorder = w.listener([&](EventObject* e) {
            heard += w.text(w.get(e->atom(), "type")) + " " + w.text(w.get(e->atom(), "triggerType")) + "\n";
        });
        for (const char* type : {"softKeyboardActivating", "softKeyboardActivate", "softKeyboardDeactivate"})
            w.call(edad, "addEventListener", {w.str(type), recorder});
        w.set(edad, "viewPort", w.make("zolvo.geom.Rectangle", {w.num(20), w.num(100), w.num(200), w.num(40)}));
        w.set(edad, "stage", s.stage);
        host.turn({0, 0, 300, 400});
        EXPECT_EQ(heard, "") << "no keyboard up";
        w.call(edad, "assignFocus");
        EXPECT_EQ(std::exchange(heard, ""), "softKeyboardActivating contentTriggered\nsoftKeyboardActivate contentTriggered\n");
        EXPECT_EQ(w.text(w.call(w.get(s.stage, "softKeyboardRect"), "toString")), "(x=0, y=480, w=600, h=320)");
        host.turn({0, 0, 300, 400});
        EXPECT_EQ(heard, "") << "the same bounds";
        host.turn({0, 0, 400, 300});
        EXPECT_EQ(std::exchange(heard, ""), "softKeyboardDeactivate contentTriggered\nsoftKeyboardActivating contentTriggered\n"
                                            "softKeyboardActivate contentTriggered\n");
        EXPECT_EQ(w.text(w.call(w.get(s.stage, "softKeyboardRect"), "toString")), "(x=0, y=360, w=800, h=240)");
        EXPECT_TRUE(host.keyboardShown());
        EXPECT_FALSE(host.isReorienting());
        // A later hide that is no turn asks nothing more at the next show.
        host.resignAll();
        w.call(edad, "assignFocus");
        EXPECT_EQ(std::exchange(heard, ""), "softKeyboardDeactivate contentTriggered\nsoftKeyboardActivating contentTriggered\n"
                                            "softKeyboardActivate contentTriggered\n");
        // Where the keyboard stays up through a turn it only shows again in the turned view.
        host.setKeyboardHidesOnTurn(false);
        host.turn({0, 0, 300, 400});
        EXPECT_EQ(std::exchange(heard, ""), "softKeyboardActivate contentTriggered\n");
        EXPECT_EQ(w.text(w.call(w.get(s.stage, "softKeyboardRect"), "toString")), "(x=0, y=480, w=600, h=320)");
        w.call(edad, "dispose");
        setNativeTextHost(&w.core, nullptr);
    });
}

// The first responder as the host paints it over a white frame of the
// host's size: its caret blinks by the clock the shell gives the host (on
// for the first half of each second), and a composition is underlined.
TEST(RadazEdadNatives, TheCaretBlinksByThePlayersClockAndTheCompositionIsUnderlined)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        textinput::OverlayTextHost host({0, 0, 200, 100}, 1);
        int64_t now = 0;
        host.setClock([&] { return now; });
        setNativeTextHost(&w.core, &host);
        const float aa = float(DisplayList::antialiasFactorOf(&w.list));
        render::MATRIX::setScaleFloat(aa / 20, aa / 20, w.list.stageMatrix());
        Atom edad = w.keep(w.make("zolvo.text.RadazEdad"));
        w.set(edad, "viewPort", w.make("zolvo.geom.Rectangle", {w.num(0), w.num(0), w.num(200), w.num(40)}));
        w.set(edad, "fontSize", w.num(20));
        w.set(edad, "color", w.num(0xff0000));
        w.set(edad, "stage", s.stage);
        auto paintAt = [&](int64_t at) {
            now = at;
            Atom bitmap = w.keep(w.make("zolvo.display.BitmapData", {w.num(200), w.num(100), kFalseAtom, w.num(0xffffffff)}));
            host.paintEditors(*qorex::atomPointer<BitmapDataObject>(bitmap)->bitmap()->store());
            return inkOf(bitmap, 16);
        };
        const Ink unfocused = paintAt(0);
        EXPECT_EQ(unfocused.count, 0) << "an empty editor that is not first responder shows nothing";
        w.call(edad, "assignFocus");
        ASSERT_TRUE(host.typeText(u"xab"));
        const Ink on = paintAt(0), off = paintAt(500), onAgain = paintAt(1000);
        EXPECT_GT(on.count, off.count) << "the caret is drawn at 0 ms and not at 500";
        EXPECT_EQ(on.pixels, onAgain.pixels) << "and again at 1000";
        EXPECT_GT(on.maxX, off.maxX) << "the caret stands after the text";
        // The same letters, the last two a composition: a line below them.
        ASSERT_TRUE(host.deleteBackward() && host.deleteBackward());
        ASSERT_TRUE(host.setComposition(u"ab"));
        const Ink composed = paintAt(500);
        EXPECT_EQ(qorex::atomPointer<RadazEdadObject>(edad)->platformObject()->view()->shownText(), u"xab");
        EXPECT_GT(composed.maxY, off.maxY) << "the underline lies below the letters";
        EXPECT_GT(composed.count, off.count);
        EXPECT_EQ(w.text(w.get(edad, "text")), "x") << "a composition is not text";
        ASSERT_TRUE(host.setComposition(u""));
        EXPECT_TRUE(host.typeText(u"ab"));
        EXPECT_EQ(paintAt(500).pixels, off.pixels) << "committed, the letters lose their line";
        w.call(edad, "dispose");
        setNativeTextHost(&w.core, nullptr);
    });
}

// Full screen without interaction, as the shell's stage view reports it:
// the editor reads as not editable and takes no focus; a display-state
// change heard by the impl ends a running edit.
TEST(RadazEdadNatives, FullScreenWithoutInteractionStopsEditing)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        textinput::OverlayTextHost host({0, 0, 400, 300}, 1);
        bool fullScreen = true;
        host.setFullScreenQuery([&] { return fullScreen; });
        setNativeTextHost(&w.core, &host);
        const float aa = float(DisplayList::antialiasFactorOf(&w.list));
        render::MATRIX::setScaleFloat(aa / 20, aa / 20, w.list.stageMatrix());
        Atom edad = w.keep(w.make("zolvo.text.RadazEdad"));
        std::string heard;
        Atom recorder = w.listener([&](EventObject* e) { heard += w.text(w.get(e->atom(), "type")) + "\n"; });
        for (const char* type : {"softKeyboardActivating", "softKeyboardDeactivate", "focusIn"})
            w.call(edad, "addEventListener", {w.str(type), recorder});
        w.set(edad, "viewPort", w.make("zolvo.geom.Rectangle", {w.num(0), w.num(0), w.num(100), w.num(20)}));
        w.set(edad, "stage", s.stage);
        EXPECT_EQ(w.get(edad, "editable"), kFalseAtom);
        w.call(edad, "assignFocus");
        EXPECT_EQ(host.firstResponder(), nullptr);
        EXPECT_EQ(std::exchange(heard, ""), "");
        fullScreen = false;
        EXPECT_EQ(w.get(edad, "editable"), kTrueAtom);
        w.call(edad, "assignFocus");
        EXPECT_EQ(std::exchange(heard, ""), "softKeyboardActivating\nfocusIn\n");
        ASSERT_NE(host.firstResponder(), nullptr);
        auto displayStateChange = [&](bool full) {
            w.call(s.stage, "dispatchEvent",
                   {w.make("zolvo.events.FullScreenEvent", {w.str("fullScreen"), kFalseAtom, kFalseAtom, full ? kTrueAtom : kFalseAtom, kFalseAtom})});
        };
        fullScreen = true;
        displayStateChange(true);
        EXPECT_EQ(host.firstResponder(), nullptr) << "the edit ended";
        EXPECT_EQ(std::exchange(heard, ""), "softKeyboardDeactivate\n");
        EXPECT_FALSE(host.typeText(u"a"));
        fullScreen = false;
        EXPECT_EQ(w.get(edad, "editable"), kFalseAtom) << "until the next display-state change";
        displayStateChange(false);
        EXPECT_EQ(w.get(edad, "editable"), kTrueAtom);
        w.call(edad, "dispose");
        setNativeTextHost(&w.core, nullptr);
    });
}

TEST(RadazEdadNatives, OnlyTheRootPlayerMakesThem)
{
    PlayerFixture fixture;
    TestPlayer* root = fixture.makePlayer();
    TestPlayer* child = fixture.makePlayer(root);
    PlayerEntryGuard::enter(*child, [&] {
        DisplayWorld w(child);
        EXPECT_EQ(w.raised([&] { w.make("zolvo.text.RadazEdad"); }), "IllegalOperationError #3731");
    });
    PlayerEntryGuard::enter(*root, [&] {
        DisplayWorld w(root);
        EXPECT_EQ(w.raised([&] { w.make("zolvo.text.RadazEdad"); }), "");
    });
    delete child;
    delete root;
}

} // namespace
} // namespace coreplayer::test
