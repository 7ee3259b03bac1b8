// zolvo.geom.Matrix: x' = a·x + c·y + tx, y' = b·x + d·y + ty.

#include "scriptblocks/player/classes/Matrix.h"

#include "player/geom/script/ScriptGeometry.h"
#include "scriptblocks/player/classes/Point.h"
#include "scriptblocks/player/classes/Vector3D.h"

#include "vm/core/natives/MathNatives.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

using S = MatrixSlots;

// A snapshot of the six fields. Methods compute from it because each result usually mixes several
// old values, which field-by-field updates would already have overwritten.
struct Terms {
    double a, b, c, d, tx, ty;
};

Terms read(OxmObject* m) { return {S::get_a(m), S::get_b(m), S::get_c(m), S::get_d(m), S::get_tx(m), S::get_ty(m)}; }

void write(OxmObject* m, const Terms& t)
{
    S::set_a(m, t.a);
    S::set_b(m, t.b);
    S::set_c(m, t.c);
    S::set_d(m, t.d);
    S::set_tx(m, t.tx);
    S::set_ty(m, t.ty);
}

} // namespace

void MatrixBodies::instanceInit(script::Env env, OxmObject* self, double a, double b, double c, double d, double tx,
                                double ty)
{
    geom::constructObject(env, self);
    write(self, {a, b, c, d, tx, ty});
}

void MatrixBodies::setTo(script::Env, OxmObject* self, double aa, double ba, double ca, double da, double txa,
                         double tya)
{
    write(self, {aa, ba, ca, da, txa, tya});
}

void MatrixBodies::copyFrom(script::Env env, OxmObject* self, OxmObject* sourceMatrix)
{
    // All six values are read before the first write, so copying a matrix onto itself leaves it
    // unchanged.
    write(self, read(geom::require(env, sourceMatrix)));
}

OxmObject* MatrixBodies::clone(script::Env env, OxmObject* self)
{
    Terms t = read(self);
    // The class is looked up by name rather than taken from the receiver, so a subclass instance
    // is also cloned through the Matrix constructor.
    Atom made = script::construct(env, script::global(env, classes::Matrix::names::self),
                                  {script::toAtom(env, t.a), script::toAtom(env, t.b), script::toAtom(env, t.c),
                                   script::toAtom(env, t.d), script::toAtom(env, t.tx), script::toAtom(env, t.ty)});
    return atomPointer<OxmObject>(made);
}

void MatrixBodies::identity(script::Env, OxmObject* self) { write(self, {1, 0, 0, 1, 0, 0}); }

void MatrixBodies::translate(script::Env, OxmObject* self, double dx, double dy)
{
    // The translation is applied after the existing transform, so dx and dy are added as they are,
    // without passing through a, b, c or d.
    S::set_tx(self, S::get_tx(self) + dx);
    S::set_ty(self, S::get_ty(self) + dy);
}

void MatrixBodies::scale(script::Env, OxmObject* self, double sx, double sy)
{
    Terms t = read(self);
    // Scaling comes after the existing transform, so the translation is scaled too: tx = 10 with
    // sx = 2 becomes 20. Everything that feeds x' (a, c, tx) takes sx, and everything that feeds
    // y' (b, d, ty) takes sy.
    write(self, {t.a * sx, t.b * sy, t.c * sx, t.d * sy, t.tx * sx, t.ty * sy});
}

void MatrixBodies::rotate(script::Env, OxmObject* self, double angle)
{
    double cs = MathNatives::cos(angle);
    double sn = MathNatives::sin(angle);
    Terms t = read(self);
    // The rotation is appended, so the translation turns about the origin as well. With cs = 0 and
    // sn = 1, a translation of (1, 0) becomes (0, 1).
    write(self, {cs * t.a - sn * t.b, cs * t.b + sn * t.a, cs * t.c - sn * t.d, cs * t.d + sn * t.c,
                 cs * t.tx - sn * t.ty, cs * t.ty + sn * t.tx});
}

