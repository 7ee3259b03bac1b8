// The one-field native accessors the generator writes from [field]
// declarations, called through the bindings as movie code would: each
// setter's value reads back through its getter, and the rows with a rule of
// their own (a clamped frame rate, a copied hot spot, the cancelable check
// of preventDefault, two bits of one flags word, a bevel's highlight in the
// shadow's storage).

#include "player/filters/script/FilterObjects.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <cmath>

namespace coreplayer::test {
namespace {

using qorex::Atom;

TEST(FieldAccessors, SettersReadBackThroughTheirGetters)
{
    DisplayWorld::run([](DisplayWorld& w) {
        auto event = [&](const char* className) { return w.make(className, {w.str("t")}); };
        Atom bytes = w.make("zolvo.utils.ByteArray");
        Atom shaderData = w.make("ShaderData", {bytes});
        Atom shader = w.make("Shader");
        Atom values = w.make("Array", {w.num(1), w.num(2)});
        Atom bitmap = w.make("BitmapData", {w.num(2), w.num(2)});
        Atom plain = w.make("Object");
        const struct {
            const char* className;
            Atom object;
            const char* property;
            Atom value;
            // null: the getter answers the very object set
            const char* reads;
        } rows[] = {
            {"MouseEvent", event("zolvo.events.MouseEvent"), "localX", w.num(1.5), "1.5"},
            {"MouseEvent", event("zolvo.events.MouseEvent"), "localY", w.num(-2), "-2"},
            {"MouseEvent", event("zolvo.events.MouseEvent"), "movementX", w.num(3), "3"},
            {"MouseEvent", event("zolvo.events.MouseEvent"), "movementY", w.num(4.25), "4.25"},
            {"TouchEvent", event("zolvo.events.TouchEvent"), "localX", w.num(7), "7"},
            {"TouchEvent", event("zolvo.events.TouchEvent"), "localY", w.num(-8.5), "-8.5"},
            {"GestureEvent", event("zolvo.events.GestureEvent"), "localX", w.num(9), "9"},
            {"GestureEvent", event("zolvo.events.GestureEvent"), "localY", w.num(10), "10"},
            {"PressAndTapGestureEvent", event("zolvo.events.PressAndTapGestureEvent"), "tapLocalX", w.num(11), "11"},
            {"PressAndTapGestureEvent", event("zolvo.events.PressAndTapGestureEvent"), "tapLocalY", w.num(12), "12"},
            {"KeyboardEvent", event("zolvo.events.KeyboardEvent"), "charCode", w.num(65), "65"},
            {"KeyboardEvent", event("zolvo.events.KeyboardEvent"), "charCode", w.num(-1), "4294967295"},
            {"KeyboardEvent", event("zolvo.events.KeyboardEvent"), "ctrlKey", qorex::kTrueAtom, "true"},
            {"KeyboardEvent", event("zolvo.events.KeyboardEvent"), "altKey", qorex::kTrueAtom, "true"},
            {"KeyboardEvent", event("zolvo.events.KeyboardEvent"), "shiftKey", qorex::kTrueAtom, "true"},
            {"KeyboardEvent", event("zolvo.events.KeyboardEvent"), "commandKey", qorex::kTrueAtom, "true"},
            {"Sprite", w.make("Sprite"), "doubleClickEnabled", qorex::kTrueAtom, "true"},
            {"Sprite", w.make("Sprite"), "mouseEnabled", qorex::kFalseAtom, "false"},
            {"Sprite", w.make("Sprite"), "mouseChildren", qorex::kFalseAtom, "false"},
            {"Sprite", w.make("Sprite"), "needsSoftKeyboard", qorex::kTrueAtom, "true"},
            {"Sprite", w.make("Sprite"), "metaData", plain, nullptr},
            {"MouseCursorData", w.make("zolvo.ui.MouseCursorData"), "frameRate", w.num(12), "12"},
            // A negative rate is stored as 0; NaN as it is.
            {"MouseCursorData", w.make("zolvo.ui.MouseCursorData"), "frameRate", w.num(-5), "0"},
            {"MouseCursorData", w.make("zolvo.ui.MouseCursorData"), "frameRate", w.num(NAN), "NaN"},
            {"Shader", w.make("Shader"), "data", shaderData, nullptr},
            {"Shader", w.make("Shader", {bytes}), "data", qorex::kNullObjectAtom, "null"},
            {"ShaderParameter", w.make("ShaderParameter"), "value", values, nullptr},
            {"ShaderInput", w.make("ShaderInput"), "input", bitmap, nullptr},
            // Sizes are stored without a range check.
            {"ShaderInput", w.make("ShaderInput"), "width", w.num(-5), "-5"},
            {"ShaderInput", w.make("ShaderInput"), "height", w.num(70000), "70000"},
            {"ShaderJob", w.make("ShaderJob"), "shader", shader, nullptr},
            {"ShaderJob", w.make("ShaderJob"), "width", w.num(-3), "-3"},
            {"ShaderJob", w.make("ShaderJob"), "height", w.num(9), "9"},
            {"SimpleButton", w.make("SimpleButton"), "upState", w.make("Shape"), nullptr},
            {"SimpleButton", w.make("SimpleButton"), "overState", w.make("Shape"), nullptr},
            {"SimpleButton", w.make("SimpleButton"), "downState", w.make("Sprite"), nullptr},
            {"SimpleButton", w.make("SimpleButton"), "hitTestState", w.make("Shape"), nullptr},
            {"SimpleButton", w.make("SimpleButton"), "hitTestState", qorex::kNullObjectAtom, "null"},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.className) + "." + row.property);
            w.set(row.object, row.property, row.value);
            if (row.reads)
                EXPECT_EQ(w.text(w.get(row.object, row.property)), row.reads);
            else
                EXPECT_EQ(w.get(row.object, row.property), row.value);
        }
    });
}

