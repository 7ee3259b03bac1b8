// The AMF3 tree reader on malformed bytes: each gives no tree and its
// reason; references come back as the node they name.

#include "player/vm/telemetry/Amf3Tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// Feeds hand-written AMF3 bytes to the tree reader and compares trees, error texts and rewritten
// bytes. Malformed input must give a null root with its reason, valid input must keep shared and
// cyclic references as the same node, and integers must survive a write and a read. This helper
// builds the nesting cases: 'depth' arrays of one element, three bytes each, around a final null.
std::vector<uint8_t> nestedArrays(int depth)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < depth; ++i)
        bytes.insert(bytes.end(), {0x09, 0x03, 0x01});   // [ ... ] with one dense element
    bytes.push_back(0x01);
    return bytes;
}

TEST(Amf3TreeRead, MalformedBytesGiveNoTreeAndTheirReason)
{
    // Lengths and counts are stored shifted left by one with the low bit set; a clear low bit
    // marks a reference. So 0x0B announces 5 characters where 2 follow, and the vector's 0x05
    // announces 2 ints, 8 bytes, where 4 are left after the fixed flag. In the case of another
    // kind, the array is object 0 and the date inside it object 1; 0x09, 0x02 then asks for object
    // 1 as an array.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "the value ends early"},
        {"double cut short", {0x05, 0x40, 0x09}, "the value ends early"},
        {"string longer than the bytes", {0x06, 0x0B, 'a', 'b'}, "a count is larger than the bytes left"},
        {"string reference to nothing", {0x06, 0x00}, "a string reference to nothing"},
        {"object reference to nothing", {0x09, 0x02}, "an object reference to nothing"},
        {"traits reference to nothing", {0x0A, 0x05}, "a traits reference to nothing"},
        {"externalizable traits", {0x0A, 0x07, 0x03, 'a'}, "externalizable traits"},
        {"unknown marker", {0x14}, "an unknown marker"},
        {"dense count beyond the input", {0x09, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}, "a count is larger than the bytes left"},
        {"int vector beyond the input", {0x0D, 0x05, 0x00, 0, 0, 0, 1}, "a count is larger than the bytes left"},
        {"a reference to another kind", {0x09, 0x05, 0x01, 0x08, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x09, 0x02}, "a reference to a value of another kind"},
        {"nested too deeply", nestedArrays(kMaxAmf3Depth + 1), "values nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree and error text for each case, so that no reference or message carries over
        // from the one before.
        Amf3Tree tree;
        std::string error;
        EXPECT_EQ(readAmf3Tree(c.bytes.data(), c.bytes.size(), tree, error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    Amf3Tree tree;
    std::string error;
    // The limit itself is still accepted, and the null inside the innermost array does not count
    // as one level too many. Together with the last case above this fixes the exact boundary.
    const std::vector<uint8_t> deepest = nestedArrays(kMaxAmf3Depth);
    EXPECT_NE(readAmf3Tree(deepest.data(), deepest.size(), tree, error), nullptr) << error;
}

TEST(Amf3TreeRead, ReferencesAreTheNodeTheyNameAndTheTreeWritesBackTheSameBytes)
{
    // [o, o, "ab", "ab"] with o an anonymous dynamic object {k: 1}, and a
    // cycle: the object's member "self" is the array.
    const std::vector<uint8_t> bytes = {
        0x09, 0x09, 0x01,                             // array, 4 dense, no named
        0x0A, 0x0B, 0x01,                             // object, new traits: 0 sealed, dynamic, alias ""
        0x03, 'k', 0x04, 0x01,                        //   k: 1
        0x09, 's', 'e', 'l', 'f', 0x09, 0x00,         //   self: the array
        0x01,                                         //   end of dynamic members
        0x0A, 0x02,                                   // the object again
        0x06, 0x05, 'a', 'b',                         // "ab"
        0x06, 0x04,                                   // "ab" again
    };
    Amf3Tree tree;
    std::string error;
    size_t consumed = 0;
    // Objects are numbered as they begin: the array is 0, the object 1, so 0x02 names the object.
    // Strings have their own numbering: "k" 0, "self" 1, "ab" 2, so 0x04 names "ab".
    const Amf3Node* root = readAmf3Tree(bytes.data(), bytes.size(), tree, error, &consumed);
    ASSERT_NE(root, nullptr) << error;
    EXPECT_EQ(consumed, bytes.size());
    ASSERT_EQ(root->elements.size(), 4u);
    EXPECT_EQ(root->elements[0], root->elements[1]);
    const Amf3Node* object = root->elements[0];
    ASSERT_EQ(object->named.size(), 2u);
    EXPECT_EQ(object->named[0].first, "k");
    EXPECT_EQ(object->named[0].second->integer, 1);
    // The member refers to an array whose elements are still being read, so the array must be
    // entered in the reference table before its contents.
    EXPECT_EQ(object->named[1].second, root);
    EXPECT_EQ(root->elements[3]->text, "ab");
    std::vector<uint8_t> written;
    // The writer has to recognise nodes it has already written: otherwise the cycle would not end,
    // and equal bytes also need the same numbering as on reading.
    ASSERT_TRUE(writeAmf3Tree(root, written));
    EXPECT_EQ(written, bytes);
}

TEST(Amf3TreeRead, IntegersOutsideTwentyNineBitsAreWrittenAsDoubles)
{
    Amf3Tree tree;
    // The range is -2^28 to 2^28 - 1. A full integer takes three bytes of 7 bits and one of 8, so
    // 268435455 becomes 0xBF, 0xFF, 0xFF, 0xFF. One more no longer fits and is written under
    // marker 5 as the double 2^28.
    struct Case {
        int32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {268435455, {0x04, 0xBF, 0xFF, 0xFF, 0xFF}},
        {-268435456, {0x04, 0xC0, 0x80, 0x80, 0x00}},
        {-1, {0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {268435456, {0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<uint8_t> written;
        ASSERT_TRUE(writeAmf3Tree(tree.makeInteger(c.value), written));
        EXPECT_EQ(written, c.bytes);
        Amf3Tree back;
        std::string error;
        const Amf3Node* read = readAmf3Tree(written.data(), written.size(), back, error);
        ASSERT_NE(read, nullptr) << error;
        // The value sits in a different field for each marker. Comparing as doubles loses nothing,
        // as a double holds every 32-bit integer exactly.
        EXPECT_EQ(read->marker == 4 ? double(read->integer) : read->number, double(c.value));
    }
}

} // namespace
} // namespace coreplayer::test
