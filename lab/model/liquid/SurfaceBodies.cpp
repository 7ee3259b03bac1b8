// The liquid's surface on the typed layer: the frame routine, the tilt
// that eases after the device, where the surface lies for a volume and a
// tilt inside the screen, and the drawing of the surface ellipse, the
// gradient body and the bottom artwork through the display list's Graphics.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/PointTransform.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/model/support/PointTurn.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::liquid::number;
using ::lab::liquid::screenHeight;
using ::lab::liquid::screenWidth;
using ::lab::liquid::screenY;
using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

constexpr double kPi = std::numbers::pi;

using namespace ::lab::script::display;

void set(Env env, OxmObject* object, const Literal& name, double value) { script::setProperty(env, atomOrNull(object), name, number(env, value)); }

// An invisible outline: the fills alone are seen.
void invisibleOutline(Env env, Atom graphics, uint32_t colour)
{
    script::callProperty(env, graphics, called::lineStyle,
        {number(env, 1), script::toAtom(env, colour), number(env, 0), kFalseAtom, textAtom(env, "normal"), kNullObjectAtom,
            kNullObjectAtom, number(env, 3)});
}

void gradientFill(Env env, Atom graphics, const char* type, OxmObject* colours, OxmObject* alphas, OxmObject* ratios, Atom matrix)
{
    script::callProperty(env, graphics, called::beginGradientFill,
        {textAtom(env, type), atomOrNull(colours), atomOrNull(alphas), atomOrNull(ratios), matrix, textAtom(env, "pad"),
            textAtom(env, "rgb"), number(env, 0)});
}

void lineTo(Env env, Atom graphics, double x, double y) { script::callProperty(env, graphics, called::lineTo, {number(env, x), number(env, y)}); }

void curveTo(Env env, Atom graphics, double cx, double cy, double x, double y)
{
    script::callProperty(env, graphics, called::curveTo, {number(env, cx), number(env, cy), number(env, x), number(env, y)});
}

struct Point2 {
    double x;
    double y;
};

// Whether 'p' lies on the screen edge from corner 'a' to corner 'b' (one
// side of the screen), within a hundredth of a pixel: less than the half
// twip the drawing rounds to, so a path through 'p' and 'a' back along the
// edge is drawn as no area at all.
bool onEdge(Point2 p, Point2 a, Point2 b)
{
    constexpr double kNear = 0.01;
    if (a.x == b.x)
        return std::fabs(p.x - a.x) <= kNear && p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
    return std::fabs(p.y - a.y) <= kNear && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x);
}

// 'p' turned about 'centre' by 'turn', by the lab's own point rotation.
Point2 rotated(Point2 p, Point2 centre, const ::lab::Turn& turn)
{
    const ::lab::TurnedPoint r = ::lab::turnAbout(p.x, p.y, centre.x, centre.y, turn);
    return {r.x, r.y};
}

// Half the surface's ellipse as drawn: from one end (p[0]) to the other
// (p[8]), four quadratic curves (control p[1], p[3], p[5], p[7]) of a
// circle of radius h squashed to a half height of depth / 2; the wave
// slants them and the swirl ('ct') pulls the middle down.
struct HalfOutline {
    Point2 p[9];
};

HalfOutline halfOutline(double x, double y, double width, double depth, bool upper, double angle, double wave, double ct)
{
    const double h = std::fabs(width / MathNatives::cos(angle)) * 0.5;
    const double s = upper ? -1 : 1;
    const double side = angle < 0 ? -1 : 1;
    const double w = s * wave;
    const double q = s * depth / (2 * h);
    const double k = std::numbers::sqrt2;
    const double uv[9][2] = {
        {side * h, 0},
        {side * h + w * k / 2, w * k / 4 + h * (k - 1)},
        {side * h * k / 2 + w * k / 2, w + h * k / 2},
        {side * h * (k - 1) + w, h + w * k / 2},
        {w * k / 2, h},
        {-side * h * (k - 1) + w, h - w * k / 2},
        {-side * h * k / 2 + w * k / 2, h * k / 2 - w},
        {-side * h + w * k / 2, h * (k - 1) - w * k / 4},
        {-side * h, 0},
    };
    const double pull[9] = {0, 1, 1.1, 1.1, 1.4, 1.4, 1.1, 1, 0};
    const ::lab::Turn turn(angle);
    HalfOutline r;
    for (int i = 0; i < 9; ++i) {
        r.p[i] = rotated({x + uv[i][0], y + uv[i][1] * q}, {x, y}, turn);
        r.p[i].y += pull[i] * ct;
    }
    return r;
}