void MatrixBodies::createBox(script::Env, OxmObject* self, double scaleX, double scaleY, double rotation, double tx,
                             double ty)
{
    double cs = MathNatives::cos(rotation);
    double sn = MathNatives::sin(rotation);
    // Equals identity, then rotate, then scale, then translate, which is why b carries scaleY and
    // c carries scaleX. With cs = 0, sn = 1 and scales 2 and 3 the result is a = 0, b = 3, c = -2,
    // d = 0. The translation is stored unscaled.
    write(self, {cs * scaleX, sn * scaleY, -sn * scaleX, cs * scaleY, tx, ty});
}

// Through the receiver's createBox, so an override takes part.
void MatrixBodies::createGradientBox(script::Env env, OxmObject* self, double width, double height,
                                     double rotation, double tx, double ty)
{
    // Half the size is added to the offset, so tx and ty end up at the middle of the box. A width
    // of 819.2 with tx = 10 passes scaleX = 0.5 and tx = 419.6.
    script::callMethod(env, self, classes::Matrix::createBox,
                       {script::toAtom(env, width / 1638.4), script::toAtom(env, height / 1638.4),
                        script::toAtom(env, rotation), script::toAtom(env, tx + width / 2),
                        script::toAtom(env, ty + height / 2)});
}

// This matrix followed by m.
void MatrixBodies::concat(script::Env env, OxmObject* self, OxmObject* m)
{
    // Both operands are read in full before any write, so a matrix can be concatenated with
    // itself.
    Terms o = read(geom::require(env, m));
    Terms t = read(self);
    // With no rotation or skew on either side the cross terms vanish. This path also keeps b and c
    // at exactly 0 when a scale is infinite, where the full formula would compute 0 times infinity
    // and store NaN.
    if (t.b == 0 && t.c == 0 && o.b == 0 && o.c == 0) {
        write(self, {o.a * t.a, 0, 0, t.d * o.d, o.tx + t.tx * o.a, o.ty + o.d * t.ty});
        return;
    }
    // The order matters, because this matrix's translation passes through m: a translation of (10,
    // 0) followed by a scale of 2 gives tx = 20, while the scale followed by the translation gives
    // tx = 10.
    write(self, {o.a * t.a + t.b * o.c, t.b * o.d + t.a * o.b, t.d * o.c + t.c * o.a, t.d * o.d + t.c * o.b,
                 (o.tx + t.tx * o.a) + t.ty * o.c, (o.ty + o.d * t.ty) + t.tx * o.b});
}

// A singular matrix becomes the identity, through the receiver's identity().
void MatrixBodies::invert(script::Env env, OxmObject* self)
{
    Terms t = read(self);
    if (t.b == 0 && t.c == 0) {
        double a = 1 / t.a;
        double d = 1 / t.d;
        write(self, {a, 0, 0, d, -a * t.tx, -d * t.ty});
        return;
    }
    // Reached only when b or c is nonzero, so the full two-by-two determinant is needed.
    double det = t.a * t.d - t.b * t.c;
    if (det == 0) {
        script::callMethod(env, self, classes::Matrix::identity);
        return;
    }
    double e = 1 / det;
    double a = t.d * e, b = -(t.b * e), c = -(t.c * e), d = t.a * e;
    // The new translation is the old one sent through the inverted a, b, c, d and negated, so the
    // old translation point maps back to the origin. For a = 0, b = 1, c = -1, d = 0, tx = 3, ty =
    // 4 the inverse is a = 0, b = -1, c = 1, d = 0, tx = -4, ty = 3, and it takes (3, 4) to (0,
    // 0).
    write(self, {a, b, c, d, -(t.ty * c + a * t.tx), -(d * t.ty + b * t.tx)});
}

