// The date parser over arbitrary 8-bit and 16-bit text, and every string
// form and field of whatever time value comes out.

#include "vm/builtins/date/Date.h"
#include "vm/builtins/date/DateParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace qorex;

namespace {

void useEveryWay(double time)
{
    Date date(time);
    char16_t buffer[Date::kFormatCapacity];
    int32_t length = 0;
    for (int32_t form = 0; form <= int32_t(DateForm::UTCString); ++form)
        (void)date.format(buffer, Date::kFormatCapacity, form, length);
    for (int32_t field = 0; field <= int32_t(DateProperty::Time); ++field)
        (void)date.getDateProperty(field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    useEveryWay(DateParser::parse(data, int32_t(size)));
    std::vector<char16_t> wide(size / 2);
    if (!wide.empty())
        std::memcpy(wide.data(), data, wide.size() * sizeof(char16_t));
    useEveryWay(DateParser::parse(wide.data(), int32_t(wide.size())));
    return 0;
}