// The half ellipse on 'graphics', its first end kept as the body's start.
void traceHalf(Env env, OxmObject* self, Atom graphics, const HalfOutline& r)
{
    LiquidSlots::set_startX(self, r.p[0].x);
    LiquidSlots::set_startY(self, r.p[0].y);
    script::callProperty(env, graphics, called::moveTo, {number(env, r.p[0].x), number(env, r.p[0].y)});
    for (int i = 1; i < 9; i += 2)
        curveTo(env, graphics, r.p[i].x, r.p[i].y, r.p[i + 1].x, r.p[i + 1].y);
}

Point2 along(Point2 a, Point2 b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Where a wetting liquid meets the glass it climbs it. From an end of the
// surface on a wall, along the curve that starts there (end, control,
// next), the top rises by 'rise' at the glass and falls off as
// e^(-d / length) with the distance d from it, down to the surface by five
// lengths. The climb is a closed outline of its own in the fill begun on
// 'graphics', its foot the same curve as the body's top, so the two meet
// without a seam and nothing is covered twice.
void meniscus(Env env, Atom graphics, Point2 end, Point2 control, Point2 next, double rise, double length)
{
    auto curveAt = [&](double t) { return along(along(end, control, t), along(control, next, t), t); };
    auto distance = [&](Point2 p) { return std::hypot(p.x - end.x, p.y - end.y); };
    // The part of the curve within five lengths of the wall.
    double reach = 1;
    constexpr int kSearch = 64;
    for (int i = 1; i <= kSearch; ++i)
        if (distance(curveAt(double(i) / kSearch)) >= 5 * length) {
            reach = double(i) / kSearch;
            break;
        }
    constexpr int kSteps = 12;
    Point2 top[kSteps + 1];
    for (int k = 0; k <= kSteps; ++k) {
        const Point2 foot = curveAt(reach * k / kSteps);
        top[k] = {foot.x, foot.y - rise * std::exp(-distance(foot) / length)};
    }
    script::callProperty(env, graphics, called::moveTo, {number(env, end.x), number(env, end.y)});
    for (const Point2& p : top)
        lineTo(env, graphics, p.x, p.y);
    const Point2 foot = curveAt(reach);
    lineTo(env, graphics, foot.x, foot.y);
    // Back along the first 'reach' of the curve: its control point.
    const Point2 c = along(end, control, reach);
    curveTo(env, graphics, c.x, c.y, end.x, end.y);
}

void flat(Env env, OxmObject* self)
{
    LiquidSlots::set_liquidX(self, screenWidth(env) / 2);
    LiquidSlots::set_liquidY(self, LiquidSlots::get_liquidHeight(self));
    LiquidSlots::set_liquidWidth(self, screenWidth(env));
}

} // namespace

void LiquidBodies::redraw(Env env, OxmObject* self)
{
    if (!::lab::liquid::running(env))
        return;
    calcAngle(env, self);
    calcColor(env, self);
    calcVolume(env, self);
    calcTemp(env, self);
    if (LiquidSlots::get_realVolume(self) > 0) {
        calcDepth(env, self);
        calcWave(env, self);
        reposition(env, self);
    } else {
        LiquidSlots::set_depth(self, 0);
    }
    setPlaces(env, self);
    if (LiquidSlots::get_realVolume(self) > 0) {
        drawSurface(env, self);
        drawBelowLiquid(env, self);
    }
    drawVolatilize(env, self);
    drawPourin(env, self);
    drawBase(env, self);
}

