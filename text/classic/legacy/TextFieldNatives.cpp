/*
 * Answers the native calls of script text field objects by turning property reads, writes and
 * method calls into operations on the RichEdit behind the object's display node. Control enters
 * through call(), which serves the calls that need no field, then resolves receiver to node to
 * field, refreshes a bound field from its variable, and hands node and field on to the accessor,
 * glyph or method code. Lasting state sits in the field and the node, not in this handler. Code
 * that alters a field marks the node with kChanged, and where the text layout may move it also
 * clears textBoundsValid and sets boundsChanged.
 */
#include "text/classic/legacy/TextFieldNatives.h"

#include "base/text/strings/CStringUtils.h"
#include "legacy/natives/ArrayNatives.h"
#include "legacy/natives/Preconversions.h"
#include "legacy/natives/Utf16Text.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/clipnatives/ClipNatives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/PlaceObjectRecord.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/fonts/DeviceFonts.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/format/TextFormatRecord.h"
#include "text/classic/legacy/CreatedFields.h"
#include "text/classic/legacy/LegacyStyleSheetImpl.h"
#include "text/classic/legacy/TextFormatNatives.h"
#include "text/classic/view/FieldRegistry.h"

#include <algorithm>
#include <span>
#include <string>

namespace coreplayer {

using legacy::Preconversion;
using legacy::ScriptAtom;
using legacy::ScriptHeap;
using legacy::ScriptObject;
using text::RichEdit;
using text::TextFormatRecord;

namespace {

// The order must match kAccessorNames, because call() computes these values from the native index:
// 15 gives (15 - 1) / 2 = 7, which is kText here and "text" there.
enum Property : int32_t {
    kScroll, kMaxScroll, kBorderColor, kBackgroundColor, kTextColor, kTabIndex, kAutoSize, kText, kType, kHtmlText,
    kVariable, kHScroll, kMaxHScroll, kMaxChars, kEmbedFonts, kHtml, kBorder, kBackground, kWordWrap, kPassword,
    kMultiline, kSelectable, kLength, kBottomScroll, kTextWidth, kTextHeight, kRestrict, kCondenseWhite,
    kMouseWheelEnabled, kStyleSheet,
};

// The flag bit each Boolean property reads and writes.
uint32_t flagOf(int32_t property)
{
    // A result of 0 means the property is no plain flag, and get and set then go on to their own
    // switches. kSelectable and kType also live in flag bits, but one is stored negated and the
    // other is spoken as a name, so they are left to those switches.
    switch (property) {
    case kEmbedFonts: return RichEdit::kEmbedFonts;
    case kHtml: return RichEdit::kHtml;
    case kBorder: return RichEdit::kBorder;
    case kBackground: return RichEdit::kBackground;
    case kWordWrap: return RichEdit::kWordWrap;
    case kPassword: return RichEdit::kPassword;
    case kMultiline: return RichEdit::kMultiline;
    default: return 0;
    }
}

// Indexed by the RichEdit::AutoSize value. get looks names up by that value and set casts a
// matching index back to it, so the order must follow the enum.
constexpr const char* kAutoSizeNames[] = { "none", "left", "center", "right" };
// A name's position is the value glyphSetting stores in gridFitType, so reordering the names
// changes the meaning of stored settings.
constexpr const char* kGridFitNames[] = { "none", "pixel", "subpixel" };
constexpr const char* kAntiAliasNames[] = { "normal", "advanced" };

// sortOn's option for comparing strings ignoring case.
constexpr double kCaseInsensitive = 1;
// The script depth 0 as stored, and the stored depths removeTextField
// takes (exclusive) before and from version 9.
constexpr int32_t kDepthOffset = 0x4000;
// Less kDepthOffset, this lets script depths 0 to 1048575 be removed: 0x104000 - 0x4000 =
// 0x100000, and the limit itself is excluded.
constexpr int32_t kRemovableBeforeVersion9 = 0x104000;
constexpr int32_t kRemovableFromVersion9 = 0x7efffff0;
constexpr int32_t kVersion8 = 8;
constexpr int32_t kVersion9 = 9;
constexpr double kMaxThickness = 200;
constexpr double kMaxSharpness = 400;

// Unwraps the atom before testing it. The tabIndex, variable, maxChars and restrict setters use
// this to treat undefined and null alike, as a request to drop the setting.
bool isAbsent(const ScriptAtom& v)
{
    const ScriptAtom value = v.value();
    return value.isUndefined() || value.isNull();
}

ScriptAtom numberAtom(ScriptHeap& heap, double v)
{
    ScriptAtom a;
    a.setNumber(heap, v);
    return a;
}

// A script length in pixels from layout units, truncated.
int32_t pixelsOf(RichEdit& field, int32_t layout) { return int32_t(field.layoutToPixels(layout)); }

// The setters' argument conversion: numbers for the numeric setters,
// strings for the text ones.
Preconversion setterConversion(int32_t id)
{
    // These are setter ids, 2 * property + 2: 24 is hscroll (11) and 54 is restrict (26). They are
    // written as literals, so a change to the order of kAccessorNames must be carried over here.
    // Ids that fall to the default, such as the flag setters and variable (22), are converted
    // inside set.
    switch (id) {
    case 2: case 4: case 6: case 8: case 10: case 12: case 24: case 28:
        return Preconversion::Number;
    case 14: case 16: case 18: case 20: case 54:
        return Preconversion::String;
    default:
        return Preconversion::None;
    }
}

} // namespace

// Tests run from the least to the most demanding: calls without a field first, then the receiver
// lookup that the remaining branches share.
void TextFieldNatives::call(legacy::NativeCall& call)
{
    if (call.id == kFontList) {
        fontList(call);
        return;
    }
    // Handled before the receiver check because the receiver is a clip here, not a text field.
    if (call.id == kCreateTextField) {
        createTextField(call);
        return;
    }
    // Calling the constructor as a plain function does nothing.
    if (call.id == 0) {
        if (call.isConstruct)
            construct(call);
        return;
    }
    ScriptObject* self = call.thisObject;
    // The kind is tested before nodeOf is asked, so other receivers yield a null node, which in
    // turn yields a null field below.
    SObject* node = self && self->kind() == kTextFieldKind ? LegacyClips::nodeOf(self) : nullptr;
    RichEdit* field = node ? m_fields.fieldOf(*node) : nullptr;
    // Past this point both node and field are non-null, which the dereferences below rely on.
    // Otherwise the call ends with its result untouched.
    if (!field)
        return;
    // A bound field first shows what its variable holds now.
    if (!field->variableName.empty())
        field->syncFromVariable();
    // With 30 names this covers ids 1 to 60. Ids 13 and 14 both give property 6, autoSize; the odd
    // id reads it and the even one writes it.
    if (call.id >= 1 && call.id <= 2 * int32_t(kAccessorNames.size())) {
        const int32_t property = (call.id - 1) / 2;
        if (call.id % 2)
            get(call, *node, *field, property);
        else
            set(call, *node, *field, property);
        return;
    }
    if (call.id >= 300 && call.id <= 307) {
        glyphSetting(call, *node, *field);
        return;
    }
    // Filters belong to the display node and not to the RichEdit, so the clips' own property code
    // serves them, told by its own id whether to read or write.
    if (call.id == kGetFilters || call.id == kSetFilters) {
        m_clipNatives.displayPropertyAs(call, node, call.id == kGetFilters ? 417 : 418);
        return;
    }
    // Unknown ids arrive here too; method's default case drops them without marking the node.
    method(call, *node, *field);
}

// Prepares the receiver for the other calls: without the kind set here, call() would find no node
// for it.
void TextFieldNatives::construct(legacy::NativeCall& call)
{
    ScriptObject* self = call.thisObject;
    if (!self || !self->isPlainObject())
        return;
    // The final 1 is the first accessor id, so name k gets getter 2k + 1 and setter 2k + 2, the
    // numbering call() undoes.
    self->addNativeProperties(std::span<const char* const>(kAccessorNames.data(), kAccessorNames.size()), this, 1);
    self->setKind(kTextFieldKind);
    // The list starts with the field object itself as its first listener, so object and array
    // refer to each other.
    ScriptObject* listeners = call.heap.makeArray();
    listeners->pushElement(ScriptAtom::object(self));
    self->setMemberByName("_listeners", ScriptAtom::object(listeners), ScriptObject::kHidden);
}

// Translates the field's internal values into script terms: line numbers from 1, colours without
// their top byte, null for unset limits and names. Cases with nothing to report leave the call's
// result as it came in.
void TextFieldNatives::get(legacy::NativeCall& call, SObject& node, RichEdit& field, int32_t property)
{
    ScriptHeap& heap = call.heap;
    ScriptAtom& out = call.result;
    if (const uint32_t bit = flagOf(property)) {
        out.setBoolean((field.flags & bit) != 0);
        return;
    }
    const bool version9 = heap.contentVersion() >= kVersion9;
    switch (property) {
    // scrollV counts from 0 and script counts from 1, so a field at its top reads 1. set takes the
    // 1 off again.
    case kScroll: out = numberAtom(heap, field.scrollV + 1); return;
    case kMaxScroll: out = numberAtom(heap, field.maxScrollV() + 1); return;
    // Drops the top byte that set fills with 0xff: a stored 0xff112233 reads as 0x112233.
    case kBorderColor: out = numberAtom(heap, field.borderColor & 0xffffff); return;
    case kBackgroundColor: out = numberAtom(heap, field.backgroundColor & 0xffffff); return;
    case kTextColor: out = numberAtom(heap, field.charFormat.color & 0xffffff); return;
    case kTabIndex:
        // -1 is the stored form of "no tab index"; the result then gets no number.
        if (node.aux().tabIndex != -1)
            out = numberAtom(heap, node.aux().tabIndex);
        return;
    // The clamp keeps a value outside the four modes from indexing past the name table.
    case kAutoSize: out = heap.string(kAutoSizeNames[std::clamp(int32_t(field.autoSize), 0, 3)]); return;
    case kText: out = heap.string(field.getTextRange(0, field.length(), "\r")); return;
    case kType: out = heap.string(field.flags & RichEdit::kReadOnly ? "dynamic" : "input"); return;
    case kHtmlText: out = heap.string(field.getHtmlText()); return;
    case kVariable:
        out = field.variableName.empty() ? ScriptAtom::null() : heap.string(field.variableName);
        return;
    case kHScroll:
        // The conversion to pixels goes through the field, so its device matrix is brought up to
        // date first. Content below version 9 gets the scroll value unconverted, and set applies
        // the same version split.
        field.updateDeviceMatrix();
        out = numberAtom(heap, version9 ? pixelsOf(field, field.scrollH) : field.scrollH);
        return;
    case kMaxHScroll:
        field.updateDeviceMatrix();
        out = numberAtom(heap, version9 ? pixelsOf(field, field.maxScrollH()) : field.maxScrollH());
        return;
    // A stored 0 means no limit and reads as null; the setter turns undefined or null back into 0.
    case kMaxChars: out = field.maxChars ? numberAtom(heap, field.maxChars) : ScriptAtom::null(); return;
    case kSelectable: out.setBoolean(!(field.flags & RichEdit::kNoSelect)); return;
    case kLength: out = numberAtom(heap, field.length()); return;
    case kBottomScroll: out = numberAtom(heap, field.scrollV + std::max(field.visibleLineCount(), 1)); return;
    case kTextWidth:
    case kTextHeight:
        field.updateDeviceMatrix();
        out = numberAtom(heap, pixelsOf(field, property == kTextWidth ? field.textWidth() : field.textHeight()));
        return;
    case kRestrict:
        // hasRestrict is tested instead of the pattern's length, so an empty pattern still reads
        // as a string and differs from no restriction at all.
        out = field.hasRestrict ? heap.string(legacy::utf8Of(field.restrictPattern)) : ScriptAtom::null();
        return;
    case kCondenseWhite: out.setBoolean(field.condenseWhite); return;
    case kStyleSheet:
        // A sheet is reported only when the field's style sheet is the legacy kind and still has
        // its script object; otherwise the result is left alone.
        if (auto* impl = dynamic_cast<LegacyStyleSheetImpl*>(field.getStyleSheet()); impl && impl->sheet())
            out = ScriptAtom::object(impl->sheet());
        return;
    default: return;
    }
}

// Converts the argument once at the top, then stores it by property. Cases that return early leave
// the node unmarked, and cases that break reach the shared modify at the end.
void TextFieldNatives::set(legacy::NativeCall& call, SObject& node, RichEdit& field, int32_t property)
{
    ScriptHeap& heap = call.heap;
    const legacy::ConversionRules rules = heap.rules();
    const legacy::PreconvertedArgs<1> a(call, { setterConversion(call.id) });
    const bool given = a.has(0);
    const ScriptAtom value = a[0].value();
    const int32_t v = given ? legacy::atomToInt(value, rules) : 0;
    // Colours are kept opaque: 0x1123456 loses its high digit and is stored as 0xff123456. The
    // three colour setters do not test for a missing argument, and then store 0.
    const uint32_t colour = given ? 0xff000000u | (uint32_t(v) & 0xffffff) : 0;
    if (const uint32_t bit = flagOf(property)) {
        if (!given)
            return;
        const bool on = legacy::atomToBoolean(value, rules);
        const bool was = (field.flags & bit) != 0;
        field.flags = on ? field.flags | bit : field.flags & ~bit;
        // Word wrap disturbs the layout only when it really flips, while turning embedFonts off
        // drops the bounds even if it was off already. The other flags just mark the node.
        if ((property == kWordWrap && was != on) || (property == kEmbedFonts && !on)) {
            field.textBoundsValid = false;
            field.boundsChanged = true;
            field.updateDeviceMatrix();
        }
        node.modify(SObject::kChanged);
        return;
    }
    switch (property) {
    case kBorderColor: field.borderColor = colour; break;
    case kBackgroundColor: field.backgroundColor = colour; break;
    case kTextColor: field.setTextColor(colour); break;
    case kScroll:
        if (!given)
            return;
        // Zero and negative lines go to the top: 0 gives 0, and 5 gives 4. No upper limit is
        // applied here.
        field.setScrollV(std::max(v, 1) - 1);
        break;
    case kTabIndex:
        if (!given)
            return;
        node.setTabIndex(isAbsent(value) ? -1 : int32_t(legacy::atomToInt(value, rules)));
        break;
    case kAutoSize: {
        if (!given)
            return;
        // Starting from None covers "none" and unknown names alike, which is why the loop below
        // begins at index 1.
        RichEdit::AutoSize mode = RichEdit::AutoSize::None;
        // A Boolean is accepted as a short form: true means left and false means none.
        if (value.isBoolean()) {
            mode = value.booleanValue() ? RichEdit::AutoSize::Left : RichEdit::AutoSize::None;
        } else {
            const std::string name = legacy::atomToCString(value, rules);
            for (int32_t i = 1; i < 4; ++i)
                if (base::equalsNoCaseASCII(name, kAutoSizeNames[i]))
                    mode = RichEdit::AutoSize(i);
        }
        field.setAutoSize(mode);
        // Runs after the mode is stored, so the bounds are worked out under the new mode.
        field.calcTextBounds();
        break;
    }
    case kText:
    case kHtmlText:
        if (!given)
            return;
        // One import serves both properties, and the flag tells it whether the value was assigned
        // to htmlText. The bounds are dropped only when the import returns true.
        if (field.importHtml(legacy::atomToCString(value, rules), property == kHtmlText)) {
            field.textBoundsValid = false;
            field.boundsChanged = true;
        }
        // Carries the new text to the bound variable. call() refreshes the field from that
        // variable on later calls, which would otherwise bring the old text back.
        if (property == kText)
            field.writeVariable();
        break;
    case kType: {
        if (!given)
            return;
        // The two names are compared ignoring case; another name leaves the flag as it was.
        const std::string name = legacy::atomToCString(value, rules);
        if (base::equalsNoCaseASCII(name, "dynamic"))
            field.flags |= RichEdit::kReadOnly;
        else if (base::equalsNoCaseASCII(name, "input"))
            field.flags &= ~uint32_t(RichEdit::kReadOnly);
        break;
    }
    case kVariable:
        if (!given)
            return;
        // An empty name is the unbound state: call() then skips the variable sync and the getter
        // answers null.
        field.setVariableName(isAbsent(value) ? std::string() : legacy::atomToCStringStrict(value, rules));
        break;
    case kHScroll:
        if (!given)
            return;
        field.updateDeviceMatrix();
        field.flags |= RichEdit::kScrollHSet;
        field.setScrollH(heap.contentVersion() >= kVersion9 ? field.pixelsToLayout(v) : v);
        break;
    case kMaxChars:
        if (!given)
            return;
        field.maxChars = isAbsent(value) ? 0 : v;
        break;
    case kSelectable:
        if (!given)
            return;
        field.flags = legacy::atomToBoolean(value, rules) ? field.flags & ~uint32_t(RichEdit::kNoSelect)
                                                           : field.flags | RichEdit::kNoSelect;
        break;
    case kRestrict:
        if (!given)
            return;
        if (isAbsent(value)) {
            field.hasRestrict = false;
            field.restrictPattern.clear();
        } else {
            const std::u16string pattern = legacy::utf16Of(legacy::atomToCString(value, rules));
            field.setRestrict(&pattern);
        }
        break;
    case kCondenseWhite:
        if (!given)
            return;
        field.condenseWhite = legacy::atomToBoolean(value, rules);
        break;
    case kStyleSheet:
        if (!given)
            return;
        // Attaching imports the field's text again under the sheet's styles.
        if (ScriptObject* sheet = value.objectValue()) {
            // An existing legacy wrapper is pointed at the new sheet; if the field has none, or a
            // style sheet of another type, a new wrapper is created with the node's collector.
            // Either way setStyleSheet is called afterwards.
            auto* impl = dynamic_cast<LegacyStyleSheetImpl*>(field.getStyleSheet());
            if (impl)
                impl->setSheet(sheet);
            else
                impl = LegacyStyleSheetImpl::create(node.collector(), sheet);
            field.setStyleSheet(impl);
        } else {
            // A value that is no object, null included, detaches the current sheet.
            field.setStyleSheet(nullptr);
        }
        break;
    default:
        // Read-only: maxscroll, maxhscroll, length, bottomScroll, textWidth,
        // textHeight; mouseWheelEnabled stores nothing.
        return;
    }
    node.modify(SObject::kChanged);
}

// Cases that edit text break out to the shared tail, which drops the bounds and marks the node.
// The others return because they only read, remove the node, or delegate to a method that does its
// own marking.
void TextFieldNatives::method(legacy::NativeCall& call, SObject& node, RichEdit& field)
{
    ScriptHeap& heap = call.heap;
    const legacy::ConversionRules rules = heap.rules();
    switch (call.id) {
    case kReplaceSel: {
        const legacy::PreconvertedArgs<1> a(call, { Preconversion::String });
        // A field under a style sheet refuses edits here; replaceText and setTextFormat apply the
        // same test.
        if (field.hasStyleSheet || !a.has(0))
            return;
        const std::u16string units = legacy::utf16Of(legacy::atomToCString(a[0], rules));
        field.insertText(units.data(), int32_t(units.size()), false, false);
        break;
    }
    case kGetTextFormat:
    case kGetNewTextFormat:
        getTextFormat(call, field, call.id == kGetNewTextFormat);
        return;
    case kSetTextFormat:
    case kSetNewTextFormat:
        setTextFormat(call, node, field, call.id == kSetNewTextFormat);
        return;
    case kRemoveTextField: {
        const int32_t limit = heap.contentVersion() >= kVersion9 ? kRemovableFromVersion9 : kRemovableBeforeVersion9;
        // The lower bound refuses negative script depths, and the upper limit depends on the
        // content version. Neither node nor field is used after the removal.
        if (node.depth() >= kDepthOffset && node.depth() < limit && node.parent())
            DisplayList::removeObject(&m_player, node.parent(), node.depth());
        return;
    }
    case kGetDepth:
        // Undoes the storage offset: a stored 0x4005 is script depth 5.
        call.result = numberAtom(heap, node.depth() - kDepthOffset);
        return;
    case kReplaceText: {
        const legacy::PreconvertedArgs<3> a(call, { Preconversion::Number, Preconversion::Number, Preconversion::String });
        if (a.given() < 3 || field.hasStyleSheet)
            return;
        const int32_t begin = legacy::atomToInt(a[0], rules), end = legacy::atomToInt(a[1], rules);
        // Reversed and negative ranges are refused, but begin equal to end passes: an empty range,
        // so the text is inserted at that place.
        if (end < begin || begin < 0)
            return;
        // insertText works at the selection, so the user's selection is borrowed for the
        // replacement and put back afterwards. min and max order its ends, since a selection can
        // run backwards.
        const int32_t savedBegin = field.selectionBegin(), savedEnd = field.selectionEnd();
        field.setSelection(begin, end, true, false);
        const std::u16string units = legacy::utf16Of(legacy::atomToCString(a[2], rules));
        field.insertText(units.data(), int32_t(units.size()), false, true);
        field.setSelection(std::min(savedBegin, savedEnd), std::max(savedBegin, savedEnd), true, false);
        break;
    }
    default:
        return;
    }
    field.textBoundsValid = false;
    field.boundsChanged = true;
    node.modify(SObject::kChanged);
}

// Collects the format into a local record first and then copies it into a newly constructed script
// object. For an empty field or an empty range the record stays as constructed.
void TextFieldNatives::getTextFormat(legacy::NativeCall& call, RichEdit& field, bool defaults)
{
    ScriptHeap& heap = call.heap;
    const legacy::ConversionRules rules = heap.rules();
    TextFormatRecord record;
    if (defaults) {
        record.fillFromDefaults(field);
    } else if (field.length() > 0) {
        const legacy::PreconvertedArgs<2> a(call, { Preconversion::Number, Preconversion::Number });
        int32_t begin = 0, end = field.length();
        // No argument means the whole text and a single one means one character: 3 covers 3 to 4.
        if (a.has(0)) {
            begin = legacy::atomToInt(a[0], rules);
            end = a.has(1) ? legacy::atomToInt(a[1], rules) : begin + 1;
        }
        // begin is clamped first because it is the lower limit for end. With 10 characters and the
        // single argument 12, begin becomes 10 and end drops from 13 to 10, so nothing is read.
        begin = std::clamp(begin, 0, field.length());
        end = std::clamp(end, begin, field.length());
        if (end > begin)
            record.fillFromRange(field, begin, end);
    }
    // An object of the content's TextFormat class, holding the record;
    // nothing without that class.
    ScriptObject* object = legacy::constructGlobalByName(heap, "TextFormat", heap.makeObject());
    // The assignment copies only the TextFormatRecord part, so the movie kept in the object's
    // larger payload stays the one it was constructed with.
    if (TextFormatRecord* held = object ? TextFormatNatives::recordOf(ScriptAtom::object(object)) : nullptr) {
        *held = record;
        call.result = ScriptAtom::object(object);
    }
}

// The number of arguments selects the form: format alone, index and format, or begin, end and
// format.
void TextFieldNatives::setTextFormat(legacy::NativeCall& call, SObject& node, RichEdit& field, bool defaults)
{
    const size_t given = call.args.size();
    if (field.hasStyleSheet || given == 0)
        return;
    // Finds the format's slot: one argument gives 0, two give 1, and three or more give 2. The
    // conversions below depend on this, so it is settled before the arguments are converted.
    const size_t formatAt = std::min<size_t>(given, 3) - 1;
    std::array<Preconversion, 3> conversions { Preconversion::None, Preconversion::None, Preconversion::None };
    conversions[formatAt] = Preconversion::Object;
    if (given >= 2)
        conversions[0] = Preconversion::Number;
    if (given >= 3)
        conversions[1] = Preconversion::Number;
    const legacy::PreconvertedArgs<3> a(call, { conversions[0], conversions[1], conversions[2] });
    // An argument that is no TextFormat object has no record, and the call then changes nothing.
    const TextFormatRecord* record = TextFormatNatives::recordOf(a[formatAt]);
    if (!record)
        return;
    const legacy::ConversionRules rules = call.heap.rules();
    int32_t begin = 0, end = field.length();
    if (given >= 3) {
        begin = legacy::atomToInt(a[0], rules);
        end = legacy::atomToInt(a[1], rules);
    } else if (given == 2) {
        begin = legacy::atomToInt(a[0], rules);
        end = begin + 1;
    } else if (defaults) {
        // The pair -1, -1 is the marker for the defaults, tested below. It is set here only when
        // the format is the sole argument; explicit arguments of -1 and -1 take the same path.
        begin = end = -1;
    }
    TextFormatRecord::ApplyRules applyRules;
    applyRules.largeSizes = m_formats.largeSizes();
    if (begin == -1 && end == -1) {
        record->applyToDefaults(field, applyRules);
    } else {
        record->applyToRange(field, begin, end, applyRules);
        field.textBoundsValid = false;
        field.boundsChanged = true;
    }
    node.modify(SObject::kChanged);
}

// Even ids read a setting and odd ids write one: 300 and 301 grid fit, 302 and 303 anti-aliasing,
// 304 and 305 thickness, 306 and 307 sharpness.
void TextFieldNatives::glyphSetting(legacy::NativeCall& call, SObject& node, RichEdit& field)
{
    ScriptHeap& heap = call.heap;
    text::GlyphSettings& settings = field.glyphSettings();
    const legacy::PreconvertedArgs<1> a(call,
        { call.id == 305 || call.id == 307 ? Preconversion::Number : call.id == 301 || call.id == 303 ? Preconversion::String : Preconversion::None });
    switch (call.id) {
    case 300: {
        // Reads the effective mode, not the stored slot. A mode without a name leaves the result
        // untouched.
        const int32_t mode = settings.effectiveGridFitType();
        if (mode >= 0 && mode < 3)
            call.result = heap.string(kGridFitNames[mode]);
        return;
    }
    case 302: {
        const int32_t mode = settings.effectiveAntiAliasType(text::GlyphSettings::kNoOverride, field.getMovieVersion());
        call.result = heap.string(kAntiAliasNames[mode == text::GlyphSettings::kAdvanced ? 1 : 0]);
        return;
    }
    case 304: call.result = numberAtom(heap, settings.thickness); return;
    case 306: call.result = numberAtom(heap, settings.sharpness); return;
    default: break;
    }
    // The getters have returned by now; what remains are setters, which need an argument.
    if (!a.has(0))
        return;
    const legacy::ConversionRules rules = heap.rules();
    if (call.id == 301 || call.id == 303) {
        const std::string name = legacy::atomToCString(a[0], rules);
        const auto* names = call.id == 301 ? kGridFitNames : kAntiAliasNames;
        const int32_t count = call.id == 301 ? 3 : 2;
        for (int32_t i = 0; i < count; ++i) {
            // The comparison is exact, so case matters here, unlike for autoSize and type. An
            // unknown name changes nothing.
            if (name != names[i])
                continue;
            int32_t& slot = call.id == 301 ? settings.gridFitType : settings.antiAliasType;
            // Assigning the current value again skips both the redraw mark and the reflow.
            if (slot != i) {
                slot = i;
                node.modify(SObject::kChanged);
                field.reflow(0, 0);
            }
            return;
        }
        return;
    }
    double number = legacy::atomToNumber(a[0], rules);
    // Only movies above version 8 limit the number: a thickness of 500 is stored as 200 in version
    // 9 and as 500 in version 8.
    if (field.getMovieVersion() > kVersion8) {
        const double limit = call.id == 305 ? kMaxThickness : kMaxSharpness;
        number = std::clamp(number, -limit, limit);
    }
    (call.id == 305 ? settings.thickness : settings.sharpness) = float(number);
    node.modify(SObject::kChanged);
}

// Places a new field character on the clip's timeline, then sets up the field found through the
// new node. Fewer than six arguments, or a receiver without a displayed timeline, create nothing.
void TextFieldNatives::createTextField(legacy::NativeCall& call)
{
    ScriptThread* timeline = LegacyClips::timelineOf(call.thisObject);
    if (!timeline || !timeline->displayNode() || call.args.size() < 6)
        return;
    const legacy::PreconvertedArgs<6> a(call, { Preconversion::String, Preconversion::Number, Preconversion::Number,
                                                  Preconversion::Number, Preconversion::Number, Preconversion::Number });
    const legacy::ConversionRules rules = call.heap.rules();
    const std::string name = legacy::atomToCString(a[0], rules);
    // Added in 64 bits, because a script depth near INT32_MAX plus the offset would overflow 32.
    // The check below refuses such a depth before it is narrowed.
    const int64_t depth = int64_t(legacy::atomToInt(a[1], rules)) + kDepthOffset;
    const int32_t x = legacy::atomToInt(a[2], rules), y = legacy::atomToInt(a[3], rules);
    const int32_t width = legacy::atomToInt(a[4], rules), height = legacy::atomToInt(a[5], rules);
    SCharacter* character = timeline->movie() ? createdFieldCharacter(*timeline->movie()) : nullptr;
    if (!character || depth > INT32_MAX)
        return;
    SObject* node = placeCreatedField(*timeline, *character, int32_t(depth), name);
    RichEdit* field = node ? m_fields.fieldOf(*node) : nullptr;
    if (!field)
        return;
    // A created field starts as "dynamic", which is how the type getter reads this flag.
    field->flags |= RichEdit::kReadOnly;
    // Sizes arrive in pixels and are stored in twips, 20 to a pixel: a width of 100 becomes 2000.
    // The rectangle starts at 0, 0 because the position goes into the node's matrix.
    field->layoutRect = field->bounds = render::SRECT { 0, width * 20, 0, height * 20 };
    field->boundsChanged = true;
    // Works on the node's current matrix, so just the translation is replaced; x = 15 gives tx =
    // 300.
    render::MATRIX matrix = node->matrix();
    matrix.tx = x * 20;
    matrix.ty = y * 20;
    node->setMatrix(matrix);
    field->updateDeviceMatrix();
    node->modify(SObject::kChanged);
    // Decided by the version of the clip's own movie, not the heap's content version. Below 8 the
    // field is created but nothing is returned.
    if (timeline->movieVersion() >= kVersion8)
        call.result = m_clips.clipValue(node);
}

void TextFieldNatives::fontList(legacy::NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    ScriptObject* list = legacy::newArray(heap);
    // The result is set before the list is filled, so script gets an array even when device font
    // listing is disabled.
    call.result = ScriptAtom::object(list);
    if (!globalsOf(m_player).settings().disableDeviceFontEnumeration)
        text::enumerateDeviceFonts(list);
    ScriptAtom sortArgs[2];
    sortArgs[0] = heap.string("fontName");
    sortArgs[1].setNumber(heap, kCaseInsensitive);
    ScriptAtom sorted;
    // Sorts the same array that was already handed out as the result, so the value returned by
    // sortOn is ignored.
    legacy::callMethod(list, "sortOn", sortArgs, sorted, call.movie);
}

} // namespace coreplayer
