/*
 * Holds the settings that scripts give to text formats, tab stops and justifiers, and offers them
 * in two forms: words or plain values for the script, and raw codes for the native text code. A
 * format points to a font description and locks it when it takes it, so a description in use can
 * no longer be changed by script. Tab stops and justifiers have no lock and stay changeable.
 * Objects holding strings or other objects report them to the garbage collector through gcTrace.
 */
#pragma once
// The native halves of zolvo.text.engine's character formats, tab stops and
// justifiers. Enumerated properties are small integers; the script sees the
// words of each property's table, and a stored value outside the table
// reads null. Setters check, in order: the lock (ElementFormat and
// FontDescription), null (TypeError 2007 naming the property), then the
// word (ArgumentError 2008 naming it).

#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <cstdint>

namespace coreplayer {

// The choice of a font: a name list, a lookup kind, and style and rendering codes. The code
// getters feed face selection, while the natives translate the same fields to and from words.
class FontDescriptionObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    // Must report each traced field of the class; a new pointer field to a collected object has to
    // be added there too.
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t renderingMode() const { return m_renderingMode; }
    int32_t cffHinting() const { return m_cffHinting; }
    int32_t fontLookup() const { return m_fontLookup; }
    qorex::String* fontName() const { return m_fontName; }
    // Tests for code 1, which the weight table calls "bold"; another stored value counts as not
    // bold.
    bool bold() const { return m_fontWeight == 1; }
    bool italic() const { return m_fontPosture == 1; }
    bool isLocked() const { return m_locked; }
    // Sets the flag without checking it, so a description already locked by one format can be
    // given to another. The script's set_locked would throw in that case.
    void lock() { m_locked = true; }

    // ---- Natives ----
    qorex::String* get_cffHinting();
    void set_cffHinting(qorex::String* value);
    qorex::String* get_fontLookup();
    void set_fontLookup(qorex::String* value);
    qorex::String* get_fontName() { return m_fontName; }
    void set_fontName(qorex::String* value);
    qorex::String* get_fontPosture();
    void set_fontPosture(qorex::String* value);
    qorex::String* get_fontWeight();
    void set_fontWeight(qorex::String* value);
    bool get_locked() { return m_locked; }
    // IllegalOperationError 2185 once locked, even to lock again.
    void set_locked(bool value);
    qorex::String* get_renderingMode();
    void set_renderingMode(qorex::String* value);

private:
    // Throws when the object is locked. Setters call it before looking at their argument, so a
    // locked object reports the lock even when the argument is bad as well.
    void checkUnlocked();

    // Code 0 reads back as "cff" here and as "device" for the lookup, the first words of their
    // tables.
    int32_t m_renderingMode = 0;
    int32_t m_fontLookup = 0;
    // Null until a name is stored. Face selection treats a null or empty name alike and goes
    // straight to the fallback face.
    qorex::String* m_fontName = nullptr;   // traced
    // One byte is enough, since the posture and weight tables hold only the codes 0 and 1.
    uint8_t m_fontPosture = 0;
    uint8_t m_fontWeight = 0;
    int32_t m_cffHinting = 0;
    bool m_locked = false;
};

