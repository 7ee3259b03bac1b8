// The character classes against an independent implementation of the same
// XML 1.0 tables, over every 16-bit code unit.

#include "vm/core/xml/XMLCharClasses.h"

#include <libxml/chvalid.h>

#include <gtest/gtest.h>

namespace qorex {
namespace {

TEST(XMLCharClasses, AgreeWithLibxml2OverTheWholeBMP)
{
    using namespace XMLCharClasses;
    int letters = 0;
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        auto unit = char16_t(c);
        bool letter = xmlIsBaseChar(c) || xmlIsIdeographic(c);
        ASSERT_EQ(isLetter(unit), letter) << std::hex << c;
        ASSERT_EQ(isCombiningChar(unit), bool(xmlIsCombining(c))) << std::hex << c;
        ASSERT_EQ(isDigit(unit), bool(xmlIsDigit(c))) << std::hex << c;
        ASSERT_EQ(isExtender(unit), bool(xmlIsExtender(c))) << std::hex << c;
        letters += letter;
    }
    // Guards against both sides answering false everywhere.
    EXPECT_GT(letters, 20000);
}

} // namespace
} // namespace qorex
