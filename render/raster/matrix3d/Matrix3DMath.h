#pragma once
// 4x4 single-precision matrix math for every 3D feature of the player.
//
// Matrix44 is column-major: row r, column c at index 4*c + r; points are
// column vectors (x' = m0*x + m4*y + m8*z + m12*w). Storage is float;
// trigonometry and the square roots of normalisation run in double on float
// arguments and are rounded back; the order of the float operations is part
// of the contract (results must match bit for bit), so nothing here is
// reassociated.
//
// The functions keep no state, allocate nothing and never throw. `mode` of
// the builders: kSet replaces the destination with the built matrix N, any
// other value appends it (dst <- N x dst).

#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace render {

struct Matrix44 {
    float m[16];
    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};

struct Float4 {
    float x, y, z, w;
};

namespace Matrix3DMath {

constexpr int kSet = 1;

const Matrix44& identity();
// dst <- built (kSet) or built x dst (any other mode).
void applyMode(Matrix44& dst, const Matrix44& built, int mode);

// dst <- B x A (A applied first); dst may alias A or B.
void multiply(Matrix44& dst, const Matrix44& a, const Matrix44& b);
void copy(Matrix44& dst, const Matrix44& src);
void setDiagonal(Matrix44& m, float v);
void fromDoubles(Matrix44& m, const double values[16]);
void setValues(Matrix44& m, const float values[16], int mode);
// A MATRIX of an unknown type leaves m unchanged.
void fromMATRIX(Matrix44& m, const MATRIX& src, float zScale = 1.0f);
void transpose(Matrix44& m);

// 1 and m inverted; 0 and m untouched when a pivot is exactly zero.
int invert(Matrix44& m);
float determinant(const Matrix44& m);
// The negated determinant (the identity gives -1).
float legacyDeterminant(const Matrix44& m);

// Axis 0, 1, 2 is x, y, z; any other axis leaves m unchanged.
void axisRotation(Matrix44& m, int axis, float angle, int mode);
// m <- m x R (R applied first).
void prependAxisRotation(Matrix44& m, int axis, float angle);
// The axis is taken as unit length.
void axisAngleRotation(Matrix44& m, double angle, const float axis[3], int mode);
void makeScale(Matrix44& m, float sx, float sy, float sz, int mode);
void makeTranslation(Matrix44& m, float tx, float ty, float tz, int mode);
// Returns f * a, f = cot(fieldOfView / 2).
float makePerspective(Matrix44& m, float a, float b, double fieldOfView, int mode);
// m <- m x diag(sx, sy, sz, 1); with check, 0 and no change when
// checkScale fails.
int scaleAxes(Matrix44& m, float sx, float sy, float sz, int check);
int checkScale(const Matrix44& m, float sx, float sy, float sz);
Float4& normalizeVector(Float4& v);
void outerProduct(Matrix44& out, const Float4& a, const float b[3]);

// 0 with every output untouched when the upper-left 3x3 determinant is 0.
int decompose(const Matrix44& m, Float4& translation, Matrix44& rotation, Float4& scale);
int decomposeWithShear(const Matrix44& m, Float4& translation, Matrix44& hz, Matrix44& hxy,
                       Matrix44& rotation, Float4& scale);
void toEulerAngles(const Matrix44& rotation, Float4& out);
int eulerAnglesOf(const Matrix44& m, Float4& translation, Float4& angles, Float4& scale);

void toQuaternion(Float4& out, const Matrix44& m, int normalize);
void fromQuaternion(Matrix44& m, const Float4& q, int mode);
void quaternionToAxisAngle(const Float4& q, Float4& axis, float& angle);
void slerp(Float4& out, const Float4& q1, const Float4& q2, float t);
// m moves by t toward target: rotation by slerp, translation linearly.
void interpolate(Matrix44& m, const Matrix44& target, float t);
// Only mode 0 exists. 1, or 0 with m unchanged.
int lookAt(Matrix44& m, const float target[3], const float hint[3], int mode);

// in and out may be the same array.
void transformVectors4(const Matrix44& m, Float4* out, const Float4* in, int count);
void transformPoint(const Matrix44& m, Float4& out, const float in[3]);
// As transformPoint, then x and y times 1/w when w != 0.
void projectPoint(const Matrix44& m, Float4& out, const float in[3]);
void transformPoints(const Matrix44& m, const void* in, int strideBytes, int count, Float4* out);
// Affine, in double; in and out may be the same storage.
void transformTriples(const Matrix44& m, const double* in, double* out, int count);
// M' = projection x m (identity without one); rounded to nearest even.
void projectToIntegers(const Matrix44& m, const Matrix44* projection, const int32_t in[2], int32_t out[2]);
void projectToIntegers(const Matrix44& m, const Matrix44* projection, const float in[3], int32_t out[3]);

} // namespace Matrix3DMath

} // namespace render
