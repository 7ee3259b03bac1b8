// ElementFormat, FontDescription, TabStop and the justifiers: fields and
// the checks of their setters.

#include "text/script/EngineNatives.h"
#include "text/script/EnumWords.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>

namespace coreplayer {

using namespace qorex;
using namespace textengine;

namespace {

// Stores a traced string field through the object's write barrier.
void storeString(OxmObject* self, String** field, String* value)
{
    // A plain assignment would bypass the collector's bookkeeping for references held by this
    // object.
    KKgc::GC::writeBarrierRC(self->gc(), self, field, value);
}

// Stores the string table's shared copy, so equal texts end up as the same string object.
String* interned(OxmObject* self, String* value) { return self->core()->strings().internString(value); }

// Marked as not returning, because the setters go straight on to the store after the call.
[[noreturn]] void invalidParameter(OxmObject* self) { self->toplevel()->throwArgumentError(kInvalidParameter); }

} // namespace

// ---- FontDescription ----

bool FontDescriptionObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // The base class traces its own references first; the fields of this class follow.
    OxmObject::gcTrace(gc, cursor);
    // The name is the only reference this class adds. The field may still be null when this runs.
    gc->markPointer(m_fontName);
    return false;
}

void FontDescriptionObject::checkUnlocked()
{
    // The throw leaves the calling setter at once, so its field keeps the old value.
    if (m_locked)
        toplevel()->throwIllegalOperationError(kFontDescriptionLocked);
}

// The getters only translate the stored code, and do so whether or not the object is locked.
String* FontDescriptionObject::get_cffHinting() { return wordOf(this, kCffHintingWords, m_cffHinting); }
String* FontDescriptionObject::get_fontLookup() { return wordOf(this, kFontLookupWords, m_fontLookup); }
String* FontDescriptionObject::get_fontPosture() { return wordOf(this, kFontPostureWords, m_fontPosture); }
String* FontDescriptionObject::get_fontWeight() { return wordOf(this, kFontWeightWords, m_fontWeight); }
String* FontDescriptionObject::get_renderingMode() { return wordOf(this, kRenderingModeWords, m_renderingMode); }

void FontDescriptionObject::set_cffHinting(String* value)
{
    checkUnlocked();
    // A null or unknown word throws inside valueOf, before the assignment, so a failed call leaves
    // the old code in place.
    m_cffHinting = valueOf(this, kCffHintingWords, "cffHinting", value);
}

void FontDescriptionObject::set_fontLookup(String* value)
{
    checkUnlocked();
    m_fontLookup = valueOf(this, kFontLookupWords, "fontLookup", value);
}

void FontDescriptionObject::set_fontName(String* value)
{
    checkUnlocked();
    // Null has to be refused before interning. An empty name passes and later selects the fallback
    // face.
    if (!value)
        toplevel()->throwNullArgumentError("fontName");
    storeString(this, &m_fontName, interned(this, value));
}

void FontDescriptionObject::set_fontPosture(String* value)
{
    checkUnlocked();
    // Narrowing to a byte loses nothing, as the table yields only 0 or 1.
    m_fontPosture = uint8_t(valueOf(this, kFontPostureWords, "fontPosture", value));
}

void FontDescriptionObject::set_fontWeight(String* value)
{
    checkUnlocked();
    m_fontWeight = uint8_t(valueOf(this, kFontWeightWords, "fontWeight", value));
}

void FontDescriptionObject::set_locked(bool value)
{
    // The check runs for either argument, so false cannot unlock: on an open object it changes
    // nothing, and on a locked one it throws.
    checkUnlocked();
    m_locked = value;
}

void FontDescriptionObject::set_renderingMode(String* value)
{
    checkUnlocked();
    m_renderingMode = valueOf(this, kRenderingModeWords, "renderingMode", value);
}

// ---- ElementFormat ----

bool ElementFormatObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    // Tracing the description keeps it alive as long as a format uses it, even when the script has
    // dropped its own reference.
    gc->markPointer(m_fontDescription);
    gc->markPointer(m_locale);
    return false;
}

void ElementFormatObject::checkUnlocked()
{
    if (m_locked)
        toplevel()->throwIllegalOperationError(kElementFormatLocked);
}

