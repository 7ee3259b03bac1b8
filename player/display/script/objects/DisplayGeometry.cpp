/*
 * Reads and writes a node's position, scale, rotation, size, alpha and visibility through one
 * numeric index, for flat nodes and for nodes with a 4x4 matrix. The script entry points first ask
 * surface3DOf which kind of node they have: a flat node takes the legacy path with factors turned
 * into percent and back, a 3D one takes get3D and set3D. In 3D, translation lives in the matrix
 * alone, while rotations and scales are edited in a cached decomposition from which the matrix is
 * rebuilt. Whoever writes the matrix directly must therefore invalidate that cache, and whoever
 * edits the cache must recompose the matrix. Alpha and visibility stay in the node's 2D state in
 * both cases.
 */
#include "player/display/script/objects/DisplayGeometry.h"

#include "base/Saturating.h"
#include "player/display/list/DisplayProperty.h"
#include "player/display/list/SObject.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/surface/Surface3D.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cmath>

namespace coreplayer {

namespace M3 = render::Matrix3DMath;
using namespace displayproperty;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// The smallest magnitude a 3D scale keeps, so the matrix stays invertible.
constexpr double kMinimum3DScale = 1.175494351e-36;
constexpr double kFixedOne = 65536.0;
constexpr int32_t kEditTextType = 9;

double orZero(double v) { return std::isnan(v) ? 0.0 : v; }

// The cast drops the fraction, so 25.4 twips become 25, and positions beyond the int32 range stop
// at its ends instead of wrapping.
int32_t toTwips(double pixels) { return base::saturatingCast<int32_t>(pixels * kTwipsPerPixel); }

TwipsRect boundsInParent(SObject* node) { return node->getStageBounds(SObject::InParentSpace {}, SObject::kWithStrokes); }

// The 2D reading of an index: the display property, the 3D ones as a 2D node has them.
double legacyValue(SObject* node, int32_t index)
{
    // Tested before the range check below, which would otherwise answer 0 for it: kScaleZ is 26
    // and kZ is 22. The value is a percentage, so getTransformProperty turns it into a factor of
    // 1.
    if (index == kScaleZ)
        return 100.0;
    if (index >= kZ)
        return 0.0;
    return getDisplayProperty(node, index);
}

// ---- 3D ----

// Translation, then the rotations about Z, Y and X, then the scales.
void recompose(Surface3D& data)
{
    // The translation is saved first because resetting to identity wipes it, and the cache holds
    // no copy of it.
    render::Matrix44& m = data.matrix;
    const float tx = m[12], ty = m[13], tz = m[14];
    m = M3::identity();
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
    // Each rotation is prepended, so the order of the loop matters: running it from 0 to 2 would
    // give a different orientation for the same three angles. The angles are cached in degrees and
    // converted here.
    for (int axis = 2; axis >= 0; --axis)
        M3::prependAxisRotation(m, axis, float(data.rotationCache[axis] * kRadiansPerDegree));
    M3::scaleAxes(m, float(data.scaleCache[0]), float(data.scaleCache[1]), float(data.scaleCache[2]), 0);
    data.matrixValid = false;
}

double clampScale(double v)
{
    // NaN becomes 0 and then, like 0 itself, the minimum. A script that sets a scale to 0 thus
    // reads back a tiny positive number.
    v = orZero(v);
    if (std::fabs(v) < kMinimum3DScale)
        return kMinimum3DScale;
    return v;
}

// Index of the rotation (0-2) or scale (3-5) cache a 3D index writes, -1 else.
int cacheSlot(int32_t index)
{
    // kRotation and kRotationZ share slot 2, so on a 3D node they are two names for the same
    // angle. Position, size, alpha and visibility have no slot and give -1.
    switch (index) {
    case kRotationX: return 0;
    case kRotationY: return 1;
    case kRotation:
    case kRotationZ: return 2;
    case kScaleX: return 3;
    case kScaleY: return 4;
    case kScaleZ: return 5;
    default: return -1;
    }
}

// Finds the scale for a wanted width or height by measuring the node with all its scales at 1. If
// the measured extent is 400 twips and the request comes to 1000, the axis gets scale 2.5; the
// other two axes get their old scales back. A matrix that cannot be decomposed leaves the node as
// it was.
void set3DSize(SObject* node, Surface3D& data, bool horizontal, double pixels)
{
    render::Float4 translation, scale;
    render::Matrix44 rotation;
    if (!M3::decompose(data.matrix, translation, rotation, scale))
        return;
    render::Matrix44 unit = rotation;
    unit[12] = translation.x;
    unit[13] = translation.y;
    unit[14] = translation.z;
    // The unscaled matrix has to be in place before the bounds are taken, because the measurement
    // goes through the node's own transform. Rotation is still part of it, so the extent is that
    // of the rotated content.
    data.matrix = unit;
    const TwipsRect measured = boundsInParent(node);
    const double extent = measured.isEmpty() ? 0.0 : double(horizontal ? measured.r.xmax - measured.r.xmin : measured.r.ymax - measured.r.ymin);
    const float axis = extent > 0 ? float(pixels * kTwipsPerPixel / extent) : 0.0f;
    M3::scaleAxes(data.matrix, horizontal ? axis : scale.x, horizontal ? scale.y : axis, scale.z, 0);
    // The matrix was written directly here, so the cached rotations and scales no longer describe
    // it.
    data.invalidateComponents();
    data.matrixValid = false;
}

void set3D(SObject* node, Surface3D& data, int32_t index, double value)
{
    switch (index) {
    case kX:
    case kY:
    case kZ:
        // Translation is not part of the cached decomposition, so the cache stays usable and no
        // recompose is needed.
        data.matrix[12 + (index == kX ? 0 : index == kY ? 1 : 2)] = float(orZero(value) * kTwipsPerPixel);
        data.matrixValid = false;
        return;
    case kWidth:
    case kHeight:
        // The comparison is false for NaN too, so both NaN and negative sizes leave the matrix
        // alone.
        if (value >= 0)
            set3DSize(node, data, index == kWidth, orZero(value));
        return;
    default:
        break;
    }
    const int slot = cacheSlot(index);
    if (slot < 0)
        return;
    // One slot is about to change but recompose uses all six, so the other five must hold the
    // current state first. Setting rotationZ on a node with scaleX 2 would otherwise lose that
    // scale.
    data.ensureComponents();
    if (slot < 3)
        data.rotationCache[slot] = orZero(value);
    else
        data.scaleCache[slot - 3] = clampScale(value);
    recompose(data);
    // The matrix was just built from the cache, so the two agree and the written values need not
    // be derived from it again.
    data.decompositionValid = true;
}

double get3D(SObject* node, Surface3D& data, int32_t index)
{
    switch (index) {
    case kX: return double(data.matrix[12] / 20.0f);
    case kY: return double(data.matrix[13] / 20.0f);
    case kZ: return double(data.matrix[14] / 20.0f);
    case kWidth:
    case kHeight: return legacyValue(node, index);
    default: break;
    }
    const int slot = cacheSlot(index);
    // Alpha and visibility arrive here. Alpha is kept in percent and leaves as a factor, 50 as
    // 0.5, while visibility passes through unchanged.
    if (slot < 0)
        return legacyValue(node, index) / (index == kAlpha ? 100.0 : 1.0);
    // A matrix without a usable decomposition reads as unrotated and unscaled.
    if (!data.ensureComponents())
        return slot < 3 ? 0.0 : 1.0;
    return slot < 3 ? data.rotationCache[slot] : data.scaleCache[slot - 3];
}

bool is3DIndex(int32_t index) { return index == kZ || index == kRotationX || index == kRotationY || index == kRotationZ || index == kScaleZ; }

bool isPercentIndex(int32_t index) { return index == kScaleX || index == kScaleY || index == kAlpha || index == kScaleZ; }

}

