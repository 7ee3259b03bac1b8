#pragma once
// What a drawing list owns beside its words: the bitmap, shader and shader
// data of fills, through narrow interfaces that the bitmap and shader
// classes implement.

#include "player/display/fills/PixelSnapping.h"

#include <cstdint>
#include <memory>

namespace render { class PixelShaderInstance; class SBitmapCore; }

namespace coreplayer {

class SObject;

// A reference to a bitmap's data bound to a node.
class BitmapDataRef {
public:
    virtual ~BitmapDataRef() = default;
    virtual render::SBitmapCore* bitmap() const = 0;
    // A new reference to the same bitmap bound to 'node' (null when none
    // can be made).
    virtual std::unique_ptr<BitmapDataRef> bindTo(SObject* node) const = 0;
    // Brings a bitmap with a pending change up to date before the GPU draws it.
    virtual void prepareForDrawing() { }
    // How a Bitmap node shows it: smoothed, and its pixel snapping.
    virtual bool smoothing() const { return false; }
    virtual PixelSnapping pixelSnapping() const { return PixelSnapping::Auto; }
};

// A shader shared by fills: counted.
class DrawingShader {
public:
    virtual void retain() = 0;
    // Deletes the shader when the count reaches zero.
    virtual void release() = 0;
    // The interpreter instance its fills run (owned by the shader); null
    // when it has no program, and the fill paints nothing.
    virtual render::PixelShaderInstance* fillInstance() { return nullptr; }

protected:
    virtual ~DrawingShader() = default;
};

// The parameters of one shader fill.
class ShaderDataRecord {
public:
    virtual ~ShaderDataRecord() = default;
    virtual std::unique_ptr<ShaderDataRecord> clone() const = 0;
};

} // namespace coreplayer

namespace coreplayer {

// What a bitmap argument of the drawing API offers: implemented by the
// native object of the script bitmap class.
class DrawingBitmapSource {
public:
    // False when the bitmap's pixel data were released.
    virtual bool hasPixelData() const = 0;
    // A reference to the pixel data for fills of 'node'.
    virtual std::unique_ptr<BitmapDataRef> drawingRef(SObject* node) = 0;
    // Makes this source show the bitmap 'ref' refers to (one more reference
    // of it); false when 'ref' is no reference this kind of source can share.
    virtual bool showBitmapOf(const BitmapDataRef& ref) = 0;

protected:
    virtual ~DrawingBitmapSource() = default;
};

// What a shader argument of the drawing API offers: implemented by the
// native object of the script shader class.
class DrawingShaderSource {
public:
    // A counted shader running the program made from the shader's byte code,
    // with one reference for the caller; null when no program can be made.
    virtual DrawingShader* compileForFill() = 0;

protected:
    virtual ~DrawingShaderSource() = default;
};

} // namespace coreplayer
