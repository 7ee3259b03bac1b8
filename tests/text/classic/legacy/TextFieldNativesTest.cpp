// Class 104 on movies with one edit text "t" at timeline depth 1: the
// field's script object (reached by path from the root clip), its
// accessors and methods, createTextField and removeTextField, and the font
// list against the device families and the configuration that disables
// their enumeration.

#include "legacy/natives/StyleSheetNatives.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/actions/ActionsCallPath.h"
#include "player/display/clipnatives/ClipNatives.h"
#include "player/display/list/NodeScriptTimeline.h"
#include "player/display/runner/ScriptThread.h"
#include "tests/text/classic/FieldTestSupport.h"
#include "text/classic/fonts/DeviceFonts.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/format/TextFormatRecord.h"
#include "text/classic/legacy/TextFieldNatives.h"
#include "text/classic/legacy/TextFormatNatives.h"
#include "text/classic/view/FieldRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using text::RichEdit;
using text::TextFormatRecord;

// The instance name "t" is what the tests use to reach the field as a member of the root clip.
// Tests that need other contents pass their own lines to FieldWorld.
constexpr const char* kOneField =
    "DefineEditText id=3 bounds=0,4000,0,400 font=1 height=240 flags=0x20\nPlaceObject depth=1 id=3 name=\"t\"\n";

// The object a value names: a clip reference's through its handle.
ScriptObject* objectOf(const ScriptAtom& value)
{
    // Asked first, because a clip or field is held through a handle that is resolved on each use,
    // not as a plain object value.
    if (legacy::ScriptObjectHandle* handle = value.value().clipHandle())
        return handle->resolve();
    return value.value().objectValue();
}

// The accessor ids of a property name.
int32_t getterOf(std::string_view name)
{
    // Each name owns two ids in a row, the getter at 2k + 1 and the setter right after it: the
    // first name has 1 and 2, the second 3 and 4. The comparison is exact, so "maxscroll" must be
    // spelled as in the list.
    for (size_t k = 0; k < TextFieldNatives::kAccessorNames.size(); ++k)
        if (name == TextFieldNatives::kAccessorNames[k])
            return int32_t(2 * k + 1);
    ADD_FAILURE() << "no accessor " << name;
    // ASSERT macros need a function that returns void, so an unknown name is recorded as a failure
    // and the caller goes on with an id that belongs to no name.
    return -1;
}

// A movie of 'version' with its field "t", the player's classes 104 and
// 110 and the global TextField and TextFormat classes as the library
// binds them.
struct FieldWorld {
    // The version and the case rule are set before any name is stored in the heap. The classes
    // must exist before a test asks for the field's object, as that object takes its prototype
    // from the global TextField.
    explicit FieldWorld(int32_t version, const std::string& lines = kOneField) : movie(version, lines)
    {
        heap().setContentVersion(version);
        heap().setCaseSensitive(false);
        defineClass("TextField", natives);
        defineClass("TextFormat", formats);
        movie.clips.setNodeClass(kCharEditText, "TextField");
    }

    void defineClass(const char* name, legacy::NativeHandler& handler)
    {
        // The function is made for the handler's index 0 and gets an empty prototype object. The
        // accessors are not put there here; the first test finds them working on it once the
        // field's object has been made.
        ScriptObject* function = heap().makeNativeFunction(&handler, 0);
        function->setMemberByName("prototype", ScriptAtom::object(heap().makeObject()));
        heap().global()->setMemberByName(name, ScriptAtom::object(function));
    }

    legacy::ScriptHeap& heap() { return movie.player()->legacyHeap(); }
    // A movie made from empty lines has no node, and this answers null for it. rootClip and field
    // use the node unchecked, so tests assert the node before calling them.
    ScriptThread* root() { return movie.node ? LegacyClips::timelineOf(movie.node->parent()) : nullptr; }
    ScriptObject* rootClip() { return movie.clips.clipOf(movie.node->parent()); }
    // "t" as a member of the root clip, the way a path reaches it.
    ScriptObject* fieldObject() { return objectOf(rootClip()->getMember("t")); }
    RichEdit* field() { return fields.fieldOf(*movie.node); }

    ScriptAtom number(double v)
    {
        ScriptAtom a;
        a.setNumber(heap(), v);
        return a;
    }
    ScriptAtom text(std::string_view s) { return heap().string(s); }
    // The value as text; "(undefined)" for undefined.
    std::string str(const ScriptAtom& v) { return v.isUndefined() ? "(undefined)" : legacy::atomToCString(v, heap().rules()); }

