// Arbitrary UTF-16 text through the number format record's parser: whole
// numbers, numbers found anywhere and currency amounts, for records whose
// separators, signs and digits differ. The indexes answered lie within the
// text, and nothing is written past the currency buffer's capacity.

#include "gc/heap/GCHeap.h"
#include "services/globalization/LocaleNumberFormat.h"
#include "services/globalization/LocalePlatform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace services::globalization;
namespace nf = numberformat;

std::vector<LocaleNumberFormat*> g_formats;

LocaleNumberFormat* open(int32_t kind, const char* locale)
{
    LocaleStatus s;
    LocaleObject* requested = LocaleObject::create(locale, &s);
    LocaleNumberFormat* format = LocaleNumberFormat::open(kind, requested, &s);
    LocaleObject::release(requested);
    if (!format)
        abort();
    return format;
}

constexpr char16_t kGuard = 0x5A5A;

void closeFormats()
{
    for (LocaleNumberFormat* format : g_formats)
        LocaleNumberFormat::close(format);
    g_formats.clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KKgc::GCHeap::init();
    setLocalePlatform(std::make_shared<IcuLocalePlatform>("en_US"));
    LocaleStatus s;
    g_formats.push_back(open(nf::kNumberKind, "en-US"));
    g_formats.push_back(open(nf::kCurrencyKind, "en-US"));
    g_formats.push_back(open(nf::kNumberKind, "fr-FR"));
    g_formats.push_back(open(nf::kCurrencyKind, "ar-EG"));
    LocaleNumberFormat* parentheses = open(nf::kNumberKind, "de-DE");
    LocaleNumberFormat::setAttribute(parentheses, nf::kNegativeNumberFormat, 0, &s);
    LocaleNumberFormat::setAttribute(parentheses, nf::kDigitsType, 0x104A0, &s);
    g_formats.push_back(parentheses);
    LocaleNumberFormat* trailing = open(nf::kCurrencyKind, "en-US");
    LocaleNumberFormat::setAttribute(trailing, nf::kNegativeCurrencyFormat, 10, &s);
    LocaleNumberFormat::setAttribute(trailing, nf::kPositiveCurrencyFormat, 3, &s);
    g_formats.push_back(trailing);
    std::atexit(closeFormats);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const LocaleNumberFormat* format = g_formats[data[0] % g_formats.size()];
    const int32_t capacity = data[1] % 24;
    std::vector<char16_t> text((size - 2) / 2 + 1, 0);
    const int32_t length = int32_t(text.size()) - 1;
    for (int32_t i = 0; i < length; ++i)
        text[size_t(i)] = char16_t(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
    LocaleStatus s;
    for (int32_t mode = nf::kWholeNumber; mode <= nf::kCurrencyAmount; ++mode) {
        for (int32_t from : {0, length / 2}) {
            int32_t start = from;
            int32_t end = length;
            const double value = LocaleNumberFormat::parse(format, text.data(), &start, &end, mode, &s);
            if (s > 0)
                continue;
            if (start < from || end <= start || end > length || std::isnan(value))
                abort();
        }
    }
    std::vector<char16_t> currency(size_t(capacity) + 8, kGuard);
    LocaleNumberFormat::parseCurrency(format, text.data(), length, currency.data(), capacity, &s);
    for (size_t i = size_t(capacity); i < currency.size(); ++i)
        if (currency[i] != kGuard)
            abort();
    if (s <= 0 && std::char_traits<char16_t>::length(currency.data()) >= size_t(capacity))
        abort();
    return 0;
}
