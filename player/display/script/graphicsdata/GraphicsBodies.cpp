// The compiled methods of Graphics: drawGraphicsData hands each data item
// to the native it describes, readGraphicsData asks the native for the
// drawing as data items, and circles and ellipses are rounded rectangles
// whose corners meet.

#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/script/graphics/GraphicsNatives.h"
#include "player/display/script/graphicsdata/GraphicsScript.h"
#include "player/events/EventNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/shaders/script/ShaderNatives.h"
#include "scriptblocks/player/classes/Graphics.h"
#include "scriptblocks/player/classes/GraphicsBitmapFill.h"
#include "scriptblocks/player/classes/GraphicsGradientFill.h"
#include "scriptblocks/player/classes/GraphicsPath.h"
#include "scriptblocks/player/classes/GraphicsShaderFill.h"
#include "scriptblocks/player/classes/GraphicsSolidFill.h"
#include "scriptblocks/player/classes/GraphicsStroke.h"
#include "scriptblocks/player/classes/GraphicsTrianglePath.h"
#include "scriptblocks/player/ids/GraphicsEndFillIds.h"
#include "scriptblocks/player/ids/IGraphicsDataIds.h"
#include "scriptblocks/player/ids/IGraphicsFillIds.h"
#include "scriptblocks/player/ids/IGraphicsPathIds.h"
#include "scriptblocks/player/ids/IGraphicsStrokeIds.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <limits>

