/*
 * Picks the text that stands for a chemical's formula, using letter case to tell a formula from a
 * word.
 */
#include "lab/model/db/ChemNames.h"

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Loc.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

namespace lab {

namespace {
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
} // namespace

bool isFormula(std::string_view text)
{
    // Starts at 1 because each letter is compared with the one before it; an empty or one-letter
    // text therefore counts as a formula. "NaCl" passes since C separates its two lower-case
    // letters.
    for (size_t i = 1; i < text.size(); ++i)
        if (isLower(text[i - 1]) && isLower(text[i]))
            return false;
    return true;
}

qorex::String* shownFormula(qorex::script::Env env, qorex::OxmObject* chem)
{
    namespace ids = qorex::scriptblocks::lab;
    qorex::OxmObject* c = script::notNull(env, chem);
    qorex::String* display = ids::ChemSlots::get_DName(c);
    if (!display || isFormula(script::utf8(display)))
        return display;
    // The word is English already.
    if (script::utf8(ids::LocStaticSlots::get_LG(script::blockClass(env, ids::classes::Loc::names::self))) == "en")
        return display;
    // An absent name and an empty one both fall back to the display word.
    qorex::String* name = ids::ChemSlots::get_RName(c);
    return name && name->length() > 0 ? name : display;
}

} // namespace lab
