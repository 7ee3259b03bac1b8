// The setters of the text engine's formats, justifiers, tab stops and
// content elements through movie code of a bound player (with the
// debugger's messages), and the edits of a group's element tree.

#include "tests/text/script/EngineRun.h"
#include "text/script/ContentNatives.h"
#include "text/script/EngineNatives.h"

#include "scriptblocks/player/ids/EastAsianJustifierIds.h"
#include "scriptblocks/player/ids/ElementFormatIds.h"
#include "scriptblocks/player/ids/FontDescriptionIds.h"
#include "scriptblocks/player/ids/GraphicElementIds.h"
#include "scriptblocks/player/ids/GroupElementIds.h"
#include "scriptblocks/player/ids/SpaceJustifierIds.h"
#include "scriptblocks/player/ids/TabStopIds.h"
#include "scriptblocks/player/ids/TextElementIds.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

// Writes properties and calls methods on text engine objects through movie code, then reads the
// objects back to see what was kept. Every test builds its own EngineRun and does its work inside
// bound.enter. The results come in two shapes: put, roundTrip and invoke give text, with "#<id>"
// for a raised error, while read and result give the atom, which allows a comparison by identity.
// Within a test the steps share objects, so later expectations depend on the writes before them
// and the order of the steps matters.
TEST(EngineSetters, LockedFormatsRefuseEverySetterAndStayLocked)
{
    EngineRun run;
    run.bound.enter([&] {
        Atom format = run.make(classes::ElementFormat::id);
        // The size has to be set before the lock. It differs both from the default 12 and from the
        // 10 tried below, so reading 20 at the end shows that the locked format kept its value.
        EXPECT_EQ(run.put(format, "fontSize", run.number(20)), "");
        EXPECT_EQ(run.put(format, "locked", kTrueAtom), "");
        struct Row {
            const char* name;
            Atom value;
        };
        // Most values here would be accepted by an unlocked format, so the lock alone explains
        // their refusal. The two writes to locked show that it cannot be cleared and that even
        // setting it again raises.
        const Row rows[] = {
            {"fontSize", run.number(10)}, {"alpha", run.number(0.5)}, {"color", run.number(1)},
            {"baselineShift", run.number(1)}, {"trackingLeft", run.number(1)}, {"trackingRight", run.number(1)},
            {"locale", run.text("fr")}, {"kerning", run.text("off")}, {"textRotation", run.text("rotate0")},
            {"ligatureLevel", run.text("none")}, {"typographicCase", run.text("title")},
            {"fontDescription", run.make(classes::FontDescription::id)},
            // Even null and bad words: the lock is checked first.
            {"kerning", kNullObjectAtom}, {"digitCase", run.text("roman")},
            {"locked", kFalseAtom}, {"locked", kTrueAtom},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(run.putWithMessage(format, row.name, row.value),
                      "Error #2184: The ElementFormat object is locked and cannot be modified.");
        }
        EXPECT_EQ(run.get(format, "fontSize"), "20");
        EXPECT_EQ(run.get(format, "locked"), "true");

        // A description given to a format is locked by it.
        Atom description = run.make(classes::FontDescription::id);
        // The name must be written before the description is given away, because the assignment to
        // the format is what locks it.
        Atom other = run.make(classes::ElementFormat::id);
        EXPECT_EQ(run.put(description, "fontName", run.text("Mono")), "");
        EXPECT_EQ(run.put(other, "fontDescription", description), "");
        // "normal" is no accepted word for fontLookup or cffHinting, which would raise #2008 on an
        // open description. Getting #2185 for them too shows that the lock is looked at before the
        // word.
        for (const char* name : {"fontName", "fontWeight", "fontPosture", "fontLookup", "renderingMode", "cffHinting"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(run.putWithMessage(description, name, run.text("normal")),
                      "Error #2185: The FontDescription object is locked and cannot be modified.");
        }
        // The lock cannot be lifted through the property; a script that wants to change the
        // description has to clone it.
        EXPECT_EQ(run.put(description, "locked", kFalseAtom), "#2185");
        EXPECT_EQ(run.get(description, "fontName"), "Mono");
    });
}

TEST(EngineSetters, NullAndUnknownWordsNameTheProperty)
{
    EngineRun run;
    run.bound.enter([&] {
        // One property of one class, with a flag for whether it takes only certain words.
        struct Row {
            uint32_t classId;
            const char* name;
            bool enumerated;   // refuses words outside its table
        };
        // The rows marked false take free text, such as a locale, a font name or a decimal token,
        // or an object in the case of fontDescription. They share the null check but have no table
        // to be checked against.
        const Row rows[] = {
            {classes::ElementFormat::id, "alignmentBaseline", true}, {classes::ElementFormat::id, "breakOpportunity", true},
            {classes::ElementFormat::id, "digitCase", true}, {classes::ElementFormat::id, "digitWidth", true},
            {classes::ElementFormat::id, "dominantBaseline", true}, {classes::ElementFormat::id, "kerning", true},
            {classes::ElementFormat::id, "ligatureLevel", true}, {classes::ElementFormat::id, "textRotation", true},
            {classes::ElementFormat::id, "typographicCase", true}, {classes::ElementFormat::id, "locale", false},
            {classes::ElementFormat::id, "fontDescription", false},
            {classes::FontDescription::id, "cffHinting", true}, {classes::FontDescription::id, "fontLookup", true},
            {classes::FontDescription::id, "fontPosture", true}, {classes::FontDescription::id, "fontWeight", true},
            {classes::FontDescription::id, "renderingMode", true}, {classes::FontDescription::id, "fontName", false},
            {classes::TabStop::id, "alignment", true}, {classes::TabStop::id, "decimalAlignmentToken", false},
            {classes::SpaceJustifier::id, "lineJustification", true},
            {classes::EastAsianJustifier::id, "justificationStyle", true},
            {classes::TextElement::id, "textRotation", true},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // A new object per row keeps a property that wrongly stored a value from affecting the
            // next one.
            Atom object = run.make(row.classId);
            // Null is told apart from an unknown word and comes with its own number. For kerning
            // the two messages are "Error #2007: Parameter kerning must be non-null." and then
            // #2008 for "Bogus".
            EXPECT_EQ(run.putWithMessage(object, row.name, kNullObjectAtom),
                      "Error #2007: Parameter " + std::string(row.name) + " must be non-null.");
            if (row.enumerated) {
                EXPECT_EQ(run.putWithMessage(object, row.name, run.text("Bogus")),
                          "Error #2008: Parameter " + std::string(row.name) + " must be one of the accepted values.");
            }
        }
    });
}

TEST(EngineSetters, NumbersAreClampedCheckedOrStoredAsGiven)
{
    EngineRun run;
    run.bound.enter([&] {
        Atom format = run.make(classes::ElementFormat::id);
        struct Row {
            const char* name;
            double value;
            const char* expected;   // the value read back, or the error
        };
        // NaN is treated differently by property: alpha, fontSize and the trackings turn it into
        // 0, while baselineShift stores it. A size has a lower limit of 0 but no upper one that
        // 1e300 would reach, and negative trackings and shifts are allowed.
        const Row formatRows[] = {
            {"alpha", 1.5, "1"}, {"alpha", -0.2, "0"}, {"alpha", NAN, "0"}, {"alpha", 0.75, "0.75"},
            {"fontSize", 20, "20"}, {"fontSize", -1, "#2004"}, {"fontSize", NAN, "0"}, {"fontSize", 1e300, "1e+300"},
            {"trackingLeft", NAN, "0"}, {"trackingLeft", -2.5, "-2.5"}, {"trackingRight", NAN, "0"},
            {"baselineShift", NAN, "NaN"}, {"baselineShift", -4, "-4"},
        };
        // All rows write to the same format. roundTrip answers with the value read back, or with
        // the error if the write raised.
        for (const Row& row : formatRows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(run.roundTrip(format, row.name, run.number(row.value)), row.expected);
        }
        // A refused size keeps the old one.
        EXPECT_EQ(run.put(format, "fontSize", run.number(30)), "");
        EXPECT_EQ(run.put(format, "fontSize", run.number(-1)), "#2004");
        EXPECT_EQ(run.get(format, "fontSize"), "30");
        // A stored value outside the table reads null (no setter stores one).
        EXPECT_EQ(run.roundTrip(format, "ligatureLevel", run.text("common")), "common");
        // The value goes straight into the object and past the setter, because script code has no
        // way to store a code that lacks a word.
        atomPointer<ElementFormatObject>(format)->storeLigatureLevelForTest(2);
        EXPECT_EQ(run.get(format, "ligatureLevel"), "null");

        // The spacings stay ordered, one step at a time.
        Atom justifier = run.make(classes::SpaceJustifier::id);
        // The rows build on each other and cannot be reordered. From 0.5, 1 and 1.5, an optimum of
        // 2 is refused until the maximum has been raised to 3. With the optimum at 2, a minimum of
        // 2.5 and a maximum of 1.9 would cross it and are refused, but a minimum of exactly 2 is
        // accepted, so equal values count as ordered.
        const Row spacingRows[] = {
            {"optimumSpacing", 2, "#2004"},   // above maximum 1.5
            {"maximumSpacing", 3, "3"},
            {"optimumSpacing", 2, "2"},
            {"minimumSpacing", -0.1, "#2004"},
            {"minimumSpacing", 2.5, "#2004"},   // above optimum
            {"maximumSpacing", 1.9, "#2004"},   // below optimum
            {"optimumSpacing", 0.4, "#2004"},   // below minimum 0.5
            {"minimumSpacing", 2, "2"},
            {"minimumSpacing", NAN, "NaN"},     // passes every comparison
            {"maximumSpacing", NAN, "NaN"},
        };
        for (const Row& row : spacingRows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(run.roundTrip(justifier, row.name, run.number(row.value)), row.expected);
        }
        // The optimum still holds the 2 from the third row: neither the refused 0.4 nor the NaN
        // stored on both sides of it changed it.
        EXPECT_EQ(run.get(justifier, "optimumSpacing"), "2");

        Atom stop = run.make(classes::TabStop::id);
        // A position is refused only when it compares below zero. NaN does not, so it is stored as
        // it is, unlike a font size.
        EXPECT_EQ(run.roundTrip(stop, "position", run.number(-1)), "#2004");
        EXPECT_EQ(run.roundTrip(stop, "position", run.number(NAN)), "NaN");
        EXPECT_EQ(run.roundTrip(stop, "position", run.number(96)), "96");
    });
}

TEST(EngineSetters, AGroupsTextsJoinItsChildrenWithAGraphicAsOneCharacter)
{
    EngineRun run;
    run.bound.enter([&] {
        Atom first = run.textElement("ab");
        Atom graphic = run.make(classes::GraphicElement::id);
        Atom last = run.textElement("c");
        // The raw text is "ab", the graphic's character and "c", so it has length 4 with the
        // graphic at index 2. In text the graphic adds nothing, which leaves "abc". Indices into
        // the two therefore differ after the first graphic.
        Atom group = run.group({first, graphic, last});
        EXPECT_EQ(run.get(group, "elementCount"), "3");
        EXPECT_EQ(run.invoke(run.read(group, "rawText"), "charCodeAt", {run.integer(2)}), "65007");
        EXPECT_EQ(run.get(run.read(group, "rawText"), "length"), "4");
        EXPECT_EQ(run.get(group, "text"), "abc");
        // Joining a group sets the child's groupElement. Both reads give atoms, so this compares
        // the objects themselves and not their text.
        EXPECT_EQ(run.read(first, "groupElement"), group);
        // The child at each index of the raw text.
        const Atom byIndex[] = {first, first, graphic, last};
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(run.result(group, "getElementAtCharIndex", {run.integer(i)}), byIndex[i]) << i;
        // Valid character indices run from 0 to 3; an index equal to the raw length is already out
        // of range. The element index below has the same rule against its count of 3, and an empty
        // group has no valid index at all.
        EXPECT_EQ(run.invoke(group, "getElementAtCharIndex", {run.integer(4)}), "#2006");
        EXPECT_EQ(run.invoke(group, "getElementAtCharIndex", {run.integer(-1)}), "#2006");
        EXPECT_EQ(run.invoke(group, "getElementAt", {run.integer(3)}), "#2006");
        EXPECT_EQ(run.invoke(run.make(classes::GroupElement::id), "getElementAt", {run.integer(0)}), "#2006");
        // getElementIndex finds by identity.
        EXPECT_EQ(run.invoke(group, "getElementIndex", {graphic}), "1");
        EXPECT_EQ(run.invoke(group, "getElementIndex", {last}), "2");
        // This is a new element with the same text as the last child. It is not found, which a
        // comparison by text would have got wrong.
        EXPECT_EQ(run.invoke(group, "getElementIndex", {run.textElement("c")}), "-1");
        EXPECT_EQ(run.invoke(group, "getElementIndex", {kNullObjectAtom}), "-1");
        // An empty vector keeps the children; null clears them.
        EXPECT_EQ(run.invoke(group, "setElements", {run.vectorOf({})}), "undefined");
        EXPECT_EQ(run.get(group, "elementCount"), "3");
        EXPECT_EQ(run.invoke(group, "setElements", {kNullObjectAtom}), "undefined");
        EXPECT_EQ(run.get(group, "elementCount"), "0");
    });
}

TEST(EngineSetters, SplitMergeGroupAndUngroupKeepEveryElement)
{
    EngineRun run;
    run.bound.enter([&] {
        Atom hello = run.textElement("hello");
        Atom group = run.group({hello});
        // The split element keeps the second part; the first goes before it.
        EXPECT_EQ(run.result(group, "splitTextElement", {run.integer(0), run.integer(2)}), hello);
        EXPECT_EQ(run.get(hello, "text"), "llo");
        EXPECT_EQ(run.get(group, "elementCount"), "2");
        EXPECT_EQ(run.get(run.result(group, "getElementAt", {run.integer(0)}), "text"), "he");
        // Child 1 is now "llo" with length 3, and a cut at 3 is refused, so the position must lie
        // below the length. In the next call it is the element index 2 that is out of range for
        // two children.
        EXPECT_EQ(run.invoke(group, "splitTextElement", {run.integer(1), run.integer(3)}), "#2006");
        EXPECT_EQ(run.invoke(group, "splitTextElement", {run.integer(2), run.integer(0)}), "#2006");

        Atom a = run.textElement("ab");
        Atom b = run.textElement("cd");
        Atom c = run.textElement("ef");
        Atom graphic = run.make(classes::GraphicElement::id);
        Atom texts = run.group({a, b, c, graphic});
        // The end index is exclusive: 2 to 4 covers the third text and the graphic, and a graphic
        // cannot be merged. That and the empty range 3 to 3 give #2004, while a reversed range
        // gives #2006.
        EXPECT_EQ(run.invoke(texts, "mergeTextElements", {run.integer(2), run.integer(4)}), "#2004");
        EXPECT_EQ(run.invoke(texts, "mergeTextElements", {run.integer(3), run.integer(3)}), "#2004");
        EXPECT_EQ(run.invoke(texts, "mergeTextElements", {run.integer(2), run.integer(1)}), "#2006");
        // Refused merges must leave the group untouched, and the successful merge below relies on
        // all four children being there.
        EXPECT_EQ(run.get(texts, "elementCount"), "4");
        // The first element of the range survives and takes in the others: "ab" + "cd" + "ef".
        // Three children become one, so 4 - 3 + 1 = 2 remain, and the absorbed two no longer
        // belong to a group.
        EXPECT_EQ(run.result(texts, "mergeTextElements", {run.integer(0), run.integer(3)}), a);
        EXPECT_EQ(run.get(a, "text"), "abcdef");
        EXPECT_EQ(run.get(texts, "elementCount"), "2");
        EXPECT_EQ(run.read(b, "groupElement"), kNullObjectAtom);
        EXPECT_EQ(run.read(c, "groupElement"), kNullObjectAtom);

        // Grouping makes one child of a range; ungrouping puts it back.
        Atom x = run.textElement("x");
        Atom y = run.textElement("y");
        Atom z = run.textElement("z");
        Atom outer = run.group({x, y, z});
        // The range 1 to 3 moves y and z into a new group, which takes their place as child 1. The
        // outer group then has x and the inner group, and its text still reads "xyz" because a
        // group's text includes that of nested groups.
        Atom inner = run.result(outer, "groupElements", {run.integer(1), run.integer(3)});
        EXPECT_EQ(run.get(outer, "elementCount"), "2");
        EXPECT_EQ(run.get(inner, "elementCount"), "2");
        EXPECT_EQ(run.read(y, "groupElement"), inner);
        EXPECT_EQ(run.read(inner, "groupElement"), outer);
        EXPECT_EQ(run.get(outer, "text"), "xyz");
        // An empty range gives #2006 here, whereas mergeTextElements answers one with #2004. The
        // call after it names child 0, which is a text and not a group.
        EXPECT_EQ(run.invoke(outer, "groupElements", {run.integer(2), run.integer(2)}), "#2006");
        EXPECT_EQ(run.invoke(outer, "ungroupElements", {run.integer(0)}), "#2004");
        // The children return to the position of their group, with outer as their groupElement
        // again. The emptied inner group is detached, so the count goes from 2 to 3.
        EXPECT_EQ(run.invoke(outer, "ungroupElements", {run.integer(1)}), "undefined");
        EXPECT_EQ(run.get(outer, "elementCount"), "3");
        EXPECT_EQ(run.read(z, "groupElement"), outer);
        EXPECT_EQ(run.read(inner, "groupElement"), kNullObjectAtom);
        EXPECT_EQ(run.get(outer, "text"), "xyz");

        // replaceElements answers what it removed, detached.
        Atom w = run.textElement("w");
        // The range 0 to 1 holds only x. It comes back in a vector of length 1, and w takes its
        // index, so the text becomes "wyz".
        Atom removed = run.result(outer, "replaceElements", {run.integer(0), run.integer(1), run.vectorOf({w})});
        EXPECT_EQ(run.get(removed, "length"), "1");
        EXPECT_EQ(run.read(x, "groupElement"), kNullObjectAtom);
        EXPECT_EQ(run.get(outer, "text"), "wyz");
        // A reversed range raises before anything is changed, as the unchanged text shows.
        EXPECT_EQ(run.invoke(outer, "replaceElements", {run.integer(2), run.integer(1), run.vectorOf({})}), "#2006");
        EXPECT_EQ(run.get(outer, "text"), "wyz");
    });
}

TEST(EngineSetters, UnacceptableElementVectorsAndRotationsAreRefused)
{
    EngineRun run;
    run.bound.enter([&] {
        Atom owner = run.group({run.textElement("a")});
        // The element is fetched back from its group so that the row below has one that surely has
        // an owner.
        Atom taken = run.result(owner, "getElementAt", {run.integer(0)});
        Atom target = run.make(classes::GroupElement::id);
        Atom twice = run.textElement("t");
        struct Row {
            const char* what;
            Atom vector;
        };
        // The vectors are built once, before either method is tried, and each has a single reason
        // to be refused.
        const Row rows[] = {
            {"a null entry", run.vectorOf({kNullObjectAtom})},
            {"the group itself", run.vectorOf({target})},
            {"a child of another group", run.vectorOf({taken})},
            {"the same element twice", run.vectorOf({twice, twice})},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(run.invoke(target, "setElements", {row.vector}), "#2004");
            // The range 0 to 0 is valid in an empty group and only inserts, so the refusal can
            // come from nothing but the vector.
            EXPECT_EQ(run.invoke(target, "replaceElements", {run.integer(0), run.integer(0), row.vector}), "#2004");
            // The whole vector is judged before any of it is attached. With the same element given
            // twice, the first entry must not be left behind in the group.
            EXPECT_EQ(run.get(target, "elementCount"), "0");
        }
        EXPECT_EQ(run.read(taken, "groupElement"), owner);

        // A rotated text under a group forbids any rotation of the group.
        Atom rotated = run.textElement("r");
        // The rotation is set while the text is still free. A group can be built around a rotated
        // text; it is the group's own rotation that is blocked afterwards.
        EXPECT_EQ(run.put(rotated, "textRotation", run.text("rotate90")), "");
        Atom holder = run.group({rotated});
        // rotate0 is refused like rotate180, so the requested value makes no difference once a
        // rotated text lies below the group.
        EXPECT_EQ(run.put(holder, "textRotation", run.text("rotate0")), "#2004");
        EXPECT_EQ(run.put(holder, "textRotation", run.text("rotate180")), "#2004");
        // Inside a rotated group no child may change its rotation.
        Atom child = run.textElement("c");
        Atom turned = run.group({child});
        EXPECT_EQ(run.put(turned, "textRotation", run.text("rotate270")), "");
        // The child already has rotate0, its default, and writing that same value is still
        // refused.
        EXPECT_EQ(run.put(child, "textRotation", run.text("rotate0")), "#2004");
        // Nor may a rotated text join it.
        Atom another = run.textElement("d");
        EXPECT_EQ(run.put(another, "textRotation", run.text("rotate90")), "");
        // The range 1 to 1 is the end of a group with one child, so this would append. The count
        // below shows that the rotated text was not added.
        EXPECT_EQ(run.invoke(turned, "replaceElements", {run.integer(1), run.integer(1), run.vectorOf({another})}),
                  "#2004");
        EXPECT_EQ(run.get(turned, "elementCount"), "1");
        // The same call succeeds with an unrotated text, which shows that the rotation caused the
        // refusal above and not the turned group as such. Nothing was replaced, so the returned
        // vector is empty and its text is "".
        Atom plain = run.textElement("e");
        EXPECT_EQ(run.invoke(turned, "replaceElements", {run.integer(1), run.integer(1), run.vectorOf({plain})}),
                  "");
        EXPECT_EQ(run.get(turned, "text"), "ce");
    });
}

} // namespace
} // namespace coreplayer::test
