#pragma once
// A shelf item's picture with its Math.random draws taken apart from the
// dressing: the shelf takes every item's draws when it is set up, in the
// order building the items at once would take them, and builds the items
// over the frames after (Reagent.init draws and dresses at once).

#include "lab/model/support/LabScript.h"

namespace qorex {
class OxmObject;
} // namespace qorex

namespace lab::shelf {

// What dressing a picture as a chemical draws, in draw order: the
// rotation in degrees, then a lump's shape where the chemical has one
// (else 0, undrawn).
struct PictureDraws {
    double rotation = 0;
    double lump = 0;
};

PictureDraws drawPicture(qorex::script::Env env, qorex::OxmObject* chem);

// Reagent.init on 'item' with its picture's draws given.
void dressItem(qorex::script::Env env, qorex::OxmObject* item, const PictureDraws& draws);

} // namespace lab::shelf
