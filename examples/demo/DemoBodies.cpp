// Demo: the document class of demo.qvx, on the typed layer. Its
// constructor puts a gradient background under the timeline's shapes, the
// emblem bitmap, a curve and a frame counter (a text field in a device
// font over a panel) over them, and wires the
// pointer: the button starts and stops the spinner's timeline, the diamond
// is dragged with its centre kept 50 pixels inside the stage, and the curve
// runs from the bottom of the stage to the pointer. Every frame redraws the
// curve through Graphics and sets the counter's text. A named child the movie lacks
// reads as null, so using it raises TypeError 1009 as script code would.

#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/demo/classes/Demo.h"
#include "scriptblocks/demo/classes/Emblem.h"
#include "scriptblocks/demo/DemoScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/BitmapIds.h"
#include "scriptblocks/player/ids/MatrixIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "scriptblocks/player/ids/TextFieldIds.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace qorex::scriptblocks::demo {

namespace {

using script::Env;
using script::Literal;
namespace player = scriptblocks::player::classes;

constexpr double kWidth = 1024, kHeight = 768;
constexpr double kRate = 60;
// Where the curve starts: the middle of the stage's bottom edge.
constexpr double kCurveX = 512, kCurveY = 760;
// Where the diamond's centre may be dragged: the stage less its size.
constexpr double kDragLeft = 50, kDragTop = 50, kDragWidth = kWidth - 100, kDragHeight = kHeight - 100;

constinit Literal kAddChild { "addChild" };
constinit Literal kAddChildAt { "addChildAt" };
constinit Literal kAddEventListener { "addEventListener" };
constinit Literal kGraphics { "graphics" };
constinit Literal kClear { "clear" };
constinit Literal kBeginFill { "beginFill" };
constinit Literal kBeginGradientFill { "beginGradientFill" };
constinit Literal kEndFill { "endFill" };
constinit Literal kLineStyle { "lineStyle" };
constinit Literal kMoveTo { "moveTo" };
constinit Literal kCurveTo { "curveTo" };
constinit Literal kDrawRect { "drawRect" };
constinit Literal kDrawRoundRect { "drawRoundRect" };
constinit Literal kCreateGradientBox { "createGradientBox" };
constinit Literal kX { "x" };
constinit Literal kY { "y" };
constinit Literal kStageX { "stageX" };
constinit Literal kStageY { "stageY" };
constinit Literal kPlay { "play" };
constinit Literal kStop { "stop" };
constinit Literal kStartDrag { "startDrag" };
constinit Literal kStopDrag { "stopDrag" };
constinit Literal kButtonMode { "buttonMode" };
constinit Literal kEnterFrame { "enterFrame" };
constinit Literal kStage { "stage" };
constinit Literal kMouseMove { "mouseMove" };
constinit Literal kMouseUp { "mouseUp" };
constinit Literal kMouseDown { "mouseDown" };
constinit Literal kClick { "click" };
constinit Literal kLinear { "linear" };
constinit Literal kText { "text" };
constinit Literal kAutoSize { "autoSize" };
constinit Literal kLeft { "left" };
constinit Literal kDefaultTextFormat { "defaultTextFormat" };
constinit Literal kSans { "_sans" };

// Calls on one Graphics object.
struct Pen {
    Env env;
    Atom graphics;

