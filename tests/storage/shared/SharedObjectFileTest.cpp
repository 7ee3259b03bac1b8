// The file image alone: what it frames reads back through the header checks
// and the path tag, and an image that cannot be made whole is not made.

#include "storage/shared/SharedObjectFile.h"

#include <gtest/gtest.h>

#include <string>

namespace storage {
namespace {

TEST(SharedObjectFile, ImageReadsBackThroughTheHeaderAndPathTag)
{
    const Bytes section = { 0, 0, 0, 3, 9, 8, 7 };
    const std::string name(100, 'n');
    const Bytes image = sharedObjectImage(name, 0xA1B2C3D4, section.data(), section.size(), "/h/#n.sol").value();
    const auto header = parseSharedObjectHeader(image.data(), image.size());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->version, kSharedObjectFileVersion);
    EXPECT_EQ(header->reservedFlags, 0xA1B2C3D4u);
    EXPECT_EQ(header->name, name);
    EXPECT_EQ(Bytes(image.begin() + ptrdiff_t(header->propertiesBegin), image.begin() + ptrdiff_t(header->propertiesEnd)), section);
    EXPECT_EQ(findRelativePathTag(image.data(), image.size()), "/h/#n.sol");

    const Bytes plain = sharedObjectImage("n", 0, nullptr, 0, "").value();
    EXPECT_EQ(plain.size(), 6u + 4 + 2 + 4 + 2 + 1);
    EXPECT_EQ(findRelativePathTag(plain.data(), plain.size()), std::nullopt);
    // A path tag cut short is no path.
    const Bytes cut(image.begin(), image.end() - 1);
    EXPECT_EQ(findRelativePathTag(cut.data(), cut.size()), std::nullopt);
}

TEST(SharedObjectFile, TextsTooLongForTheirLengthsMakeNoImage)
{
    const std::string tooLong(65536, 'x');
    EXPECT_EQ(sharedObjectImage(tooLong, 0, nullptr, 0, ""), std::nullopt);
    EXPECT_EQ(sharedObjectImage("n", 0, nullptr, 0, tooLong), std::nullopt);
    EXPECT_TRUE(sharedObjectImage(std::string(65535, 'x'), 0, nullptr, 0, ""));
}

} // namespace
} // namespace storage
