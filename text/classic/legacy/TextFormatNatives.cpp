/*
 * Keeps a native format record behind each script TextFormat object, serves its property reads and
 * writes, and measures text for getTextExtent. initObject attaches the record together with the
 * movie that was running, construct fills it from the arguments, and recordOf gives other natives
 * access to it. A mask of presence bits separates set values from unset ones, so a property whose
 * bit is clear reads as null. Measuring uses a detached field below version 7, and from 7 on a
 * temporary field placed in the remembered movie.
 */
#include "text/classic/legacy/TextFormatNatives.h"

#include "legacy/natives/ArrayNatives.h"
#include "legacy/natives/StyleSheetText.h"
#include "legacy/natives/Utf16Text.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/display/actions/CurrentMovie.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "text/classic/engine/ECharFormat.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/format/TextFormatRecord.h"
#include "text/classic/legacy/CreatedFields.h"
#include "text/classic/view/FieldRegistry.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptHeap;
using legacy::ScriptObject;
using text::TextFormatRecord;

namespace {

// The values index kBits and follow from the native ids as (id - 1) / 2, so the order must match
// both kBits and the accessor names.
enum Property : int32_t {
    kFont, kSize, kColor, kUrl, kTarget, kBold, kItalic, kUnderline, kAlign, kLeftMargin, kRightMargin, kIndent,
    kLeading, kBlockIndent, kTabStops, kBullet, kDisplay, kKerning, kLetterSpacing,
};

// Each property's presence bit (display has none: it always reads).
constexpr uint32_t kBits[] = { TextFormatRecord::kFont, TextFormatRecord::kSize, TextFormatRecord::kColor,
    TextFormatRecord::kUrl, TextFormatRecord::kTarget, TextFormatRecord::kBold, TextFormatRecord::kItalic,
    TextFormatRecord::kUnderline, TextFormatRecord::kAlign, TextFormatRecord::kLeftMargin,
    TextFormatRecord::kRightMargin, TextFormatRecord::kIndent, TextFormatRecord::kLeading,
    TextFormatRecord::kBlockIndent, TextFormatRecord::kTabStops, TextFormatRecord::kBullet, 0,
    TextFormatRecord::kKerning, TextFormatRecord::kLetterSpacing };

// A name's position is the number stored in the record's align; set writes it and get looks it up.
constexpr const char* kAlignNames[] = { "left", "right", "center", "justify" };
constexpr const char* kDisplayNames[] = { "block", "inline", "none" };
constexpr int32_t kVersion8 = 8;
constexpr int32_t kMaxConstructorArguments = 15;

bool isAbsent(const ScriptAtom& v)
{
    const ScriptAtom value = v.value();
    return value.isUndefined() || value.isNull();
}

// A TextFormat object's payload: the record and the movie it was made for
// (held without keeping the movie alive).
struct FormatPayload final : TextFormatRecord {
    CurrentMovieSlot movie;
};

// Valid only for records that initObject made, since those are really FormatPayload objects. A
// bare TextFormatRecord, such as a local one, must not be passed in. The const is dropped because
// the movie slot is used through the result.
FormatPayload& payloadOf(const TextFormatRecord& record)
{
    return static_cast<FormatPayload&>(const_cast<TextFormatRecord&>(record));
}

void destroyRecord(ScriptObject*, void* data)
{
    // The pointer was stored as a TextFormatRecord*, so it is cast back to that type before the
    // step down to the payload, which is the type that was allocated.
    delete static_cast<FormatPayload*>(static_cast<TextFormatRecord*>(data));
}

// The record's whole-pixel values: the integer value below version 8, the
// number rounded from 8 on.
int32_t pixels(const ScriptAtom& value, const legacy::ConversionRules& rules, bool clampAtZero)
{
    if (rules.contentVersion < kVersion8) {
        const int32_t v = legacy::atomToInt(value, rules);
        return clampAtZero ? std::max(v, 0) : v;
    }
    double number = legacy::atomToNumberCoerced(value, rules);
    // The negated test catches negative numbers and NaN together: -3 becomes 0, while NaN is
    // passed on for roundToInt32 to deal with.
    if (clampAtZero && !(number >= 0))
        number = std::isnan(number) ? number : 0;
    return text::roundToInt32(number);
}

} // namespace

