/*
 * Turns script drawing calls into commands on the drawing list of a clip's node. The call finds
 * the timeline and node, passes clip creation on to ClipNatives, answers the two scale-grid
 * methods, and only then fetches the list and picks a command. Coordinates are converted to twips
 * before they reach the list. The version of the running code is read once and handed to the fill,
 * line and gradient methods, where version 8 decides which arguments are accepted and how numbers
 * are read. Arguments are converted and tested before a command is added, so a rejected call adds
 * none.
 */
#include "player/display/clipnatives/DrawingNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/clipnatives/ClipNatives.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/drawinglist/DrawingCommands.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace coreplayer {

using legacy::NativeCall;
using legacy::Preconversion;
using legacy::PreconvertedArgs;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// From this version on alphas may be fractional, line styles and gradients take extra arguments,
// and up to 16 gradient stops count instead of 8.
constexpr int32_t kFloatFormVersion = 8;
constexpr int32_t kOldStops = 8;
constexpr int32_t kStops = 16;
// Miter limits are held in 256ths, so this is a limit of 3.
constexpr int32_t kDefaultMiter = 768;
// Gradient squares are 32768 twips wide.
constexpr double kGradientScale = 20.0 / 32768.0;

// Alphas: integers before version 8, numbers from 8 on.
double alphaOf(const ScriptAtom& value, const legacy::ConversionRules& rules, int32_t version)
{
    // An alpha of 50.7 is 50 for older code and stays 50.7 from version 8 on, where a value that
    // is not a number becomes 0.
    if (version < kFloatFormVersion)
        return double(legacy::atomToInt(value, rules));
    const double alpha = legacy::atomToNumberCoerced(value, rules);
    return std::isnan(alpha) ? 0.0 : alpha;
}

std::string textOf(const ScriptAtom& value, const legacy::ConversionRules& rules)
{
    return legacy::atomToCString(value, rules);
}

// A member of an object as a number; none when missing.
std::optional<double> numberMember(legacy::ScriptHeap& heap, ScriptObject* object, std::string_view name)
{
    const std::optional<ScriptAtom> value = TV2Natives::member(heap, object, name);
    // Only absence gives none. A member that is there but does not convert to a proper number
    // still counts as present.
    if (!value)
        return std::nullopt;
    return legacy::atomToNumber(*value, heap.rules());
}

// A gradient's matrix from its script object: the six matrix terms, a
// "box", or the nine-term form's a, b, d, e, g, h; none when a member is
// missing.
std::optional<render::MATRIX> gradientMatrix(legacy::ScriptHeap& heap, const ScriptAtom& value, bool floatForm)
{
    render::MATRIX m;
    // The six-term form is tried first, and the other two only when it does not fit. The value
    // must be an object, which gradient makes sure of before it calls.
    if (TV2Natives::readMatrix(heap, value, floatForm, m))
        return m;
    ScriptObject* object = value.objectValue();
    // Set afresh, so that nothing the unsuccessful read may have written carries over.
    render::MATRIX::setIdentity(m, floatForm);
    const std::optional<ScriptAtom> type = TV2Natives::member(heap, object, "matrixType");
    const bool box = type && textOf(*type, heap.rules()) == "box";
    // Fills out in the order of the names and stops at the first one missing, leaving the rest
    // unwritten. Callers must therefore drop the array on false, and its size must match the list
    // of names.
    auto need = [&](std::initializer_list<const char*> names, double* out) {
        for (const char* name : names) {
            const std::optional<double> v = numberMember(heap, object, name);
            if (!v)
                return false;
            *out++ = *v;
        }
        return true;
    };
    if (box) {
        double t[5];
        if (!need({"x", "y", "w", "h", "r"}, t))
            return std::nullopt;
        // Scales the 32768-twip square to the box: a width of 100 pixels is 2000 twips, and 100 *
        // 20 / 32768 is about 0.061.
        const double sx = t[2] * kGradientScale, sy = t[3] * kGradientScale;
        // The turn in radians.
        const double c = std::cos(t[4]), s = std::sin(t[4]);
        // The gradient square is centred on its origin, so the translation goes to the middle of
        // the box: x 10 and w 100 give 60 pixels, or 1200 twips. Subtracting from 0.0 instead of
        // negating gives plain zero, not negative zero, when the box is not turned.
        render::MATRIX::set(m, sx * c, sx * s, 0.0 - sy * s, sy * c, TV2Natives::toTwips(t[0] + t[2] / 2),
            TV2Natives::toTwips(t[1] + t[3] / 2));
        return m;
    }
    // The terms c, f and i of the nine-term form are not asked for, so an object without them is
    // still accepted.
    double t[6];
    if (!need({"a", "b", "d", "e", "g", "h"}, t))
        return std::nullopt;
    render::MATRIX::set(m, t[0] * kGradientScale, t[1] * kGradientScale, t[2] * kGradientScale, t[3] * kGradientScale,
        TV2Natives::toTwips(t[4]), TV2Natives::toTwips(t[5]));
    return m;
}

} // namespace

