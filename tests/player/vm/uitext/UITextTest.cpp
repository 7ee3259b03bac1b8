// The runtime bundle's files: the strings-file format, the UI text file in
// its three encodings, and the localized lookup across language folders.

#include "player/vm/uitext/RuntimeBundle.h"
#include "player/vm/uitext/StringsFile.h"
#include "player/vm/uitext/UITextStore.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/player/vm/uitext/MarkedText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace coreplayer::uitext {
namespace {

namespace fs = std::filesystem;
using test::BoundPlayer;
using test::PlayerFixture;

using test::utf16Bytes;

TEST(StringsFile, EntriesCommentsAndEscapes)
{
    const std::optional<StringTable> table = parseStringsFile(
        u"/* a table */\n\"OK\" = \"Fine\";\n// a line comment\n\"quote\"=\"a \\\"b\\\" \\\\ \\n\\u00e9\";\n\"OK\" = \"Later\";");
    ASSERT_TRUE(table);
    // Three entries make a table of two, since the second "OK" replaces the first.
    EXPECT_EQ(table->size(), 2u);
    EXPECT_EQ(table->at(u"OK"), u"Later") << "a later entry wins";
    EXPECT_EQ(table->at(u"quote"), u"a \"b\" \\ \n\u00e9");
    // Only the presence of a table is tested: text with nothing but white space is a valid file
    // with no entries, not a parse failure.
    EXPECT_TRUE(parseStringsFile(u"  \n"));
    for (const char16_t* bad : {u"\"a\" = \"b\"", u"\"a\" \"b\";", u"\"a\" = \"b;", u"/* open", u"a = \"b\";", u"\"a\" = \"\\u12\";"})
        EXPECT_FALSE(parseStringsFile(bad)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
}

TEST(StringsFile, TextIsDecodedByItsMark)
{
    const std::u16string text = u"\"k\" = \"h\u00e9\";";
    // Four ways to write one text: UTF-16 in both byte orders, UTF-8 behind its mark, and UTF-8
    // with no mark, which is what unmarked bytes are taken for. The mark itself must not appear in
    // the result.
    EXPECT_EQ(decodeText(utf16Bytes(text, true)), text);
    EXPECT_EQ(decodeText(utf16Bytes(text, false)), text);
    EXPECT_EQ(decodeText("\xef\xbb\xbf\"k\" = \"h\xc3\xa9\";"), text);
    EXPECT_EQ(decodeText("\"k\" = \"h\xc3\xa9\";"), text);
    EXPECT_EQ(decodeText("a\xc3"), u"a\ufffd") << "a cut sequence";
    // Four UTF-8 bytes become two UTF-16 units, a surrogate pair, as the character lies past
    // U+FFFF.
    EXPECT_EQ(decodeText("\xf0\x9f\x98\x80"), u"\U0001F600");
}

TEST(UITextFile, TheThreeEncodingsGiveTheSameMapAndTheLastValWins)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        // Only EDIT__COPY and EDIT__CUT should be taken. The other entries are a str without a
        // name, one nested a level deeper under another element, and one after the end of asf.
        // That last one is ignored and does not make the file fail.
        const std::u16string xml =
            u"<?xml version=\"1.0\"?><asf><str name=\"EDIT__COPY\"><val>Copy</val></str>"
            u"<str name=\"EDIT__CUT\"><val>Snip</val><val>Cut</val></str><str><val>no name</val></str>"
            u"<other><str name=\"X\"><val>not under asf</val></str></other></asf><str name=\"Y\"><val>outside</val></str>";
        std::string utf8 = "\xef\xbb\xbf";
        // Cutting each unit to one byte is valid UTF-8 only as long as the text above stays ASCII.
        for (char16_t c : xml)
            utf8 += char(c);
        const StringTable expected = {{u"EDIT__COPY", u"Copy"}, {u"EDIT__CUT", u"Cut"}};
        // The fourth form is the UTF-8 text with its three-byte mark cut off.
        for (const std::string& bytes : {utf16Bytes(xml, true), utf16Bytes(xml, false), utf8, utf8.substr(3)}) {
            const std::optional<StringTable> map = parseUITextFile(bound.core(), bytes);
            ASSERT_TRUE(map);
            EXPECT_EQ(*map, expected);
        }
        EXPECT_FALSE(parseUITextFile(bound.core(), "<asf><str name=\"a\"><val>x</val></asf>")) << "not well-formed";
        EXPECT_FALSE(parseUITextFile(bound.core(), "<asf><str name=\"a\"><val>x</val></str>")) << "unclosed";
    });
}