// The character settings of a piece of text. Its setters refuse changes once it is locked, and its
// font description is locked separately, so a format can still be open while its description is
// not.
class ElementFormatObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    bool isLocked() const { return m_locked; }
    // Native code can lock repeatedly through this, as it makes no check and raises no error.
    void lock() { m_locked = true; }
    // Null until one is set; face selection accepts null and then uses the fallback face.
    FontDescriptionObject* fontDescription() const { return m_fontDescription; }
    double fontSize() const { return m_fontSize; }
    int32_t textRotation() const { return m_textRotation; }
    // The stored settings as paragraph building reads them.
    int32_t alignmentBaseline() const { return m_alignmentBaseline; }
    int32_t dominantBaseline() const { return m_dominantBaseline; }
    int32_t typographicCase() const { return m_typographicCase; }
    int32_t breakOpportunity() const { return m_breakOpportunity; }
    int32_t digitCase() const { return m_digitCase; }
    int32_t digitWidth() const { return m_digitWidth; }
    // A set of bits rather than a plain rank: "common" is 3, which includes the 1 of "minimum".
    int32_t ligatureLevel() const { return m_ligatureLevel; }
    int32_t kerning() const { return m_kerning; }
    qorex::String* locale() const { return m_locale; }

    // ---- Natives ----
    qorex::String* get_alignmentBaseline();
    void set_alignmentBaseline(qorex::String* value);
    // NaN and negative values store 0, values above 1 store 1.
    double get_alpha() { return m_alpha; }
    void set_alpha(double value);
    double get_baselineShift() { return m_baselineShift; }
    void set_baselineShift(double value);
    qorex::String* get_breakOpportunity();
    void set_breakOpportunity(qorex::String* value);
    uint32_t get_color() { return m_color; }
    void set_color(uint32_t value);
    qorex::String* get_digitCase();
    void set_digitCase(qorex::String* value);
    qorex::String* get_digitWidth();
    void set_digitWidth(qorex::String* value);
    qorex::String* get_dominantBaseline();
    void set_dominantBaseline(qorex::String* value);
    FontDescriptionObject* get_fontDescription() { return m_fontDescription; }
    // Stores the description and locks it.
    void set_fontDescription(FontDescriptionObject* value);
    double get_fontSize() { return m_fontSize; }
    // NaN stores 0; a negative size raises ArgumentError 2004.
    void set_fontSize(double value);
    qorex::String* get_kerning();
    void set_kerning(qorex::String* value);
    qorex::String* get_ligatureLevel();
    void set_ligatureLevel(qorex::String* value);
    qorex::String* get_locale() { return m_locale; }
    void set_locale(qorex::String* value);
    bool get_locked() { return m_locked; }
    // IllegalOperationError 2184 once locked, even to lock again.
    void set_locked(bool value);
    qorex::String* get_textRotation();
    void set_textRotation(qorex::String* value);
    double get_trackingLeft() { return m_trackingLeft; }
    void set_trackingLeft(double value);
    double get_trackingRight() { return m_trackingRight; }
    void set_trackingRight(double value);
    qorex::String* get_typographicCase();
    void set_typographicCase(qorex::String* value);

    // A stored value outside its table, as no setter can make one; for tests.
    void storeLigatureLevelForTest(int32_t value) { m_ligatureLevel = value; }

private:
    void checkUnlocked();

    // The initial codes stand for the first word of their tables, here "ideographicTop", until a
    // setter stores something else.
    int32_t m_alignmentBaseline = 0;
    double m_alpha = 0;
    double m_baselineShift = 0;
    uint32_t m_color = 0;
    int32_t m_dominantBaseline = 0;
    FontDescriptionObject* m_fontDescription = nullptr;   // traced
    // Never negative or NaN through the setter. At 0, the pixel metrics derived from it come out
    // as 0 too.
    double m_fontSize = 0;
    qorex::String* m_locale = nullptr;                    // traced
    double m_trackingRight = 0;
    double m_trackingLeft = 0;
    int32_t m_typographicCase = 0;
    int32_t m_breakOpportunity = 0;
    int32_t m_digitCase = 0;
    int32_t m_digitWidth = 0;
    int32_t m_ligatureLevel = 0;
    int32_t m_kerning = 0;
    // Codes 0-3 are quarter turns and 4 is "auto", so code using this value as a turn has to deal
    // with 4 first.
    int32_t m_textRotation = 0;
    bool m_locked = false;
};

