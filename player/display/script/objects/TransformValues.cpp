/*
 * Carries matrix and colour values across the border between script objects and the renderer's
 * records. On the way out, numbers are boxed as atoms and handed to the script class's own
 * constructor through one shared helper. On the way in, the object's slots are read directly and
 * the caller's record is overwritten. No state is kept between calls.
 */
#include "player/display/script/objects/TransformValues.h"

#include "base/Saturating.h"
#include "player/display/renderpass/Units.h"
#include "player/vm/toplevel/PlayerClassInstances.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/ColorTransform.h"
#include "scriptblocks/player/classes/Matrix.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cstddef>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

// The boxes stay in this frame until the constructor has read them: each
// box the next one's allocation may collect is found only on the stack.
template<size_t N>
OxmObject* constructWith(PlayerToplevel* top, uint32_t classId, const double (&values)[N])
{
    // N is deduced from the braced list at the call, so a list that is too long fails to compile.
    static_assert(N <= kMaxPlayerClassArguments);
    Atom argv[N];
    for (size_t i = 0; i < N; ++i)
        argv[i] = top->core()->doubleToAtom(values[i]);
    return constructPlayerClass(*top, classId, argv, N);
}

// Fractions of a twip are lost: 2.49 pixels is 49.8 twips and is stored as 49.
int32_t toTwips(double pixels) { return base::saturatingCast<int32_t>(pixels * kTwipsPerPixel); }

} // namespace

void scriptMatrixToMATRIX(OxmObject* matrix, bool floatForm, render::MATRIX& out)
{
    using S = ids::MatrixSlots;
    // The form must be chosen first, because set below is not told whether the matrix is float.
    render::MATRIX::setIdentity(out, floatForm);
    render::MATRIX::set(out, S::get_a(matrix), S::get_b(matrix), S::get_c(matrix), S::get_d(matrix), toTwips(S::get_tx(matrix)),
                toTwips(S::get_ty(matrix)));
}

void scriptColorTransformToRecord(OxmObject* colorTransform, render::ColorTransform& out)
{
    using S = ids::ColorTransformSlots;
    out = render::ColorTransform::fromDoubles(S::get_redMultiplier(colorTransform), S::get_greenMultiplier(colorTransform),
        S::get_blueMultiplier(colorTransform), S::get_alphaMultiplier(colorTransform), S::get_redOffset(colorTransform),
        S::get_greenOffset(colorTransform), S::get_blueOffset(colorTransform), S::get_alphaOffset(colorTransform));
}

OxmObject* newScriptMatrix(PlayerToplevel* top, const render::MATRIX& m)
{
    // The values stand in constructor order. Dividing by a double keeps part pixels, so 50 twips
    // read back as 2.5.
    return constructWith(top, ids::classes::Matrix::id,
                         {render::MATRIX::getA(m), render::MATRIX::getB(m), render::MATRIX::getC(m), render::MATRIX::getD(m),
                          m.tx / double(kTwipsPerPixel), m.ty / double(kTwipsPerPixel)});
}

OxmObject* newScriptColorTransform(PlayerToplevel* top, const render::ColorTransform& ct)
{
    // Only multipliers are scaled: 128 becomes 0.5, while an offset of 128 stays 128.
    const render::ColorTransform::Terms& t = ct.terms;
    return constructWith(top, ids::classes::ColorTransform::id,
                         {t.rMul / 256.0, t.gMul / 256.0, t.bMul / 256.0, t.aMul / 256.0, double(t.rAdd), double(t.gAdd),
                          double(t.bAdd), double(t.aAdd)});
}

OxmObject* newScriptRectangle(PlayerToplevel* top, double x, double y, double width, double height)
{
    return constructWith(top, ids::classes::Rectangle::id, {x, y, width, height});
}

OxmObject* newScriptPoint(PlayerToplevel* top, double x, double y)
{
    return constructWith(top, ids::classes::Point::id, {x, y});
}

} // namespace coreplayer
