#pragma once
// A picture dressed as a chemical with its Math.random draw given, so a
// caller can take the draws now and dress the picture later: Material.Set
// is dressMaterial with the draw taken as it runs.

#include "lab/model/support/LabScript.h"

namespace qorex {
class OxmObject;
} // namespace qorex

namespace lab::pieces {

// Whether dressing a picture as 'chem' draws a lump's shape (a solid that is
// neither a metal nor a non-metal).
bool drawsLump(qorex::script::Env env, qorex::OxmObject* chem);

// Material.Set(chem, size, rotation, forLibrary) on 'picture' with the
// lump's draw given (read only where drawsLump holds).
void dressMaterial(qorex::script::Env env, qorex::OxmObject* picture, qorex::OxmObject* chem, double size, double rotation, bool forLibrary,
    double lumpDraw);

} // namespace lab::pieces
