// Arbitrary bytes through the code-page converters: the first byte picks a
// page, the rest decode from it and the units encode back; the raw bytes
// also encode as units, lone surrogates included.

#include "base/text/charsets/CodePageConversion.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t kPages[] = { 1250, 1252, 932, 936, 949, 950, 1200, 1201, 10000, 54936, 12345 };
    if (size == 0)
        return 0;
    int32_t page = kPages[data[0] % (sizeof(kPages) / sizeof(kPages[0]))];
    std::u16string units = base::decodeCodePageToUTF16(data + 1, size - 1, page);
    std::string bytes = base::encodeUTF16ToCodePage(reinterpret_cast<const uint16_t*>(units.data()), units.size(), page);
    // A UTF-16 page keeps two bytes per unit exactly.
    if ((page == 1200 || page == 1201) && bytes.size() != units.size() * 2)
        abort();
    // The raw bytes as units too (lone surrogates included).
    std::u16string raw;
    for (size_t i = 1; i + 1 < size; i += 2)
        raw.push_back(char16_t(data[i] | data[i + 1] << 8));
    (void)base::encodeUTF16ToCodePage(reinterpret_cast<const uint16_t*>(raw.data()), raw.size(), page);
    return 0;
}
