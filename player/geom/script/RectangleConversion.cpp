#include "player/geom/script/RectangleConversion.h"

#include "scriptblocks/player/classes/Rectangle.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>

namespace coreplayer {

namespace {

bool inIntRange(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

} // namespace

std::optional<render::SRECT> rectangleEdgesToSRECT(double x, double y, double width, double height)
{
    double w = width >= 0 ? width : 0;
    double h = height >= 0 ? height : 0;
    double right = x + w;
    double bottom = y + h;
    for (double edge : {x, right, y, bottom})
        if (!inIntRange(edge))
            return std::nullopt;
    render::SRECT r;
    r.xmin = int32_t(std::lrint(x));
    r.xmax = int32_t(std::lrint(right));
    r.ymin = int32_t(std::lrint(y));
    r.ymax = int32_t(std::lrint(bottom));
    return r;
}

render::SRECT rectangleToSRECT(qorex::Toplevel* toplevel, qorex::OxmObject* rectangle)
{
    using Slots = qorex::scriptblocks::player::RectangleSlots;
    std::optional<render::SRECT> r = rectangleEdgesToSRECT(Slots::get_x(rectangle), Slots::get_y(rectangle),
        Slots::get_width(rectangle), Slots::get_height(rectangle));
    if (!r)
        toplevel->throwArgumentError(qorex::kInvalidArgument, qorex::CoreStrings::of(toplevel->core()).newStringUTF8("RectangleObject"));
    return *r;
}

} // namespace coreplayer