void DrawingNatives::call(NativeCall& call)
{
    ScriptThread* timeline = LegacyClips::timelineOf(call.thisObject);
    // Creation comes before the node test because attachClip makes its own tests after converting
    // the arguments; the timeline may be null here.
    if (call.id == 0) {
        m_clipNatives.attachClip(call, ClipNatives::kCreate, timeline);
        return;
    }
    SObject* node = timeline ? timeline->displayNode() : nullptr;
    if (!node)
        return;
    // The two grid methods are answered before the list is fetched, so using them does not give
    // the node a drawing list.
    if (call.id == 12) {
        call.result = TV2Natives::scale9GridValue(call.heap, *node);
        return;
    }
    if (call.id == 13) {
        call.result.setBoolean(TV2Natives::setScale9Grid(node, call));
        return;
    }
    // Every index that gets this far makes sure the list exists, even when the call then turns out
    // to have too few arguments.
    DrawingList& list = node->ensureDrawingList();
    const int32_t version = TV2Natives::runningVersion(call.heap, *timeline);
    const legacy::ConversionRules rules = call.heap.rules();
    switch (call.id) {
    case 1: return beginFill(call, list, version);
    case 2:
    case 9: return gradient(call, list, version, call.id == 9);
    case 3:
    case 4: {
        if (call.args.size() < 2)
            return;
        PreconvertedArgs<2> a(call, {Preconversion::Number, Preconversion::Number});
        // Script coordinates are pixels: a move to 10, 5 reaches the list as 200, 100.
        const int32_t x = TV2Natives::toTwips(legacy::atomToNumber(a[0], rules));
        const int32_t y = TV2Natives::toTwips(legacy::atomToNumber(a[1], rules));
        if (call.id == 3)
            list.moveTo(x, y);
        else
            list.lineTo(x, y);
        return;
    }
    case 5: {
        if (call.args.size() < 4)
            return;
        PreconvertedArgs<4> a(call, {Preconversion::Number, Preconversion::Number, Preconversion::Number,
                                        Preconversion::Number});
        // The control point comes first and the end point second, in the order of the arguments.
        int32_t v[4];
        for (size_t i = 0; i < 4; ++i)
            v[i] = TV2Natives::toTwips(legacy::atomToNumber(a[i], rules));
        list.curveTo(v[0], v[1], v[2], v[3]);
        return;
    }
    case 6: return lineStyle(call, list, version);
    case 7: return list.endFill();
    case 8: return list.clear();
    case 11: return bitmapFill(call, node, list);
    default: return;
    }
}

void DrawingNatives::beginFill(NativeCall& call, DrawingList& list, int32_t version)
{
    PreconvertedArgs<2> a(call, {Preconversion::Number, Preconversion::Number});
    const legacy::ConversionRules rules = call.heap.rules();
    const double alpha = a.has(1) ? alphaOf(a[1], rules, version) : 100.0;
    const ScriptAtom rgb = a[0].value();
    // Without a colour the fill is recorded as white with the last argument true, which is how the
    // list tells it from a white asked for by the script. The alpha is passed on in both cases.
    if (!a.has(0) || rgb.isUndefined() || rgb.isNull()) {
        list.beginFill(0xffffff, alpha, true);
        return;
    }
    list.beginFill(uint32_t(legacy::atomToInt(rgb, rules)), alpha, false);
}