String* ElementFormatObject::get_alignmentBaseline() { return wordOf(this, kBaselineWords, m_alignmentBaseline); }
String* ElementFormatObject::get_breakOpportunity() { return wordOf(this, kBreakOpportunityWords, m_breakOpportunity); }
String* ElementFormatObject::get_digitCase() { return wordOf(this, kDigitCaseWords, m_digitCase); }
String* ElementFormatObject::get_digitWidth() { return wordOf(this, kDigitWidthWords, m_digitWidth); }
String* ElementFormatObject::get_dominantBaseline() { return wordOf(this, kDominantBaselineWords, m_dominantBaseline); }
String* ElementFormatObject::get_kerning() { return wordOf(this, kKerningWords, m_kerning); }
String* ElementFormatObject::get_ligatureLevel() { return wordOf(this, kLigatureLevelWords, m_ligatureLevel); }
String* ElementFormatObject::get_textRotation() { return wordOf(this, kTextRotationWords, m_textRotation); }
String* ElementFormatObject::get_typographicCase() { return wordOf(this, kTypographicCaseWords, m_typographicCase); }

void ElementFormatObject::set_alignmentBaseline(String* value)
{
    checkUnlocked();
    m_alignmentBaseline = valueOf(this, kBaselineWords, "alignmentBaseline", value);
}

// Clamps to the range 0 to 1: 1.5 is stored as 1, 0.25 stays and -2 becomes 0.
void ElementFormatObject::set_alpha(double value)
{
    checkUnlocked();
    // NaN fails both comparisons and stores 0.
    m_alpha = value > 1 ? 1 : (value >= 0 ? value : 0);
}

void ElementFormatObject::set_baselineShift(double value)
{
    checkUnlocked();
    // Stored as given, NaN and infinities included, unlike the tracking values, which turn NaN
    // into 0.
    m_baselineShift = value;
}

void ElementFormatObject::set_breakOpportunity(String* value)
{
    checkUnlocked();
    m_breakOpportunity = valueOf(this, kBreakOpportunityWords, "breakOpportunity", value);
}

void ElementFormatObject::set_color(uint32_t value)
{
    checkUnlocked();
    m_color = value;
}

void ElementFormatObject::set_digitCase(String* value)
{
    checkUnlocked();
    m_digitCase = valueOf(this, kDigitCaseWords, "digitCase", value);
}

void ElementFormatObject::set_digitWidth(String* value)
{
    checkUnlocked();
    m_digitWidth = valueOf(this, kDigitWidthWords, "digitWidth", value);
}

void ElementFormatObject::set_dominantBaseline(String* value)
{
    checkUnlocked();
    m_dominantBaseline = valueOf(this, kDominantBaselineWords, "dominantBaseline", value);
}

void ElementFormatObject::set_fontDescription(FontDescriptionObject* value)
{
    checkUnlocked();
    if (!value)
        toplevel()->throwNullArgumentError("fontDescription");
    // The reference is stored before the description is locked. Locking makes no check, so several
    // formats can share one description; from here on a script wanting another font has to supply
    // a new description.
    KKgc::GC::writeBarrierRC(gc(), this, &m_fontDescription, value);
    value->lock();
}

void ElementFormatObject::set_fontSize(double value)
{
    checkUnlocked();
    // NaN is replaced before the range check, since it would pass the comparison below and reach
    // the field.
    if (std::isnan(value))
        value = 0;
    if (value < 0)
        invalidParameter(this);
    m_fontSize = value;
}

void ElementFormatObject::set_kerning(String* value)
{
    checkUnlocked();
    m_kerning = valueOf(this, kKerningWords, "kerning", value);
}

void ElementFormatObject::set_ligatureLevel(String* value)
{
    checkUnlocked();
    m_ligatureLevel = valueOf(this, kLigatureLevelWords, "ligatureLevel", value);
}

void ElementFormatObject::set_locale(String* value)
{
    checkUnlocked();
    // Only null is refused here. A one-letter locale is accepted, though a justifier's setLocale
    // would reject it.
    if (!value)
        toplevel()->throwNullArgumentError("locale");
    storeString(this, &m_locale, interned(this, value));
}

void ElementFormatObject::set_locked(bool value)
{
    checkUnlocked();
    m_locked = value;
}

void ElementFormatObject::set_textRotation(String* value)
{
    checkUnlocked();
    // This table includes "auto", so the stored code can be 4 as well as 0-3.
    m_textRotation = valueOf(this, kTextRotationWords, "textRotation", value);
}

