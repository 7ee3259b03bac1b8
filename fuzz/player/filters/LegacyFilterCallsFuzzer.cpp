// Random call scripts over the legacy filter classes (1101 to 1112),
// ColorTransform (1105) and BitmapData (1100) with random values: each pair of bytes picks one
// line of a legacyprobe script (a construction with up to three arguments,
// a property store or read on a random variable, a method call, an
// array to pass, a store of an element, length or valueOf, a native
// function of the classes by number), run on a heap whose collector
// collects at every allocation (its stress mode). A native stored as an
// element's valueOf runs while a filter reads that array. Any crash, hang
// or sanitizer report is a fault; the values are not checked.

#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "legacy/natives/NativeClassTable.h"
#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"
#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "tools/legacyprobe/ProbeScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr const char* kVariables[] = { "a", "b", "c", "d", "e", "f", "g", "h" };
constexpr const char* kClasses[] = { "DropShadowFilter", "BlurFilter", "GlowFilter", "BevelFilter", "GradientGlowFilter",
    "GradientBevelFilter", "ConvolutionFilter", "ColorMatrixFilter", "DisplacementMapFilter", "ColorTransform",
    "BitmapData" };
constexpr const char* kProperties[] = { "distance", "angle", "color", "alpha", "quality", "inner", "knockout", "blurX",
    "blurY", "strength", "hideObject", "highlightColor", "highlightAlpha", "shadowColor", "shadowAlpha", "type", "colors",
    "alphas", "ratios", "matrixX", "matrixY", "matrix", "divisor", "bias", "preserveAlpha", "clamp", "mapBitmap",
    "mapPoint", "componentX", "componentY", "scaleX", "scaleY", "mode", "alphaMultiplier", "redMultiplier",
    "greenMultiplier", "blueMultiplier", "alphaOffset", "redOffset", "greenOffset", "blueOffset", "rgb", "width",
    "rectangle", "transparent" };
constexpr const char* kMethods[] = { "clone", "concat", "getPixel", "setPixel", "fillRect", "copyPixels", "threshold",
    "getPixel32", "setPixel32", "perlinNoise", "noise", "dispose", "applyFilter", "scroll", "draw", "pixelDissolve",
    "floodFill", "getColorBoundsRect", "colorTransform", "hitTest", "paletteMap", "merge", "copyChannel",
    "generateFilterRect", "compare" };
constexpr const char* kValues[] = { "0", "1", "-1", "2.5", "15", "16", "20", "255", "300", "-90", "405", "1e300", "-1e6",
    "2147483647", "-2147483649", "1073741824", "\"\"", "\"inner\"", "\"Inner\"", "\"outer\"", "\"clamp\"", "\"color\"",
    "true", "null", "undefined", "a", "b", "c", "d", "e", "f", "g", "h" };
constexpr const char* kLengths[] = { "0", "3", "17", "-1", "1e9", "134217729", "2147483648", "NaN" };

template<size_t N>
const char* pick(const char* const (&list)[N], uint8_t byte)
{
    return list[byte % N];
}

std::string prelude()
{
    std::string script = "p = get zolvo.filters\nq = get zolvo.geom\nr = get zolvo.display\n";
    for (const char* name : kClasses) {
        const std::string package = std::string(name) == "ColorTransform" ? "q" : std::string(name) == "BitmapData" ? "r" : "p";
        script += std::string("k = get ") + package + "." + name + "\nset _global." + name + " k\n";
    }
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    static const bool heapMade = [] {
        KKgc::GCHeap::init();
        return true;
    }();
    (void)heapMade;
    static const std::string start = prelude();
    std::string script = start;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const uint8_t arg = data[i + 1];
        const std::string target = kVariables[op % 8];
        const std::string other = pick(kVariables, uint8_t(arg >> 5));
        std::string line;
        switch ((op >> 3) % 8) {
        case 0:
            line = target + " = new " + pick(kClasses, arg) + " " + pick(kValues, uint8_t(op >> 6 | arg >> 2)) + " "
                + pick(kValues, uint8_t(arg >> 3)) + " " + pick(kValues, uint8_t(arg >> 1));
            break;
        case 1: line = "set " + other + "." + pick(kProperties, arg) + " " + pick(kValues, uint8_t(op >> 6 | arg >> 1)); break;
        case 2: line = target + " = get " + other + "." + pick(kProperties, arg); break;
        case 3:
            line = target + " = call " + other + "." + pick(kMethods, arg) + " " + pick(kValues, uint8_t(op >> 6 | arg >> 2)) + " "
                + pick(kValues, uint8_t(arg >> 3)) + " " + pick(kValues, uint8_t(arg >> 1)) + " " + pick(kValues, uint8_t(arg >> 4))
                + " " + pick(kValues, uint8_t(arg >> 5)) + " " + pick(kValues, uint8_t(op >> 5));
            break;
        case 4:
            line = target + " = new Array " + pick(kValues, arg) + " " + pick(kValues, uint8_t(arg >> 2)) + " "
                + pick(kValues, uint8_t(op >> 6 | arg >> 4));
            break;
        case 5:
            line = "set " + other + "." + (arg & 1 ? std::string("length ") + pick(kLengths, uint8_t(arg >> 1))
                                                   : arg & 2 ? std::string("valueOf ") + pick(kValues, uint8_t(arg >> 2))
                                                             : std::to_string((arg >> 2) % 4) + " " + pick(kValues, uint8_t(arg >> 4)));
            break;
        case 6: line = target + " = native " + std::to_string(1100 + arg % 13) + " " + std::to_string(arg >> 4 | (op & 0x40 ? 100 : 0)); break;
        default: line = std::string("print ") + pick(kVariables, arg); break;
        }
        script += line + "\n";
    }
    KKgc::HeapEnterFrame frame;
    KKgc::GCConfig config;
    config.mode = KKgc::GCConfig::kModeGreedy;
    KKgc::GC collector(KKgc::GCHeap::instance(), config);
    KKgc::GCAutoEnter enter(&collector);
    static coreplayer::LegacyFilterClasses classes;
    static coreplayer::BitmapDataNatives bitmaps(nullptr);
    legacyprobe::ProbeOptions options;
    options.contentVersion = 8 + data[0] % 3;
    options.caseSensitive = data[0] & 0x80;
    options.collector = &collector;
    options.bindClasses = [](legacy::NativeClassTable& table) {
        classes.serveWith([&table](uint32_t id, legacy::NativeHandler* handler) { table.bind(id, *handler); });
        table.bind(coreplayer::BitmapDataNatives::kClassId, bitmaps);
    };
    legacyprobe::runProbeScript(script, options);
    return 0;
}