void LiquidBodies::calcAngle(Env env, OxmObject* self)
{
    double target = ::lab::liquid::tilt(env);
    double net = LiquidSlots::get_netAngle(self);
    LiquidSlots::set_targetAngle(self, target);
    // A step of more than half a turn is taken at once.
    if (std::fabs(target - net) > kPi) {
        LiquidSlots::set_netAngle(self, target);
        return;
    }
    const double lead = LiquidSlots::get_rotationThreshold(self);
    if (net - target > lead)
        target = net - lead;
    else if (target - net > lead)
        target = net + lead;
    // Past the side the surface is held at 88.2 degrees; upside down it pours.
    if (!::lab::liquid::capLocked(env) && !::lab::liquid::filterLocked(env)) {
        const double h = screenHeight(env);
        const double ratio = LiquidSlots::get_pourSpeedRatio(self);
        if (target > kPi / 2) {
            if (::lab::liquid::headDown(env))
                pourOut(env, self, h * 0.5 * ratio * target / kPi * 5);
            target = kPi * 0.5 * 0.98;
        } else if (target < -kPi / 2) {
            if (::lab::liquid::headDown(env))
                pourOut(env, self, h * 0.5 * ratio * std::fabs(target) / kPi * 5);
            target = -kPi * 0.5 * 0.98;
        }
    }
    LiquidSlots::set_targetAngle(self, target);
    const double limit = LiquidSlots::get_waveForceThreshold(self);
    const double force = std::clamp((net - target) * 180 / kPi, -limit, limit);
    if (LiquidSlots::get_realVolume(self) > 0) {
        const double d = std::fabs(net - target);
        if (d > LiquidSlots::get_waveThreshold(self))
            startWave(env, self, force);
        if (d > LiquidSlots::get_bubbleThreshold(self) && ::lab::liquid::random(env) < LiquidSlots::get_bubbleRate(self))
            createBubble(env, self, 0, 0, 1);
    }
    // A viscous liquid follows faster, and faster still while it turns fast.
    const double turned = std::fabs(net - LiquidSlots::get_previousAngle(self));
    LiquidSlots::set_previousAngle(self, net);
    const double visco = LiquidSlots::get_visco(self);
    net += (visco * 0.42 + turned / 180 * visco * 2) * (target - net) * ::lab::liquid::macroTW(env);
    LiquidSlots::set_netAngle(self, net);
    LiquidSlots::set_angle(self, net + LiquidSlots::get_waveAngle(self));
}

double LiquidBodies::getTriTan(Env env, OxmObject*, double area)
{
    const double w = screenWidth(env);
    return 2 * area / (w * w);
}

double LiquidBodies::getPourTan(Env env, OxmObject*, double area)
{
    const double h = screenHeight(env);
    return h / (area * 2 / h);
}