// Returns null for values that are no object and for objects without this kind of payload, so
// callers can use it as the test for a TextFormat.
TextFormatRecord* TextFormatNatives::recordOf(const ScriptAtom& value)
{
    ScriptObject* object = value.value().objectValue();
    return object ? static_cast<TextFormatRecord*>(object->nativePayloadOf(kTextFormatKind)) : nullptr;
}

// Makes the object the owner of a new payload: destroyRecord is registered to delete it. The
// returned reference is therefore good only as long as the object keeps that payload.
TextFormatRecord& TextFormatNatives::initObject(ScriptHeap& heap, ScriptObject* object)
{
    auto* payload = new FormatPayload();
    // Without a running movie the slot holds null, and getTextExtent from version 7 on then has no
    // place to measure.
    payload->movie.reset(m_runningMovie ? m_runningMovie() : nullptr);
    // Converted to the base pointer before it is stored untyped, because recordOf, call and
    // destroyRecord cast the stored pointer back to exactly this type.
    TextFormatRecord* record = payload;
    object->setNative(kTextFormatKind, record);
    object->setNativeDataDestructor(destroyRecord);
    // Content below version 8 does not get the last two accessors, so those two must stay at the
    // end of the name list.
    const size_t names = heap.contentVersion() >= kVersion8 ? kAccessorNames.size() : kAccessorNames.size() - 2;
    object->addNativeProperties(std::span<const char* const>(kAccessorNames.data(), names), this, 1);
    object->setMemberByName("getTextExtent", ScriptAtom::object(heap.makeNativeFunction(this, kTextExtent)));
    return *record;
}

void TextFormatNatives::call(legacy::NativeCall& call)
{
    // Comes before the record lookup because an object under construction has no record yet; the
    // remaining ids need one.
    if (call.id == 0 && call.isConstruct) {
        construct(call);
        return;
    }
    ScriptObject* self = call.thisObject;
    TextFormatRecord* record = self ? static_cast<TextFormatRecord*>(self->nativePayloadOf(kTextFormatKind)) : nullptr;
    if (!record)
        return;
    if (call.id == kTextExtent) {
        textExtent(call, *record);
        return;
    }
    if (call.id < 1 || call.id > 2 * int32_t(kAccessorNames.size()))
        return;
    // Ids 3 and 4 both give property 1, kSize: the odd one reads it and the even one writes it.
    const int32_t property = (call.id - 1) / 2;
    if (call.id % 2)
        get(call, *record, property);
    else
        set(call, *record, property);
}

void TextFormatNatives::construct(legacy::NativeCall& call)
{
    ScriptObject* self = call.thisObject;
    if (!self || !self->isPlainObject())
        return;
    ScriptHeap& heap = call.heap;
    TextFormatRecord* record = &initObject(heap, self);
    // Arguments 0 to 14 in the order font, size, color, bold, italic,
    // underline, url, target, align, the margins, indent, leading, letter
    // spacing, kerning; each as its setter takes it.
    static constexpr Property kOrder[kMaxConstructorArguments] = { kFont, kSize, kColor, kBold, kItalic, kUnderline,
        kUrl, kTarget, kAlign, kLeftMargin, kRightMargin, kIndent, kLeading, kLetterSpacing, kKerning };
    const legacy::ConversionRules rules = heap.rules();
    // Arguments past the fifteenth are ignored.
    for (size_t i = 0; i < call.args.size() && i < kMaxConstructorArguments; ++i) {
        const ScriptAtom& v = call.args[i];
        // A skipped argument leaves its presence bit clear but keeps its position, so later
        // arguments can be given without the earlier ones.
        if (isAbsent(v))
            continue;
        switch (kOrder[i]) {
        // The numeric cases here store the plain integer value, without the version-dependent
        // rounding and clamping in set: a left margin of -5 stays -5, where the setter would store
        // 0.
        case kSize: record->size = legacy::atomToInt(v, rules); break;
        case kColor: record->color = legacy::atomToInt(v, rules); break;
        case kLeftMargin: record->leftMargin = legacy::atomToInt(v, rules); break;
        case kRightMargin: record->rightMargin = legacy::atomToInt(v, rules); break;
        case kIndent: record->indent = legacy::atomToInt(v, rules); break;
        case kLeading: record->leading = legacy::atomToInt(v, rules); break;
        default: {
            ScriptAtom result;
            const ScriptAtom one[] = { v };
            // Builds a setter call for the one argument, with the id that setter would have: kBold
            // is 5, so its id is 12. The result goes to a local atom, so the constructor's own
            // result is not touched.
            legacy::NativeCall setter { heap, self, 2 * kOrder[i] + 2, one, result };
            set(setter, *record, kOrder[i]);
            // Skips the shared bit line below, because set decides on presence itself; an unknown
            // align name, for instance, must leave the bit clear.
            continue;
        }
        }
        record->present |= kBits[kOrder[i]];
    }
}

