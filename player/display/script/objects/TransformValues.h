#pragma once
// The value objects of the display classes' rendering and transform
// properties: script Matrix, ColorTransform, Rectangle and Point made from
// the node's records (new objects on every read), and the conversions of
// script values back into those records. Translations cross as pixels and
// are kept as twips (times 20, truncated, NaN 0).

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class PlayerToplevel;

// The script Matrix's a, b, c, d, tx and ty in the given form (float for the
// players that use float matrices), tx and ty in twips.
void scriptMatrixToMATRIX(qorex::OxmObject* matrix, bool floatForm, render::MATRIX& out);
// Multipliers times 256 and offsets, each kept in 16 bits; the kind recomputed.
void scriptColorTransformToRecord(qorex::OxmObject* colorTransform, render::ColorTransform& out);

// new Matrix(a, b, c, d, tx / 20, ty / 20).
qorex::OxmObject* newScriptMatrix(PlayerToplevel* top, const render::MATRIX& m);
// new ColorTransform with multipliers / 256 and the offsets.
qorex::OxmObject* newScriptColorTransform(PlayerToplevel* top, const render::ColorTransform& ct);
qorex::OxmObject* newScriptRectangle(PlayerToplevel* top, double x, double y, double width, double height);
qorex::OxmObject* newScriptPoint(PlayerToplevel* top, double x, double y);

} // namespace coreplayer