    Atom n(double v) const { return script::toAtom(env, v); }
    void call(const Literal& name, script::Args args = {}) const { script::callProperty(env, graphics, name, args); }
    void moveTo(double x, double y) const { call(kMoveTo, { n(x), n(y) }); }
    void curveTo(double cx, double cy, double x, double y) const { call(kCurveTo, { n(cx), n(cy), n(x), n(y) }); }
    void fill(uint32_t rgb, double alpha) const { call(kBeginFill, { n(rgb), n(alpha) }); }
    void line(double width, uint32_t rgb, double alpha) const { call(kLineStyle, { n(width), n(rgb), n(alpha) }); }
    void rect(double x, double y, double w, double h) const { call(kDrawRect, { n(x), n(y), n(w), n(h) }); }
    // A circle of eight curves.
    void circle(double x, double y, double r) const
    {
        constexpr int kSteps = 8;
        const double control = r / std::cos(std::numbers::pi / kSteps);
        moveTo(x + r, y);
        for (int i = 0; i < kSteps; ++i) {
            const double a = 2 * std::numbers::pi * i / kSteps, mid = a + std::numbers::pi / kSteps, end = a + 2 * std::numbers::pi / kSteps;
            curveTo(x + control * std::cos(mid), y + control * std::sin(mid), x + r * std::cos(end), y + r * std::sin(end));
        }
    }
};

Pen penOf(Env env, Atom displayObject) { return Pen { env, script::getProperty(env, displayObject, kGraphics) }; }

coreplayer::PlayerToplevel* toplevelOf(OxmObject* self) { return coreplayer::DisplayObject::cast(self)->playerToplevel(); }

Atom construct(Env env, OxmObject* self, uint32_t playerClassId, script::Args args = {})
{
    return script::construct(env, toplevelOf(self)->playerClass(playerClassId)->atom(), args);
}

Atom text(Env env, const Literal& literal) { return script::toAtom(env, script::literal(env, literal)); }

void listen(Env env, Atom target, const Literal& type, Atom listener)
{
    script::callProperty(env, target, kAddEventListener, { text(env, type), listener });
}

// The sky: night blue at the top, violet in the middle, a warm glow at the bottom.
void paintBackground(Env env, OxmObject* self, Atom shape)
{
    const Pen pen = penOf(env, shape);
    Atom box = construct(env, self, player::Matrix::id);
    script::callProperty(env, box, kCreateGradientBox, { pen.n(kWidth), pen.n(kHeight), pen.n(std::numbers::pi / 2), pen.n(0), pen.n(0) });
    Atom colours = script::newArray(env, { pen.n(0x081028), pen.n(0x2b2a6e), pen.n(0xc0607a) });
    Atom alphas = script::newArray(env, { pen.n(1), pen.n(1), pen.n(1) });
    Atom ratios = script::newArray(env, { pen.n(0), pen.n(150), pen.n(255) });
    pen.call(kBeginGradientFill, { text(env, kLinear), colours, alphas, ratios, box });
    pen.rect(0, 0, kWidth, kHeight);
    pen.call(kEndFill);
}

constexpr int kCounterDigits = 5;
constexpr double kPanelLeft = 14, kPanelTop = 14, kPanelWidth = 170, kPanelHeight = 60;

// The counter's panel: a dark rounded box, drawn once.
void paintCounterPanel(const Pen& pen)
{
    pen.fill(0x000000, 0.35);
    pen.call(kDrawRoundRect, { pen.n(kPanelLeft), pen.n(kPanelTop), pen.n(kPanelWidth), pen.n(kPanelHeight), pen.n(14), pen.n(14) });
    pen.call(kEndFill);
}

// The frame count with leading zeros, in pale yellow bold sans at 40 pixels.
Atom makeCounter(Env env, OxmObject* self)
{
    Atom field = construct(env, self, player::TextField::id);
    Atom format = construct(env, self, player::TextFormat::id,
        { text(env, kSans), script::toAtom(env, 40), script::toAtom(env, 0xfff0a0), script::toAtom(env, true) });
    script::setProperty(env, field, kDefaultTextFormat, format);
    script::setProperty(env, field, kAutoSize, text(env, kLeft));
    script::setProperty(env, field, kX, script::toAtom(env, kPanelLeft + 16));
    script::setProperty(env, field, kY, script::toAtom(env, kPanelTop + 4));
    return field;
}

void showCount(Env env, Atom counter, int32_t frames)
{
    char digits[kCounterDigits + 1];
    int32_t value = frames;
    for (int d = kCounterDigits - 1; d >= 0; --d, value /= 10)
        digits[d] = char('0' + value % 10);
    digits[kCounterDigits] = 0;
    script::setProperty(env, counter, kText, script::toAtom(env, env.core()->strings().newStringLatin1(digits)));
}

// From the bottom of the stage to the pointer, its bend swaying with time:
// a wide faint stroke under a thin bright one, and a dot at the pointer.
void paintCurve(const Pen& pen, int32_t frames, double px, double py)
{
    const double t = frames / kRate;
    const double cx = (kCurveX + px) / 2 + 160 * std::sin(t * 2.1);
    const double cy = std::min(py, kCurveY) - 140 + 40 * std::cos(t * 1.7);
    pen.call(kClear);
    pen.line(12, 0x62e0ff, 0.25);
    pen.moveTo(kCurveX, kCurveY);
    pen.curveTo(cx, cy, px, py);
    pen.line(3, 0xffffff, 0.9);
    pen.moveTo(kCurveX, kCurveY);
    pen.curveTo(cx, cy, px, py);
    pen.call(kLineStyle);
    pen.fill(0xffffff, 0.9);
    pen.circle(px, py, 7);
    pen.call(kEndFill);
}

void paintFrame(Env env, OxmObject* self)
{
    const int32_t frames = DemoSlots::get_frames(self);
    paintCurve(penOf(env, atomOrNull(DemoSlots::get_trail(self))), frames, DemoSlots::get_pointerX(self), DemoSlots::get_pointerY(self));
    showCount(env, atomOrNull(DemoSlots::get_counter(self)), frames);
}

Atom method(Env env, OxmObject* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

} // namespace

void DemoBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    DemoSlots::set_pointerX(self, kWidth / 2);
    DemoSlots::set_pointerY(self, kHeight / 2);
    DemoSlots::set_playing(self, true);