// ---- The legacy setter ----

void setClipNumericProperty(SObject* node, int32_t index, double value)
{
    switch (index) {
    case kX:
    case kY: {
        int32_t twips = toTwips(value);
        // An edit text reads as the corner of its text bounds, and is set the same way.
        if (node->characterType() == kEditTextType) {
            const TwipsRect text = node->getLocalBounds(false);
            if (!text.isEmpty()) {
                render::SPOINT corner;
                render::MATRIX::transformPoint(node->matrix(), render::SPOINT { text.r.xmin, text.r.ymin }, corner);
                // The offset is the distance from the node's origin to its transformed text
                // corner. With a corner 40 twips left of the origin the offset is -40, so a
                // request for 200 stores 240 and the corner lands on 200. The subtraction is done
                // in 64 bits so that extreme coordinates do not overflow.
                const int64_t offset = index == kX ? int64_t(corner.x) - node->matrix().tx : int64_t(corner.y) - node->matrix().ty;
                twips = base::saturatingCast<int32_t>(double(int64_t(twips) - offset));
            }
        }
        int32_t& slot = index == kX ? node->matrix().tx : node->matrix().ty;
        if (twips != slot) {
            slot = twips;
            node->modify(SObject::kChangedAlso);
        }
        // Set even when the position did not change, unlike for scale, rotation and alpha, where
        // an equal value returns before the flag.
        node->setFlags(SObject::kScriptMoved);
        return;
    }
    case kScaleX:
    case kScaleY:
    case kRotation: {
        const double cached = index == kScaleX ? node->xScale : index == kScaleY ? node->yScale : node->rotation;
        if (cached == value)
            return;
        node->setScaleRotationOrSize(index, value);
        node->modify(SObject::kChanged);
        node->setFlags(SObject::kScriptMoved);
        return;
    }
    case kAlpha: {
        const int16_t multiplier = base::saturatingCast<int16_t>(value * 2.56);
        render::ColorTransform ct = node->aux().colorTransform;
        // Compared after conversion, so values that fall on the same multiplier count as equal: 50
        // gives 128 and 50.2 gives 128.512, which is also 128.
        if (ct.terms.aMul == multiplier)
            return;
        ct.terms.aMul = multiplier;
        render::ColorTransform::updateKind(ct);
        node->setColorTransform(ct);
        node->modify(SObject::kChanged);
        node->setFlags(SObject::kScriptMoved);
        return;
    }
    // Any nonzero value shows the node, NaN included. This case does not set kScriptMoved.
    case kVisible: {
        // Showing a shown node (or hiding a hidden one) draws nothing new.
        const bool visible = value != 0;
        if (visible == ((node->flags() & SObject::kVisible) != 0))
            return;
        if (visible)
            node->setFlags(SObject::kVisible);
        else
            node->clearFlags(SObject::kVisible);
        node->modify(SObject::kChanged);
        return;
    }
    case kWidth:
    case kHeight:
        if (!(value >= 0))
            return;
        node->setScaleRotationOrSize(index, value);
        node->setFlags(SObject::kScriptMoved);
        return;
    default: return;
    }
}

