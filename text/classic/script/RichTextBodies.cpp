// TextField's rich-text XML: getXMLText writes a range run by run as a
// <zolvorichtext version="1"> document with one <textformat> element per
// run, insertXMLText reads one back, and copyRichText and pasteRichText
// apply them to the selection. They use only the field's and TextFormat's
// public members and the builtin XML class, as script code would.

#include "text/classic/script/TextNatives.h"
#include "text/classic/script/NamedProperties.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/classes/TextField.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "scriptblocks/player/ids/TextRunIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <string>

namespace qorex::scriptblocks::player {

namespace {

using names = classes::TextField::names;

// Raised by insertXMLText when the root's version attribute is not "1".
constexpr int32_t kRichTextNotParsed = 2138;

constinit script::Literal kRoot {"<zolvorichtext version=\"1\"/>"};
// These tags are joined around an escaped body and parsed, so the element name in them must stay
// the same as kElement, which insertXMLText searches for.
constinit script::Literal kOpen {"<textformat>"};
constinit script::Literal kClose {"</textformat>"};
constinit script::Literal kElement {"textformat"};
constinit script::Literal kVersion {"version"};
constinit script::Literal kLength {"length"};
constinit script::Literal kSubstring {"substring"};
constinit script::Literal kBeginIndex {"beginIndex"};
constinit script::Literal kEndIndex {"endIndex"};
constinit script::Literal kTextFormat {"textFormat"};
constinit script::Literal kAppendChild {"appendChild"};
constinit script::Literal kToXMLString {"toXMLString"};
constinit script::Literal kDescendants {"descendants"};
constinit script::Literal kAttributes {"attributes"};
constinit script::Literal kChildren {"children"};
constinit script::Literal kName {"name"};
constinit script::Literal kLocalName {"localName"};
constinit script::Literal kToString {"toString"};
// The version insertXMLText accepts; it has to agree with the attribute written in kRoot.
constinit script::Literal kOne {"1"};
constinit script::Literal kTrue {"true"};

Atom text(script::Env env, const script::Literal& literal) { return script::toAtom(env, script::literal(env, literal)); }

Atom number(script::Env env, double value) { return script::toAtom(env, value); }

// Reads length as a property, which suits arrays. On E4X lists length is a method, so
// insertXMLText calls it with callProperty instead.
uint32_t lengthOf(script::Env env, Atom value) { return script::toUint32(env, script::getProperty(env, value, kLength)); }

// Element 'index' of an array or XML list.
Atom elementOf(script::Env env, Atom list, uint32_t index)
{
    // A value that is not an object has no elements to index, so it throws before its atom is
    // treated as a pointer.
    if (!isObjectAtom(list))
        env.toplevel()->throwNullOrUndefined(list);
    return atomPointer<OxmObject>(list)->getUintProperty(index);
}

using coreplayer::text::getNamed;
using coreplayer::text::setNamed;

// The units of 'value' escaped as XML text: &, < and >.
String* escaped(script::Env env, String* value)
{
    StringUtf16Copy units(value);
    std::u16string out;
    // Without this, a run containing the closing tag as plain text would end its element early.
    // Quotes stay as they are, because the result is used only as element content; attribute
    // values are set through the XML object instead.
    for (int32_t i = 0; i < units.length(); ++i) {
        const char16_t u = units.data()[i];
        if (u == u'&')
            out += u"&amp;";
        else if (u == u'<')
            out += u"&lt;";
        else if (u == u'>')
            out += u"&gt;";
        else
            out += u;
    }
    return env.core()->strings().newStringUTF16(out.data(), int32_t(out.size()));
}

String* concat(script::Env env, std::initializer_list<String*> parts)
{
    String* out = env.core()->strings().emptyString();
    for (String* part : parts)
        out = String::concat(env.core(), out, part);
    return out;
}

// Works like new XML(source) in script, so malformed markup throws from here.
Atom newXML(script::Env env, Atom source)
{
    return script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::XML)->atom(), {source});
}

// The list of format property names is read from the TextField class object, not from an instance.
// getXMLText uses it to decide which attributes to write.
Atom richTextFields(script::Env env)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return script::getProperty(env, top->playerClass(classes::TextField::id)->atom(), names::richTextFields);
}

} // namespace

