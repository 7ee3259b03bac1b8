// The one-field native accessors the generator writes from [field]
// declarations, called through the bindings as movie code would: each
// setter's value reads back through its getter, and the rows with a rule of
// their own (a clamped frame rate, a copied hot spot, the cancelable check
// of preventDefault, two bits of one flags word).

#include "tests/player/display/objects/DisplayWorld.h"

#include <cmath>

namespace coreplayer::test {
namespace {

using qorex::Atom;

TEST(FieldAccessors, SettersReadBackThroughTheirGetters)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const struct {
            const char* className;
            const char* property;
            Atom value;
            const char* reads;
        } rows[] = {
            {"zolvo.events.MouseEvent", "localX", w.num(1.5), "1.5"},
            {"zolvo.events.MouseEvent", "localY", w.num(-2), "-2"},
            {"zolvo.events.MouseEvent", "movementX", w.num(3), "3"},
            {"zolvo.events.MouseEvent", "movementY", w.num(4.25), "4.25"},
            {"zolvo.events.TouchEvent", "localX", w.num(7), "7"},
            {"zolvo.events.TouchEvent", "localY", w.num(-8.5), "-8.5"},
            {"zolvo.events.GestureEvent", "localX", w.num(9), "9"},
            {"zolvo.events.GestureEvent", "localY", w.num(10), "10"},
            {"zolvo.events.PressAndTapGestureEvent", "tapLocalX", w.num(11), "11"},
            {"zolvo.events.PressAndTapGestureEvent", "tapLocalY", w.num(12), "12"},
            {"zolvo.events.KeyboardEvent", "charCode", w.num(65), "65"},
            {"zolvo.events.KeyboardEvent", "charCode", w.num(-1), "4294967295"},
            {"zolvo.events.KeyboardEvent", "ctrlKey", qorex::kTrueAtom, "true"},
            {"zolvo.events.KeyboardEvent", "altKey", qorex::kTrueAtom, "true"},
            {"zolvo.events.KeyboardEvent", "shiftKey", qorex::kTrueAtom, "true"},
            {"zolvo.events.KeyboardEvent", "commandKey", qorex::kTrueAtom, "true"},
            {"Sprite", "doubleClickEnabled", qorex::kTrueAtom, "true"},
            {"Sprite", "mouseEnabled", qorex::kFalseAtom, "false"},
            {"Sprite", "needsSoftKeyboard", qorex::kTrueAtom, "true"},
            {"zolvo.ui.MouseCursorData", "frameRate", w.num(12), "12"},
            // A negative rate is stored as 0; NaN as it is.
            {"zolvo.ui.MouseCursorData", "frameRate", w.num(-5), "0"},
            {"zolvo.ui.MouseCursorData", "frameRate", w.num(NAN), "NaN"},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.className) + "." + row.property);
            const bool event = std::string(row.className).find(".events.") != std::string::npos;
            Atom object = event ? w.make(row.className, {w.str("t")}) : w.make(row.className);
            w.set(object, row.property, row.value);
            EXPECT_EQ(w.text(w.get(object, row.property)), row.reads);
        }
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