void TextFormatNatives::get(legacy::NativeCall& call, const TextFormatRecord& r, int32_t property)
{
    ScriptHeap& heap = call.heap;
    ScriptAtom& out = call.result;
    // Must come before the presence test, since display has no bit of its own to check.
    if (property == kDisplay) {
        out = heap.string(kDisplayNames[std::clamp(int32_t(r.display), 0, 2)]);
        return;
    }
    if (!r.has(kBits[property])) {
        out = ScriptAtom::null();
        return;
    }
    auto number = [&](double v) { out.setNumber(heap, v); };
    auto text = [&](const std::u16string& s) { out = heap.string(legacy::utf8Of(s)); };
    switch (property) {
    case kFont: text(r.font); return;
    case kUrl: text(r.url); return;
    case kTarget: text(r.target); return;
    case kSize: number(r.size); return;
    case kColor: number(r.color); return;
    case kLeftMargin: number(r.leftMargin); return;
    case kRightMargin: number(r.rightMargin); return;
    case kIndent: number(r.indent); return;
    case kLeading: number(r.leading); return;
    case kBlockIndent: number(r.blockIndent); return;
    case kLetterSpacing: number(r.letterSpacing); return;
    case kBold: out = ScriptAtom::boolean(r.bold); return;
    case kItalic: out = ScriptAtom::boolean(r.italic); return;
    case kUnderline: out = ScriptAtom::boolean(r.underline); return;
    case kBullet: out = ScriptAtom::boolean(r.bullet); return;
    case kKerning: out = ScriptAtom::boolean(r.kerning); return;
    case kAlign:
        // Guards the name table; a value outside it leaves the result untouched.
        if (r.align < 4)
            out = heap.string(kAlignNames[r.align]);
        return;
    case kTabStops: {
        // A fresh array is built on each read, so script that changes it must assign it back to
        // affect the format.
        ScriptObject* stops = legacy::newArray(heap);
        for (int32_t stop : r.tabStops) {
            ScriptAtom v;
            v.setNumber(heap, stop);
            stops->pushElement(v);
        }
        out = ScriptAtom::object(stops);
        return;
    }
    }
}