// Asks the field for the runs in the range, then builds one element per run: the text first, then
// the format's values as attributes. The run's indexes are applied to the raw text, so both must
// come from the same state of the field.
String* TextFieldBodies::getXMLText(script::Env env, TextFieldObject* self, int32_t beginIndex, int32_t endIndex)
{
    const Atom field = self->atom();
    const Atom runs = script::callProperty(env, field, names::getTextRuns, {script::toAtom(env, beginIndex), script::toAtom(env, endIndex)});
    const Atom raw = script::callProperty(env, field, names::getRawText);
    const Atom root = newXML(env, text(env, kRoot));
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Traits* runType = top->playerClassTraits(classes::TextRun::id);
    String* open = script::literal(env, kOpen);
    String* close = script::literal(env, kClose);
    String* parenOpen = env.core()->strings().oneCharString(u'(');
    String* parenClose = env.core()->strings().oneCharString(u')');
    for (uint32_t i = 0; i < lengthOf(env, runs); ++i) {
        const Atom run = script::coerce(env, elementOf(env, runs, i), runType);
        const Atom piece = script::callProperty(env, raw, kSubstring,
            {script::getProperty(env, run, kBeginIndex), script::getProperty(env, run, kEndIndex)});
        // The parentheses keep spaces and line breaks away from the ends of the text node, where
        // E4X's whitespace handling could drop them. A run of one space is written as "( )", and
        // insertXMLText takes the first and last units off again.
        String* body = concat(env, {parenOpen, script::toString(env, piece), parenClose});
        const Atom node = newXML(env, script::toAtom(env, concat(env, {open, escaped(env, body), close})));
        const Atom format = script::getProperty(env, run, kTextFormat);
        for (uint32_t k = 0; k < lengthOf(env, richTextFields(env)); ++k) {
            String* name = script::toString(env, elementOf(env, richTextFields(env), k));
            const Atom value = getNamed(env, format, name, false);
            // Null format values are left out, so the attribute is absent instead of holding the
            // word "null".
            if (!script::equals(env, value, kNullObjectAtom))
                setNamed(env, node, name, value, true);
        }
        script::callProperty(env, root, kAppendChild, {node});
    }
    return script::coerceString(env, script::callProperty(env, root, kToXMLString));
}

