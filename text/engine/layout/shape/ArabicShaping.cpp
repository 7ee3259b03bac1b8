// The Arabic and Hebrew shapers. Arabic gives every letter of a run its
// joining form from the Unicode joining types before mapping, so that the
// face's init, medi, fina and isol lookups act only on letters of their own
// form; both make nonspacing marks zero-width and then run the generic pass.

#include "text/engine/layout/shape/Shaping.h"

#include "text/engine/fonts/unicode/UnicodeProps.h"

namespace textlayout {

using fontengine::UnicodeProps;

namespace {

constexpr int kGeneralCategoryMn = 27;

bool formIs(const GlyphBuffer& b, int32_t i, uint8_t form)
{
    return b.shaping(i, ShapingFlag::ShapingForm) == form;
}

int32_t arabicGsubExtras(uint32_t* tags, FeatureSpec* specs, int32_t room)
{
    struct Extra {
        uint32_t tag;
        FeatureSpec spec;
    };
    const Extra extras[] = {
        {openTypeTag("init"), {formIs, false, uint8_t(ArabicForm::Initial), 0, 0}},
        {openTypeTag("medi"), {formIs, false, uint8_t(ArabicForm::Medial), 0, 0}},
        {openTypeTag("fina"), {formIs, false, uint8_t(ArabicForm::Final), 0, 0}},
        {openTypeTag("isol"), {formIs, false, uint8_t(ArabicForm::Isolated), 0, 0}},
        {openTypeTag("calt"), {}},
        {openTypeTag("cswh"), {}},
        {openTypeTag("mset"), {}},
    };
    int32_t n = 0;
    for (const Extra& e : extras) {
        if (n == room)
            break;
        tags[n] = e.tag;
        specs[n] = e.spec;
        ++n;
    }
    return n;
}

int32_t arabicGposExtras(uint32_t* tags, FeatureSpec* specs, int32_t room)
{
    if (room < 1)
        return 0;
    tags[0] = openTypeTag("curs");
    specs[0] = FeatureSpec{};
    return 1;
}

int32_t arabicPrepare(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    reorderArabicMarks(buffer, start, end);
    assignArabicForms(buffer, start, end);
    markNonspacingZeroWidth(buffer, start, end);
    return buffer.applyControlCharacters(start, end, 0, 0);
}

int32_t arabicShape(GlyphBuffer& buffer, int32_t start, int32_t end, Fixed11 deviceResolution)
{
    const uint32_t script = openTypeScriptTag(int32_t(buffer.shaping(start, ShapingFlag::Script)));
    return applyGenericFeatures(buffer, start, end, script, arabicGsubExtras, arabicGposExtras, deviceResolution);
}

int32_t hebrewPrepare(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    markNonspacingZeroWidth(buffer, start, end);
    return buffer.applyControlCharacters(start, end, 15, 0);
}

int32_t hebrewShape(GlyphBuffer& buffer, int32_t start, int32_t end, Fixed11 deviceResolution)
{
    const uint32_t script = openTypeScriptTag(int32_t(buffer.shaping(start, ShapingFlag::Script)));
    return applyGenericFeatures(buffer, start, end, script, nullptr, nullptr, deviceResolution);
}

} // namespace

const ScriptShaper kArabicShaper{arabicPrepare, arabicShape};
const ScriptShaper kHebrewShaper{hebrewPrepare, hebrewShape};

void assignArabicForms(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    if (!usableRange(buffer, start, end))
        return;
    int32_t p = -1;       // the previous non-transparent character
    int tp = -1;          // its joining type (none yet)
    bool joinedBack = false;  // whether p joins the character before it
    for (int32_t i = start; i <= end; ++i) {
        // Position end, and any glyph that is not a character, does not join.
        int t = 0;
        if (i < end && buffer.kind(i) == GlyphKind::Character)
            t = UnicodeProps::joiningType(int32_t(buffer.code(i)));
        if (t == 2) {
            buffer.setShaping(i, ShapingFlag::ShapingForm, uint32_t(ArabicForm::Transparent));
            continue;
        }
        const bool joinsP = (t == 1 || t == 3 || t == 5) && (tp == 1 || tp == 3 || tp == 4);
        if (p >= 0) {
            ArabicForm form;
            if (joinsP)
                form = joinedBack ? ArabicForm::Medial : ArabicForm::Initial;
            else
                form = joinedBack ? ArabicForm::Final : ArabicForm::Isolated;
            buffer.setShaping(p, ShapingFlag::ShapingForm, uint32_t(form));
        }
        joinedBack = joinsP;
        p = i;
        tp = t;
    }
}

void markNonspacingZeroWidth(GlyphBuffer& buffer, int32_t start, int32_t end)
{
    if (!usableRange(buffer, start, end))
        return;
    for (int32_t i = start; i < end; ++i) {
        const bool mark = buffer.kind(i) == GlyphKind::Character &&
                          UnicodeProps::generalCategory(int32_t(buffer.code(i))) == kGeneralCategoryMn;
        buffer.setFlag(i, GlyphFlag::ZeroWidth, mark ? 1 : 0);
    }
}

} // namespace textlayout