    // Runs the native by its id without looking up a function on the object, so a test can pass
    // any self, even null or an object of the wrong kind.
    ScriptAtom call(ScriptObject* self, int32_t id, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        legacy::NativeCall c {heap(), self, id, args, result};
        natives.call(c);
        return result;
    }
    ScriptAtom get(std::string_view name) { return call(fieldObject(), getterOf(name)); }
    // The setter's id follows the getter's, so the name is looked up once and 1 is added.
    void set(std::string_view name, ScriptAtom value) { call(fieldObject(), getterOf(name) + 1, {value}); }
    // A TextFormat object with bold set.
    ScriptAtom boldFormat()
    {
        ScriptObject* object = legacy::constructGlobalByName(heap(), "TextFormat", heap().makeObject());
        TextFormatRecord* record = TextFormatNatives::recordOf(ScriptAtom::object(object));
        EXPECT_NE(record, nullptr);
        if (record) {
            record->bold = 1;
            // A value counts only when it is marked as set. Without this mark the format would
            // hold bold = 1 and still say nothing about bold, and setting it on a range would
            // leave the text alone.
            record->set(TextFormatRecord::kBold, true);
        }
        return ScriptAtom::object(object);
    }
    // Whether the format 'result' holds says bold, not bold or neither.
    std::string boldOf(const ScriptAtom& result)
    {
        const TextFormatRecord* record = TextFormatNatives::recordOf(result);
        if (!record)
            return "no format";
        // "null" stands for a format that leaves bold open, as a range with both bold and plain
        // characters gives. "no format" means that the value holds no format record at all.
        return !record->has(TextFormatRecord::kBold) ? "null" : record->bold ? "true" : "false";
    }

    // The order of these members matters: each is built from the ones above it, and they are
    // destroyed in reverse, so the natives go before the registry and formats they refer to, and
    // the movie goes last.
    FieldMovie movie;
    text::FieldRegistry fields {movie.player()->gc()};
    TextFormatNatives formats {movie.player()->gc(), movie.player(), [] { return false; }};
    ClipNatives clipNatives {movie.clips};
    TextFieldNatives natives {*movie.player(), movie.clips, clipNatives, fields, formats};
};

class LegacyTextFieldTest : public FieldTest { };

TEST_F(LegacyTextFieldTest, AnEditTextHasOneTextFieldObjectThatNamesItsNode)
{
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    ScriptObject* object = w.fieldObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->kind(), TextFieldNatives::kTextFieldKind);
    EXPECT_EQ(LegacyClips::nodeOf(object), w.movie.node);
    // A clip reference, found again as the same object; no timeline of its own.
    ScriptAtom value = w.rootClip()->getMember("t");
    EXPECT_TRUE(value.isMovieClip());
    // Compares pointers: a second lookup of "t" must find the object already made and not build
    // another, or script properties stored on the first would be lost.
    EXPECT_EQ(w.fieldObject(), object);
    EXPECT_EQ(LegacyClips::timelineOf(object), nullptr);
    // The class's prototype, with the accessors installed once, and a
    // listener list holding the field.
    ScriptObject* proto = w.heap().global()->getMember("TextField").objectValue()->getMember("prototype").objectValue();
    EXPECT_EQ(object->getProto(), proto);
    ScriptObject* listeners = object->getMember("_listeners").objectValue();
    ASSERT_NE(listeners, nullptr);
    EXPECT_EQ(objectOf(listeners->getElement(0)), object);
    // Reads go through the prototype's accessors to the field.
    w.field()->importHtml("abc", false);
    EXPECT_EQ(w.str(object->getMember("text")), "abc");
    EXPECT_EQ(legacy::atomToNumber(object->getMember("length")), 3);
}