TEST(FieldAccessors, GettersReadWhatTheNativeSideStored)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // The constructor's arguments, stored by the native side, are what
        // the field getters read.
        Atom shader = w.make("Shader");
        Atom job = w.make("ShaderJob", {shader, qorex::kNullObjectAtom, w.num(4), w.num(5)});
        EXPECT_EQ(w.get(job, "shader"), shader);
        EXPECT_EQ(w.text(w.get(job, "width")) + "x" + w.text(w.get(job, "height")), "4x5");
        // The byte code setter makes the Shader's data.
        Atom coded = w.make("Shader", {w.make("zolvo.utils.ByteArray")});
        EXPECT_EQ(w.text(w.get(coded, "data")), "[object ShaderData]");

        // Fresh records: empty references read null, numbers 0.
        const struct {
            const char* className;
            const char* property;
            const char* reads;
        } fresh[] = {
            {"ShaderInput", "input", "null"},  {"ShaderInput", "channels", "0"}, {"ShaderInput", "index", "0"},
            {"ShaderParameter", "value", "null"}, {"ShaderParameter", "index", "0"}, {"Shader", "data", "null"},
            {"Sprite", "metaData", "null"},    {"Sprite", "mouseEnabled", "true"}, {"Sprite", "mouseChildren", "true"},
        };
        for (const auto& row : fresh) {
            SCOPED_TRACE(std::string(row.className) + "." + row.property);
            EXPECT_EQ(w.text(w.get(w.make(row.className), row.property)), row.reads);
        }

        // The button's constructor stores its states through the setters.
        Atom up = w.make("Shape"), hit = w.make("Shape");
        Atom button = w.make("SimpleButton", {up, qorex::kNullObjectAtom, qorex::kNullObjectAtom, hit});
        EXPECT_EQ(w.get(button, "upState"), up);
        EXPECT_EQ(w.get(button, "hitTestState"), hit);

        // mouseChildren's bit is the one the node's hit tests read.
        Atom sprite = w.make("Sprite");
        w.set(sprite, "mouseChildren", qorex::kFalseAtom);
        EXPECT_FALSE(w.object(sprite)->hasFlag(DisplayObject::kMouseChildren));
        EXPECT_TRUE(w.object(sprite)->hasFlag(DisplayObject::kMouseEnabled));
    });
}

