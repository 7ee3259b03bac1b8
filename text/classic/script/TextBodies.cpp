// The compiled members of the text classes: the TextField, TextFormat and
// RadazEdadInitOptions constructors, TextField's class initializer, and
// appendText and selectedText, which go through the field's public
// properties as script code would.

#include "text/classic/script/TextNatives.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/RadazEdadInitOptions.h"
#include "scriptblocks/player/classes/TextField.h"
#include "scriptblocks/player/classes/TextFormat.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <vector>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// Implements these members largely through the objects' own properties and setters. appendText and
// get_selectedText look properties up by name, so the native index and replace logic is not
// repeated here. The TextFormat constructor calls its native setters directly and skips what was
// not given. The order of this table is the order of the names in the static richTextFields array.
constinit script::Literal kRichTextFields[] = {
    script::Literal("font"), script::Literal("size"), script::Literal("color"), script::Literal("bold"),
    script::Literal("italic"), script::Literal("underline"), script::Literal("url"), script::Literal("target"),
    script::Literal("align"), script::Literal("leftMargin"), script::Literal("rightMargin"), script::Literal("indent"),
    script::Literal("leading"), script::Literal("blockIndent"), script::Literal("kerning"), script::Literal("letterSpacing"),
    script::Literal("display"),
};
constinit script::Literal kLength {"length"};
constinit script::Literal kSubstring {"substring"};

}

void TextFieldBodies::instanceInit(script::Env env, TextFieldObject* self)
{
    // construct() runs ahead of the base constructor, while the two constructors further down call
    // the base first. Code reached from the base constructor thus meets a field on which
    // construct() has already run.
    self->construct();
    eb::constructBase(env, self, {});
}

// Turns the table into a script array, index 0 being "font" and index 16 "display", and puts it in
// the class's static slot. A name added to the table appears in script with no change here.
void TextFieldBodies::classInit(script::Env env, TextFieldClass* self)
{
    std::vector<Atom> names;
    for (const script::Literal& name : kRichTextFields)
        names.push_back(script::toAtom(env, script::literal(env, name)));
    OxmObject* list = env.toplevel()->newArray(names.data(), uint32_t(names.size()));
    TextFieldStaticSlots::set_richTextFields(self, list);
}

void TextFieldBodies::appendText(script::Env env, TextFieldObject* self, String* newText)
{
    using names = classes::TextField::names;
    // Both indexes are the current length, so the replaced range is empty and the new text lands
    // at the end: for "abc" the call is replaceText(3, 3, newText). The text property is read once
    // for each index.
    const Atom begin = script::getProperty(env, script::getProperty(env, self->atom(), names::text), kLength);
    const Atom end = script::getProperty(env, script::getProperty(env, self->atom(), names::text), kLength);
    script::callProperty(env, self->atom(), names::replaceText, { begin, end, script::toAtom(env, newText) });
}

String* TextFieldBodies::get_selectedText(script::Env env, TextFieldObject* self)
{
    using names = classes::TextField::names;
    const Atom text = script::getProperty(env, self->atom(), names::text);
    const Atom begin = script::getProperty(env, self->atom(), names::selectionBeginIndex);
    const Atom end = script::getProperty(env, self->atom(), names::selectionEndIndex);
    // substring leaves out the character at the end index: in "hello", a selection from 1 to 3
    // gives "el". Equal indexes give an empty string.
    return script::coerceString(env, script::callProperty(env, text, kSubstring, { begin, end }));
}

void TextFormatBodies::instanceInit(script::Env env, TextFormatObject* self, String* font, Atom size, Atom color,
    Atom bold, Atom italic, Atom underline, String* url, String* target, String* align, Atom leftMargin,
    Atom rightMargin, Atom indent, Atom leading)
{
    eb::constructBase(env, self, {});
    // Each argument given goes through its setter, in parameter order.
    if (font)
        self->set_font(font);
    // Null and undefined count as not given, while 0 and false are values and reach the setter. A
    // bold argument of false therefore sets bold to false, which differs from leaving it out.
    if (!isNullOrUndefinedAtom(size))
        self->set_size(size);
    if (!isNullOrUndefinedAtom(color))
        self->set_color(color);
    if (!isNullOrUndefinedAtom(bold))
        self->set_bold(bold);
    if (!isNullOrUndefinedAtom(italic))
        self->set_italic(italic);
    if (!isNullOrUndefinedAtom(underline))
        self->set_underline(underline);
    // These three arrive as String pointers, so a null pointer is the one sign that they were not
    // given.
    if (url)
        self->set_url(url);
    if (target)
        self->set_target(target);
    if (align)
        self->set_align(align);
    if (!isNullOrUndefinedAtom(leftMargin))
        self->set_leftMargin(leftMargin);
    if (!isNullOrUndefinedAtom(rightMargin))
        self->set_rightMargin(rightMargin);
    if (!isNullOrUndefinedAtom(indent))
        self->set_indent(indent);
    if (!isNullOrUndefinedAtom(leading))
        self->set_leading(leading);
}

void RadazEdadInitOptionsBodies::instanceInit(script::Env env, RadazEdadInitOptionsObject* self, bool multiline)
{
    eb::constructBase(env, self, {});
    // Written whatever the flag is, so false is stored explicitly too.
    script::setProperty(env, self->atom(), classes::RadazEdadInitOptions::names::multiline, script::toAtom(env, multiline));
}

} // namespace qorex::scriptblocks::player
