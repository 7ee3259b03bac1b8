#pragma once
// RECT, MATRIX and CXFORM in their bit-packed movie form.

#include "tools/qvx/BitWriter.h"
#include "tools/qvx/QvxWriter.h"

namespace qvx {

void writeRect(BitWriter& w, const Rect& r);
void writeMatrix(BitWriter& w, const Matrix& m);
void writeColorTransform(BitWriter& w, const ColorTransform& ct, bool withAlpha);
void writeColour(BitWriter& w, const Rgba& c, bool withAlpha);
// The index widths, then the shape records and the end record.
void writeShapeRecords(BitWriter& w, const Shape& shape);
// The count byte, then each filter's id and record.
void writeFilterList(BitWriter& w, const FilterList& list);

} // namespace qvx