namespace qorex::scriptblocks::player {

namespace gs = coreplayer::graphicsscript;

namespace {

constexpr double kNoLine = std::numeric_limits<double>::quiet_NaN();

Atom atomOf(OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }

// lineStyle with the stroke's settings and the given colour.
void strokeStyle(GraphicsObject* self, OxmObject* stroke, uint32_t color, double alpha)
{
    using S = GraphicsStrokeSlots;
    self->lineStyle(S::get_thickness(stroke), color, alpha, S::get_pixelHinting(stroke), S::get__scaleMode(stroke),
        S::get__caps(stroke), S::get__joints(stroke), S::get_miterLimit(stroke));
}

} // namespace

void GraphicsBodies::drawCircle(script::Env, GraphicsObject* self, double x, double y, double radius)
{
    self->drawRoundRect(x - radius, y - radius, 2 * radius, 2 * radius, 2 * radius, 2 * radius);
}

void GraphicsBodies::drawEllipse(script::Env, GraphicsObject* self, double x, double y, double width, double height)
{
    self->drawRoundRect(x, y, width, height, width, height);
}

void GraphicsBodies::drawGraphicsData(script::Env env, GraphicsObject* self, OxmObject* graphicsData)
{
    ObjectVectorObject* items = graphicsData ? ObjectVectorObject::fromAtom(graphicsData->atom()) : nullptr;
    if (!items)
        return;
    // Drawing can run script code that changes the vector: its length is read anew each time.
    for (uint32_t i = 0; i < items->length(); ++i) {
        const Atom item = items->getAt(i);
        if (OxmObject* path = gs::asInstance(env, item, classes::IGraphicsPath::id))
            drawPathObject(env, self, path);
        else if (OxmObject* fill = gs::asInstance(env, item, classes::IGraphicsFill::id))
            beginFillObject(env, self, fill);
        else if (OxmObject* stroke = gs::asInstance(env, item, classes::IGraphicsStroke::id))
            beginStrokeObject(env, self, stroke);
    }
}

void GraphicsBodies::drawPathObject(script::Env env, GraphicsObject* self, OxmObject* path)
{
    if (gs::asInstance(env, atomOf(path), classes::GraphicsPath::id)) {
        using S = GraphicsPathSlots;
        self->drawPath(S::get_commands(path), S::get_data(path), S::get__winding(path));
    } else if (gs::asInstance(env, atomOf(path), classes::GraphicsTrianglePath::id)) {
        using S = GraphicsTrianglePathSlots;
        self->drawTriangles(S::get_vertices(path), S::get_indices(path), S::get_uvtData(path), S::get__culling(path));
    }
}

void GraphicsBodies::beginFillObject(script::Env env, GraphicsObject* self, OxmObject* fill)
{
    const Atom f = atomOf(fill);
    if (!fill || gs::asInstance(env, f, classes::GraphicsEndFill::id)) {
        self->endFill();
    } else if (gs::asInstance(env, f, classes::GraphicsSolidFill::id)) {
        self->beginFill(GraphicsSolidFillSlots::get_color(fill), GraphicsSolidFillSlots::get_alpha(fill));
    } else if (gs::asInstance(env, f, classes::GraphicsGradientFill::id)) {
        using S = GraphicsGradientFillSlots;
        self->beginGradientFill(S::get__type(fill), S::get_colors(fill), S::get_alphas(fill), S::get_ratios(fill),
            S::get_matrix(fill), S::get__spreadMethod(fill), S::get__interpolationMethod(fill),
            S::get_focalPointRatio(fill));
    } else if (gs::asInstance(env, f, classes::GraphicsBitmapFill::id)) {
        using S = GraphicsBitmapFillSlots;
        self->beginBitmapFill(S::get_bitmapData(fill), S::get_matrix(fill), S::get_repeat(fill),
            S::get_smooth(fill));
    } else if (gs::asInstance(env, f, classes::GraphicsShaderFill::id)) {
        self->beginShaderFill(GraphicsShaderFillSlots::get_shader(fill), GraphicsShaderFillSlots::get_matrix(fill));
    }
}

void GraphicsBodies::beginStrokeObject(script::Env env, GraphicsObject* self, OxmObject* istroke)
{
    OxmObject* stroke = gs::asInstance(env, atomOf(istroke), classes::GraphicsStroke::id);
    OxmObject* fill = stroke ? gs::asInstance(env, atomOf(GraphicsStrokeSlots::get_fill(stroke)), classes::IGraphicsFill::id)
                             : nullptr;
    if (!fill) {
        self->lineStyle(kNoLine, 0, 1.0, false, env.core()->strings().internConstantString("normal"), nullptr, nullptr, 3);
        return;
    }
    const Atom f = fill->atom();
    if (gs::asInstance(env, f, classes::GraphicsSolidFill::id)) {
        strokeStyle(self, stroke, GraphicsSolidFillSlots::get_color(fill), GraphicsSolidFillSlots::get_alpha(fill));
    } else if (gs::asInstance(env, f, classes::GraphicsGradientFill::id)) {
        using S = GraphicsGradientFillSlots;
        strokeStyle(self, stroke, 0, 1.0);
        self->lineGradientStyle(S::get__type(fill), S::get_colors(fill), S::get_alphas(fill), S::get_ratios(fill),
            S::get_matrix(fill), S::get__spreadMethod(fill), S::get__interpolationMethod(fill),
            S::get_focalPointRatio(fill));
    } else if (gs::asInstance(env, f, classes::GraphicsBitmapFill::id)) {
        using S = GraphicsBitmapFillSlots;
        strokeStyle(self, stroke, 0, 1.0);
        self->lineBitmapStyle(S::get_bitmapData(fill), S::get_matrix(fill), S::get_repeat(fill),
            S::get_smooth(fill));
    } else if (gs::asInstance(env, f, classes::GraphicsShaderFill::id)) {
        strokeStyle(self, stroke, 0, 1.0);
        self->lineShaderStyle(GraphicsShaderFillSlots::get_shader(fill), GraphicsShaderFillSlots::get_matrix(fill));
    }
}

OxmObject* GraphicsBodies::readGraphicsData(script::Env env, GraphicsObject* self, bool recurse)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    OxmObject* items = vectors->newVector(top->playerClass(classes::IGraphicsData::id), 0);
    self->nativeGetGraphicsData(items, recurse);
    return items;
}

} // namespace qorex::scriptblocks::player
