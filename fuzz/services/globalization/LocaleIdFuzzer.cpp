// Arbitrary bytes as a locale identifier: the record is made, copied and
// read through every getter with buffers of several capacities; nothing is
// written past a capacity, and what a getter answers is the text it wrote.

#include "gc/heap/GCHeap.h"
#include "services/globalization/LocaleObject.h"
#include "services/globalization/LocaleResolution.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace services::globalization;

constexpr int32_t kCapacities[] = {1, 2, 4, 9, 33, 256};
constexpr char kGuard = '\x5A';

// Runs one copying getter with each capacity and checks the buffer.
template <typename Read>
void checkReads(Read read)
{
    LocaleStatus s;
    const int32_t needed = read(nullptr, 0, &s);
    for (int32_t capacity : kCapacities) {
        char buffer[300];
        std::memset(buffer, kGuard, sizeof buffer);
        const int32_t n = read(buffer, capacity, &s);
        for (size_t i = size_t(capacity); i < sizeof buffer; ++i)
            if (buffer[i] != kGuard)
                abort();
        if (n > 0 && (n > capacity || std::strlen(buffer) + 1 != size_t(n)))
            abort();
        if (n > 0 && needed > 0 && n != needed)
            abort();
        if (s == status::kBufferOverflow && buffer[0] != 0)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KKgc::GCHeap::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string id(reinterpret_cast<const char*>(data), size);
    LocaleStatus s;
    LocaleObject* record = LocaleObject::create(id.c_str(), &s);
    if (!record || s != status::kNoError)
        abort();
    if (std::strlen(record->name) >= LocaleObject::kNameCapacity)
        abort();
    for (int32_t which = 0; which <= 6; ++which)
        checkReads([&](char* b, int32_t c, LocaleStatus* st) { return LocaleObject::getComponent(record, which, b, c, st); });
    checkReads([&](char* b, int32_t c, LocaleStatus* st) { return LocaleObject::getScript(record, b, c, st); });
    checkReads([&](char* b, int32_t c, LocaleStatus* st) { return LocaleObject::getRegion(record, b, c, st); });
    const int32_t count = LocaleObject::countKeywords(record, &s);
    for (int32_t i = 0; i <= count; ++i) {
        checkReads([&](char* b, int32_t c, LocaleStatus* st) { return LocaleObject::getKeywordName(record, i, b, c, st); });
        char name[256];
        if (LocaleObject::getKeywordName(record, i, name, sizeof name, &s) > 0)
            checkReads([&](char* b, int32_t c, LocaleStatus* st) { return LocaleObject::getKeywordValue(record, name, b, c, st); });
    }
    const int32_t direction = localeCharDirection(record, &s);
    if (s != status::kNoError || (direction != kLeftToRight && direction != kRightToLeft && direction != kTopToBottom))
        abort();
    LocaleObject* copied = LocaleObject::copy(record, &s);
    if (!copied || std::strcmp(copied->name, record->name) != 0)
        abort();
    // A record scores against its copy as against itself.
    if (localeMatchScore(record, copied, kCollationKeyword, &s) != localeMatchScore(record, record, kCollationKeyword, &s))
        abort();
    LocaleObject::release(copied);
    LocaleObject::release(record);
    return 0;
}
