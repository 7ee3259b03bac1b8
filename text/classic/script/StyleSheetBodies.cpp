// StyleSheet's compiled members: the constructor, the style accessors,
// parseCSS, and transform, which reads a style object's CSS properties in
// a fixed order into a TextFormat through its public setters. They use
// the sheet's internal members and the objects' public properties as
// script code would; transform goes through the dispatch table.

#include "text/classic/script/StyleSheetNatives.h"
#include "text/classic/script/TextNatives.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/StyleSheet.h"

#include "gc/roots/GCRoot.h"
#include "player/events/bodies/EventBodySupport.h"
#include "text/classic/script/NamedProperties.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <cstring>
#include <memory>
#include <vector>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;
using coreplayer::text::getNamed;
using coreplayer::text::setNamed;

namespace {

using Sheet = classes::StyleSheet;

// Keeps two stores per sheet: plain style objects in _css and the formats made from them in
// _styles. setStyle and parseCSS write a copy into _css, have doTransform rebuild the _styles
// entry of the same name, and then call _update once so that the fields using the sheet pick up
// the change. The _css entry has to be written first, because doTransform reads it back from
// there. getStyle also hands out a copy, so adding or removing properties on its result leaves the
// stored style as it was.
constinit script::Literal kToLowerCase {"toLowerCase"};
constinit script::Literal kObject {"object"};
constinit script::Literal kTrue {"true"};
constinit script::Literal kFalse {"false"};
constinit script::Literal kNone {"none"};
constinit script::Literal kUnderlineValue {"underline"};
constinit script::Literal kBoldValue {"bold"};
constinit script::Literal kNormal {"normal"};
constinit script::Literal kItalicValue {"italic"};

// Style properties and the TextFormat properties they set.
constinit script::Literal kTextAlign {"textAlign"}, kAlign {"align"};
constinit script::Literal kFontSize {"fontSize"}, kSize {"size"};
constinit script::Literal kTextDecoration {"textDecoration"}, kUnderline {"underline"};
constinit script::Literal kMarginLeft {"marginLeft"}, kLeftMargin {"leftMargin"};
constinit script::Literal kMarginRight {"marginRight"}, kRightMargin {"rightMargin"};
constinit script::Literal kLeading {"leading"};
constinit script::Literal kKerning {"kerning"};
constinit script::Literal kLetterSpacing {"letterSpacing"};
constinit script::Literal kFontFamily {"fontFamily"}, kFont {"font"};
constinit script::Literal kDisplay {"display"};
constinit script::Literal kFontWeight {"fontWeight"}, kBold {"bold"};
constinit script::Literal kFontStyle {"fontStyle"}, kItalic {"italic"};
constinit script::Literal kTextIndent {"textIndent"}, kIndent {"indent"};
constinit script::Literal kColor {"color"};

Atom text(script::Env env, const script::Literal& literal) { return script::toAtom(env, script::literal(env, literal)); }

// The literal is compared as a string atom, so kTrue and kFalse stand for the words "true" and
// "false", not for the Boolean atoms.
bool looselyIs(script::Env env, Atom value, const script::Literal& literal)
{
    return script::equals(env, value, text(env, literal));
}

// The names a for-in loop over 'object' visits, in its order, rooted
// while the list lives (the loops that use them allocate).
class NameList {
public:
    explicit NameList(Atom object)
    {
        // A value that is no object gives an empty list, so callers can loop without a check of
        // their own.
        if (!isObjectAtom(object))
            return;
        OxmObject* o = atomPointer<OxmObject>(object);
        // Index 0 asks for the first name, and a result of 0 or less ends the walk.
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
            m_names.push_back(o->nextName(i));
        // The root covers the vector's buffer by address and byte size, so it is made after the
        // last push_back; a later one could move the buffer away from under the root. Three names
        // give a root of 3 * sizeof(Atom) bytes.
        if (!m_names.empty())
            m_root = std::make_unique<KKgc::GCRoot>(o->gc(), m_names.data(), m_names.size() * sizeof(Atom));
    }
    const std::vector<Atom>& names() const { return m_names; }

private:
    std::vector<Atom> m_names;
    // Declared after m_names and therefore destroyed before it, so the root is gone by the time
    // its buffer is freed.
    std::unique_ptr<KKgc::GCRoot> m_root;
};

// Calls toLowerCase as a script property of the string. Both callers reject a null name before
// they get here.
String* lowerCased(script::Env env, String* name)
{
    return script::coerceString(env, script::callProperty(env, script::toAtom(env, name), kToLowerCase));
}

Atom nullIfUndefined(Atom value) { return value == kUndefinedAtom ? kNullObjectAtom : value; }

// Radix 0 leaves the base to the text's prefix, and trailing text is ignored: "12px" gives 12 and
// "0x10" gives 16. Text that does not start with a number gives NaN.
double parseIntOf(script::Env env, Atom value) { return env.toplevel()->parseInt(script::toString(env, value), 0); }

} // namespace