void LiquidBodies::reposition(Env env, OxmObject* self)
{
    const double w = screenWidth(env), h = screenHeight(env);
    const double v = LiquidSlots::get_liquidVolume(self);
    const double angle = LiquidSlots::get_angle(self);
    const double t = MathNatives::tan(angle);
    double a = std::fabs(t);
    const double tri = getTriTan(env, self, v), pour = getPourTan(env, self, v);
    LiquidSlots::set_liquidHeight(self, v / w);
    const double real = LiquidSlots::get_realVolume(self);
    if (real == 0 || std::isnan(real)) {
        pourStop(env, self);
        return;
    }
    const double ratio = LiquidSlots::get_pourSpeedRatio(self);
    if (::lab::liquid::capLocked(env) || ::lab::liquid::filterLocked(env)) {
        // Closed: nothing leaves over the rim; the liquid may lie against the top.
        if (std::fabs(angle) >= LiquidSlots::get_tooMuchAngle(self))
            pourOut(env, self, 10);
        else
            pourStop(env, self);
        const bool up = std::fabs(angle) > kPi / 2;
        double x, y, width;
        if (LiquidSlots::get_liquidHeight(self) > h / 2) {
            // More than half full: the empty space above is the wedge.
            const double empty = h * w - v;
            const double tri2 = getTriTan(env, self, empty), pour2 = getPourTan(env, self, empty);
            if (a < tri2) {
                x = w / 2, y = LiquidSlots::get_liquidHeight(self), width = w;
            } else if (a < pour2) {
                y = h - MathNatives::sqrt(2 * a * empty) * 0.5;
                x = w - (h - y) / a;
                width = (w - x) * 2;
            } else {
                if (::lab::liquid::filterLocked(env))
                    pourOut(env, self, 10);
                y = h / 2, x = v / h, width = h / a;
            }
        } else if (a < tri) {
            x = w / 2, y = LiquidSlots::get_liquidHeight(self), width = w;
        } else if (a < pour) {
            y = MathNatives::sqrt(2 * a * v) * 0.5;
            x = y / a;
            width = x * 2;
        } else {
            if (::lab::liquid::filterLocked(env))
                pourOut(env, self, 20);
            y = h / 2, x = v / h, width = h / a;
        }
        if (angle < 0)
            x = w - x;
        if (up)
            y = h - y;
        LiquidSlots::set_liquidX(self, x);
        LiquidSlots::set_liquidY(self, y);
        LiquidSlots::set_liquidWidth(self, width);
        return;
    }
    if (std::fabs(angle) >= LiquidSlots::get_tooMuchAngle(self)) {
        clearLiquid(env, self);
        return;
    }
    if (t > tri) {
        // A wedge against the left wall.
        const double y = MathNatives::sqrt(2 * t * v) * 0.5;
        LiquidSlots::set_liquidY(self, y);
        LiquidSlots::set_liquidX(self, y / t);
        LiquidSlots::set_liquidWidth(self, y / t * 2);
        if (t > pour)
            pourOut(env, self, (y * 2 - h) * ratio);
        else
            pourStop(env, self);
    } else if (t < -tri) {
        // A wedge against the right wall.
        a = -t;
        const double y = MathNatives::sqrt(2 * a * v) * 0.5;
        LiquidSlots::set_liquidY(self, y);
        LiquidSlots::set_liquidX(self, w - y / a);
        LiquidSlots::set_liquidWidth(self, y * 2 / a);
        if (a > pour)
            pourOut(env, self, (y * 2 - h) * ratio);
        else
            pourStop(env, self);
    } else {
        // Flat across: the high end may stand above the rim.
        flat(env, self);
        const double e = std::fabs(t * LiquidSlots::get_liquidX(self)) + LiquidSlots::get_liquidY(self) - h;
        if (e > 0)
            pourOut(env, self, e * ratio);
        else
            pourStop(env, self);
    }
}

void LiquidBodies::setPlaces(Env env, OxmObject* self)
{
    const double sy = screenY(env, LiquidSlots::get_liquidY(self));
    const double x = LiquidSlots::get_liquidX(self);
    const double r = LiquidSlots::get_angle(self) * 180 / kPi;
    for (OxmObject* layer : {LiquidSlots::get_BubblePlace(self), LiquidSlots::get_DropPlace(self)}) {
        set(env, layer, kY, sy);
        set(env, layer, kX, x);
        set(env, layer, kRotation, r);
    }
    OxmObject* stream = LiquidSlots::get_LiquidPourIn(self);
    set(env, stream, kY, sy);
    set(env, stream, kX, screenWidth(env) / 2);
    set(env, stream, kHeight, sy + 20);
    OxmObject* smoke = LiquidSlots::get_SmokePlace(self);
    set(env, smoke, kY, sy);
    set(env, smoke, kX, x);
}

void LiquidBodies::drawSurface(Env env, OxmObject* self)
{
    OxmObject* surface = LiquidSlots::get_Surface(self);
    set(env, surface, kX, LiquidSlots::get_liquidX(self));
    set(env, surface, kY, screenY(env, LiquidSlots::get_liquidY(self)));
    Atom graphics = ::lab::liquid::graphicsOf(env, atomOrNull(surface));
    script::callProperty(env, graphics, called::clear);
    invisibleOutline(env, graphics, 0x000000);
    const double depth = LiquidSlots::get_depth(self), angle = LiquidSlots::get_angle(self);
    Atom m = ::lab::liquid::newMatrix(env);
    LiquidSlots::set_ratioArraySurface(self, atomPointer<OxmObject>(script::newArray(env, {number(env, 195), number(env, 255)})));
    script::callProperty(env, m, called::createGradientBox,
        {number(env, screenWidth(env) * 1.4), number(env, depth * 1.4), number(env, 0), number(env, -screenWidth(env, 50) * 1.4),
            number(env, -depth)});
    script::callProperty(env, m, called::rotate, {number(env, angle)});
    gradientFill(env, graphics, "radial", LiquidSlots::get_colorArraySurface(self), LiquidSlots::get_alphaArraySurface(self),
        LiquidSlots::get_ratioArraySurface(self), m);
    const double width = LiquidSlots::get_liquidWidth(self), wave = LiquidSlots::get_wave(self);
    halfElipse(env, self, surface, 0, 0, width, depth, true, angle, wave, false);
    halfElipse(env, self, surface, 0, 0, width, depth, false, angle, wave, false);
    script::callProperty(env, graphics, called::endFill);
}

