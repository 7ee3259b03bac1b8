// The compiled bodies of the drawing-data classes: constructors that store
// their arguments and then check the option strings, the checking setters,
// and the path builders that append a command and its numbers.

#include "player/display/script/graphicsdata/GraphicsScript.h"
#include "player/events/EventNatives.h"
#include "player/geom/script/ScriptGeometry.h"
#include "scriptblocks/player/classes/GraphicsGradientFill.h"
#include "scriptblocks/player/classes/GraphicsPath.h"
#include "scriptblocks/player/classes/GraphicsStroke.h"
#include "scriptblocks/player/classes/GraphicsTrianglePath.h"
#include "scriptblocks/player/ids/MatrixIds.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/raster/paths/GraphicsPathBuffer.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace gs = coreplayer::graphicsscript;
namespace PathCommand = render::PathCommand;

namespace {

void checkGradientType(script::Env env, String* v) { gs::checkAccepted(env, v, {"linear", "radial"}, "type"); }
void checkSpreadMethod(script::Env env, String* v)
{
    gs::checkAccepted(env, v, {"none", "pad", "reflect", "repeat"}, "spreadMethod");
}
void checkInterpolation(script::Env env, String* v)
{
    gs::checkAccepted(env, v, {"linearRGB", "rgb"}, "interpolationMethod");
}
void checkScaleMode(script::Env env, String* v)
{
    gs::checkAccepted(env, v, {"normal", "none", "vertical", "horizontal"}, "scaleMode");
}
void checkCaps(script::Env env, String* v) { gs::checkAccepted(env, v, {"none", "round", "square"}, "caps"); }
void checkJoints(script::Env env, String* v) { gs::checkAccepted(env, v, {"bevel", "miter", "round"}, "joints"); }
void checkWinding(script::Env env, String* v) { gs::checkAccepted(env, v, {"evenOdd", "nonZero"}, "winding"); }
void checkCulling(script::Env env, String* v)
{
    gs::checkAccepted(env, v, {"none", "positive", "negative"}, "culling");
}

// Appends 'command' to the path's commands and 'numbers' to its data in one
// push each, making either vector when it is null.
void appendStep(script::Env env, OxmObject* self, uint32_t command, std::initializer_list<double> numbers)
{
    using S = GraphicsPathSlots;
    if (!S::get_commands(self))
        S::set_commands(self, gs::newIntVector(env));
    if (!S::get_data(self))
        S::set_data(self, gs::newDoubleVector(env));
    OxmCore* core = env.core();
    Atom code = core->intToAtom(int32_t(command));
    IntVectorObject::fromAtom(S::get_commands(self)->atom())->pushValues(1, &code);
    Atom values[6];
    int32_t n = 0;
    for (double v : numbers)
        values[n++] = core->doubleToAtom(v);
    DoubleVectorObject::fromAtom(S::get_data(self)->atom())->pushValues(n, values);
}

} // namespace

// ---- GraphicsGradientFill ----

void GraphicsGradientFillBodies::instanceInit(script::Env env, OxmObject* self, String* type, OxmObject* colors,
    OxmObject* alphas, OxmObject* ratios, Atom matrix, Atom spreadMethod, String* interpolationMethod,
    double focalPointRatio)
{
    using S = GraphicsGradientFillSlots;
    geom::constructObject(env, self);
    S::set__type(self, type);
    S::set_colors(self, colors);
    S::set_alphas(self, alphas);
    S::set_ratios(self, ratios);
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom m = script::coerce(env, matrix, top->playerClassTraits(classes::Matrix::id));
    S::set_matrix(self, isObjectAtom(m) ? atomPointer<OxmObject>(m) : nullptr);
    S::set__spreadMethod(self, script::coerceString(env, spreadMethod));
    S::set__interpolationMethod(self, interpolationMethod);
    S::set_focalPointRatio(self, focalPointRatio);
    checkGradientType(env, type);
    checkSpreadMethod(env, S::get__spreadMethod(self));
    checkInterpolation(env, interpolationMethod);
}

void GraphicsGradientFillBodies::set_type(script::Env env, OxmObject* self, String* value)
{
    checkGradientType(env, value);
    GraphicsGradientFillSlots::set__type(self, value);
}

void GraphicsGradientFillBodies::set_spreadMethod(script::Env env, OxmObject* self, String* value)
{
    checkSpreadMethod(env, value);
    GraphicsGradientFillSlots::set__spreadMethod(self, value);
}

