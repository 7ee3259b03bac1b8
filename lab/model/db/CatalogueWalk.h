#pragma once
// Walks over the catalogue in ChemList order, the order every lookup of the
// lab follows (ChemPool's own enumeration order depends on addresses).

#include "lab/model/support/LabScript.h"

#include <functional>

namespace qorex {
class ClassClosure;
class OxmObject;
} // namespace qorex

namespace lab {

// Calls 'visit' with each ChemList position and the chemical ChemPool holds
// under that key (a key listed twice is visited twice) until it answers false.
void forEachChem(script::Env env, qorex::ClassClosure* database,
    const std::function<bool(uint32_t position, qorex::Atom chem)>& visit);

// String(value).toUpperCase().
qorex::Atom upperCased(script::Env env, qorex::Atom value);
// The chemical's shown name as text ("null" when it has none).
qorex::Atom shownNameText(script::Env env, qorex::OxmObject* chem);

} // namespace lab
