// Arbitrary UTF-16 text as a custom date pattern: the stored pattern fits
// its buffer and is terminated, reads back through the size query and
// every capacity without a write past it, and formats a fixed date.

#include "gc/heap/GCHeap.h"
#include "services/globalization/LocaleDateFormat.h"
#include "services/globalization/LocalePlatform.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace services::globalization;

// Opens one date format at startup and puts each input's pattern into it, so the object and its
// state carry over from one input to the next. A run applies the pattern, checks the stored
// copies, then reads and formats through buffers with eight guard units past the capacity they
// announce.
LocaleDateFormat* g_format = nullptr;
constexpr char16_t kGuard = 0x5A5A;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KKgc::GCHeap::init();
    setLocalePlatform(std::make_shared<IcuLocalePlatform>("en_US"));
    LocaleStatus s;
    LocaleObject* requested = LocaleObject::create("de-DE", &s);
    g_format = LocaleDateFormat::open(dateformat::kLong, dateformat::kShort, requested, &s);
    LocaleObject::release(requested);
    if (!g_format)
        abort();
    // Registered only after the null check, so close gets an opened format.
    std::atexit([] { LocaleDateFormat::close(g_format); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The extra zero unit terminates the text and leaves one element when the input is empty. An
    // odd last byte is dropped: 5 bytes make 2 units.
    std::vector<char16_t> text(size / 2 + 1, 0);
    const int32_t length = int32_t(size / 2);
    for (int32_t i = 0; i < length; ++i)
        text[size_t(i)] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    LocaleStatus s;
    LocaleDateFormat::applyPattern(g_format, text.data(), length, &s);
    const size_t stored = std::char_traits<char16_t>::length(g_format->pattern);
    // The capacity test comes first, so the compare runs only for a pattern that fits; the + 1
    // takes in the terminator.
    if (stored >= LocaleDateFormat::kPatternCapacity || std::memcmp(g_format->pattern, g_format->convertedPattern,
                                                                    (stored + 1) * sizeof(char16_t)) != 0)
        abort();
    if (s <= 0 && g_format->dateStyle != dateformat::kCustom)
        abort();
    const int32_t needed = LocaleDateFormat::getPattern(g_format, nullptr, 0, &s);
    for (int32_t capacity : {1, 7, 64, 256}) {
        std::vector<char16_t> buffer(size_t(capacity) + 8, kGuard);
        const int32_t n = LocaleDateFormat::getPattern(g_format, buffer.data(), capacity, &s);
        for (size_t i = size_t(capacity); i < buffer.size(); ++i)
            if (buffer[i] != kGuard)
                abort();
        // Zero or less is accepted at any capacity, but a positive count must equal the size
        // query's answer.
        if (n > 0 && n != needed)
            abort();
    }
    std::vector<char16_t> formatted(64 + 8, kGuard);
    // Neither the result nor the status is checked, only the guard units after the 64 offered.
    LocaleDateFormat::format(g_format, DateFields {2026, 12, 31, 23, 30, 5, true}, formatted.data(), 64, &s);
    for (size_t i = 64; i < formatted.size(); ++i)
        if (formatted[i] != kGuard)
            abort();
    return 0;
}