OxmObject* MatrixBodies::transformPoint(script::Env env, OxmObject* self, OxmObject* point)
{
    geom::require(env, point);
    double x = PointSlots::get_x(point), y = PointSlots::get_y(point);
    Terms t = read(self);
    return geom::newPoint(env, (y * t.c + x * t.a) + t.tx, (x * t.b + y * t.d) + t.ty);
}

OxmObject* MatrixBodies::deltaTransformPoint(script::Env env, OxmObject* self, OxmObject* point)
{
    geom::require(env, point);
    double x = PointSlots::get_x(point), y = PointSlots::get_y(point);
    Terms t = read(self);
    // Leaves out tx and ty, so it maps a distance rather than a position. With a = d = 2 and tx =
    // 100, (3, 0) gives (6, 0), where transformPoint gives (106, 0).
    return geom::newPoint(env, y * t.c + x * t.a, x * t.b + y * t.d);
}

// The matrix as three rows (a c tx), (b d ty), (0 0 1); w of the vector is
// neither read nor written, and a row or column outside them does nothing.
void MatrixBodies::copyRowTo(script::Env env, OxmObject* self, uint32_t row, OxmObject* vector3D)
{
    // The range test comes before the vector is checked, so an index past 2 returns without
    // looking at the vector at all.
    if (row > 2)
        return;
    Terms t = read(self);
    const double rows[3][3] = {{t.a, t.c, t.tx}, {t.b, t.d, t.ty}, {0, 0, 1}};
    OxmObject* v = geom::require(env, vector3D);
    Vector3DSlots::set_x(v, rows[row][0]);
    Vector3DSlots::set_y(v, rows[row][1]);
    Vector3DSlots::set_z(v, rows[row][2]);
}

void MatrixBodies::copyColumnTo(script::Env env, OxmObject* self, uint32_t column, OxmObject* vector3D)
{
    if (column > 2)
        return;
    Terms t = read(self);
    const double columns[3][3] = {{t.a, t.b, 0}, {t.c, t.d, 0}, {t.tx, t.ty, 1}};
    OxmObject* v = geom::require(env, vector3D);
    Vector3DSlots::set_x(v, columns[column][0]);
    Vector3DSlots::set_y(v, columns[column][1]);
    Vector3DSlots::set_z(v, columns[column][2]);
}

void MatrixBodies::copyRowFrom(script::Env env, OxmObject* self, uint32_t row, OxmObject* vector3D)
{
    // Only rows 0 and 1 are backed by fields; row 2 is the constant (0 0 1) and cannot be stored.
    if (row > 1)
        return;
    OxmObject* v = geom::require(env, vector3D);
    Terms t = read(self);
    // The references select three fields of the snapshot, and the other row is written back as it
    // was read. Row 1 with the vector (4, 5, 6) sets b = 4, d = 5 and ty = 6.
    double& first = row == 0 ? t.a : t.b;
    double& second = row == 0 ? t.c : t.d;
    double& third = row == 0 ? t.tx : t.ty;
    first = Vector3DSlots::get_x(v);
    second = Vector3DSlots::get_y(v);
    third = Vector3DSlots::get_z(v);
    write(self, t);
}

void MatrixBodies::copyColumnFrom(script::Env env, OxmObject* self, uint32_t column, OxmObject* vector3D)
{
    if (column > 1)
        return;
    OxmObject* v = geom::require(env, vector3D);
    // Column 0 replaces a and b, column 1 replaces c and d. The vector's z is not read, because
    // the third entry of both columns is the constant 0.
    Terms t = read(self);
    (column == 0 ? t.a : t.c) = Vector3DSlots::get_x(v);
    (column == 0 ? t.b : t.d) = Vector3DSlots::get_y(v);
    write(self, t);
}

String* MatrixBodies::toString(script::Env env, OxmObject* self)
{
    Terms t = read(self);
    return geom::formatFields(env, {{"(a=", t.a}, {", b=", t.b}, {", c=", t.c}, {", d=", t.d}, {", tx=", t.tx},
                                    {", ty=", t.ty}});
}

} // namespace qorex::scriptblocks::player