TEST(FieldAccessors, RowsWithRulesOfTheirOwn)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // preventDefault sets the flag only on a cancelable event.
        for (const bool cancelable : {false, true}) {
            Atom e = w.make("zolvo.events.Event", {w.str("e"), qorex::kTrueAtom, cancelable ? qorex::kTrueAtom : qorex::kFalseAtom});
            EXPECT_EQ(w.text(w.get(e, "bubbles")), "true");
            EXPECT_EQ(w.text(w.get(e, "cancelable")), cancelable ? "true" : "false");
            EXPECT_EQ(w.text(w.get(e, "eventPhase")), "2");
            w.call(e, "preventDefault");
            EXPECT_EQ(w.text(w.call(e, "isDefaultPrevented")), cancelable ? "true" : "false");
        }

        // mouseEnabled and doubleClickEnabled are two bits of one flags word:
        // each setter leaves the other's bit alone.
        Atom sprite = w.make("Sprite");
        w.set(sprite, "doubleClickEnabled", qorex::kTrueAtom);
        w.set(sprite, "mouseEnabled", qorex::kFalseAtom);
        EXPECT_EQ(w.text(w.get(sprite, "doubleClickEnabled")), "true");
        EXPECT_EQ(w.text(w.get(sprite, "mouseEnabled")), "false");
        w.set(sprite, "doubleClickEnabled", qorex::kFalseAtom);
        w.set(sprite, "mouseEnabled", qorex::kTrueAtom);
        EXPECT_EQ(w.text(w.get(sprite, "doubleClickEnabled")), "false");
        EXPECT_EQ(w.text(w.get(sprite, "mouseEnabled")), "true");
        // The flag the node's hit tests read is the one the getter reads.
        EXPECT_TRUE(w.object(sprite)->hasFlag(DisplayObject::kMouseEnabled));

        // A bevel's highlight is the storage of the shadow colour and alpha.
        Atom bevel = w.make("zolvo.filters.BevelFilter");
        w.set(bevel, "highlightColor", w.num(0x123456));
        w.set(bevel, "highlightAlpha", w.num(0.25));
        auto* shadow = static_cast<qorex::ShadowFilterObject*>(qorex::atomPointer<qorex::OxmObject>(bevel));
        EXPECT_EQ(shadow->get_color(), 0x123456u);
        // Alpha is kept as a byte.
        EXPECT_NEAR(shadow->get_alpha(), 0.25, 1.0 / 255);
        EXPECT_EQ(shadow->get_alpha(), w.number(bevel, "highlightAlpha"));
        shadow->set_color(0xABCDEF);
        EXPECT_EQ(w.text(w.get(bevel, "highlightColor")), std::to_string(0xABCDEF));

        // The local position a setter stores is the one the event's own
        // string form reports.
        Atom mouse = w.make("zolvo.events.MouseEvent", {w.str("m")});
        w.set(mouse, "localX", w.num(6));
        EXPECT_NE(w.text(w.call(mouse, "toString")).find("localX=6 "), std::string::npos);

        // The hot spot is copied in and out.
        Atom cursor = w.make("zolvo.ui.MouseCursorData");
        Atom point = w.make("zolvo.geom.Point", {w.num(3), w.num(4)});
        w.set(cursor, "hotSpot", point);
        w.set(point, "x", w.num(9));
        Atom spot = w.get(cursor, "hotSpot");
        EXPECT_EQ(w.text(w.get(spot, "x")) + "," + w.text(w.get(spot, "y")), "3,4");
        EXPECT_NE(spot, w.get(cursor, "hotSpot"));
        EXPECT_EQ(w.raised([&] { w.set(cursor, "hotSpot", qorex::kNullObjectAtom); }), "TypeError #2007");
    });
}

} // namespace
} // namespace coreplayer::test