TEST_F(LegacyTextFieldTest, PropertiesReadBackAsTheFieldStoresThem)
{
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    struct Case {
        const char* property;
        ScriptAtom value;
        std::string reads;
    };
    // The rows run in order on one field and some lean on those before: "middle" turns an earlier
    // "center" into "none", and length reads 11 because "Hello there" was just stored and the 99
    // is ignored. Colours keep 24 bits, so -1 reads back as 0xffffff, which is 16777215.
    const std::vector<Case> cases = {
        {"autoSize", ScriptAtom::boolean(true), "left"},
        {"autoSize", w.text("CENTER"), "center"},
        {"autoSize", w.text("middle"), "none"},
        {"autoSize", w.text("right"), "right"},
        {"autoSize", ScriptAtom::boolean(false), "none"},
        {"type", w.text("DYNAMIC"), "dynamic"},
        {"type", w.text("other"), "dynamic"},
        {"type", w.text("input"), "input"},
        {"selectable", ScriptAtom::boolean(false), "false"},
        {"selectable", ScriptAtom::boolean(true), "true"},
        {"border", ScriptAtom::boolean(true), "true"},
        {"background", w.number(1), "true"},
        {"maxChars", w.number(5), "5"},
        {"maxChars", ScriptAtom::null(), "null"},
        {"textColor", w.number(0x123456), "1193046"},
        {"textColor", w.number(-1), "16777215"},
        {"borderColor", w.number(0xff00ff), "16711935"},
        {"tabIndex", w.number(3.9), "3"},
        {"tabIndex", ScriptAtom::null(), "(undefined)"},
        {"text", w.text("Hello there"), "Hello there"},
        {"length", w.number(99), "11"},
        {"restrict", w.text("a-z"), "a-z"},
        {"restrict", ScriptAtom::null(), "null"},
        {"variable", w.text("v"), "v"},
        {"variable", ScriptAtom::null(), "null"},
        {"mouseWheelEnabled", ScriptAtom::boolean(true), "(undefined)"},
    };
    for (const Case& c : cases) {
        w.set(c.property, c.value);
        EXPECT_EQ(w.str(w.get(c.property)), c.reads) << c.property << " = " << w.str(c.value);
    }
    RichEdit* field = w.field();
    ASSERT_NE(field, nullptr);
    // The flag words and the node behind them.
    w.set("selectable", ScriptAtom::boolean(false));
    // The script property and the flag have opposite senses: selectable false sets the bit. The
    // same holds for type, where "dynamic" means read-only.
    EXPECT_TRUE(field->flags & RichEdit::kNoSelect);
    w.set("type", w.text("dynamic"));
    EXPECT_TRUE(field->flags & RichEdit::kReadOnly);
    // The colour is still the -1 written by the table. Script sees its lower 24 bits, while the
    // field holds it with full alpha.
    EXPECT_EQ(field->charFormat.color, 0xffffffffu);
    w.set("tabIndex", w.number(7));
    // The tab index is kept with the node in the display list and not in the text engine.
    EXPECT_EQ(w.movie.node->aux().tabIndex, 7);
}

TEST_F(LegacyTextFieldTest, ScrollingMovesTheTopLine)
{
    // Ten lines in a field two lines high.
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    w.set("text", w.text("1\r2\r3\r4\r5\r6\r7\r8\r9\r10"));
    const double maxScroll = legacy::atomToNumber(w.get("maxscroll"));
    // Makes sure that 3 is a reachable position, so that the next step tests the offset and not
    // the limit.
    EXPECT_GT(maxScroll, 3);
    w.set("scroll", w.number(3));
    // Script counts lines from 1 and the engine from 0, so scroll 3 is stored as 2 and reads back
    // as 3.
    EXPECT_EQ(w.field()->scrollV, 2);
    EXPECT_EQ(w.str(w.get("scroll")), "3");
    EXPECT_GE(legacy::atomToNumber(w.get("bottomScroll")), 3);
    // Past the end stops at the last top line.
    w.set("scroll", w.number(1000));
    EXPECT_EQ(legacy::atomToNumber(w.get("scroll")), maxScroll);
    EXPECT_GT(legacy::atomToNumber(w.get("textWidth")), 0);
    EXPECT_GT(legacy::atomToNumber(w.get("textHeight")), 0);
}

TEST_F(LegacyTextFieldTest, TextFormatsByRangeAndAsTheDefaults)
{
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    ScriptObject* t = w.fieldObject();
    // An empty field: a format with nothing set.
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetTextFormat)), "null");
    w.set("text", w.text("0123456789"));
    // One argument: that character only.
    w.call(t, TextFieldNatives::kSetTextFormat, {w.number(5), w.boldFormat()});
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetTextFormat, {w.number(5)})), "true");
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetTextFormat, {w.number(4)})), "false");
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetTextFormat, {w.number(6)})), "false");
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetTextFormat)), "null");
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetTextFormat, {w.number(4), w.number(6)})), "null");
    // The new-text format changes only the defaults.
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetNewTextFormat)), "false");
    w.call(t, TextFieldNatives::kSetNewTextFormat, {w.boldFormat()});
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetNewTextFormat)), "true");
    // Character 0 was there before the defaults changed and keeps its plain format.
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetTextFormat, {w.number(0)})), "false");
    // (-1, -1) is the defaults too.
    FieldWorld v(8);
    ScriptObject* u = v.fieldObject();
    v.set("text", v.text("abc"));
    v.call(u, TextFieldNatives::kSetTextFormat, {v.number(-1), v.number(-1), v.boldFormat()});
    EXPECT_EQ(v.boldOf(v.call(u, TextFieldNatives::kGetNewTextFormat)), "true");
    EXPECT_EQ(v.boldOf(v.call(u, TextFieldNatives::kGetTextFormat, {v.number(1)})), "false");
    // Something that is no format changes nothing.
    v.call(u, TextFieldNatives::kSetTextFormat, {v.number(1), v.text("bold")});
    EXPECT_EQ(v.boldOf(v.call(u, TextFieldNatives::kGetTextFormat, {v.number(1)})), "false");
}

