/*
 * Translates between the small integers stored in text engine objects and the words scripts see.
 * Each table is an array of name and value pairs closed by an entry with a null name, and the
 * lookups scan until they meet it. Reading a property goes through wordOf, which yields an
 * interned string; writing one goes through valueOf, which hands the table to the player's
 * toplevel. The values are what other code stores and compares, so changing a number changes
 * behaviour beyond the word itself.
 */
#include "text/script/EnumWords.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer::textengine {

using namespace qorex;

const EnumName kBaselineWords[] = {
    {"ideographicTop", 0}, {"ideographicCenter", 1}, {"ideographicBottom", 2}, {"roman", 3},
    {"ascent", 4}, {"descent", 5}, {"useDominantBaseline", 6}, {nullptr, 0},
};
// The same codes as the table above without "useDominantBaseline", as a dominant baseline cannot
// refer to itself.
const EnumName kDominantBaselineWords[] = {
    {"ideographicTop", 0}, {"ideographicCenter", 1}, {"ideographicBottom", 2}, {"roman", 3},
    {"ascent", 4}, {"descent", 5}, {nullptr, 0},
};
const EnumName kTypographicCaseWords[] = {
    {"default", 0}, {"title", 1}, {"caps", 2}, {"smallCaps", 3}, {"uppercase", 4}, {"lowercase", 5},
    {"capsAndSmallCaps", 6}, {nullptr, 0},
};
const EnumName kBreakOpportunityWords[] = { {"auto", 0}, {"none", 1}, {"any", 2}, {"all", 3}, {nullptr, 0} };
const EnumName kDigitCaseWords[] = { {"default", 0}, {"lining", 1}, {"oldStyle", 2}, {nullptr, 0} };
const EnumName kDigitWidthWords[] = { {"default", 0}, {"proportional", 1}, {"tabular", 2}, {nullptr, 0} };
// Each level adds a bit to the one below it.
const EnumName kLigatureLevelWords[] = {
    {"none", 0}, {"minimum", 1}, {"common", 3}, {"uncommon", 7}, {"exotic", 15}, {nullptr, 0},
};
const EnumName kKerningWords[] = { {"off", 0}, {"on", 1}, {"auto", 2}, {nullptr, 0} };
// The codes are not in order of angle: 1 is 270 degrees and 3 is 90.
const EnumName kTextRotationWords[] = {
    {"rotate0", 0}, {"rotate270", 1}, {"rotate180", 2}, {"rotate90", 3}, {"auto", 4}, {nullptr, 0},
};
// Shares codes 0-3 with the text rotation table but has no "auto", so a lookup of that word fails
// here.
const EnumName kElementRotationWords[] = {
    {"rotate0", 0}, {"rotate270", 1}, {"rotate180", 2}, {"rotate90", 3}, {nullptr, 0},
};
const EnumName kRenderingModeWords[] = { {"cff", 0}, {"normal", 1}, {nullptr, 0} };
const EnumName kFontLookupWords[] = { {"device", 0}, {"embeddedCFF", 1}, {nullptr, 0} };
const EnumName kFontPostureWords[] = { {"normal", 0}, {"italic", 1}, {nullptr, 0} };
const EnumName kFontWeightWords[] = { {"normal", 0}, {"bold", 1}, {nullptr, 0} };
const EnumName kCffHintingWords[] = { {"none", 0}, {"horizontalStem", 1}, {nullptr, 0} };
const EnumName kLineJustificationWords[] = {
    {"unjustified", 0}, {"allButLast", 1}, {"allIncludingLast", 2}, {"allButMandatoryBreak", 3}, {nullptr, 0},
};
const EnumName kJustificationStyleWords[] = {
    {"pushInKinsoku", 0}, {"pushOutOnly", 1}, {"prioritizeLeastAdjustment", 2}, {nullptr, 0},
};
const EnumName kTabAlignmentWords[] = { {"start", 0}, {"center", 1}, {"end", 2}, {"decimal", 3}, {nullptr, 0} };

String* constantText(OxmObject* self, const char* text)
{
    return self->core()->strings().internConstantString(text);
}

String* wordOf(OxmObject* self, const EnumName* table, int32_t value)
{
    // Compares values rather than indexing, because codes can have gaps: ligature level 7 is the
    // fourth entry, and 2 matches nothing and gives null.
    for (const EnumName* e = table; e->name; ++e)
        if (e->value == value)
            return constantText(self, e->name);
    return nullptr;
}

int32_t valueOf(OxmObject* self, const EnumName* table, const char* name, String* word)
{
    // The cast is unchecked, so the object must live under a player toplevel. The property name is
    // passed along for the error message.
    return static_cast<PlayerToplevel*>(self->toplevel())->enumStringToInt(table, name, word);
}

} // namespace coreplayer::textengine
