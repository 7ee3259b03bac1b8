// The cached scale, rotation and axis angles against the matrix, the size
// setters and the mask pairing of a node.

#include "player/display/list/SObject.h"

#include "base/Saturating.h"
#include "base/fixedmath/FixedTrig.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/VersionRules.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/surface/Surface3D.h"

#include <cmath>

namespace coreplayer {

namespace {

constexpr double kFixedOne = 65536.0;
constexpr double kPi = 3.141592653589793;
constexpr uint32_t kMaskChange = SObject::kForceRecalc | SObject::kChanged;

// 16.16 product, rounded half up on bit 15.
int32_t fixedMul(int32_t p, int32_t q) { return int32_t((int64_t(p) * q + 0x8000) >> 16); }

// Truncated toward zero; NaN (and what does not fit) counts as 0.
int32_t truncFixed(double v)
{
    const double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return 0;
    return int32_t(t);
}

int32_t sinDeg(int32_t angle) { return base::fixedSinDegrees(angle, 16, 16); }
int32_t cosDeg(int32_t angle) { return base::fixedCosDegrees(angle, 16, 16); }

void storeLinear(render::MATRIX& m, int32_t a, int32_t b, int32_t c, int32_t d, bool floatForm)
{
    if (floatForm) {
        m.fl = { float(a / kFixedOne), float(b / kFixedOne), float(c / kFixedOne), float(d / kFixedOne) };
        m.type = render::MATRIX::kFloat;
    } else {
        m.fx = { a, b, c, d };
        m.type = render::MATRIX::kFixed;
    }
}

struct Extent {
    double width = 0, height = 0;
};

Extent extentInParent(SObject* node)
{
    const TwipsRect r = node->getStageBounds(SObject::InParentSpace {}, SObject::kWithStrokes);
    if (r.isEmpty())
        return {};
    return { double(r.r.xmax - r.r.xmin) / kTwipsPerPixel, double(r.r.ymax - r.r.ymin) / kTwipsPerPixel };
}

double percentOf(double part, double unit) { return unit == 0 ? 0.0 : part / unit * 100.0; }

// Float matrices: the node's own is one, or the player runs content of version 8 and above.
bool floatMatricesFor(const SObject* node)
{
    return node->usesFloatMatrices() || (node->player() && versions::usesFloatMatrices(contentVersionOf(*node->player())));
}

void markSurfaceForRepaint(SObject* node)
{
    if (RenderSurface* surface = node->aux().cacheSurface) {
        surface->setRepaint(true);
        surface->setCacheDirty(true);
    }
}

}

void SObject::setMatrix(const render::MATRIX& m)
{
    // Older movies keep only the matrix.
    m_matrix = m;
    if (!versions::storesCachedTransform(movieVersion()))
        return;
    // Derive rotation, skew and scale from the matrix.
    render::MATRIX f = m;
    render::MATRIX::toFloat(f);
    rotation = 0;
    xAxisAngle = yAxisAngle = 0;
    xScale = yScale = 100.0;
    const float a = f.fl.a, b = f.fl.b, c = f.fl.c, d = f.fl.d;
    // An unrotated scale on one axis, in single precision. Only for a
    // positive scale: a mirrored axis takes the general path (rotation 180).
    if (b == 0 && c == 0 && d == 1 && a > 0) {
        xScale = double(a * 100.0f);
    } else if (a == 1 && b == 0 && c == 0 && d > 0) {
        yScale = double(d * 100.0f);
    } else {
        // The general case: axis lengths, a mirrored y axis, and the axis angles.
        const double x = a, y = b;
        double fc = c, g = d;
        xScale = std::sqrt(x * x + y * y) * 100.0;
        yScale = std::sqrt(fc * fc + g * g) * 100.0;
        if (x * g - y * fc < 0) {
            yScale = -yScale;
            fc = -fc;
            g = -g;
        }
        rotation = std::atan2(y, x) * 180.0 / kPi;
        xAxisAngle = base::fixedAtan2Degrees(truncFixed(y * kFixedOne), truncFixed(x * kFixedOne), 16, 16);
        yAxisAngle = base::fixedAtan2Degrees(truncFixed(-fc * kFixedOne), truncFixed(g * kFixedOne), 16, 16);
    }
    // A new matrix drops the node's 3D surface.
    if (RenderSurface* surface = m_aux->cacheSurface)
        surface->dropSurface3D();
}

void SObject::setScaleRotationOrSize(int32_t index, double value)
{
    const int32_t skew = yAxisAngle - xAxisAngle;
    const bool floatForm = floatMatricesFor(this);
    const bool width = index == kPropertyWidth;
    Extent before;
    switch (index) {
    case kPropertyXScale: xScale = value; break;
    case kPropertyYScale: yScale = value; break;
    case kPropertyRotation: rotation = value; break;
    case kPropertyWidth:
    case kPropertyHeight: {
        // A text field takes the size as its box: its text is not scaled.
        if (kinds::isTextField(m_characterType) && value >= 0) {
            TextFields* fields = m_player ? displayTreeOf(*m_player).textFields : nullptr;
            if (RichEditView* field = fields ? fields->richEditOf(*this) : nullptr) {
                if (field->setBoundsSize(width, base::saturatingToInt32(value * 20)))
                    modify(kChanged);
                return;
            }
        }
        // Measure at the rotation and skew with unit scale.
        before = extentInParent(this);
        const int32_t r = truncFixed(rotation * kFixedOne);
        storeLinear(m_matrix, cosDeg(r), sinDeg(r), -sinDeg(r + skew), cosDeg(r + skew), floatForm);
        const Extent unit = extentInParent(this);
        if (width) {
            xScale = percentOf(value, unit.width);
            yScale = percentOf(before.height, unit.height);
        } else {
            xScale = percentOf(before.width, unit.width);
            yScale = percentOf(value, unit.height);
        }
        break;
    }
    default: return;
    }
    // Rebuild the matrix from scale, rotation and skew in fixed point.
    const int32_t xs = truncFixed(xScale / 100.0 * kFixedOne);
    const int32_t ys = truncFixed(yScale / 100.0 * kFixedOne);
    const int32_t r = truncFixed(rotation * kFixedOne);
    storeLinear(m_matrix, fixedMul(xs, cosDeg(r)), fixedMul(xs, sinDeg(r)), -fixedMul(ys, sinDeg(r + skew)),
                fixedMul(ys, cosDeg(r + skew)), floatForm);
    // A size change that moved the extent marks the node changed.
    if (index == kPropertyWidth || index == kPropertyHeight) {
        const Extent after = extentInParent(this);
        if (width ? after.width != before.width : after.height != before.height)
            modify(kChanged);
    }
}

int32_t SObject::setMask(SObject* mask)
{
    if (mask == this)
        return 0;
    // A 3D node (and a 3D mask) repaints its surface.
    if (is3DRendered()) {
        markSurfaceForRepaint(this);
        if (mask && mask->is3DRendered())
            markSurfaceForRepaint(mask);
    }
    // The node's old mask stops masking.
    if (SObject* p = m_aux->maskPartner) {
        p->setMaskPartner(nullptr);
        p->clearFlags(kIsMask);
        p->modify(kMaskChange);
        if (p->is3DRendered())
            markSurfaceForRepaint(p);
    }
    setMaskPartner(nullptr);
    clearFlags(kIsMask);
    setClipDepth(0);
    // The new mask leaves the node it masked before.
    if (mask) {
        if (SObject* q = mask->m_aux->maskPartner) {
            q->setMaskPartner(nullptr);
            q->clearFlags(kIsMask);
            q->modify(kMaskChange);
        }
        mask->setMaskPartner(this);
        mask->setFlags(kIsMask);
        mask->setClipDepth(0);
        mask->modify(kMaskChange);
    }
    setMaskPartner(mask);
    clearFlags(kIsMask);
    setClipDepth(0);
    modify(kMaskChange);
    return 1;
}

} // namespace coreplayer
