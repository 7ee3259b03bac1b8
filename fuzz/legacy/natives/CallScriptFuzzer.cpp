// Random call scripts over the global functions (class 100), String (251),
// Array (252) and Date (103) with random values: each pair of bytes picks
// one line of a legacyprobe script (a construction, a method of the four
// classes on a random variable with random arguments, a store, a native by
// number),
// run on a heap whose collector collects at every allocation (its stress
// mode). The first byte picks the content version and the case rule. Any
// crash, hang or sanitizer report is a fault; the script's own verdicts are
// not checked.

#include "base/text/charsets/SystemCodePage.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "tools/legacyprobe/ProbeScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr const char* kVariables[] = { "a", "b", "c", "d", "_global" };
constexpr const char* kValues[] = { "0", "1", "-1", "2.5", "16", "1e300", "-2147483649", "4294967296", "\"\"", "\"b,a\"", "\"0x1A\"",
    "\"%41+\"", "\"Ab\\u\"", "true", "null", "undefined", "a", "b", "c", "d", "\"%82a%E9x\"" };
constexpr const char* kArrayMethods[] = { "push", "pop", "concat", "shift", "unshift", "slice", "join", "splice", "toString",
    "sort", "reverse", "sortOn" };
constexpr const char* kStringMethods[] = { "valueOf", "toString", "toUpperCase", "toLowerCase", "charAt", "charCodeAt",
    "concat", "indexOf", "lastIndexOf", "slice", "substring", "split", "substr" };
constexpr const char* kDateMethods[] = { "getFullYear", "getYear", "getMonth", "getDate", "getDay", "getHours",
    "getUTCMinutes", "getMilliseconds", "setFullYear", "setMonth", "setDate", "setUTCHours", "setMinutes", "setSeconds",
    "setMilliseconds", "getTime", "setTime", "getTimezoneOffset", "toString", "setYear", "setUTCMonth", "valueOf" };
constexpr const char* kGlobals[] = { "escape", "unescape", "parseInt", "parseFloat", "isNaN", "isFinite" };

template<size_t N>
const char* pick(const char* const (&list)[N], uint8_t byte)
{
    return list[byte % N];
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
    std::string script;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const uint8_t arg = data[i + 1];
        const std::string target = kVariables[op % 4];
        std::string line;
        switch ((op >> 2) % 8) {
        case 0: line = target + " = new Array " + pick(kValues, arg) + " " + pick(kValues, uint8_t(arg >> 3)); break;
        case 1:
            line = target + (arg & 1 ? " = new Date " : " = new String ") + pick(kValues, uint8_t(arg >> 1)) + " " + pick(kValues, uint8_t(op >> 3));
            break;
        case 2: line = target + " = call " + pick(kVariables, uint8_t(op >> 5)) + "." + pick(kArrayMethods, arg) + " " + pick(kValues, uint8_t(arg >> 4)) + " " + pick(kValues, uint8_t(op >> 4)); break;
        case 3:
            line = target + " = call " + pick(kVariables, uint8_t(op >> 5)) + "." + (op & 0x10 ? pick(kDateMethods, arg) : pick(kStringMethods, arg))
                + " " + pick(kValues, uint8_t(arg >> 4)) + " " + pick(kValues, uint8_t(op >> 1));
            break;
        case 4: line = target + " = call _global." + pick(kGlobals, arg) + " " + pick(kValues, uint8_t(arg >> 3)) + " " + pick(kValues, uint8_t(op >> 5)); break;
        case 5: line = std::string("set ") + pick(kVariables, uint8_t(op >> 5)) + "." + (arg & 1 ? "length" : std::to_string(arg >> 4)) + " " + pick(kValues, uint8_t(arg >> 1)); break;
        case 6: line = target + " = native " + std::to_string(arg % 4 == 0 ? 100 : arg % 4 == 1 ? 251 : arg % 4 == 2 ? 252 : 103) + " " + std::to_string(arg >> 2); break;
        default: line = std::string("print ") + pick(kVariables, arg); break;
        }
        script += line + "\n";
    }
    // A double-byte system code page, so text of older content has lead bytes.
    static const bool pageSet = (base::setSystemCodePage(base::SystemCodePage::Japanese), true);
    (void)pageSet;
    KKgc::HeapEnterFrame frame;
    KKgc::GCConfig config;
    config.mode = KKgc::GCConfig::kModeGreedy;
    KKgc::GC collector(KKgc::GCHeap::instance(), config);
    KKgc::GCAutoEnter enter(&collector);
    legacyprobe::ProbeOptions options;
    options.contentVersion = 4 + data[0] % 7;
    options.caseSensitive = data[0] & 0x80;
    options.useCodePage = data[0] & 0x40;
    options.collector = &collector;
    legacyprobe::runProbeScript(script, options);
    return 0;
}
