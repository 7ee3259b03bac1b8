// The locale table: resolving locale strings, parents, tags and flags.

#include "text/engine/fonts/unicode/LocaleTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace fontengine {
namespace {

std::string describe(const LocaleEntry* e)
{
    if (!e)
        return "null";
    std::string s(e->language, strnlen(e->language, 4));
    if (e->region[0])
        s += "-" + std::string(e->region, strnlen(e->region, 3));
    return s.empty() ? "root" : s;
}

const LocaleEntry* parse(const char* text) { return LocaleTable::fromString(text, strlen(text)); }

TEST(LocaleTable, ResolvesLocaleStrings)
{
    struct Case {
        const char* text;
        const char* entry;
    } const cases[] = {
        {"zh_TW", "zh-TW"}, {"zh-TW", "zh-TW"}, {"zh-Hant-TW", "zh-TW"}, {"zh_Hant_TW", "zh-TW"},
        {"zh-SG", "zh"}, {"zh", "zh"}, {"zh-Hans", "zh"}, {"zh-CN", "zh-CN"},
        {"es-419", "es"}, {"EN", "root"}, {"en-us", "en"}, {"zh-tw", "zh"},
        {"pt-BR-x", "pt"}, {"", "root"}, {"xx", "root"}, {"-TW", "root"},
        {"ja", "ja"}, {"sma", "sma"}, {"fil-PH", "fil"}, {"english", "root"},
        // A 5-letter second subtag is neither script nor region.
        {"zh-Hantx-TW", "zh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(parse(c.text)), c.entry) << c.text;

    // The length bounds the text: a NUL or the end stops the language.
    EXPECT_EQ(describe(LocaleTable::fromString("zh-TWxyz", 5)), "zh-TW");
    EXPECT_EQ(describe(LocaleTable::fromString("zh\0-TW", 6)), "zh");
    EXPECT_EQ(describe(LocaleTable::fromString(nullptr, 4)), "root");
}

TEST(LocaleTable, EveryEntryIsFoundByItsOwnNameAndKeepsItsIdentity)
{
    const LocaleEntry* all = LocaleTable::entries();
    for (int i = 1; i < LocaleTable::kEntryCount; ++i) {
        std::string name = describe(&all[i]);
        EXPECT_EQ(parse(name.c_str()), &all[i]) << name;
        std::string underscored = name;
        for (char& ch : underscored)
            if (ch == '-')
                ch = '_';
        EXPECT_EQ(parse(underscored.c_str()), &all[i]) << underscored;
        // Every tag is three upper-case letters and a space.
        uint32_t tag = all[i].otTag;
        EXPECT_EQ(tag & 0xFF, uint32_t(' ')) << name;
        for (int shift = 8; shift < 32; shift += 8) {
            char ch = char(tag >> shift);
            EXPECT_TRUE(ch >= 'A' && ch <= 'Z') << name;
        }
    }
    EXPECT_EQ(describe(&all[1]), "af");
    EXPECT_EQ(describe(&all[143]), "zu");
}

TEST(LocaleTable, TagsFlagsAndParents)
{
    const LocaleEntry* root = LocaleTable::root();
    EXPECT_EQ(LocaleTable::openTypeTag(root), 0x64666C74u);
    EXPECT_EQ(LocaleTable::openTypeTag(nullptr), 0x64666C74u);
    EXPECT_EQ(LocaleTable::openTypeTag(parse("af")), 0x41464B20u);
    EXPECT_EQ(LocaleTable::openTypeTag(parse("zh-TW")), 0x5A485420u);  // ZHT
    EXPECT_EQ(LocaleTable::openTypeTag(parse("zh-HK")), 0x5A485320u);  // ZHS
    EXPECT_EQ(LocaleTable::openTypeTag(parse("ga")), LocaleTable::openTypeTag(parse("gd")));
    EXPECT_EQ(LocaleTable::openTypeTag(parse("dsb")), LocaleTable::openTypeTag(parse("hsb")));
    EXPECT_EQ(LocaleTable::openTypeTag(parse("he")), LocaleTable::openTypeTag(parse("iw")));
    EXPECT_EQ(LocaleTable::openTypeTag(parse("ii")), 0x4D594920u);  // MYI

    // Right to left: exactly ar, dv, he, iw, syr and ur; Turkic: az and tr.
    std::string rtl, turkic;
    const LocaleEntry* all = LocaleTable::entries();
    for (int i = 0; i < LocaleTable::kEntryCount; ++i) {
        if (all[i].flags & kLocaleRightToLeft)
            rtl += describe(&all[i]) + " ";
        if (LocaleTable::usesTurkicCasing(&all[i]))
            turkic += describe(&all[i]) + " ";
    }
    EXPECT_EQ(rtl, "ar dv he iw syr ur ");
    EXPECT_EQ(turkic, "az tr ");
    EXPECT_EQ(LocaleTable::usesTurkicCasing(nullptr), 0);

    EXPECT_EQ(LocaleTable::parent(parse("zh-TW")), parse("zh"));
    EXPECT_EQ(LocaleTable::parent(parse("zh")), root);
    EXPECT_EQ(LocaleTable::parent(root), nullptr);
    EXPECT_EQ(LocaleTable::parent(nullptr), nullptr);
    EXPECT_STREQ(LocaleTable::languageCode(parse("sah")), "sah");
    EXPECT_STREQ(LocaleTable::languageCode(root), "");

    EXPECT_EQ(LocaleTable::lookup("zh", 2, "TW", 2), parse("zh-TW"));
    EXPECT_EQ(LocaleTable::lookup("zh", 2, nullptr, 0), parse("zh"));
    EXPECT_EQ(LocaleTable::lookup("zhx", 2, "TWN", 2), parse("zh-TW"));
}

} // namespace
} // namespace fontengine