// A bundle of scratch folders: the resources folder and some language folders.
class ScratchBundle {
public:
    ScratchBundle()
    {
        std::string folderText = qx::test::temporaryPath("qx-uitext-XXXXXX");
        char* folder = folderText.data();
        // mkdtemp fills in the X's in place, so 'folder' points into folderText, which has to live
        // until the name has been copied to m_root.
        m_root = mkdtemp(folder) ? folder : "";
        fs::create_directories(resources());
    }
    ~ScratchBundle() { fs::remove_all(m_root); }
    std::string root() const { return m_root; }
    fs::path resources() const { return fs::path(m_root) / "Versions" / "1.0" / "Resources"; }
    void write(const std::string& relative, const std::string& bytes) const
    {
        // The relative name may begin with a language folder that is not there yet, so its parent
        // is made first.
        fs::create_directories((resources() / relative).parent_path());
        // The stream is a temporary, closed at the end of the statement, so a lookup right after
        // sees the complete file. Binary mode keeps the bytes as given.
        std::ofstream(resources() / relative, std::ios::binary) << bytes;
    }

private:
    std::string m_root;
};

TEST(RuntimeBundle, LocalizedFilesAreFoundByPreferredLanguageThenEnglish)
{
    ScratchBundle scratch;
    // One bundle object serves the whole test while files appear around it, so each path answer
    // must reflect the disk at the time of the call.
    RuntimeBundle bundle(scratch.root());
    EXPECT_FALSE(bundle.pathForLocalizedResource("Localizable.strings", "fr;de-CH"));
    scratch.write("en.lproj/Localizable.strings", "\"OK\" = \"OK\";");
    // Neither "fr" nor "de-CH" has a folder yet, so English answers. Once de.lproj exists it wins
    // for "de-CH", the region being dropped, and "zh-CN" finds zh_Hans.lproj further down.
    EXPECT_EQ(bundle.pathForLocalizedResource("Localizable.strings", "fr;de-CH"), (scratch.resources() / "en.lproj/Localizable.strings").string());
    scratch.write("de.lproj/Localizable.strings", "\"OK\" = \"Gut\";");
    EXPECT_EQ(bundle.pathForLocalizedResource("Localizable.strings", "fr;de-CH"), (scratch.resources() / "de.lproj/Localizable.strings").string());
    scratch.write("zh_Hans.lproj/Localizable.strings", "\"OK\" = \"\xe5\xa5\xbd\";");
    EXPECT_EQ(bundle.pathForLocalizedResource("Localizable.strings", "zh-CN;de"), (scratch.resources() / "zh_Hans.lproj/Localizable.strings").string());
    EXPECT_FALSE(RuntimeBundle("").pathForLocalizedResource("Localizable.strings", "de"));

    // An empty table name reads "Localizable"; a missing key gives the default, else the key.
    EXPECT_EQ(bundle.localizedString(u"OK", u"x", "", "de"), u"Gut");
    EXPECT_EQ(bundle.localizedString(u"Cancel", u"Abbrechen", "", "de"), u"Abbrechen");
    EXPECT_EQ(bundle.localizedString(u"Cancel", u"", "Localizable", "de"), u"Cancel");
    // A parsed file is kept: a changed file is not read again.
    scratch.write("de.lproj/Localizable.strings", "\"OK\" = \"Anders\";");
    EXPECT_EQ(bundle.localizedString(u"OK", u"", "", "de"), u"Gut");
    // A table that is missing is searched again next time.
    EXPECT_EQ(bundle.localizedString(u"k", u"", "Other", "de"), u"k");
    // This file lies directly in the resources folder, outside any language folder, and is found
    // there too.
    scratch.write("Other.strings", "\"k\" = \"v\";");
    EXPECT_EQ(bundle.localizedString(u"k", u"", "Other", "de"), u"v");
}

TEST(UITextStore, TheShippedLabelsOrNothing)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        setRuntimeBundleFolder(std::string(QX_RUNTIME_BUNDLE));
        // The last pair expects an empty label: a key that has none gives an empty string.
        for (auto [key, label] : {std::pair {u"EDIT__CUT", u"Cut"}, {u"EDIT__COPY", u"Copy"}, {u"EDIT__PASTE", u"Paste"},
                                  {u"EDIT__DELETE", u"Delete"}, {u"EDIT__SELECT_ALL", u"Select All"}, {u"EDIT__UNDO", u""}})
            EXPECT_EQ(lookupUIText(bound.core(), key), label);
        ScratchBundle broken;
        broken.write("ContentUIText.xml", "<asf><str name=\"EDIT__CUT\"><val>Cut</val>");
        // A change of folder also drops the labels already loaded: EDIT__CUT read "Cut" just
        // before and must now be looked for in the new folder.
        setRuntimeBundleFolder(broken.root());
        EXPECT_EQ(lookupUIText(bound.core(), u"EDIT__CUT"), u"") << "a file that does not parse gives nothing";
        broken.write("ContentUIText.xml", "<asf><str name=\"EDIT__CUT\"><val>Schneiden</val></str></asf>");
        EXPECT_EQ(lookupUIText(bound.core(), u"EDIT__CUT"), u"Schneiden") << "loaded again until a load succeeds";
        setRuntimeBundleFolder(std::string());
        EXPECT_EQ(lookupUIText(bound.core(), u"EDIT__CUT"), u"");
        // The folder is set through a free function and not on this player, so the setting is
        // taken back before the test ends.
        setRuntimeBundleFolder(std::nullopt);
    });
}

} // namespace
} // namespace coreplayer::uitext
