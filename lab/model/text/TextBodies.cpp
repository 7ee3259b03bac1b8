// Loc and Subscriptor: the interface language from the device's first
// preferred language (whole codes only, no prefix matching), formulas to
// and from subscript digits, and measured numbers cut to a number of
// decimals.

#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/classes/Subscriptor.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/CapabilitiesIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <array>
#include <string_view>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::newText;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

// The device's codes each interface language takes, compared whole.
struct LanguageCodes {
    std::string_view language;
    std::array<std::string_view, 4> codes;
};
// Codes must be written in lower case, because static_init lowers the device's code before it
// compares. No code stands in two rows, so the order of the rows does not affect the result.
constexpr LanguageCodes kLanguageCodes[] = {
    {"en", {"en_us"}},
    {"zh", {"zh-us", "zh-cn", "zh-hans"}},
    {"tw", {"zh-tw", "zh-hk", "zh-hant", "zh-hant-us"}},
    {"jp", {"ja-jp", "ja", "ja-us"}},
    {"ko", {"ko-kr", "ko", "ko-us"}},
};

// The subscript digits, U+2080 to U+2089, in UTF-8.
constexpr std::array<std::string_view, 10> kSubscripts = {"\u2080", "\u2081", "\u2082", "\u2083", "\u2084",
    "\u2085", "\u2086", "\u2087", "\u2088", "\u2089"};
constexpr std::array<std::string_view, 10> kDigits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
// 1 to 9 first, then 0.
constexpr std::array<int, 10> kDigitOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

// Runs ten replacements, each on the result of the one before, pairing from[d] with to[d]. Plain
// and subscript digits share no character, so no pass changes what an earlier pass wrote.
String* replaceEach(Env env, ClassClosure* self, String* text, const std::array<std::string_view, 10>& from,
    const std::array<std::string_view, 10>& to)
{
    for (int d : kDigitOrder)
        text = SubscriptorBodies::static_strReplace(env, self, text, newText(env, from[size_t(d)]), newText(env, to[size_t(d)]));
    return text;
}

} // namespace

// LG2 receives the lowered code whenever the list has a first entry, LG only on a whole match.
// "zh-Hant" becomes "zh-hant" and sets LG to "tw", while "fr" is stored in LG2 and leaves LG at
// the value it had. An empty list changes neither.
void LocBodies::static_init(Env env, ClassClosure* self)
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom capabilities = toplevel->playerClass(player::classes::Capabilities::id)->atom();
    Atom languages = script::getProperty(env, capabilities, called::languages);
    // No list at all is taken as an empty one.
    if (isNullOrUndefinedAtom(languages) || ::lab::script::arrayLength(env, languages) == 0)
        return;
    Atom first = script::toAtom(env, script::toString(env, ::lab::script::getIndexed(env, languages, 0u)));
    String* code = script::coerceString(env, script::callProperty(env, first, called::toLowerCase));
    LocStaticSlots::set_LG2(self, code);
    const std::string text = ::lab::script::utf8(code);
    for (const LanguageCodes& entry : kLanguageCodes) {
        for (std::string_view known : entry.codes) {
            // Rows with fewer than four codes are filled up with empty views. Without the first
            // test an empty device code would match such a filler in the first row and choose
            // "en".
            if (!known.empty() && text == known) {
                LocStaticSlots::set_LG(self, newText(env, entry.language));
                return;
            }
        }
    }
}

// Replaces every occurrence by splitting at 'from' and joining the pieces with 'to'. "H2O2" split
// at "2" gives "H", "O" and "", and joining with "x" gives "HxOx". A text without 'from' stays one
// piece and comes back unchanged.
String* SubscriptorBodies::static_strReplace(Env env, ClassClosure*, String* text, String* from, String* to)
{
    Atom pieces = script::callProperty(env, script::toAtom(env, text), called::split, {script::toAtom(env, from)});
    return script::coerceString(env, script::callProperty(env, pieces, called::join, {script::toAtom(env, to)}));
}

// Lowers every digit, a leading coefficient included, then turns each space into a line break:
// "2H2 O" becomes "₂H₂", a line break and "O".
String* SubscriptorBodies::static_iSub(Env env, ClassClosure* self, String* text)
{
    text = replaceEach(env, self, text, kDigits, kSubscripts);
    return static_strReplace(env, self, text, newText(env, " "), newText(env, "\n"));
}

// Only the digits are turned back. Line breaks that static_iSub put in place of spaces stay, so a
// text with spaces does not survive the round trip unchanged.
String* SubscriptorBodies::static_iDeSub(Env env, ClassClosure* self, String* text)
{
    return replaceEach(env, self, text, kSubscripts, kDigits);
}

// Cuts downwards and does not round: 3.149 with 2 digits gives floor(314.9) / 100, which is
// "3.14", and -1.25 with 1 digit gives -13 / 10, which is "-1.3". No zeros are added, so 2.5 with
// 2 digits stays "2.5".
String* SubscriptorBodies::static_getDeci(Env env, ClassClosure*, double value, uint32_t digits)
{
    const double p = MathNatives::pow(10, digits);
    const double t = MathNatives::floor(p * value) / p;
    // Reached by 0 itself and by any positive value below one unit of the last decimal: 0.004 with
    // 2 digits gives floor(0.4) = 0 and reads "≈0".
    if (t == 0)
        return newText(env, "\u22480");
    return script::toString(env, script::toAtom(env, t));
}

} // namespace qorex::scriptblocks::lab