// Stores one property from the call's first argument. Most cases break to the last line, which
// sets the presence bit; cases that return settle presence in their own way.
void TextFormatNatives::set(legacy::NativeCall& call, TextFormatRecord& r, int32_t property)
{
    if (call.args.empty())
        return;
    ScriptHeap& heap = call.heap;
    const legacy::ConversionRules rules = heap.rules();
    const ScriptAtom v = call.args[0];
    const bool v8 = rules.contentVersion >= kVersion8;
    // Handled before the absent test, so null or undefined does not clear the alignment: like any
    // unknown name, it leaves the old value in place.
    if (property == kAlign) {
        const std::string name = legacy::atomToCString(v, rules);
        for (uint8_t i = 0; i < 4; ++i) {
            if (legacy::css::equalsIgnoringAsciiCase(name, kAlignNames[i])) {
                r.align = i;
                r.present |= TextFormatRecord::kAlign;
            }
        }
        return;
    }
    if (property == kDisplay) {
        const std::string name = legacy::atomToCStringStrict(v, rules);
        // The names must match exactly; any other string means block.
        r.display = name == "inline" ? text::TextDisplay::Inline : name == "none" ? text::TextDisplay::None
                                                                                  : text::TextDisplay::Block;
        return;
    }
    if (isAbsent(v)) {
        // Only the bit is cleared. The old value stays in the record, but get answers null from
        // now on.
        r.present &= ~kBits[property];
        return;
    }
    switch (property) {
    // Returns without the shared bit line, so marking the font as present is left to setFont;
    // setTabStops below is used in the same way.
    case kFont: r.setFont(legacy::utf16Of(legacy::atomToCString(v, rules))); return;
    case kUrl: r.url = legacy::utf16Of(legacy::atomToCString(v, rules)); break;
    case kTarget: r.target = legacy::utf16Of(legacy::atomToCString(v, rules)); break;
    case kSize: r.size = v8 ? text::roundToInt32(legacy::atomToNumberCoerced(v, rules)) : legacy::atomToInt(v, rules); break;
    case kColor: r.color = legacy::atomToInt(v, rules); break;
    case kBold: r.bold = legacy::atomToBoolean(v, rules); break;
    case kItalic: r.italic = legacy::atomToBoolean(v, rules); break;
    case kUnderline: r.underline = legacy::atomToBoolean(v, rules); break;
    case kBullet: r.bullet = legacy::atomToBoolean(v, rules); break;
    case kKerning: r.kerning = legacy::atomToBoolean(v, rules); break;
    case kLeftMargin: r.leftMargin = pixels(v, rules, true); break;
    case kRightMargin: r.rightMargin = pixels(v, rules, true); break;
    // Indent, leading and block indent may be negative from version 8 on, while the margins above
    // never are: -5 is stored as 0 in version 7 and as -5 in version 8.
    case kIndent: r.indent = pixels(v, rules, !v8); break;
    case kLeading: r.leading = pixels(v, rules, !v8); break;
    case kBlockIndent: r.blockIndent = pixels(v, rules, !v8); break;
    // Kept as a number without rounding, unlike the pixel values above.
    case kLetterSpacing: r.letterSpacing = legacy::atomToNumberCoerced(v, rules); break;
    case kTabStops: {
        ScriptObject* list = legacy::atomToObject(heap, v, rules);
        if (!list)
            return;
        // Longer lists are cut to one less than kMaxTabStops; the remaining elements are not read.
        const uint32_t length = std::min<uint32_t>(list->getLength(), TextFormatRecord::kMaxTabStops - 1);
        if (length < 1) {
            r.tabStops.clear();
            return;
        }
        std::vector<int32_t> stops;
        stops.reserve(length);
        for (uint32_t i = 0; i < length; ++i)
            stops.push_back(pixels(list->getElement(i), rules, false));
        r.setTabStops(stops.data(), int32_t(stops.size()));
        return;
    }
    default: return;
    }
    r.present |= kBits[property];
}

