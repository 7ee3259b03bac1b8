#include "base/text/charsets/SystemMultiByte.h"

#include "base/vmpi/VMPIAlloc.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace base;

namespace {

struct VMPIDeleter {
    void operator()(void* p) const { VMPI_free(p); }
};

TEST(SystemMultiByte, BytesBecomeOneUnitEach)
{
    const char text[] = "xxA\xE9\x80z";
    std::unique_ptr<uint16_t, VMPIDeleter> units(multiByteToUtf16(text, 2, 3));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(units.get(), units.get() + 4), (std::vector<uint16_t> { 'A', 0xE9, 0x80, 0 }));
    std::unique_ptr<uint16_t, VMPIDeleter> empty(multiByteToUtf16(text, 0, 0));
    EXPECT_EQ(empty.get()[0], 0);
    EXPECT_EQ(unitStringLength(units.get()), 3u);
}

TEST(SystemMultiByte, WideUnitsBecomeHighThenLowByte)
{
    const uint16_t units[] = { 'q', 'A', 0x20AC, 0x00E9, 0x0142, 0 };
    std::unique_ptr<char, VMPIDeleter> text(unitsToMultiByte(units, 1, 4));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text.get()), "A\x20\xAC\xE9\x01\x42");
    std::unique_ptr<char, VMPIDeleter> none(unitsToMultiByte(units, 0, 0));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none.get()[0], 0);
}

} // namespace