void DrawingNatives::lineStyle(NativeCall& call, DrawingList& list, int32_t version)
{
    const legacy::ConversionRules rules = call.heap.rules();
    // Before version 8 the arguments from the fourth on are not converted, because they are
    // ignored below and converting an object could run script.
    PreconvertedArgs<8> a(call, {Preconversion::Number, Preconversion::Number, Preconversion::Number,
                                    Preconversion::None,
                                    version >= kFloatFormVersion ? Preconversion::Primitive : Preconversion::None,
                                    version >= kFloatFormVersion ? Preconversion::Primitive : Preconversion::None,
                                    version >= kFloatFormVersion ? Preconversion::Primitive : Preconversion::None,
                                    version >= kFloatFormVersion ? Preconversion::Number : Preconversion::None});
    // Without a thickness the fixed values are passed with the fourth argument true, the
    // counterpart of the colourless case in beginFill; colour and alpha arguments are then
    // ignored.
    if (!a.has(0) || a[0].value().isUndefined()) {
        list.lineStyle(1, 0, 100, true, 0, 0);
        return;
    }
    // Only whole thicknesses count: 1.9 becomes 1 and 0.5 becomes 0. The value stays a double so
    // that the test at the end can still turn a non-number into 0.
    const double thickness = std::trunc(legacy::atomToNumber(a[0], rules));
    const uint32_t rgb = a.has(1) ? uint32_t(legacy::atomToInt(a[1], rules)) : 0;
    const double alpha = a.has(2) ? alphaOf(a[2], rules, version) : 100.0;
    uint16_t flags = 0;
    int32_t miter = 0;
    // The extra arguments are read only when the fourth is given as well. Words that match none of
    // those compared below set no flag, just like a missing argument.
    if (version >= kFloatFormVersion && a.given() >= 4) {
        if (legacy::atomToBoolean(a[3], rules))
            flags |= drawing::Style::kPixelHinting;
        const std::string scale = a.has(4) ? textOf(a[4], rules) : "";
        if (scale == "vertical")
            flags |= drawing::Style::kScaleVertical;
        else if (scale == "horizontal")
            flags |= drawing::Style::kScaleHorizontal;
        else if (scale == "none")
            flags |= drawing::Style::kScaleNone;
        const std::string caps = a.has(5) ? textOf(a[5], rules) : "";
        if (caps == "none")
            flags |= drawing::Style::kCapsNone;
        else if (caps == "square")
            flags |= drawing::Style::kCapsSquare;
        const std::string joints = a.has(6) ? textOf(a[6], rules) : "";
        if (joints == "bevel")
            flags |= drawing::Style::kJoinBevel;
        else if (joints == "miter")
            flags |= drawing::Style::kJoinMiter;
        // A given limit is stored whatever the joints are: 2.5 becomes 640. Without one, miter
        // joints get the default, and other joints keep 0.
        if (a.has(7))
            miter = TV2Natives::truncated(legacy::atomToNumber(a[7], rules) * 256.0);
        else if (joints == "miter")
            miter = kDefaultMiter;
    }
    list.lineStyle(std::isnan(thickness) ? 0.0 : thickness, rgb, alpha, false, flags, miter);
}

