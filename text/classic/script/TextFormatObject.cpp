// TextFormat: every property reads null until set, and null or undefined
// clears it again. Numbers become integers by the nearest integer, ties to
// even, then clamped to the int range (NaN 0); letterSpacing stays a Number.

#include "text/classic/script/TextNatives.h"

#include "base/vmpi/VMPIAlloc.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/ArrayOf.h"
#include "vm/core/toplevel/Toplevel.h"

#include <vector>

namespace coreplayer {

using namespace qorex;
using text::TextFormatRecord;

namespace {

// Null gives an empty string, so a setter that treats null as "clear" must test for it before
// calling this. The length is passed explicitly, so a zero unit inside the text does not cut it
// short.
std::u16string unitsOf(const String* s)
{
    if (!s)
        return {};
    StringUtf16Copy copy(s);
    return std::u16string(copy.data(), size_t(copy.length()));
}

// The position in this table is the number stored in the record's align, so reordering the names
// would change what existing records mean.
constexpr const char16_t* kAlignNames[] = { u"left", u"right", u"center", u"justify" };

}

// Runs the class's own constructor with no arguments: argv[0] is the receiver and the count of 0
// leaves it out. The casts are unchecked, so top must be a PlayerToplevel.
TextFormatObject* TextFormatObject::create(Toplevel* top)
{
    ClassClosure* cls = static_cast<PlayerToplevel*>(top)->playerClass(scriptblocks::player::classes::TextFormat::id);
    Atom argv[1] = { cls->atom() };
    return static_cast<TextFormatObject*>(atomPointer<OxmObject>(cls->construct(0, argv)));
}

// The presence bit alone decides between null and a value: a stored 0 with its bit set reads 0,
// not null.
Atom TextFormatObject::intProperty(uint32_t bit, int32_t value)
{
    return m_record.has(bit) ? core()->intToAtom(value) : kNullObjectAtom;
}

Atom TextFormatObject::boolProperty(uint32_t bit, uint8_t value)
{
    return m_record.has(bit) ? booleanAtom(value != 0) : kNullObjectAtom;
}

// Makes a new String on each read. A property set to "" reads as an empty string, not null.
String* TextFormatObject::stringProperty(uint32_t bit, const std::u16string& value)
{
    return m_record.has(bit) ? core()->strings().newStringUTF16(value.data(), int32_t(value.size())) : nullptr;
}

// Clearing drops only the bit and leaves the old number in the field, so code that reads the
// record must test the bit first.
void TextFormatObject::setInt(uint32_t bit, int32_t& field, Atom value)
{
    if (isNullOrUndefinedAtom(value)) {
        m_record.set(bit, false);
        return;
    }
    // The conversion comes before either write, so a value that fails to convert leaves the
    // property as it was. For example, 2.5 stores 2 and 3.5 stores 4.
    field = text::roundToInt32(core()->atomToNumber(value));
    m_record.set(bit, true);
}

// False is a set value, distinct from null: it stores 0 and sets the bit.
void TextFormatObject::setBool(uint32_t bit, uint8_t& field, Atom value)
{
    if (isNullOrUndefinedAtom(value)) {
        m_record.set(bit, false);
        return;
    }
    field = core()->atomToBoolean(value) ? 1 : 0;
    m_record.set(bit, true);
}

void TextFormatObject::setString(uint32_t bit, std::u16string& field, String* value)
{
    if (!value) {
        m_record.set(bit, false);
        return;
    }
    field = unitsOf(value);
    m_record.set(bit, true);
}

String* TextFormatObject::get_align()
{
    // The range check keeps the table lookup in bounds, since record() lets other code write align
    // directly.
    if (!m_record.has(TextFormatRecord::kAlign) || m_record.align > 3)
        return nullptr;
    return core()->strings().internStringUTF16(kAlignNames[m_record.align]);
}

void TextFormatObject::set_align(String* value)
{
    if (!value) {
        m_record.set(TextFormatRecord::kAlign, false);
        return;
    }
    const std::u16string name = unitsOf(value);
    // The match is exact and case-sensitive: "center" stores 2, while "Center" matches nothing and
    // reaches the error with the record unchanged.
    for (uint8_t i = 0; i < 4; ++i)
        if (name == kAlignNames[i]) {
            m_record.align = i;
            m_record.set(TextFormatRecord::kAlign, true);
            return;
        }
    toplevel()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString("align"));
}