TEST_F(LegacyTextFieldTest, ReplacingTextAndTheStyleSheetRefusal)
{
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    ScriptObject* t = w.fieldObject();
    w.set("text", w.text("Hello world"));
    // "world" occupies 6 up to but not including 11, so the end is exclusive and may equal the
    // length.
    w.call(t, TextFieldNatives::kReplaceText, {w.number(6), w.number(11), w.text("there")});
    EXPECT_EQ(w.str(w.get("text")), "Hello there");
    // A backward or negative range does nothing.
    w.call(t, TextFieldNatives::kReplaceText, {w.number(5), w.number(2), w.text("x")});
    w.call(t, TextFieldNatives::kReplaceText, {w.number(-1), w.number(2), w.text("x")});
    EXPECT_EQ(w.str(w.get("text")), "Hello there");
    // replaceSel works on the selection held by the engine, so it is set there first, over
    // "Hello".
    w.field()->setSelection(0, 5, true, false);
    w.call(t, TextFieldNatives::kReplaceSel, {w.text("Howdy")});
    EXPECT_EQ(w.str(w.get("text")), "Howdy there");
    // With a style sheet attached the text and formats stay.
    w.field()->hasStyleSheet = true;
    w.call(t, TextFieldNatives::kReplaceText, {w.number(0), w.number(5), w.text("Hi")});
    w.call(t, TextFieldNatives::kReplaceSel, {w.text("Hi")});
    w.call(t, TextFieldNatives::kSetTextFormat, {w.boldFormat()});
    w.field()->hasStyleSheet = false;
    EXPECT_EQ(w.str(w.get("text")), "Howdy there");
    EXPECT_EQ(w.boldOf(w.call(t, TextFieldNatives::kGetTextFormat, {w.number(0)})), "false");
}

TEST_F(LegacyTextFieldTest, CreatedFieldsByVersionAndTheirRemoval)
{
    for (int32_t version : {7, 8}) {
        FieldWorld w(version);
        ASSERT_NE(w.movie.node, nullptr);
        ScriptObject* clip = w.rootClip();
        // The arguments are name, depth, x, y, width and height. The last four are pixels and the
        // node stores twips, 20 to a pixel: 5 and 6 become 100 and 120, and 100 x 20 becomes 2000
        // x 400.
        const ScriptAtom made = w.call(clip, TextFieldNatives::kCreateTextField,
            {w.text("made"), w.number(10), w.number(5), w.number(6), w.number(100), w.number(20)});
        SObject* node = nullptr;
        // Finds the node among the root's children and not through the call's result, which
        // version 7 leaves undefined.
        for (SObject* c = w.movie.node->parent()->firstChild(); c; c = c->nextSibling())
            if (c->name() == "made")
                node = c;
        ASSERT_NE(node, nullptr) << version;
        // Script depths are stored with 0x4000 added, so 10 is 0x400a in the display list.
        // getDepth takes the offset off again and answers 10.
        EXPECT_EQ(node->depth(), 0x4000 + 10);
        EXPECT_EQ(node->characterType(), kCharEditText);
        EXPECT_EQ(node->matrix().tx, 100);
        EXPECT_EQ(node->matrix().ty, 120);
        RichEdit* field = w.fields.fieldOf(*node);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->bounds.xmax, 2000);
        EXPECT_EQ(field->bounds.ymax, 400);
        // A created field starts as read-only text, although the definition of "t" gives an input
        // field.
        EXPECT_TRUE(field->flags & RichEdit::kReadOnly);
        // Version 8 answers the field, version 7 nothing.
        ScriptObject* object = objectOf(clip->getMember("made"));
        ASSERT_NE(object, nullptr);
        if (version >= 8)
            EXPECT_EQ(objectOf(made), object);
        else
            EXPECT_TRUE(made.isUndefined());
        EXPECT_EQ(w.str(w.call(object, TextFieldNatives::kGetDepth)), "10");
        // Too few arguments, or no clip, place nothing.
        w.call(clip, TextFieldNatives::kCreateTextField, {w.text("short"), w.number(11)});
        w.call(object, TextFieldNatives::kCreateTextField,
            {w.text("onField"), w.number(12), w.number(0), w.number(0), w.number(1), w.number(1)});
        EXPECT_TRUE(clip->getMember("short").isUndefined());
        EXPECT_TRUE(clip->getMember("onField").isUndefined());
        // A timeline's field stays; a created one goes, and its object then
        // names no node.
        w.call(w.fieldObject(), TextFieldNatives::kRemoveTextField);
        EXPECT_NE(w.fieldObject(), nullptr);
        w.call(object, TextFieldNatives::kRemoveTextField);
        EXPECT_TRUE(clip->getMember("made").isUndefined());
        // The script object outlives its node. It must then lead to no node, so that getDepth
        // answers undefined and does not reach a node that has been removed.
        EXPECT_EQ(LegacyClips::nodeOf(object), nullptr);
        EXPECT_TRUE(w.call(object, TextFieldNatives::kGetDepth).isUndefined());
    }
}