// ---- Script geometry ----

Surface3D* surface3DOf(const SObject* node)
{
    // The cache surface is dereferenced without a test of its own, so is3D has to be asked first.
    if (!node->is3D())
        return nullptr;
    return node->aux().cacheSurface->surface3D();
}

Surface3D* ensure3DData(SObject* node, bool markChanged)
{
    // Conversion sets kScriptMoved even when markChanged is false. The nearest 3D ancestor is
    // looked up afterwards and passed along with the matrix change.
    if (!node->is3D()) {
        node->make3DContainer();
        node->setFlags(SObject::kScriptMoved);
        node->onMatrixChanged(node->findAncestorWith3D());
    }
    Surface3D* data = surface3DOf(node);
    if (!data)
        return nullptr;
    // Callers receive the matrix to write to, so a decomposition cached earlier must not outlive
    // this call.
    data->invalidateComponents();
    if (markChanged) {
        node->modify(SObject::kChanged);
        node->setFlags(SObject::kScriptMoved);
    }
    return data;
}

double getTransformProperty(SObject* node, int32_t index)
{
    if (Surface3D* data = surface3DOf(node))
        return get3D(node, *data, index);
    const double value = legacyValue(node, index);
    return isPercentIndex(index) ? value / 100.0 : value;
}

void setTransformProperty(SObject* node, int32_t index, double value)
{
    Surface3D* data = surface3DOf(node);
    if (!data && is3DIndex(index))
        data = ensure3DData(node, true);
    // Alpha and visibility take the legacy setter even on a 3D node, since they are not in the
    // matrix. A node that could not be made 3D also comes here, and the legacy setter ignores the
    // 3D indices.
    if (!data || index == kAlpha || index == kVisible) {
        setClipNumericProperty(node, index, isPercentIndex(index) ? value * 100.0 : value);
        return;
    }
    set3D(node, *data, index, value);
    node->modify(SObject::kChanged);
    node->setFlags(SObject::kScriptMoved);
}

} // namespace coreplayer