    // Under the timeline's shapes, the sky.
    Atom background = construct(env, self, player::Shape::id);
    paintBackground(env, self, background);
    script::callProperty(env, me, kAddChildAt, { background, script::toAtom(env, 0) });

    // Over them, the emblem, the curve and the counter.
    Atom pixels = script::construct(env, script::global(env, classes::Emblem::names::self), {});
    Atom emblem = construct(env, self, player::Bitmap::id, { pixels });
    script::setProperty(env, emblem, kX, script::toAtom(env, 868.0));
    script::setProperty(env, emblem, kY, script::toAtom(env, 40.0));
    script::callProperty(env, me, kAddChild, { emblem });
    Atom trail = construct(env, self, player::Shape::id);
    DemoSlots::set_trail(self, atomPointer<OxmObject>(trail));
    script::callProperty(env, me, kAddChild, { trail });
    Atom panel = construct(env, self, player::Shape::id);
    DemoSlots::set_counterPanel(self, atomPointer<OxmObject>(panel));
    paintCounterPanel(penOf(env, panel));
    script::callProperty(env, me, kAddChild, { panel });
    Atom counter = makeCounter(env, self);
    DemoSlots::set_counter(self, atomPointer<OxmObject>(counter));
    script::callProperty(env, me, kAddChild, { counter });

    listen(env, me, kEnterFrame, method(env, self, classes::Demo::names::onFrame));
    // The pointer is followed, and a drag ends, wherever the pointer is: a
    // move or release over the sky, the hills or nothing at all targets the
    // Stage, which the movie's own clip never hears.
    const Atom stage = script::getProperty(env, me, kStage);
    listen(env, stage, kMouseMove, method(env, self, classes::Demo::names::onPointerMove));
    listen(env, stage, kMouseUp, method(env, self, classes::Demo::names::onPointerUp));
    listen(env, atomOrNull(DemoSlots::get_button(self)), kClick, method(env, self, classes::Demo::names::onButtonClick));
    Atom handle = atomOrNull(DemoSlots::get_handle(self));
    script::setProperty(env, handle, kButtonMode, script::toAtom(env, true));
    listen(env, handle, kMouseDown, method(env, self, classes::Demo::names::onHandleDown));
    paintFrame(env, self);
}

void DemoBodies::onFrame(script::Env env, OxmObject* self, OxmObject*)
{
    DemoSlots::set_frames(self, DemoSlots::get_frames(self) + 1);
    paintFrame(env, self);
}

void DemoBodies::onPointerMove(script::Env env, OxmObject* self, OxmObject* event)
{
    DemoSlots::set_pointerX(self, script::toNumber(env, script::getProperty(env, event->atom(), kStageX)));
    DemoSlots::set_pointerY(self, script::toNumber(env, script::getProperty(env, event->atom(), kStageY)));
}

void DemoBodies::onButtonClick(script::Env env, OxmObject* self, OxmObject*)
{
    const bool playing = !DemoSlots::get_playing(self);
    DemoSlots::set_playing(self, playing);
    script::callProperty(env, atomOrNull(DemoSlots::get_spinner(self)), playing ? kPlay : kStop);
}

void DemoBodies::onHandleDown(script::Env env, OxmObject* self, OxmObject*)
{
    Atom bounds = construct(env, self, player::Rectangle::id,
        { script::toAtom(env, kDragLeft), script::toAtom(env, kDragTop), script::toAtom(env, kDragWidth), script::toAtom(env, kDragHeight) });
    script::callProperty(env, atomOrNull(DemoSlots::get_handle(self)), kStartDrag, { script::toAtom(env, false), bounds });
}

void DemoBodies::onPointerUp(script::Env env, OxmObject* self, OxmObject*)
{
    script::callProperty(env, atomOrNull(DemoSlots::get_handle(self)), kStopDrag);
}

void EmblemBodies::instanceInit(script::Env env, OxmObject* self, int32_t width, int32_t height)
{
    coreplayer::eventbodies::constructBase(env, self, { script::toAtom(env, width), script::toAtom(env, height) });
}

} // namespace qorex::scriptblocks::demo