TEST_F(LegacyTextFieldTest, GlyphSettingsAndTheirVersionRules)
{
    struct Case {
        int32_t version;
        int32_t setter;
        double value;
        double reads;
    };
    // At version 9 setter 305 holds its value within 200 either way, so 500 reads 200 and -300
    // reads -200, and setter 307 stops -900 at -400. At version 8 both keep what they are given.
    for (const Case& c : {Case {9, 305, 500, 200}, Case {8, 305, 500, 500}, Case {9, 305, -300, -200},
             Case {9, 307, -900, -400}, Case {8, 307, 900, 900}}) {
        FieldWorld w(c.version);
        ASSERT_NE(w.movie.node, nullptr);
        ScriptObject* t = w.fieldObject();
        w.call(t, c.setter, {w.number(c.value)});
        // Each getter has the id just below its setter, so 304 reads what 305 stored.
        EXPECT_EQ(legacy::atomToNumber(w.call(t, c.setter - 1)), c.reads) << c.version << " " << c.setter;
    }
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    ScriptObject* t = w.fieldObject();
    // Names compare exactly; another text changes nothing.
    w.call(t, 301, {w.text("pixel")});
    EXPECT_EQ(w.str(w.call(t, 300)), "pixel");
    w.call(t, 301, {w.text("SUBPIXEL")});
    EXPECT_EQ(w.str(w.call(t, 300)), "pixel");
    w.call(t, 303, {w.text("advanced")});
    EXPECT_EQ(w.str(w.call(t, 302)), "advanced");
}

TEST_F(LegacyTextFieldTest, ABoundFieldWritesItsVariable)
{
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    // The name is resolved from the clip that holds the field, here the root. It has to be bound
    // before the text is set for that text to reach the variable.
    w.set("variable", w.text("greeting"));
    w.set("text", w.text("hi"));
    EXPECT_EQ(w.str(w.rootClip()->getMember("greeting")), "hi");
    // A store into the variable shows in the field.
    w.rootClip()->setStringMemberByName("greeting", "changed");
    // The store shows at once, without a frame having to run in between.
    EXPECT_EQ(w.str(w.get("text")), "changed");
}

TEST_F(LegacyTextFieldTest, AnythingButAFieldIsLeftAlone)
{
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    ScriptObject* plain = w.heap().makeObject();
    // The kind alone does not make a field: this object names no node, so the natives must find
    // nothing behind it. The other two cases are a clip, which has a node but no text field, and
    // no object at all.
    plain->setKind(TextFieldNatives::kTextFieldKind);
    for (ScriptObject* self : {plain, w.rootClip(), static_cast<ScriptObject*>(nullptr)}) {
        EXPECT_TRUE(w.call(self, getterOf("text")).isUndefined());
        EXPECT_TRUE(w.call(self, TextFieldNatives::kGetDepth).isUndefined());
    }
}