// Both stores need an object before a style can be set: doTransform writes into whatever
// get__styles returns, and that is null until set__styles has run.
void StyleSheetBodies::instanceInit(script::Env env, StyleSheetObject* self)
{
    StyleSheetSlots::set__css(self, script::newObject(env));
    eb::constructBase(env, self, {});
    self->set__styles(script::newObject(env));
}

Atom StyleSheetBodies::getStyle(script::Env env, StyleSheetObject* self, String* styleName)
{
    if (!styleName)
        env.toplevel()->throwTypeError(kNullReference);
    const Atom style = getNamed(env, StyleSheetSlots::get__css(self), lowerCased(env, styleName));
    // typeof null is "object", so _copy turns the null of an unknown name into an empty object. An
    // undefined value passed straight through would come back as null.
    return _copy(env, self, nullIfUndefined(style));
}

// The name is lower-cased before it is used as a key, so "H1" and "h1" are one style and the later
// call replaces the earlier.
void StyleSheetBodies::setStyle(script::Env env, StyleSheetObject* self, String* styleName, Atom styleObject)
{
    if (!styleName)
        env.toplevel()->throwTypeError(kNullReference);
    String* name = lowerCased(env, styleName);
    // Storing a copy means that later edits to the caller's object have no effect until setStyle
    // is called again. A number or string is stored as null, for which transform answers null.
    setNamed(env, StyleSheetSlots::get__css(self), name, _copy(env, self, styleObject));
    doTransform(env, self, name);
    self->_update();
}

void StyleSheetBodies::clear(script::Env env, StyleSheetObject* self)
{
    // Both stores are replaced together, so no format outlives the style it was made from. _update
    // follows, so that the fields look their styles up in the new, empty store.
    StyleSheetSlots::set__css(self, script::newObject(env));
    self->set__styles(script::newObject(env));
    self->_update();
}

OxmObject* StyleSheetBodies::get_styleNames(script::Env env, StyleSheetObject* self)
{
    // The list keeps the names rooted while newArray allocates. They come back as stored, so a
    // style set as "H1" is listed as "h1".
    const NameList list(StyleSheetSlots::get__css(self));
    return env.toplevel()->newArray(list.names().data(), uint32_t(list.names().size()));
}

