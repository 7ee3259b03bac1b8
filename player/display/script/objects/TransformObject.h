#pragma once
// The native half of zolvo.geom::Transform: a live view of one display
// object. Every getter reads the object's node at that moment and answers a
// new value object; every setter writes the node. A Transform whose display
// object has no node answers null and changes nothing.

#include "vm/core/objects/OxmObject.h"

namespace qorex {
class ColorTransformObject;
class Matrix3DObject;
class PerspectiveProjectionObject;
}

namespace coreplayer {

class DisplayObject;
class SObject;

class TransformObject final : public qorex::OxmObject {
public:
    TransformObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    DisplayObject* displayObject() const { return m_displayObject; }
    SObject* node() const;

    // ArgumentError 2007 naming "displayObject" for null.
    void ctor(DisplayObject* displayObject);
    qorex::OxmObject* get_matrix();
    void set_matrix(qorex::OxmObject* value);
    qorex::ColorTransformObject* get_colorTransform();
    void set_colorTransform(qorex::ColorTransformObject* value);
    qorex::OxmObject* get_concatenatedMatrix();
    qorex::ColorTransformObject* get_concatenatedColorTransform();
    qorex::OxmObject* get_pixelBounds();
    qorex::Matrix3DObject* get_matrix3D();
    void set_matrix3D(qorex::Matrix3DObject* value);
    qorex::Matrix3DObject* getRelativeMatrix3D(DisplayObject* relativeTo);
    qorex::PerspectiveProjectionObject* get_perspectiveProjection();
    void set_perspectiveProjection(qorex::PerspectiveProjectionObject* value);

private:
    DisplayObject* m_displayObject = nullptr;   // traced
};

} // namespace coreplayer
