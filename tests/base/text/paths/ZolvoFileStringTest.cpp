/*
 * Checks how a path text behaves when it is joined, split, converted and copied while its primary
 * form is either UTF-8 or the system encoding. Paths built from literals start as UTF-8; the
 * helper joins two of them to get one in the system encoding. The text is then read back through
 * utf8(), platformPath() or utf16(), and a repeated read must return the same pointer, because
 * converted forms stay inside the object.
 */
#include "base/text/paths/ZolvoFileString.h"

#include <gtest/gtest.h>

#include <string>

using base::ZolvoFileString;

namespace {

// A path held in the system encoding (Mac Roman): the concatenation of two
// UTF-8 paths in platform form.
ZolvoFileString platformPath(const char* a, const char* b)
{
    ZolvoFileString first(a);
    ZolvoFileString second(b);
    // With false as the third argument the result reports isUTF8() as false, although both inputs
    // are UTF-8.
    return ZolvoFileString::concatPaths(first, second, false);
}

} // namespace

TEST(ZolvoFileString, EmptyPaths)
{
    ZolvoFileString path;
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(path.isUTF8());
    EXPECT_STREQ(path.utf8(), "");
    path.assign("a");
    EXPECT_FALSE(path.isEmpty());
    path.setEmpty();
    EXPECT_TRUE(path.isEmpty());
    path.assign(nullptr);
    EXPECT_STREQ(path.utf8(), "");
}

TEST(ZolvoFileString, AppendComponent)
{
    struct Case { const char* path; const char* component; const char* result; };
    // A separator goes in when the path does not end with one, even if the path is empty, so ""
    // and "b" give the absolute "/b".
    const Case cases[] = { { "a", "b", "a/b" }, { "a/", "b", "a/b" }, { "", "b", "/b" }, { "/", "", "/" } };
    for (auto c : cases) {
        ZolvoFileString path(c.path);
        path.appendComponent(c.component);
        EXPECT_STREQ(path.utf8(), c.result) << c.path << " + " << c.component;
    }

    ZolvoFileString path("dir");
    // The result tells whether a separator was added: 0 is refused, and the second '/' finds one
    // already there.
    EXPECT_FALSE(path.appendSeparatorIfMissing(0));
    EXPECT_TRUE(path.appendSeparatorIfMissing('/'));
    EXPECT_FALSE(path.appendSeparatorIfMissing('/'));
    ZolvoFileString root("/root");
    // No separator is put between the two parts: "/root" before "dir/" gives "/rootdir/".
    path.prependPath(root);
    EXPECT_STREQ(path.utf8(), "/rootdir/");
}

TEST(ZolvoFileString, ParentDirectory)
{
    ZolvoFileString path("x/y/z.txt");
    ZolvoFileString name;
    EXPECT_TRUE(path.parentDirectory(&name));
    EXPECT_STREQ(path.utf8(), "x/y");
    EXPECT_STREQ(name.utf8(), "z.txt");

    ZolvoFileString file("z.txt");
    EXPECT_FALSE(file.parentDirectory(&name));
    EXPECT_STREQ(file.utf8(), "z.txt");
    EXPECT_STREQ(name.utf8(), "z.txt");

    ZolvoFileString top("/x");
    // The one separator is the leading one, so the parent of "/x" is the empty text, not "/". Null
    // is allowed when the name is not wanted.
    EXPECT_TRUE(top.parentDirectory(nullptr));
    EXPECT_TRUE(top.isEmpty());

    // A system-encoded path splits in its own encoding.
    ZolvoFileString platform = platformPath("dir/", "caf\xC3\xA9");
    EXPECT_TRUE(platform.parentDirectory(&name));
    EXPECT_FALSE(name.isUTF8());
    EXPECT_STREQ(name.platformPath(), "caf\x8E");
    EXPECT_STREQ(name.utf8(), "caf\xC3\xA9");
    EXPECT_STREQ(platform.utf8(), "dir");
}

TEST(ZolvoFileString, SystemEncodingConvertsOnce)
{
    ZolvoFileString path = platformPath("/caf\xC3\xA9", "/x");
    EXPECT_FALSE(path.isUTF8());
    EXPECT_STREQ(path.platformPath(), "/caf\x8E/x");
    const char* utf8 = path.utf8();
    EXPECT_STREQ(utf8, "/caf\xC3\xA9/x");
    EXPECT_EQ(path.utf8(), utf8);   // cached

    // Appending keeps the primary encoding.
    path.appendComponent("\xC3\xA9");
    EXPECT_FALSE(path.isUTF8());
    // The component arrives as UTF-8 and is converted before joining: C3 A9 becomes the single
    // byte 8E.
    EXPECT_STREQ(path.platformPath(), "/caf\x8E/x/\x8E");

    path.assignInCurrentEncoding("plain");
    EXPECT_FALSE(path.isUTF8());
    EXPECT_STREQ(path.utf8(), "plain");
}

TEST(ZolvoFileString, UTF16Forms)
{
    ZolvoFileString path("\xC3\xA9/x");
    const uint16_t* units = path.utf16();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(units)), u"\u00e9/x");
    EXPECT_EQ(path.utf16(), units);

    ZolvoFileString fromUnits;
    const uint16_t wide[] = { 0xD83D, 0xDE00, '/', 'a', 0 };
    fromUnits.assignUTF16(wide);
    EXPECT_TRUE(fromUnits.isUTF8());
    EXPECT_STREQ(fromUnits.utf8(), "\xF0\x9F\x98\x80/a");
}

TEST(ZolvoFileString, CopiesAreDeepAndEqual)
{
    ZolvoFileString original("a/b");
    (void)original.utf16();
    // The UTF-16 form already exists here, so the copy has two forms it must not share with the
    // original.
    ZolvoFileString copy(original);
    EXPECT_NE(copy.utf8(), original.utf8());
    EXPECT_NE(copy.utf16(), original.utf16());
    EXPECT_TRUE(copy.equals(original));
    copy = copy;
    EXPECT_STREQ(copy.utf8(), "a/b");

    ZolvoFileString platform = platformPath("a/", "b");
    // Equality looks at the text across encodings: one side is in the system encoding, the other
    // UTF-8.
    EXPECT_TRUE(platform.equals(original));
    ZolvoFileString other("a/c");
    EXPECT_FALSE(other.equals(original));
    original = platform;
    // Assignment takes over the encoding of the source along with its text.
    EXPECT_FALSE(original.isUTF8());
}