TextFormatObject* StyleSheetBodies::transform(script::Env env, StyleSheetObject* self, Atom formatObject)
{
    if (isNullOrUndefinedAtom(formatObject))
        return nullptr;
    TextFormatObject* format = TextFormatObject::create(env.toplevel());
    const Atom out = format->atom();
    auto read = [&](const script::Literal& name) { return script::getProperty(env, formatObject, name); };
    auto set = [&](const script::Literal& name, Atom value) { script::setProperty(env, out, name, value); };
    auto number = [&](double value) { return script::toAtom(env, value); };
    auto string = [&](Atom value) { return script::toAtom(env, script::toString(env, value)); };
    Atom v = read(kTextAlign);
    if (script::toBoolean(env, v))
        set(kAlign, string(v));
    // Text is tested for truth before it is parsed, so "0" gets as far as the size check and is
    // dropped there. NaN fails the same comparison: "12px" sets 12, while "large" leaves the size
    // unset.
    v = read(kFontSize);
    if (script::toBoolean(env, v)) {
        const double size = parseIntOf(env, v);
        if (size > 0)
            set(kSize, number(size));
    }
    // Other values, a missing one included, match neither word and leave underline as the new
    // format has it.
    v = read(kTextDecoration);
    if (looselyIs(env, v, kNone))
        set(kUnderline, kFalseAtom);
    else if (looselyIs(env, v, kUnderlineValue))
        set(kUnderline, kTrueAtom);
    // These three have no lower bound, unlike fontSize: "-5px" passes -5 to the setter. The string
    // "0" is truthy and sets 0, while the number 0 is falsy and is skipped.
    const std::pair<const script::Literal*, const script::Literal*> margins[] = {
        {&kMarginLeft, &kLeftMargin}, {&kMarginRight, &kRightMargin}, {&kLeading, &kLeading}};
    for (const auto& [from, to] : margins) {
        v = read(*from);
        if (script::toBoolean(env, v))
            set(*to, number(parseIntOf(env, v)));
    }
    // Kerning has no truth test and is written on each call that gets this far. The words give 1
    // and 0, and a value such as "2" goes through parseInt.
    v = read(kKerning);
    if (looselyIs(env, v, kTrue))
        set(kKerning, number(1));
    else if (looselyIs(env, v, kFalse))
        set(kKerning, number(0));
    else
        set(kKerning, number(parseIntOf(env, v)));
    // parseFloat keeps fractions: "1.5px" gives 1.5, where parseInt would give 1.
    v = read(kLetterSpacing);
    if (script::toBoolean(env, v))
        set(kLetterSpacing, number(env.toplevel()->parseFloat(script::toString(env, v))));
    v = read(kFontFamily);
    if (script::toBoolean(env, v))
        set(kFont, script::toAtom(env, self->_parseCSSFontFamily(script::toString(env, v))));
    v = read(kDisplay);
    if (script::toBoolean(env, v))
        set(kDisplay, string(v));
    // Just the two words count; a numeric weight such as "700" matches neither and leaves bold
    // unset.
    v = read(kFontWeight);
    if (looselyIs(env, v, kBoldValue))
        set(kBold, kTrueAtom);
    else if (looselyIs(env, v, kNormal))
        set(kBold, kFalseAtom);
    v = read(kFontStyle);
    if (looselyIs(env, v, kItalicValue))
        set(kItalic, kTrueAtom);
    else if (looselyIs(env, v, kNormal))
        set(kItalic, kFalseAtom);
    v = read(kTextIndent);
    if (script::toBoolean(env, v))
        set(kIndent, number(parseIntOf(env, v)));
    // The truth test is on the text, not on the parsed number, so a color that parses to 0 is
    // still set.
    v = read(kColor);
    if (script::toBoolean(env, v))
        set(kColor, script::toAtom(env, self->_parseColor(script::toString(env, v))));
    return format;
}

void StyleSheetBodies::parseCSS(script::Env env, StyleSheetObject* self, String* CSSText)
{
    const Atom result = self->_parseCSSInternal(CSSText);
    // A null result leaves the stored styles alone, so text with a syntax error adds none of its
    // rules. _update still runs below.
    if (!isNullAtom(result)) {
        const NameList list(result);
        for (Atom name : list.names()) {
            String* selector = script::toString(env, name);
            // A selector already in the sheet is replaced whole, not merged: if h1 had a color and
            // the new rule has just a fontSize, the color is gone.
            setNamed(env, StyleSheetSlots::get__css(self), selector, _copy(env, self, getNamed(env, result, selector)));
            doTransform(env, self, selector);
        }
    }
    self->_update();
}

// transform is called by dispatch, so a subclass override supplies the format. Its result is
// stored without a check here; formatForStyle tests the type when a field looks the style up.
void StyleSheetBodies::doTransform(script::Env env, StyleSheetObject* self, String* styleName)
{
    const Atom style = nullIfUndefined(getNamed(env, StyleSheetSlots::get__css(self), styleName));
    const Atom format = script::callMethod(env, self, Sheet::transform, {style});
    setNamed(env, self->get__styles(), styleName, format);
}

// Copies one level: the new object has its own properties, but a value that is itself an object is
// shared with the source. A value whose typeof is not "object" gives null.
Atom StyleSheetBodies::_copy(script::Env env, StyleSheetObject*, Atom o)
{
    StringUtf8Copy type(script::typeOf(env, o));
    if (std::strcmp(type.data(), kObject.text()) != 0)
        return kNullObjectAtom;
    const Atom copy = script::newObject(env);
    const NameList list(o);
    for (Atom name : list.names()) {
        String* key = script::toString(env, name);
        setNamed(env, copy, key, getNamed(env, o, key));
    }
    return copy;
}

} // namespace qorex::scriptblocks::player
