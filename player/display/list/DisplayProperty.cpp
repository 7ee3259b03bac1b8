/*
 * Reads one legacy property of a node by index and converts it to pixels, percent or degrees.
 * Positions, sizes and the pointer start as twips and are divided down at the end. Scale and
 * rotation have two sources: the values stored on the node, or, while a legacy context runs, its
 * matrix in 16.16 form, taken apart by scaleOfPair and an arc tangent. Nothing on the node is
 * changed.
 */
#include "player/display/list/DisplayProperty.h"

#include "base/fixedmath/FixedTrig.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlayerInputState.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"

#include <cmath>

namespace coreplayer {

namespace {

// The limit and the cap agree: 21474836 * 100 = 2147483600, the last such product within a signed
// 32-bit integer, and divided by 65536 it is exactly kLargestScale.
constexpr int32_t kLargestScaleLength = 21474836;
constexpr double kLargestScale = 32767.999267578125;
constexpr int32_t kEditText = 9;

// The matrix as a running legacy context sees it: 16.16 integers, in fixed
// form for old contexts, else from the float form times 65536.
render::MATRIX::Fixed contextMatrix(const SObject* node, const LegacyActionContext& running)
{
    render::MATRIX m = node->matrix();
    if (versions::legacyContextReadsFixedMatrix(running.version) && !running.version8Ancestor) {
        render::MATRIX::toFixed(m);
        return m.fx;
    }
    render::MATRIX::toFloat(m);
    auto fix = [](float v) {
        const double t = std::trunc(double(v) * 65536.0);
        // Values outside the 32-bit range become 0, and so does NaN, which fails both comparisons.
        return t >= -2147483648.0 && t <= 2147483647.0 ? int32_t(t) : 0;
    };
    return { fix(m.fl.a), fix(m.fl.b), fix(m.fl.c), fix(m.fl.d) };
}

// The length of one matrix pair as a percentage: (65536, 0) gives 100, (32768, 0) gives 50. The
// sign is lost, so a mirrored node reads as a positive scale.
double scaleOfPair(int32_t p, int32_t q)
{
    const int64_t length = int64_t(std::sqrt(float(double(int64_t(p) * p + int64_t(q) * q))));
    if (length >= kLargestScaleLength)
        return kLargestScale;
    return double(length * 100) / 65536.0;
}

double reduceDegrees(double degrees)
{
    // fmod keeps the sign, so one correction is enough: 270 becomes -90 and -190 becomes 170,
    // while 180 and -180 stay as they are.
    double r = std::fmod(degrees, 360.0);
    if (r > 180.0)
        r -= 360.0;
    else if (r < -180.0)
        r += 360.0;
    return r;
}

// The last pointer position (view pixels) in the node's twips.
TwipsPoint pointerInNode(const SObject* node)
{
    CorePlayer* player = node->player();
    if (!player)
        return TwipsPoint(0, 0);
    const PlayerInputState& in = inputOf(*player);
    DisplayList* list = node->getDisplayList();
    // The pointer in device sub-samples (twips without a list).
    const int32_t scale = list ? list->antialiasFactor() : kTwipsPerPixel;
    return node->globalToLocal(TwipsPoint(in.lastMouseX * scale, in.lastMouseY * scale), list != nullptr);
}

}

double getDisplayProperty(SObject* node, int32_t index, const LegacyActionContext* running)
{
    switch (index) {
    case 0:
    case 1: {
        render::SPOINT at { node->matrix().tx, node->matrix().ty };
        // A text field's position is the top-left corner of its bounds carried through its matrix;
        // with empty bounds the plain translation stands.
        if (node->characterType() == kEditText) {
            const TwipsRect text = node->getLocalBounds(false);
            if (!text.isEmpty())
                render::MATRIX::transformPoint(node->matrix(), render::SPOINT { text.r.xmin, text.r.ymin }, at);
        }
        return double(index == 0 ? at.x : at.y) / kTwipsPerPixel;
    }
    case SObject::kPropertyXScale:
    case SObject::kPropertyYScale: {
        if (!running)
            return index == SObject::kPropertyXScale ? node->xScale : node->yScale;
        const render::MATRIX::Fixed f = contextMatrix(node, *running);
        return index == SObject::kPropertyXScale ? scaleOfPair(f.a, f.b) : scaleOfPair(f.c, f.d);
    }
    // A multiplier of 256 is fully opaque, so 128 reads as 50.
    case 6: return node->aux().colorTransform.terms.aMul * 100.0 / 256.0;
    case 7: return (node->flags() & SObject::kVisible) ? 1.0 : 0.0;
    case SObject::kPropertyWidth:
    case SObject::kPropertyHeight: {
        const TwipsRect r = node->getStageBounds(SObject::InParentSpace {}, SObject::kWithStrokes);
        if (r.isEmpty())
            return 0.0;
        return double(index == SObject::kPropertyWidth ? r.r.xmax - r.r.xmin : r.r.ymax - r.r.ymin) / kTwipsPerPixel;
    }
    case SObject::kPropertyRotation: {
        if (!running)
            return reduceDegrees(node->rotation);
        const render::MATRIX::Fixed f = contextMatrix(node, *running);
        // The angle comes back in 16.16 degrees, hence the division.
        return base::fixedAtan2Degrees(f.b, f.a, 16, 16) / 65536.0;
    }
    case 20:
    case 21: {
        const TwipsPoint p = pointerInNode(node);
        return double(index == 20 ? p.p.x : p.p.y) / kTwipsPerPixel;
    }
    case 22:
    case 23:
    case 24:
    case 25: return 0.0;
    default: return 1.0;
    }
}

} // namespace coreplayer