// Asks with no self, as the list belongs to no single field. A set is returned so that the
// comparison does not depend on the order of the families. The result is checked again after
// EXPECT_NE, which reports a null list but does not stop.
std::set<std::string> fontList(TextFieldNatives& natives, legacy::ScriptHeap& heap)
{
    legacy::ScriptAtom result;
    legacy::NativeCall call {heap, nullptr, TextFieldNatives::kFontList, {}, result};
    natives.call(call);
    std::set<std::string> names;
    legacy::ScriptObject* list = result.objectValue();
    EXPECT_NE(list, nullptr);
    if (list && list->isArray())
        for (uint32_t i = 0; i < list->getLength(); ++i)
            names.insert(legacy::atomToCString(list->getElement(i)));
    return names;
}

TEST(LegacyTextField, TheFontListIsTheDeviceFamiliesUnlessDisabled)
{
    // The movie is empty, so this world has no node; the font list needs only the natives and the
    // heap.
    FieldWorld w(8, "");
    CorePlayer& player = *w.movie.player();
    const std::vector<std::string>& families = text::deviceFontFamilies();
    // With no device families the list would be empty under both settings, and the check with
    // enumeration disabled would prove nothing.
    ASSERT_FALSE(families.empty());
    EXPECT_EQ(fontList(w.natives, player.legacyHeap()), std::set<std::string>(families.begin(), families.end()));
    GlobalsSettings& settings = globalsOf(player).settings();
    settings.disableDeviceFontEnumeration = true;
    EXPECT_TRUE(fontList(w.natives, player.legacyHeap()).empty());
    settings.disableDeviceFontEnumeration = false;
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

TEST_F(LegacyTextFieldTest, AStyleSheetRestylesTheFieldsThatUseIt)
{
    FieldWorld w(8);
    ASSERT_NE(w.movie.node, nullptr);
    // The player's call path reaches the player's fields.
    DisplayTreeState& tree = w.movie.player()->displayTree();
    // Kept so that the tree can be given back its own pointer at the end, before the registry in w
    // is destroyed. Between the two points the test uses EXPECT and no ASSERT, because an early
    // return would skip the restoring.
    TextFields* before = tree.textFields;
    tree.textFields = &w.fields;
    ActionsCallPath path(*w.movie.player());
    legacy::StyleSheetNatives sheets(path);
    // A sheet whose "_styles" holds a bold format for "p", as its script
    // half keeps them.
    ScriptObject* sheet = w.heap().makeObject();
    ScriptObject* styles = w.heap().makeObject();
    sheet->setMemberByName("_styles", ScriptAtom::object(styles));
    // Turned on before the markup is stored, so that the p tags are read as a paragraph that a
    // style can match.
    w.set("html", ScriptAtom::boolean(true));
    w.set("htmlText", w.text("<p>Bold</p>x"));
    EXPECT_EQ(w.boldOf(w.call(w.fieldObject(), TextFieldNatives::kGetTextFormat, {w.number(0)})), "false");
    w.set("styleSheet", ScriptAtom::object(sheet));
    EXPECT_EQ(objectOf(w.get("styleSheet")), sheet);
    // No style for "p" yet.
    EXPECT_EQ(w.boldOf(w.call(w.fieldObject(), TextFieldNatives::kGetTextFormat, {w.number(0)})), "false");
    // The style goes into the object the sheet already holds, after the sheet was attached. The
    // field follows when update runs, since that is when its markup is imported again.
    styles->setMemberByName("p", w.boldFormat());
    // update (100) imports the text of every field using the sheet again.
    ScriptAtom ignored;
    // The sheet is passed as self, and this is how update knows which fields to import again.
    legacy::NativeCall update {w.heap(), sheet, legacy::StyleSheetNatives::kUpdate, {}, ignored};
    sheets.call(update);
    EXPECT_EQ(w.boldOf(w.call(w.fieldObject(), TextFieldNatives::kGetTextFormat, {w.number(0)})), "true");
    // Detaching keeps the text and its formats.
    const std::string shown = w.str(w.get("text"));
    // The end of the paragraph became a break with code 13. Just the first six characters are
    // compared, so anything the import adds after the "x" does not matter here.
    EXPECT_EQ(shown.substr(0, 6), "Bold\rx");
    w.set("styleSheet", ScriptAtom::null());
    // A detached sheet reads back as undefined, not as the null that was stored.
    EXPECT_TRUE(w.get("styleSheet").isUndefined());
    EXPECT_EQ(w.str(w.get("text")), shown);
    EXPECT_EQ(w.boldOf(w.call(w.fieldObject(), TextFieldNatives::kGetTextFormat, {w.number(0)})), "true");
    tree.textFields = before;
}

} // namespace
} // namespace coreplayer::test
