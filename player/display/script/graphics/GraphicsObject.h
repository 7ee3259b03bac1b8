#pragma once
// The native half of zolvo.display::Graphics. An instance belongs to one
// display object (its owner, set by the owner's `graphics` getter) and
// appends to the drawing list of the owner's node: it converts pixel
// arguments to twips, checks them, and throws its argument errors before
// anything is recorded. Without an owner node nothing is drawn.
//
// Fills and line styles: GraphicsObject.cpp; moves, lines, curves and the
// rectangle shapes: GraphicsShapes.cpp; paths, triangles and copyFrom:
// GraphicsPaths.cpp; reading the drawing back as data objects:
// GraphicsReadBack.cpp. The compiled methods of the class are in
// GraphicsBodies.cpp, those of the drawing-data classes in
// GraphicsDataBodies.cpp.

#include "gc/barriers/GCMember.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {
class ArrayObject;
class String;
}

namespace coreplayer {

class BitmapDataObject;
class DisplayObject;
class DrawingList;
class PlayerToplevel;
class SObject;
class ShaderObject;

class GraphicsObject final : public qorex::OxmObject {
public:
    GraphicsObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    DisplayObject* owner() const { return m_owner.get(); }
    void setOwner(DisplayObject* owner);
    // The owner's node, or null.
    SObject* node() const;

    // ---- Natives: fills and line styles ----
    void clear();
    void beginFill(uint32_t color, double alpha);
    void beginGradientFill(qorex::String* type, qorex::OxmObject* colors, qorex::OxmObject* alphas,
        qorex::OxmObject* ratios, qorex::OxmObject* matrix, qorex::String* spreadMethod,
        qorex::String* interpolationMethod, double focalPointRatio);
    // The bitmap and shader natives are defined with the bitmap and shader
    // classes (player/display/script/graphicsdata/GraphicsFillSources.cpp), above this layer.
    void beginBitmapFill(BitmapDataObject* bitmap, qorex::OxmObject* matrix, bool repeat, bool smooth);
    void beginShaderFill(ShaderObject* shader, qorex::OxmObject* matrix);
    void lineStyle(double thickness, uint32_t color, double alpha, bool pixelHinting, qorex::String* scaleMode,
        qorex::String* caps, qorex::String* joints, double miterLimit);
    void lineGradientStyle(qorex::String* type, qorex::OxmObject* colors, qorex::OxmObject* alphas,
        qorex::OxmObject* ratios, qorex::OxmObject* matrix, qorex::String* spreadMethod,
        qorex::String* interpolationMethod, double focalPointRatio);
    void lineBitmapStyle(BitmapDataObject* bitmap, qorex::OxmObject* matrix, bool repeat, bool smooth);
    void lineShaderStyle(ShaderObject* shader, qorex::OxmObject* matrix);
    void endFill();

    // ---- Natives: outlines (GraphicsShapes.cpp) ----
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double controlX, double controlY, double anchorX, double anchorY);
    void cubicCurveTo(double controlX1, double controlY1, double controlX2, double controlY2, double anchorX,
        double anchorY);
    void drawRect(double x, double y, double width, double height);
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth, double ellipseHeight);
    void drawRoundRectComplex(double x, double y, double width, double height, double topLeftRadius,
        double topRightRadius, double bottomLeftRadius, double bottomRightRadius);

    // ---- Natives: paths, triangles, copies (GraphicsPaths.cpp) ----
    void drawPath(qorex::OxmObject* commands, qorex::OxmObject* data, qorex::String* winding);
    void drawTriangles(qorex::OxmObject* vertices, qorex::OxmObject* indices, qorex::OxmObject* uvtData,
        qorex::String* culling);
    void copyFrom(GraphicsObject* sourceGraphics);

    // ---- Native: the drawing as data objects (GraphicsReadBack.cpp) ----
    void nativeGetGraphicsData(qorex::OxmObject* ret, bool recurse);

private:
    PlayerToplevel* top() const;
    // The owner node's drawing list, made when missing; null without a node.
    DrawingList* list();
    void gradient(qorex::String* type, qorex::OxmObject* colors, qorex::OxmObject* alphas,
        qorex::OxmObject* ratios, qorex::OxmObject* matrix, qorex::String* spreadMethod,
        qorex::String* interpolationMethod, double focalPointRatio, bool lineFill);
public:
    // What the typed natives hand on: the fill from any object that is a
    // drawing bitmap or shader source (null: 2007 for a bitmap).
    void bitmap(qorex::Atom bitmap, qorex::OxmObject* matrix, bool repeat, bool smooth, bool lineFill);
    void shader(qorex::Atom shader, qorex::OxmObject* matrix, bool lineFill);

private:
    [[noreturn]] void invalidParameters();

    KKgc::GCMember<DisplayObject> m_owner;
};

} // namespace coreplayer
