// DisplayObject's geometry accessors: each is one property index of the
// display properties; an object without a node reads 0 (visible false) and
// ignores writes.

#include "player/display/script/objects/DisplayObject.h"

#include "player/display/list/DisplayProperty.h"
#include "player/display/script/objects/DisplayGeometry.h"

namespace coreplayer {

using namespace displayproperty;

// Generates a getter and setter pair that reach the node through one property index, so each name
// below differs from the next only in the constant it passes. The node pointer is tested on each
// call, because the script object can exist without a node. visible is written out by hand at the
// end, since it is a bool and its setter goes through the display property functions.
#define QX_GEOMETRY_ACCESSORS(name, index)                                                                             \
    double DisplayObject::get_##name() { return m_node ? getTransformProperty(m_node, index) : 0.0; }                 \
    void DisplayObject::set_##name(double value)                                                                       \
    {                                                                                                                  \
        if (m_node)                                                                                                    \
            setTransformProperty(m_node, index, value);                                                                \
    }

// A new double property needs one line here and matching get_ and set_ declarations in the class.
QX_GEOMETRY_ACCESSORS(x, kX)
QX_GEOMETRY_ACCESSORS(y, kY)
QX_GEOMETRY_ACCESSORS(z, kZ)
QX_GEOMETRY_ACCESSORS(scaleX, kScaleX)
QX_GEOMETRY_ACCESSORS(scaleY, kScaleY)
QX_GEOMETRY_ACCESSORS(scaleZ, kScaleZ)
QX_GEOMETRY_ACCESSORS(rotation, kRotation)
QX_GEOMETRY_ACCESSORS(rotationX, kRotationX)
QX_GEOMETRY_ACCESSORS(rotationY, kRotationY)
QX_GEOMETRY_ACCESSORS(rotationZ, kRotationZ)
QX_GEOMETRY_ACCESSORS(alpha, kAlpha)
QX_GEOMETRY_ACCESSORS(width, kWidth)
QX_GEOMETRY_ACCESSORS(height, kHeight)

#undef QX_GEOMETRY_ACCESSORS

bool DisplayObject::get_visible() { return m_node && getDisplayProperty(m_node, kVisible) != 0; }

// Stores the flag as the number 1.0 or 0.0; get_visible compares the stored value with 0.
void DisplayObject::set_visible(bool value)
{
    if (m_node)
        setClipNumericProperty(m_node, kVisible, value ? 1.0 : 0.0);
}

} // namespace coreplayer