void TextFieldBodies::insertXMLText(script::Env env, TextFieldObject* self, int32_t beginIndex, int32_t endIndex,
    String* richText, bool pasting)
{
    const Atom field = self->atom();
    const Atom xml = newXML(env, script::toAtom(env, richText));
    // Checked before the field is touched, so a document with another version, or none, throws and
    // leaves the text unchanged. The true argument asks for an attribute rather than a child
    // element.
    if (!script::equals(env, getNamed(env, xml, script::literal(env, kVersion), true), text(env, kOne)))
        env.toplevel()->throwError(kRichTextNotParsed);
    // The indexes may come in either order; from here lo is the insertion point and hi the end of
    // the text to replace.
    int32_t lo = std::min(beginIndex, endIndex);
    int32_t hi = std::max(beginIndex, endIndex);
    const Atom elements = script::callProperty(env, xml, kDescendants, {text(env, kElement)});
    // A valid document without runs still replaces the range, with empty text, so it acts as a
    // deletion.
    if (script::toUint32(env, script::callProperty(env, elements, kLength)) == 0) {
        script::callProperty(env, field, names::replaceText, {number(env, lo), number(env, hi), script::toAtom(env, env.core()->strings().emptyString())});
        return;
    }
    const uint32_t count = script::toUint32(env, script::callProperty(env, elements, kLength));
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    for (uint32_t e = 0; e < count; ++e) {
        const Atom element = elementOf(env, elements, e);
        // A fresh format for each element, so an attribute that is missing here does not carry
        // over from the run before.
        const Atom format = script::construct(env, top->playerClass(classes::TextFormat::id)->atom());
        const Atom attributes = script::callProperty(env, element, kAttributes);
        const uint32_t attributeCount = script::toUint32(env, script::callProperty(env, attributes, kLength));
        for (uint32_t a = 0; a < attributeCount; ++a) {
            const Atom attribute = elementOf(env, attributes, a);
            String* name = script::toString(env, script::getProperty(env, script::callProperty(env, attribute, kName), kLocalName));
            String* value = script::toString(env, attribute);
            Atom converted = script::toAtom(env, value);
            // Attribute values arrive as strings, and a non-empty string such as "false" would
            // count as true in script. These three are therefore compared with "true" exactly;
            // other attributes are handed over as strings.
            if (String::equalsLatin1(name, "bold", 4) || String::equalsLatin1(name, "italic", 6)
                || String::equalsLatin1(name, "underline", 9))
                converted = script::toAtom(env, String::equals(value, script::literal(env, kTrue)));
            setNamed(env, format, name, converted, false);
        }
        String* children = script::toString(env, script::callProperty(env, element, kChildren));
        // Drops the parentheses added by getXMLText: "(abc)" has length 5, so substring(1, 4)
        // gives "abc". The units are removed without looking at them, so each element's text must
        // carry one extra unit at both ends.
        String* runText = script::coerceString(env, script::callProperty(env, script::toAtom(env, children), kSubstring,
            {number(env, 1), number(env, double(children->length()) - 1)}));
        if (pasting) {
            const int32_t maxChars = script::toInt32(env, script::getProperty(env, field, names::maxChars));
            if (maxChars >= 1) {
                const int32_t length = script::toInt32(env, script::getProperty(env, field, names::length));
                // Replaced characters free their own space. With maxChars 10, length 8 and 3
                // characters selected, room is 3 + 2 = 5, so a run of 7 is cut to 5. The field is
                // then full, and a further non-empty run finds room 0 and ends the loop. The limit
                // is applied only when pasting and only if maxChars is at least 1.
                const int32_t room = script::toInt32(env, number(env, double(hi - lo) + double(maxChars - length)));
                if (room < runText->length()) {
                    if (room < 1)
                        break;
                    runText = script::coerceString(env, script::callProperty(env, script::toAtom(env, runText), kSubstring,
                        {number(env, 0), number(env, room)}));
                }
            }
        }
        // The text goes in before its format, since the format covers the range the new text
        // occupies. Replacing 4 to 9 with "abc" and "de" puts the first at 4 to 7; then lo and hi
        // are both 7, so the second is inserted at 7 to 9 without replacing anything more.
        script::callProperty(env, field, names::replaceText, {number(env, lo), number(env, hi), script::toAtom(env, runText)});
        script::callProperty(env, field, names::setTextFormat, {format, number(env, lo), number(env, lo + runText->length())});
        lo += runText->length();
        // A paste leaves the caret after the inserted text; a plain insertion does not set the
        // selection.
        if (pasting)
            script::callProperty(env, field, names::setSelection, {number(env, lo), number(env, lo)});
        hi = lo;
    }
}

// Returns the selection as the same document getXMLText writes, leaving the field unchanged.
String* TextFieldBodies::copyRichText(script::Env env, TextFieldObject* self)
{
    const Atom field = self->atom();
    return script::coerceString(env, script::callProperty(env, field, names::getXMLText,
        {script::getProperty(env, field, names::selectionBeginIndex), script::getProperty(env, field, names::selectionEndIndex)}));
}

// Replaces the selection and reports success as a boolean: script errors, including the one for a
// null argument, end as false. Runs inserted before an error stay in the field, as nothing is
// rolled back.
bool TextFieldBodies::pasteRichText(script::Env env, TextFieldObject* self, String* richText)
{
    OxmCore* core = env.core();
    ExceptionFrame frame(core);
    try {
        if (!richText)
            env.toplevel()->throwTypeErrorWithName(coreplayer::kNullParameter, "richText");
        const Atom field = self->atom();
        // The final true is the pasting argument, which turns on the maxChars limit and the caret
        // movement in insertXMLText.
        script::callProperty(env, field, names::insertXMLText,
            {script::getProperty(env, field, names::selectionBeginIndex), script::getProperty(env, field, names::selectionEndIndex),
             script::toAtom(env, richText), kTrueAtom});
        return true;
    } catch (const ScriptException&) {
        frame.beginCatch();
        return false;
    }
}

} // namespace qorex::scriptblocks::player