void LiquidBodies::halfElipse(Env env, OxmObject* self, OxmObject* canvas, double x, double y, double width, double depth, bool upper,
    double angle, double wave, bool)
{
    traceHalf(env, self, ::lab::liquid::graphicsOf(env, atomOrNull(canvas)),
        halfOutline(x, y, width, depth, upper, angle, wave, LiquidSlots::get_ct(self)));
}

void LiquidBodies::drawBelowLiquid(Env env, OxmObject* self)
{
    OxmObject* below = LiquidSlots::get_Below(self);
    Atom graphics = ::lab::liquid::graphicsOf(env, atomOrNull(below));
    script::callProperty(env, graphics, called::clear);
    invisibleOutline(env, graphics, 0xFFFFFF);
    const double w = screenWidth(env), h = screenHeight(env);
    const double angle = LiquidSlots::get_angle(self), depth = LiquidSlots::get_depth(self);
    const double x = LiquidSlots::get_liquidX(self);
    const double sy = screenY(env, LiquidSlots::get_liquidY(self));
    // The body runs from the surface along the screen edges it lies against.
    double ty;
    Point2 corners[3];
    if (angle < -kPi / 2) {
        ty = -sy;
        corners[0] = {0, 0}, corners[1] = {w, 0}, corners[2] = {w, h};
    } else if (angle < 0) {
        ty = sy - depth;
        corners[0] = {w, 0}, corners[1] = {w, h}, corners[2] = {0, h};
    } else if (angle > kPi / 2) {
        ty = -sy;
        corners[0] = {w, 0}, corners[1] = {0, 0}, corners[2] = {0, h};
    } else {
        ty = sy - depth;
        corners[0] = {0, 0}, corners[1] = {0, h}, corners[2] = {w, h};
    }
    Atom m = ::lab::liquid::newMatrix(env);
    script::callProperty(env, m, called::createGradientBox,
        {number(env, h / 2), number(env, h / 2), number(env, angle + kPi / 2), number(env, x - w / 2), number(env, ty)});
    gradientFill(env, graphics, "linear", LiquidSlots::get_colorArray(self), LiquidSlots::get_alphaArray(self), LiquidSlots::get_ratioArray(self), m);
    const double width = LiquidSlots::get_liquidWidth(self), wave = LiquidSlots::get_wave(self);
    const HalfOutline top = halfOutline(x, sy, width, depth, true, angle, wave, LiquidSlots::get_ct(self));
    traceHalf(env, self, graphics, top);
    // A top whose end lies on the side the first corner begins (or whose
    // start lies on the side the last corner ends) would run along that side
    // to the corner and back: no area, but bounds that reach the corner, and
    // so a repaint of the whole screen every frame. Those corners are left out.
    const Point2 start {LiquidSlots::get_startX(self), LiquidSlots::get_startY(self)};
    const size_t first = onEdge(top.p[8], corners[0], corners[1]) ? 1 : 0;
    const size_t last = onEdge(start, corners[1], corners[2]) ? 2 : 3;
    for (size_t i = first; i < last; ++i)
        lineTo(env, graphics, corners[i].x, corners[i].y);
    lineTo(env, graphics, start.x, start.y);
    // Each end of the top that lies on a side wall, below the rim, climbs
    // the glass: the curve from it, ends first.
    struct Climb {
        Point2 end, control, next;
    };
    std::vector<Climb> climbs;
    for (const Climb& c : {Climb {top.p[0], top.p[1], top.p[2]}, Climb {top.p[8], top.p[7], top.p[6]}})
        if ((c.end.x <= 0.5 || c.end.x >= w - 0.5) && c.end.y > 0 && c.end.y < h)
            climbs.push_back(c);
    // Mercury curves down at the glass: its climb, inside the body, is a
    // hole in the fill.
    const double rise = screenWidth(env, 1.4) * (::lab::liquid::wetsGlass(env, self) ? 1 : -1), length = screenWidth(env, 1.6);
    for (const Climb& c : climbs)
        meniscus(env, graphics, c.end, c.control, c.next, rise, length);
    script::callProperty(env, graphics, called::endFill);
}

