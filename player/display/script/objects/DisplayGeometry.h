#pragma once
// The numeric display properties by their legacy index, shared with the
// legacy script engine. A 2D node keeps a 2D matrix, a colour transform and
// cached scale and rotation (the legacy getter and setter below, in the
// legacy units: pixels, percent, degrees); a node with 3D data keeps a 4x4
// matrix and its cached decomposition.

#include <cstdint>

namespace coreplayer {

class SObject;
struct Surface3D;

namespace displayproperty {
enum Index : int32_t {
    kX = 0,
    kY = 1,
    kScaleX = 2,
    kScaleY = 3,
    kAlpha = 6,
    kVisible = 7,
    kWidth = 8,
    kHeight = 9,
    kRotation = 10,
    kZ = 22,
    kRotationX = 23,
    kRotationY = 24,
    kRotationZ = 25,
    kScaleZ = 26,
};
}

// ---- The legacy setter of 2D nodes ----
// The units of getDisplayProperty. Positions truncate to twips (NaN 0); a
// negative width or height is ignored; scales and rotation change the node
// only when they differ from the cached value; alpha becomes an 8.8
// multiplier (percent * 2.56, truncated).
void setClipNumericProperty(SObject* node, int32_t index, double value);

// ---- Script geometry over both kinds of node ----
// Script units: pixels, factors (1 = 100 %), degrees. A node without 3D
// data answers the 3D indices from the 2D state (z 0, rotations 0, scaleZ 1).
double getTransformProperty(SObject* node, int32_t index);
// The 3D indices make a 2D node 3D first; the 2D indices on a 2D node take
// the legacy setter.
void setTransformProperty(SObject* node, int32_t index, double value);

// The node's 3D data, made when absent (the 2D matrix moves into the 4x4
// one); with 'markChanged' the node is marked changed. Null when the node
// cannot have any.
Surface3D* ensure3DData(SObject* node, bool markChanged);
// The node's 3D data when it has a 3D transform, else null.
Surface3D* surface3DOf(const SObject* node);

} // namespace coreplayer