void ElementFormatObject::set_trackingLeft(double value)
{
    checkUnlocked();
    // Negative tracking is allowed and stored unchanged; only NaN is replaced.
    m_trackingLeft = std::isnan(value) ? 0 : value;
}

void ElementFormatObject::set_trackingRight(double value)
{
    checkUnlocked();
    m_trackingRight = std::isnan(value) ? 0 : value;
}

void ElementFormatObject::set_typographicCase(String* value)
{
    checkUnlocked();
    m_typographicCase = valueOf(this, kTypographicCaseWords, "typographicCase", value);
}

// ---- TabStop ----

bool TabStopObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_decimalAlignmentToken);
    return false;
}

String* TabStopObject::get_alignment() { return wordOf(this, kTabAlignmentWords, m_alignment); }

void TabStopObject::set_alignment(String* value)
{
    // There is no lock to check, so the word lookup is the sole guard; when it throws, the
    // alignment is unchanged.
    m_alignment = valueOf(this, kTabAlignmentWords, "alignment", value);
}

void TabStopObject::set_position(double value)
{
    // Zero is accepted as a position; -0.5 throws and leaves the old one.
    if (value < 0)
        invalidParameter(this);
    m_position = value;
}

void TabStopObject::set_decimalAlignmentToken(String* value)
{
    // An empty token is accepted; only null is refused.
    if (!value)
        toplevel()->throwNullArgumentError("decimalAlignmentToken");
    storeString(this, &m_decimalAlignmentToken, interned(this, value));
}

// ---- Justifiers ----

bool TextJustifierObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    // Also covers the derived justifiers, which inherit this method unchanged.
    gc->markPointer(m_locale);
    return false;
}

String* TextJustifierObject::get_lineJustification()
{
    return wordOf(this, kLineJustificationWords, m_lineJustification);
}

void TextJustifierObject::set_lineJustification(String* value)
{
    m_lineJustification = valueOf(this, kLineJustificationWords, "lineJustification", value);
}

void TextJustifierObject::setLocale(String* value)
{
    // Null is tested first because the length check below dereferences the string.
    if (!value)
        toplevel()->throwNullArgumentError("locale");
    // Counts characters and looks at nothing else: "e" throws, "en" passes, and so does any other
    // text of two or more.
    if (value->length() < 2)
        invalidParameter(this);
    storeString(this, &m_locale, interned(this, value));
}

// NaN fails every comparison, so it passes each check and is stored.
void SpaceJustifierObject::set_minimumSpacing(double value)
{
    // The optimum is the upper limit and 0 the lower one, both inclusive. With the default optimum
    // of 1, 1 is accepted and 1.2 throws.
    if (value < 0 || value > m_optimumSpacing)
        invalidParameter(this);
    m_minimumSpacing = value;
}

void SpaceJustifierObject::set_optimumSpacing(double value)
{
    // The optimum must lie between its two neighbours, ends included: from the defaults, 1.5 is
    // accepted and 1.6 needs a larger maximum first.
    if (value < m_minimumSpacing || value > m_maximumSpacing)
        invalidParameter(this);
    m_optimumSpacing = value;
}

void SpaceJustifierObject::set_maximumSpacing(double value)
{
    // Has no upper limit. The minimum needs no test of its own, since the optimum's setter already
    // holds it to at least the minimum.
    if (value < m_optimumSpacing)
        invalidParameter(this);
    m_maximumSpacing = value;
}

void SpaceJustifierObject::cloneSpacing(SpaceJustifierObject* source)
{
    if (!source)
        toplevel()->throwNullArgumentError("source");
    // Fields are copied directly because the setters would compare new values with old neighbours.
    // Copying 2, 3, 4 onto the defaults through set_minimumSpacing would throw at once, as 2 is
    // above the old optimum of 1. Passing the object itself as source changes nothing.
    m_minimumSpacing = source->m_minimumSpacing;
    m_optimumSpacing = source->m_optimumSpacing;
    m_maximumSpacing = source->m_maximumSpacing;
}

String* EastAsianJustifierObject::get_justificationStyle()
{
    return wordOf(this, kJustificationStyleWords, m_justificationStyle);
}

void EastAsianJustifierObject::set_justificationStyle(String* value)
{
    // Like the other justifier setters it checks only the word, so the style can be changed at any
    // time.
    m_justificationStyle = valueOf(this, kJustificationStyleWords, "justificationStyle", value);
}

} // namespace coreplayer
