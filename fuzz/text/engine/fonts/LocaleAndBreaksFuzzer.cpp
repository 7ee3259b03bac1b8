// Locale strings and break classes from outside. The input is a locale
// string whose entry must come from the table; the same bytes, read as
// line-break, word-break and cluster classes (any value, in range or not)
// and as UTF-16 units, drive the iterators, which must move forward, stay
// within the text and end; the decoded code points and the bytes read as
// 32-bit values go through the lookups, case mapping and composition,
// whose results must stay in range.

#include "fuzz/support/FuzzCheck.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace fontengine;

namespace {

int classAt(const void* context, int32_t index)
{
    const auto* bytes = static_cast<const std::vector<int>*>(context);
    return (*bytes)[size_t(index)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const LocaleEntry* entry = LocaleTable::fromString(reinterpret_cast<const char*>(data), size);
    const LocaleEntry* first = LocaleTable::entries();
    fuzz::fuzzCheck(entry >= first && entry < first + LocaleTable::kEntryCount);
    for (const LocaleEntry* e = entry; e; e = LocaleTable::parent(e))
        fuzz::fuzzCheck(e >= first && e < first + LocaleTable::kEntryCount);

    // Signed bytes, so negative and large classes come through too.
    std::vector<int> classes(data, data + size);
    for (int& c : classes)
        c = int(int8_t(c));
    ClassSource source {classAt, &classes};
    int32_t n = int32_t(size);
    for (int32_t pos = 0; pos < n;) {
        int status = 0;
        int32_t next = UnicodeProps::lineBreakIterator(pos, n, source, &status);
        fuzz::fuzzCheck(next > pos && next <= n && (status == kBreakMandatory || status == kBreakAllowed));
        pos = next;
    }
    for (int32_t pos = 0; pos < n;) {
        int32_t next = UnicodeProps::wordBreakIterator(pos, n, source);
        fuzz::fuzzCheck(next > pos && next <= n);
        pos = next;
    }
    for (int32_t pos = 0; pos < n;) {
        int32_t next = UnicodeProps::findClusterEnd(pos, n, source);
        fuzz::fuzzCheck(next >= pos && next <= n);
        pos = next > pos ? next : pos + 1;
    }

    std::vector<uint16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
    int32_t pos = 0;
    int32_t count = int32_t(units.size());
    std::vector<int32_t> decoded;
    for (;;) {
        int32_t before = pos;
        int32_t c = UnicodeProps::nextCodePointUtf16(units.data(), pos, count);
        if (c == -1)
            break;
        fuzz::fuzzCheck(pos > before && pos <= count && (c == -2 || (c >= 0 && c <= 0x10FFFF)));
        decoded.push_back(c);
    }

    // The decoded code points, and the bytes read as any 32-bit value, through
    // the property lookups, case mapping and composition of 1 to 4 of them.
    for (size_t i = 0; i + 4 <= size; i += 4)
        decoded.push_back(int32_t(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16
            | uint32_t(data[i + 3]) << 24));
    for (size_t i = 0; i < decoded.size(); ++i) {
        const int32_t c = decoded[i];
        const bool valid = c >= 0 && c <= 0x10FFFF;
        fuzz::fuzzCheck(UnicodeProps::generalCategory(c) >= 0 && UnicodeProps::generalCategory(c) <= 59);
        fuzz::fuzzCheck(valid || (UnicodeProps::generalCategory(c) == 0 && UnicodeProps::joiningType(c) == 0));
        fuzz::fuzzCheck(UnicodeProps::joiningType(c) <= 5);
        const int32_t m = UnicodeProps::mirror(c);
        fuzz::fuzzCheck(m == c || (m >= 0 && m <= 0xFFFF));
        for (int flags : {0, 1, -1}) {
            int32_t out[3] = {-1, -1, -1};
            for (int n : {UnicodeProps::toUpper(c, flags, out), UnicodeProps::toLower(c, flags, out)}) {
                fuzz::fuzzCheck(n >= 1 && n <= 3);
                for (int k = 0; k < n; ++k)
                    fuzz::fuzzCheck(out[k] == c || (out[k] >= 0 && out[k] <= 0x10FFFF));
            }
        }
        for (int32_t n = 0; n <= 4 && i + size_t(n) <= decoded.size(); ++n) {
            const int32_t r = UnicodeProps::compose(decoded.data() + i, n);
            fuzz::fuzzCheck(r == -1 || (r >= 0 && r <= 0xFFFF));
        }
    }
    return 0;
}
