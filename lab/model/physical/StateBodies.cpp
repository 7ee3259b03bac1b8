// State on the typed layer: a chemical's state at room temperature, and
// the metals and non-metals by their exact codes.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/State.h"

#include "lab/model/support/LabScript.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;

constexpr double kRoomTemperature = 25;
constexpr std::string_view kMetals[] = {"Ag", "Al", "Au", "Ba", "Cr", "Cs", "Cu", "Fe", "K", "Li", "Mg", "Na", "Pb", "Pt", "Zn", "Ca", "Mn"};
constexpr std::string_view kNonMetals[] = {"C", "S", "P", "As", "I2", "Si"};

template<size_t N>
bool codeIn(Env env, OxmObject* chem, const std::string_view (&codes)[N])
{
    const std::string code = ::lab::script::utf8(ChemSlots::get_CName(::lab::script::notNull(env, chem)));
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

} // namespace

double StateBodies::static_GetState(Env env, ClassClosure*, OxmObject* chem)
{
    ::lab::script::notNull(env, chem);
    const double mp = ChemSlots::get_MP(chem);
    if (mp > kRoomTemperature)
        return 1;
    if (std::isnan(mp))
        return 3;
    return ChemSlots::get_BP(chem) >= kRoomTemperature ? 2 : 3;
}

bool StateBodies::static_IsMetal(Env env, ClassClosure*, OxmObject* chem) { return codeIn(env, chem, kMetals); }

bool StateBodies::static_IsNonMetal(Env env, ClassClosure*, OxmObject* chem) { return codeIn(env, chem, kNonMetals); }

} // namespace qorex::scriptblocks::lab