// Measures the given text in this format and returns an object with the sizes. Missing, null or
// undefined text returns nothing, while empty text skips the measuring but still gets an object.
void TextFormatNatives::textExtent(legacy::NativeCall& call, const TextFormatRecord& record)
{
    if (call.args.empty() || isAbsent(call.args[0]))
        return;
    ScriptHeap& heap = call.heap;
    const legacy::ConversionRules rules = heap.rules();
    const std::string content = legacy::atomToCString(call.args[0], rules);
    const int32_t version = rules.contentVersion;
    const int32_t fieldWidth = call.args.size() > 1 ? legacy::atomToInt(call.args[1], rules) : 0;
    Extent extent;
    if (!content.empty() && version < 7) {
        text::ECharFormat format;
        TextFormatRecord::ApplyRules applyRules;
        applyRules.largeSizes = largeSizes();
        record.applyToCharFormat(format, version, applyRules);
        // This field belongs to no display node, so the display list is not involved.
        if (text::RichEdit* field = text::RichEdit::create(m_gc, m_player, nullptr, format, nullptr)) {
            field->importHtml(content, false);
            // The field measures in its layout units; the measures are twips.
            extent.width = field->layoutToPixels(field->textWidth()) * 20;
            extent.height = field->layoutToPixels(field->textHeight()) * 20;
        }
    } else if (!content.empty()) {
        // The cast inside payloadOf holds here because call() took the record from the object's
        // own payload. The movie can be null, and the extent then keeps its initial values.
        ScriptPlayer* movie = payloadOf(record).movie.movie();
        if (movie && movie->displayNode())
            extent = measureInField(*movie, record, content, fieldWidth);
    }
    // Fractions are dropped below version 8, so 12.7 is reported as 12.
    if (version < kVersion8) {
        extent.width = std::trunc(extent.width);
        extent.height = std::trunc(extent.height);
        extent.ascent = std::trunc(extent.ascent);
        extent.descent = std::trunc(extent.descent);
    }
    ScriptObject* result = heap.makeObject();
    auto put = [&](const char* name, double value) {
        ScriptAtom v;
        v.setNumber(heap, value);
        result->setMemberByName(name, v);
    };
    put("width", extent.width);
    put("height", extent.height);
    if (version >= 7) {
        // A width of 50 gives 54, or the requested field width if that is not 0. Text that
        // measured 0 wide reports 0 in either case.
        put("textFieldWidth", extent.width == 0 ? 0 : fieldWidth != 0 ? fieldWidth : extent.width + 4);
        put("textFieldHeight", extent.height == 0 ? 0 : extent.height + 4);
        put("ascent", extent.ascent);
        put("descent", extent.descent);
    }
    call.result = ScriptAtom::object(result);
}

// Borrows a real field in the movie: places it, sets its size and format, imports the text, reads
// the measures and removes the node again. The steps depend on that order, and the measures come
// back by value, so nothing returned refers to the removed field.
TextFormatNatives::Extent TextFormatNatives::measureInField(ScriptPlayer& movie, const TextFormatRecord& record,
    const std::string& content, int32_t width)
{
    Extent extent;
    SCharacter* character = m_fields ? createdFieldCharacter(movie) : nullptr;
    // Whatever is at the depth gives way to the measuring field.
    SObject* node = character ? placeCreatedField(movie, *character, kMeasureDepth, "tempMetrics") : nullptr;
    if (text::RichEdit* field = node ? m_fields->fieldOf(*node) : nullptr) {
        TextFormatRecord::ApplyRules rules;
        rules.largeSizes = largeSizes();
        // Embedded fonts are switched on only if the record names a font and the movie has it;
        // otherwise the flag is left alone.
        if (record.has(TextFormatRecord::kFont) && movie.findFont(legacy::utf8Of(record.font).c_str()))
            field->flags |= text::RichEdit::kEmbedFonts;
        // A width of 0 lays the text out on one line of any length.
        field->layoutRect = field->bounds = render::SRECT { 0, width != 0 ? width * 20 : 20, 0, 2000 };
        field->boundsChanged = true;
        field->updateDeviceMatrix();
        // The defaults are set before the import, so the text comes in under this format. After
        // the import the record is applied once more over the whole range.
        record.applyToDefaults(*field, rules);
        if (width != 0)
            field->flags |= text::RichEdit::kWordWrap;
        else
            field->flags &= ~text::RichEdit::kWordWrap;
        field->importHtml(content, false);
        record.applyToRange(*field, 0, field->length(), rules);
        // The field sits at the origin unscaled, so its measures are its
        // pixel lengths.
        extent.width = field->layoutToPixels(field->textWidth());
        extent.height = field->layoutToPixels(field->textHeight());
        // Ascent and descent are read from the character format, so its metrics are made ready for
        // the field's device first.
        field->charFormat.ensureMetrics(field->device(), field->getMovieVersion());
        extent.ascent = field->layoutToPixels(field->charFormat.ascent);
        extent.descent = field->layoutToPixels(field->charFormat.descent);
    }
    // Tests the node and not the field, so a placed node is removed even if no field was found for
    // it.
    if (node)
        DisplayList::removeObject(m_player, movie.displayNode(), kMeasureDepth);
    return extent;
}

} // namespace coreplayer