void LiquidBodies::drawBase(Env env, OxmObject* self)
{
    OxmObject* base = LiquidSlots::get_base(self);
    set(env, base, kHeight, LiquidSlots::get_depth(self) * 2);
    set(env, base, kAlpha, (1 - getBelowAlpha(env, self)) * 0.2);
}

void LiquidBodies::drawVolatilize(Env env, OxmObject* self)
{
    if (isAquaRegia(env, self))
        createSmoke(env, self, 1, 0, 0);
}

void LiquidBodies::Freeze(Env env, OxmObject* self) { createFreeze(env, self, self); }

double LiquidBodies::getBelowAlpha(Env env, OxmObject* self)
{
    return script::toNumber(env, ::lab::script::getIndexed(env, atomOrNull(LiquidSlots::get_alphaArray(self)), 0u));
}

double LiquidBodies::getDepthScale(Env env, OxmObject* self) { return LiquidSlots::get_depth(self) / screenWidth(env); }

double LiquidBodies::getSubmerged(Env env, OxmObject* self, double x, double y)
{
    ClassClosure* transform = blockClass(env, classes::PointTransform::names::self);
    return -PointTransformBodies::static_PointToLineDistance(env, transform, LiquidSlots::get_liquidX(self),
        screenY(env, LiquidSlots::get_liquidY(self)), LiquidSlots::get_angle(self), x, y);
}

// ---- The waves' springs ----

void LiquidBodies::calcWave(Env env, OxmObject* self)
{
    // The swirl decays.
    const double ct = LiquidSlots::get_ct(self);
    LiquidSlots::set_ct(self, ct > 0 ? ct - 0.5 : 0);
    // The blender's vortex follows the swirl (it is not on the display list).
    OxmObject* vortex = LiquidSlots::get_theVortex(self);
    const double shown = LiquidSlots::get_ct(self) / screenHeight(env, 3) * 0.1;
    set(env, vortex, kAlpha, shown);
    set(env, vortex, kX, LiquidSlots::get_liquidX(self));
    set(env, vortex, kY, screenY(env, LiquidSlots::get_liquidY(self)) - LiquidSlots::get_depth(self) * 0.5);
    Atom child = script::getProperty(env, atomOrNull(vortex), called::vortex);
    if (isObjectAtom(child)) {
        script::setProperty(env, child, kWidth, number(env, screenWidth(env)));
        script::setProperty(env, child, kHeight,
            number(env, LiquidSlots::get_depth(self) * (screenHeight(env, 8) * shown * 30) / screenHeight(env, 20)));
        script::setProperty(env, child, kRotation, number(env, LiquidSlots::get_angle(self) / kPi * 180));
    }
    const double tw = ::lab::liquid::macroTW(env);
    const double w = screenWidth(env);
    const double visco = LiquidSlots::get_visco(self);
    // The amplitude's spring.
    double wave = LiquidSlots::get_wave(self), speed = LiquidSlots::get_waveSpeed(self);
    if (wave != 0)
        speed -= w * visco * 0.5 * (wave / w) * tw;
    speed *= 0.9;
    wave += speed * tw;
    if (std::fabs(wave) < screenWidth(env, 4) && std::fabs(speed) < 4)
        wave = speed = 0;
    LiquidSlots::set_wave(self, wave);
    LiquidSlots::set_waveSpeed(self, speed);
    // The angle's spring.
    double kick = LiquidSlots::get_waveAngle(self), kickSpeed = LiquidSlots::get_waveAngleSpeed(self);
    if (kick != 0)
        kickSpeed -= kick * 0.001 * tw;
    kickSpeed *= 0.9;
    kick += kickSpeed * tw;
    if (std::fabs(kick) < 1 && std::fabs(kickSpeed) < 2)
        kick = kickSpeed = 0;
    LiquidSlots::set_waveAngle(self, kick);
    LiquidSlots::set_waveAngleSpeed(self, kickSpeed);
}

} // namespace qorex::scriptblocks::lab