Atom TextFormatObject::get_color()
{
    return m_record.has(TextFormatRecord::kColor) ? core()->intToAtom(m_record.color) : kNullObjectAtom;
}

void TextFormatObject::set_color(Atom value)
{
    if (isNullOrUndefinedAtom(value)) {
        m_record.set(TextFormatRecord::kColor, false);
        return;
    }
    // Colours do not go through roundToInt32 as setInt's values do, and they read back as signed
    // integers.
    m_record.color = core()->atomToInt32(value);
    m_record.set(TextFormatRecord::kColor, true);
}

// Display has no presence bit; the enum value itself tells whether there is a name to return, and
// Other reads as null.
String* TextFormatObject::get_display()
{
    switch (m_record.display) {
    case TextFormatRecord::Display::Block:
        return core()->strings().internConstantString("block");
    case TextFormatRecord::Display::Inline:
        return core()->strings().internConstantString("inline");
    case TextFormatRecord::Display::None:
        return core()->strings().internConstantString("none");
    default:
        return nullptr;
    }
}

// Unlike the other setters, null does not clear this property. An unknown name is accepted, unlike
// in set_align: "Block" is stored as Other and then reads null.
void TextFormatObject::set_display(String* value)
{
    if (!value)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("display"));
    const std::u16string name = unitsOf(value);
    m_record.display = name == u"inline" ? TextFormatRecord::Display::Inline
        : name == u"block"               ? TextFormatRecord::Display::Block
        : name == u"none"                ? TextFormatRecord::Display::None
                                         : TextFormatRecord::Display::Other;
}

void TextFormatObject::set_font(String* value)
{
    if (!value) {
        m_record.set(TextFormatRecord::kFont, false);
        return;
    }
    // Neither the field nor kFont is written here, so get_font depends on setFont for both.
    m_record.setFont(unitsOf(value));
}

Atom TextFormatObject::get_letterSpacing()
{
    return m_record.has(TextFormatRecord::kLetterSpacing) ? core()->doubleToAtom(m_record.letterSpacing) : kNullObjectAtom;
}

void TextFormatObject::set_letterSpacing(Atom value)
{
    if (isNullOrUndefinedAtom(value)) {
        m_record.set(TextFormatRecord::kLetterSpacing, false);
        return;
    }
    // No rounding or clamping, so 0.5 stays 0.5.
    m_record.letterSpacing = core()->atomToNumber(value);
    m_record.set(TextFormatRecord::kLetterSpacing, true);
}

// Builds a new array on each read, so changing the returned array does not change the format.
OxmObject* TextFormatObject::get_tabStops()
{
    if (!m_record.has(TextFormatRecord::kTabStops))
        return nullptr;
    // A large stop is a number box: newArrayOf keeps each where the
    // collector finds it before the next is boxed.
    return newArrayOf(*toplevel(), m_record.tabStops, [&](int32_t stop) { return core()->intToAtom(stop); });
}

void TextFormatObject::set_tabStops(OxmObject* value)
{
    if (!value) {
        m_record.set(TextFormatRecord::kTabStops, false);
        return;
    }
    const uint32_t n = value->getLengthProperty();
    // After [10, 20], assigning [] makes the property read as an empty array; after null, it still
    // reads null.
    if (n == 0) {
        // The stored stops go; whether the property reads set stays as it was.
        m_record.tabStops.clear();
        return;
    }
    // Tested before reserve, so a huge length is refused before memory is taken for it. The limit
    // itself is refused too.
    if (n >= uint32_t(TextFormatRecord::kMaxTabStops))
        VMPI_signalObjectTooLarge();
    // Collected in a local list because reading or converting an element can fail; the record
    // keeps its old stops until all have converted.
    std::vector<int32_t> stops;
    stops.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        stops.push_back(text::roundToInt32(core()->atomToNumber(value->getUintProperty(i))));
    m_record.setTabStops(stops.data(), int32_t(stops.size()));
}

} // namespace coreplayer
