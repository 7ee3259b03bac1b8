/*
 * Converts script arguments into the units and forms the drawing list takes, with NaN turned into
 * zero and large coordinates held at the int32 limits.
 */
#include "player/display/script/graphics/GraphicsArguments.h"

#include "base/Saturating.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "scriptblocks/player/classes/Matrix.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cmath>

namespace coreplayer::graphics {

int32_t roundTwips(double value)
{
    // NaN is the one value unequal to itself; it is caught here because it has no integer form.
    if (value != value)
        return 0;
    // For example, 0.125 pixels is 2.5 twips and rounds to 2, the even neighbour.
    return base::saturatingToInt32(std::nearbyint(value));
}

int32_t twips(double pixels) { return roundTwips(pixels * 20); }

double alphaPercent(double alpha)
{
    const float percent = float(alpha * 100);
    return percent == percent ? double(percent) : 0.0;
}

bool isConstant(PlayerOxmCore& core, qorex::String* value, int32_t index)
{
    if (!value)
        return false;
    // Interning gives equal strings one address, so comparing pointers compares text.
    return core.strings().internString(value) == core.constantString(index);
}

render::MATRIX matrixFromScript(qorex::OxmObject* matrix)
{
    using S = qorex::scriptblocks::player::MatrixSlots;
    render::MATRIX m;
    render::MATRIX::setIdentity(m, true);
    // Only the translation is a length in pixels, so it alone is scaled to twips.
    render::MATRIX::set(m, S::get_a(matrix), S::get_b(matrix), S::get_c(matrix), S::get_d(matrix), twips(S::get_tx(matrix)),
        twips(S::get_ty(matrix)));
    return m;
}

} // namespace coreplayer::graphics