void GraphicsGradientFillBodies::set_interpolationMethod(script::Env env, OxmObject* self, String* value)
{
    checkInterpolation(env, value);
    GraphicsGradientFillSlots::set__interpolationMethod(self, value);
}

// ---- GraphicsStroke ----

void GraphicsStrokeBodies::instanceInit(script::Env env, OxmObject* self, double thickness, bool pixelHinting,
    String* scaleMode, String* caps, String* joints, double miterLimit, OxmObject* fill)
{
    using S = GraphicsStrokeSlots;
    geom::constructObject(env, self);
    S::set_thickness(self, thickness);
    S::set_pixelHinting(self, pixelHinting);
    S::set__scaleMode(self, scaleMode);
    S::set__caps(self, caps);
    S::set__joints(self, joints);
    S::set_miterLimit(self, miterLimit);
    S::set_fill(self, fill);
    checkScaleMode(env, scaleMode);
    checkCaps(env, caps);
    checkJoints(env, joints);
}

void GraphicsStrokeBodies::set_scaleMode(script::Env env, OxmObject* self, String* value)
{
    checkScaleMode(env, value);
    GraphicsStrokeSlots::set__scaleMode(self, value);
}

void GraphicsStrokeBodies::set_caps(script::Env env, OxmObject* self, String* value)
{
    checkCaps(env, value);
    GraphicsStrokeSlots::set__caps(self, value);
}

void GraphicsStrokeBodies::set_joints(script::Env env, OxmObject* self, String* value)
{
    checkJoints(env, value);
    GraphicsStrokeSlots::set__joints(self, value);
}

// ---- GraphicsPath ----

void GraphicsPathBodies::instanceInit(script::Env env, OxmObject* self, OxmObject* commands, OxmObject* data,
    String* winding)
{
    geom::constructObject(env, self);
    GraphicsPathSlots::set_commands(self, commands);
    GraphicsPathSlots::set_data(self, data);
    set_winding(env, self, winding);
}

void GraphicsPathBodies::set_winding(script::Env env, OxmObject* self, String* value)
{
    checkWinding(env, value);
    GraphicsPathSlots::set__winding(self, value);
}

void GraphicsPathBodies::moveTo(script::Env env, OxmObject* self, double x, double y)
{
    appendStep(env, self, render::PathCommand::kMoveTo, {x, y});
}

void GraphicsPathBodies::lineTo(script::Env env, OxmObject* self, double x, double y)
{
    appendStep(env, self, render::PathCommand::kLineTo, {x, y});
}

void GraphicsPathBodies::curveTo(script::Env env, OxmObject* self, double controlX, double controlY, double anchorX,
    double anchorY)
{
    appendStep(env, self, render::PathCommand::kCurveTo, {controlX, controlY, anchorX, anchorY});
}

void GraphicsPathBodies::cubicCurveTo(script::Env env, OxmObject* self, double controlX1, double controlY1,
    double controlX2, double controlY2, double anchorX, double anchorY)
{
    appendStep(env, self, render::PathCommand::kCubicCurveTo, {controlX1, controlY1, controlX2, controlY2, anchorX, anchorY});
}

void GraphicsPathBodies::wideMoveTo(script::Env env, OxmObject* self, double x, double y)
{
    appendStep(env, self, render::PathCommand::kWideMoveTo, {0, 0, x, y});
}

void GraphicsPathBodies::wideLineTo(script::Env env, OxmObject* self, double x, double y)
{
    appendStep(env, self, render::PathCommand::kWideLineTo, {0, 0, x, y});
}

// ---- GraphicsTrianglePath ----

void GraphicsTrianglePathBodies::instanceInit(script::Env env, OxmObject* self, OxmObject* vertices,
    OxmObject* indices, OxmObject* uvtData, String* culling)
{
    using S = GraphicsTrianglePathSlots;
    geom::constructObject(env, self);
    S::set_vertices(self, vertices);
    S::set_indices(self, indices);
    S::set_uvtData(self, uvtData);
    S::set__culling(self, culling);
    checkCulling(env, culling);
}

void GraphicsTrianglePathBodies::set_culling(script::Env env, OxmObject* self, String* value)
{
    checkCulling(env, value);
    GraphicsTrianglePathSlots::set__culling(self, value);
}

} // namespace qorex::scriptblocks::player
