// The Graphics natives whose arguments are BitmapData and Shader objects:
// defined here, where those classes are known, and handed on to the
// drawing natives as plain objects.

#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/script/graphics/GraphicsObject.h"
#include "player/shaders/script/ShaderNatives.h"

namespace coreplayer {

using namespace qorex;

namespace {

Atom atomOf(OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }

} // namespace

void GraphicsObject::beginBitmapFill(BitmapDataObject* bitmap, OxmObject* matrix, bool repeat, bool smooth)
{
    this->bitmap(atomOf(bitmap), matrix, repeat, smooth, false);
}

void GraphicsObject::lineBitmapStyle(BitmapDataObject* bitmap, OxmObject* matrix, bool repeat, bool smooth)
{
    this->bitmap(atomOf(bitmap), matrix, repeat, smooth, true);
}

void GraphicsObject::beginShaderFill(ShaderObject* shader, OxmObject* matrix)
{
    this->shader(atomOf(shader), matrix, false);
}

void GraphicsObject::lineShaderStyle(ShaderObject* shader, OxmObject* matrix)
{
    this->shader(atomOf(shader), matrix, true);
}

} // namespace coreplayer
