// The name table over random texts, versions and collections: interning a
// text again gives the same name, a name's twin is its own twin, and a
// name's integer value is its text read strictly as a decimal integer.

#include "base/text/numbertext/NumberReading.h"
#include "fuzz/support/FuzzCheck.h"
#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/util/string16/String16Context.h"
#include "gc/util/string16/StringRep16.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads each input as a series of small operations on a table of interned names and checks the
// answers after each one. The heap, collector and name table are made once per process and kept
// between inputs, so names from earlier inputs may still be present. Each run enters the collector
// before it touches the table, and the table is created on first use inside that scope. No name
// pointer is carried from one operation to the next, so a collection may come between any two.
struct ProcessCollector {
    ProcessCollector()
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 1024;
        KKgc::GCHeap::init(config);
        gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), KKgc::GCConfig { 256, true, false, KKgc::GCConfig::kModeGreedy });
    }
    std::unique_ptr<KKgc::GC> gc;
    // Declared after the collector it is built on, so it is destroyed first.
    std::unique_ptr<KKgc::String16Context> context;
};

ProcessCollector& process()
{
    static ProcessCollector collector;
    return collector;
}

// The strict decimal reader serves as the reference: both must agree on whether the text is an
// integer, and the values are compared only when it is.
void checkName(KKgc::StringRep16* name)
{
    KKgc::StringRep16* twin = name->internedLowerCase();
    fuzz::fuzzCheck(twin->internedLowerCase() == twin);
    int32_t value = 0;
    bool integer = base::parseIntRadix16(name->chars(), value, 10, true);
    fuzz::fuzzCheck(integer == name->hasIntegerValue() && (!integer || value == name->integerValue()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProcessCollector& p = process();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(p.gc.get());
    if (!p.context)
        p.context = std::make_unique<KKgc::String16Context>(p.gc.get());
    KKgc::String16Context& context = *p.context;
    // Operations: a byte of kind and version, a byte of length, the text.
    for (size_t at = 0; at + 2 <= size;) {
        uint8_t kind = data[at] & 3;
        int version = data[at] >> 4;
        // The length byte may claim more than is left, so it is cut to the remainder: with 5 bytes
        // of input, a claim of 200 at the start becomes 3. The loop condition keeps the
        // subtraction from wrapping.
        size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* text = data + at + 2;
        at += 2 + length;
        if (kind == 0) {
            // The text is handed on as a C string, so it ends at the first NUL byte in it.
            std::string bytes(reinterpret_cast<const char*>(text), length);
            KKgc::StringRep16* name = context.internUTF8(bytes.c_str(), version);
            fuzz::fuzzCheck(context.internUTF8(bytes.c_str(), version) == name);
            checkName(name);
        } else if (kind == 1) {
            // An odd last byte is dropped and a zero unit always closes the array, counted in the
            // size passed on: 5 bytes give 3 units.
            std::vector<uint16_t> units(length / 2 + 1, 0);
            for (size_t i = 0; i + 1 < length; i += 2)
                units[i / 2] = uint16_t(text[i] | text[i + 1] << 8);
            KKgc::StringRep16* name = context.internUnits(units.data(), int32_t(units.size()), version < 6);
            fuzz::fuzzCheck(context.internUnits(units.data(), int32_t(units.size()), version < 6) == name);
            checkName(name);
        } else if (kind == 2) {
            int32_t n = 0;
            // Up to four bytes, high byte first: 01 02 gives 258, four bytes of FF give -1, and no
            // bytes give 0.
            for (size_t i = 0; i < length && i < 4; ++i)
                n = int32_t(uint32_t(n) << 8 | text[i]);
            KKgc::StringRep16* name = context.internInteger(n, version < 6);
            fuzz::fuzzCheck(name->hasIntegerValue() && name->integerValue() == n);
            fuzz::fuzzCheck(context.internInteger(n, version < 6) == name);
        } else {
            p.gc->collect();
        }
    }
    return 0;
}