// A tab position with its alignment and the token for decimal alignment. It has no lock, so its
// setters check only the value.
class TabStopObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t alignment() const { return m_alignment; }
    double position() const { return m_position; }
    qorex::String* decimalAlignmentToken() const { return m_decimalAlignmentToken; }

    // ---- Natives ----
    qorex::String* get_alignment();
    void set_alignment(qorex::String* value);
    double get_position() { return m_position; }
    // ArgumentError 2004 below 0; NaN is stored (its engine units are 0).
    void set_position(double value);
    qorex::String* get_decimalAlignmentToken() { return m_decimalAlignmentToken; }
    void set_decimalAlignmentToken(qorex::String* value);

private:
    int32_t m_alignment = 0;
    double m_position = 0;
    // Stays null until set, and the setter refuses null, so script cannot clear it again.
    qorex::String* m_decimalAlignmentToken = nullptr;   // traced
};

// What both justifiers share: a locale and a line justification code. It is left open for
// derivation, and its gcTrace also serves the two derived classes, which add no traced fields.
class TextJustifierObject : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t lineJustification() const { return m_lineJustification; }
    qorex::String* locale() const { return m_locale; }

    // ---- Natives ----
    qorex::String* get_locale() { return m_locale; }
    qorex::String* get_lineJustification();
    void set_lineJustification(qorex::String* value);
    // TypeError 2007 for null, ArgumentError 2004 below two characters.
    void setLocale(qorex::String* value);

private:
    qorex::String* m_locale = nullptr;   // traced
    int32_t m_lineJustification = 0;
};

// Adds the three spacing limits and a letter spacing switch. Each spacing setter checks against
// its neighbours, so the order of calls matters. To go from the defaults to 2, 3, 4, set the
// maximum to 4 first, then the optimum to 3, then the minimum to 2; starting with the minimum
// fails because 2 is above the optimum of 1.
class SpaceJustifierObject final : public TextJustifierObject {
public:
    using TextJustifierObject::TextJustifierObject;

    // ---- Natives ----
    bool get_letterSpacing() { return m_letterSpacing; }
    void set_letterSpacing(bool value) { m_letterSpacing = value; }
    double get_minimumSpacing() { return m_minimumSpacing; }
    // The three spacings stay ordered: ArgumentError 2004 otherwise. NaN
    // passes the checks and is stored (its engine units are 0).
    void set_minimumSpacing(double value);
    double get_optimumSpacing() { return m_optimumSpacing; }
    void set_optimumSpacing(double value);
    double get_maximumSpacing() { return m_maximumSpacing; }
    void set_maximumSpacing(double value);
    // Copies the three spacings in one go and leaves the letter spacing switch as it was.
    void cloneSpacing(SpaceJustifierObject* source);

private:
    bool m_letterSpacing = false;
    // The defaults 0.5, 1.0 and 1.5 already satisfy the order the setters check, so the first call
    // to any of them compares against valid neighbours.
    double m_minimumSpacing = 0.5;
    double m_optimumSpacing = 1.0;
    double m_maximumSpacing = 1.5;
};

// Adds a style code and the trailing ideographic space switch. Neither holds a pointer, so the
// base class's tracing is enough.
class EastAsianJustifierObject final : public TextJustifierObject {
public:
    using TextJustifierObject::TextJustifierObject;

    // ---- Natives ----
    qorex::String* get_justificationStyle();
    void set_justificationStyle(qorex::String* value);
    bool get_composeTrailingIdeographicSpaces() { return m_composeTrailingIdeographicSpaces; }
    void set_composeTrailingIdeographicSpaces(bool value) { m_composeTrailingIdeographicSpaces = value; }

private:
    int32_t m_justificationStyle = 0;
    bool m_composeTrailingIdeographicSpaces = false;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::ElementFormatObject;
using coreplayer::EastAsianJustifierObject;
using coreplayer::FontDescriptionObject;
using coreplayer::SpaceJustifierObject;
using coreplayer::TabStopObject;
using coreplayer::TextJustifierObject;
}