void DrawingNatives::gradient(NativeCall& call, DrawingList& list, int32_t version, bool lineFill)
{
    const size_t count = call.args.size();
    const bool newer = version >= kFloatFormVersion;
    render::MATRIX identity;
    render::MATRIX::setIdentity(identity, newer);
    // No arguments or an undefined type records a gradient without stops, so the null arrays are
    // never paired with a count above 0.
    if (count == 0 || call.args[0].value().isUndefined()) {
        list.beginGradientFill(1, 0, nullptr, nullptr, nullptr, identity, false, 0, lineFill);
        return;
    }
    // Older code must pass exactly 5 arguments; from version 8 on 5 to 8 are accepted. Six
    // arguments from version 7 code do nothing. As a result the options below stay 0 for older
    // code.
    if (count < 5 || count > (newer ? 8u : 5u))
        return;
    PreconvertedArgs<8> a(call, {Preconversion::Primitive, Preconversion::None, Preconversion::None, Preconversion::None,
                                    Preconversion::None, Preconversion::Primitive, Preconversion::Primitive,
                                    count == 8 ? Preconversion::Number : Preconversion::None});
    const legacy::ConversionRules rules = call.heap.rules();
    uint32_t options = 0;
    const std::string spread = count >= 6 ? textOf(a[5], rules) : "";
    if (spread == "reflect")
        options |= drawing::GradientOptions::kReflect;
    else if (spread == "repeat")
        options |= drawing::GradientOptions::kRepeat;
    if (count >= 7 && textOf(a[6], rules) == "linearRGB")
        options |= drawing::GradientOptions::kLinearRgb;
    const std::string type = textOf(a[0], rules);
    int32_t kind;
    if (type == "radial") {
        kind = 0;
        if (count == 8) {
            // The focal point is stored in 255ths: 0.5 is 127.5, cut to 127, and anything beyond 1
            // or -1 stops at 255 or -255. The test for a non-number must precede the integer cast,
            // which has no defined result for it. Linear gradients ignore this argument.
            const double ratio = std::trunc(legacy::atomToNumber(a[7], rules) * 255);
            const int32_t focal = std::isnan(ratio) ? 0 : int32_t(std::clamp(ratio, -255.0, 255.0));
            options |= uint32_t(focal) & drawing::GradientOptions::kFocalMask;
        }
    } else if (type == "linear") {
        kind = 1;
    } else {
        return;
    }
    ScriptObject* colors = a[1].value().objectValue();
    ScriptObject* alphas = a[2].value().objectValue();
    ScriptObject* ratios = a[3].value().objectValue();
    // The matrix is required to be an object as well, because gradientMatrix reads members from it
    // without a test of its own.
    if (!colors || !alphas || !ratios || !a[4].value().isObject())
        return;
    const uint32_t n = colors->getLength();
    // Colours, alphas and ratios are matched by position, so arrays of unequal length reject the
    // whole gradient.
    if (alphas->getLength() != n || ratios->getLength() != n)
        return;
    // Surplus stops are dropped from the end: of 20 given, 16 are used from version 8 on and 8
    // before. This limit also keeps the loop inside the fixed arrays.
    const int32_t used = int32_t(std::min<uint32_t>(n, newer ? kStops : kOldStops));
    uint32_t stopColors[kStops];
    double stopAlphas[kStops];
    uint32_t stopRatios[kStops];
    // For older code only real numbers count, so the string "50" gives 0 here, while the newer
    // branch converts it to 50.
    auto oldInt = [&](const ScriptAtom& v) { return v.isNumber() ? int32_t(std::trunc(legacy::atomToNumber(v, rules))) : 0; };
    for (int32_t i = 0; i < used; ++i) {
        const ScriptAtom c = colors->getElement(uint32_t(i)).value();
        const ScriptAtom al = alphas->getElement(uint32_t(i)).value();
        const ScriptAtom r = ratios->getElement(uint32_t(i)).value();
        if (newer) {
            stopColors[i] = uint32_t(legacy::atomToInt(c, rules));
            const double alpha = legacy::atomToNumber(al, rules);
            stopAlphas[i] = std::isnan(alpha) ? 0.0 : alpha;
            stopRatios[i] = uint32_t(legacy::atomToInt(r, rules));
        } else {
            stopColors[i] = uint32_t(oldInt(c));
            stopAlphas[i] = double(oldInt(al));
            stopRatios[i] = uint32_t(oldInt(r));
        }
    }
    // A matrix with a member missing ends the call before the list is touched, so the fill in
    // force stays as it was.
    const std::optional<render::MATRIX> m = gradientMatrix(call.heap, a[4], newer);
    if (!m)
        return;
    list.beginGradientFill(kind, used, stopColors, stopAlphas, stopRatios, *m, false, options, lineFill);
}

void DrawingNatives::bitmapFill(NativeCall& call, SObject* node, DrawingList& list)
{
    if (call.args.empty())
        return;
    ScriptAtom source = call.args[0];
    TV2Natives::clipValueOf(m_clips, source);
    BitmapDataImpl* bitmap = TV2Natives::bitmapOf(m_clips, source);
    // Pixels must be there already; an image still pending, which attachBitmap accepts, is not
    // enough for a fill.
    if (!bitmap || !bitmap->hasPixels())
        return;
    render::MATRIX m;
    render::MATRIX::setIdentity(m, true);
    if (call.args.size() >= 2 && TV2Natives::readMatrix(call.heap, call.args[1], true, m)) {
        // Bitmap pixels become twips, so the four scale and turn terms are multiplied by 20: a
        // script scale of 2 becomes 40. The translation is passed on as readMatrix left it.
        render::MATRIX::set(m, render::MATRIX::getA(m) * 20, render::MATRIX::getB(m) * 20, render::MATRIX::getC(m) * 20,
            render::MATRIX::getD(m) * 20, m.tx, m.ty);
    } else {
        render::MATRIX::setScaleFloat(20, 20, m);
    }
    const legacy::ConversionRules rules = call.heap.rules();
    // Repeating is on unless a third argument turns it off, while smoothing is off unless a fourth
    // turns it on. The list takes the first of these inverted.
    const bool repeat = call.args.size() < 3 || legacy::atomToBoolean(call.args[2], rules);
    const bool smooth = call.args.size() >= 4 && legacy::atomToBoolean(call.args[3], rules);
    // The list takes ownership of the reference. The node exists already, so it is passed at
    // construction, whereas attachBitmap has to add it after placement.
    list.beginBitmapFill(std::make_unique<BitmapNodeRef>(bitmap, node, nullptr), m, !repeat, smooth, false);
}

} // namespace coreplayer
