/*
 * Holds a charset table to a written-out registry of names and Windows code pages, in both
 * directions. Many names lead to one page, while a page leads back to a single chosen name, so the
 * two directions are checked separately. The first test walks the registry row by row, trying each
 * name in lower and upper case before asking for the page's reverse name. The second covers input
 * that has no entry: names answer -1 and pages answer a null pointer.
 */
#include "base/text/charsets/CharsetTable.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

using namespace base;

namespace {

// One row gathers both directions for a page. The reverse name is also among the row's names, so a
// page turned into a name and back returns to the same page: 950 gives "x-x-big5", and "x-x-big5"
// gives 950. Keep that true when editing a row.
struct CodePageRow {
    // A row can't use -1, the answer for an unknown name.
    int32_t codePage;
    // The position in the list doesn't decide this name: 950 answers its fourth name, 1252 its
    // first and 936 its last. It has to be written out for each row.
    const char* reverseName;   // what nameForCodePage must give
    const char* names;         // every name of the page, separated by spaces
};

// Names are spelled in lower case, since the test derives the upper-case form itself. A name may
// stand in one row only, because a lookup can give just one page. Several names are the beginning
// of another that belongs elsewhere: "iso-8859-1" is 28591 but "iso-8859-15" is 28605, and
// "iso-8859-8" is 28598 but "iso-8859-8-i" is 38598. A lookup that matched prefixes would
// therefore fail here. Some names are bare digits, such as "850", and they are looked up as text
// like the others.
const CodePageRow kCodePages[] = {
    { 20127, "ascii", "us-ascii iso-ir-6 ansi_x3.4-1968 ansi_x3.4-1986 iso_646.irv:1991 ascii iso646-us us ibm367 cp367 csascii iso-ir-6us" },
    { 950, "x-x-big5", "big5 csbig5 cn-big5 x-x-big5 big5-hkscs" },
    { 20106, "de", "iso-ir-21 din_66003 de iso646-de csiso21german x-ia5-german" },
    { 51949, "euc-kr", "euc-kr cseuckr" },
    { 51932, "cseucpkdfmtjapanese", "euc-jp extended_unix_code_packed_format_for_japanese cseucpkdfmtjapanese x-euc-jp x-euc" },
    { 54936, "gb18030", "gb18030" },
    { 936, "windows-936", "gb2312 csgb2312 csgb231280 gb2312-80 gb231280 cn-gb iso-ir-58 gb_2312-80 chinese csiso58gb231280 gbk cp936 ms936 windows-936" },
    { 52936, "hz-gb-2312", "hz-gb-2312" },
    { 20838, "csibmthai", "ibm-thai csibmthai x-ebcdic-thai" },
    { 858, "cp00858", "ibm00858 ccsid00858 cp00858 pc-multilingual-850+euro" },
    { 20924, "ibm00924", "ibm00924 ccsid00924 cp00924 ebcdic-latin9--euro" },
    { 1140, "ccsid01140", "ibm01140 ccsid01140 cp01140 ebcdic-us-37+euro x-ebcdic-cp-us-euro" },
    { 1141, "ebcdic-de-273+euro", "ibm01141 ccsid01141 cp01141 ebcdic-de-273+euro x-ebcdic-germany-euro" },
    { 1142, "ccsid01142", "ibm01142 ccsid01142 cp01142 ebcdic-dk-277+euro ebcdic-no-277+euro x-ebcdic-denmarknorway-euro" },
    { 1143, "ccsid01143", "ibm01143 ccsid01143 cp01143 ebcdic-fi-278+euro ebcdic-se-278+euro x-ebcdic-france x-ebcdic-finlandsweden-euro" },
    { 1144, "ccsid01144", "ibm01144 ccsid01144 cp01144 ebcdic-it-280+euro x-ebcdic-italy-euro" },
    { 1145, "ccsid01145", "ibm01145 ccsid01145 cp01145 ebcdic-es-284+euro x-ebcdic-spain-euro" },
    { 1146, "ccsid01146", "ibm01146 ccsid01146 cp01146 ebcdic-gb-285+euro x-ebcdic-uk-euro" },
    { 1147, "ccsid01147", "ibm01147 ccsid01147 cp01147 ebcdic-fr-297+euro x-ebcdic-france-euro" },
    { 1148, "ccsid01148", "ibm01148 ccsid01148 cp01148 ebcdic-international-500+euro x-ebcdic-international-euro" },
    { 1149, "x-ebcdic-icelandic-euro", "ibm01149 ccsid01149 cp01149 ebcdic-is-871+euro x-ebcdic-icelandic-euro" },
    { 37, "csibm037", "ibm037 cp037 ebcdic-cp-us ebcdic-cp-ca ebcdic-cp-wt ebcdic-cp-nl csibm037" },
    { 1026, "csibm1026", "ibm1026 cp1026 csibm1026" },
    { 20273, "ibm273", "ibm273 cp273 csibm273 x-ebcdic-germany" },
    { 20277, "x-ebcdic-denmarknorway", "ibm277 ebcdic-cp-dk ebcdic-cp-no csibm277 x-ebcdic-denmarknorway" },
    { 20278, "ebcdic-cp-se", "ibm278 cp278 ebcdic-cp-fi ebcdic-cp-se csibm278 x-ebcdic-finlandsweden" },
    { 20280, "ibm280", "ibm280 cp280 ebcdic-cp-it csibm280 x-ebcdic-italy" },
    { 20284, "ibm284", "ibm284 cp284 ebcdic-cp-es csibm284 x-ebcdic-spain" },
    { 20285, "ibm285", "ibm285 cp285 ebcdic-cp-gb csibm285 x-ebcdic-uk" },
    { 20290, "ibm290", "ibm290 cp290 ebcdic-jp-kana csibm290 x-ebcdic-japanesekatakana" },
    { 20297, "ibm297", "ibm297 cp297 ebcdic-cp-fr csibm297" },
    { 20420, "csibm420", "ibm420 cp420 ebcdic-cp-ar1 csibm420 x-ebcdic-arabic" },
    { 20423, "x-ebcdic-greek", "ibm423 cp423 ebcdic-cp-gr csibm423 x-ebcdic-greek" },
    { 20424, "csibm424", "ibm424 cp424 ebcdic-cp-he csibm424 x-ebcdic-hebrew" },
    { 437, "cspc8codepage437", "ibm437 cp437 437 cspc8codepage437 codepage437 cspc8" },
    { 500, "cp500", "ibm500 cp500 ebcdic-cp-be ebcdic-cp-ch csibm500" },
    { 775, "ibm775", "ibm775 cp775 cspc775baltic" },
    { 850, "cspc850multilingual", "ibm850 cp850 850 cspc850multilingual" },
    { 852, "cp852", "ibm852 cp852 852 cspcp852" },
    { 855, "csibm855", "ibm855 cp855 855 csibm855" },
    { 857, "csibm857", "ibm857 cp857 857 csibm857" },
    { 860, "csibm860", "ibm860 cp860 860 csibm860" },
    { 861, "csibm861", "ibm861 cp861 861 cp-is csibm861" },
    { 862, "cp862", "ibm862 cp862 862 cspc862latinhebrew dos-862" },
    { 863, "csibm863", "ibm863 cp863 863 csibm863" },
    { 864, "csibm864", "ibm864 cp864 csibm864" },
    { 865, "csibm865", "ibm865 cp865 865 csibm865" },
    { 866, "csibm866", "ibm866 cp866 866 csibm866" },
    { 869, "csibm869", "ibm869 cp869 869 cp-gr csibm869" },
    { 870, "csibm870", "ibm870 cp870 ebcdic-cp-roece ebcdic-cp-yu csibm870" },
    { 20871, "csibm871", "ibm871 cp871 ebcdic-cp-is csibm871 x-ebcdic-icelandic" },
    { 20880, "x-ebcdic-cyrillicrussian", "ibm880 cp880 ebcdic-cyrillic csibm880 x-ebcdic-cyrillicrussian" },
    { 20905, "cp905", "ibm905 cp905 ebcdic-cp-tr csibm905 x-ebcdic-turkish" },
    { 1200, "utf-16le", "iso-10646-ucs-2 csunicode unicode utf-16 utf-16le" },
    { 50220, "csiso2022jp", "iso-2022-jp csiso2022jp" },
    { 50225, "csiso2022kr", "iso-2022-kr csiso2022kr" },
    { 28603, "iso-8859-13", "iso-8859-13" },
    { 28605, "latin-9", "iso-8859-15 iso_8859-15 latin-9 l9 latin9" },
    { 20105, "iso-ir-2", "iso-ir-2 iso_646.irv:1983 irv csiso2intlrefversion x-ia5" },
    { 28591, "csisolatin1", "iso-8859-1 iso-ir-100 iso_8859-1:1987 iso_8859-1 latin1 l1 ibm819 cp819 csisolatin1 iso8859-1" },
    { 28592, "csisolatin2", "iso-8859-2 iso-ir-101 iso_8859-2:1987 iso_8859-2 latin2 l2 csisolatin2 iso8859-2" },
    { 28593, "csisolatin3", "iso-8859-3 iso-ir-109 iso_8859-3:1988 iso_8859-3 latin3 l3 csisolatin3" },
    { 28594, "csisolatin4", "iso-8859-4 iso-ir-110 iso_8859-4:1988 iso_8859-4 latin4 l4 csisolatin4" },
    { 28595, "cyrillic", "iso-8859-5 iso-ir-144 iso_8859-5:1988 iso_8859-5 cyrillic csisolatincyrillic" },
    { 28596, "iso_8859-6", "iso-8859-6 iso-ir-127 iso_8859-6:1987 iso_8859-6 ecma-114 asmo-708 arabic csisolatinarabic" },
    { 28597, "iso_8859-7:1987", "iso-8859-7 iso-ir-126 iso_8859-7:1987 iso_8859-7 elot_928 ecma-118 greek greek8 csisolatingreek" },
    { 38598, "iso_8859-8-i", "iso-8859-8-i iso_8859-8-i csiso88598i" },
    { 28598, "csisolatinhebrew", "iso-8859-8 iso-ir-138 iso_8859-8:1988 iso_8859-8 hebrew csisolatinhebrew logical visual" },
    { 28599, "csisolatin5", "iso-8859-9 iso-ir-148 iso_8859-9:1989 iso_8859-9 latin5 l5 csisolatin5" },
    { 20866, "koi8", "koi8-r cskoi8r koi8 koi koi8r" },
    { 21866, "koi8-u", "koi8-u koi8-ru" },
    { 949, "ks_c_5601_1987", "iso-ir-149 ks_c_5601-1987 ks_c_5601-1989 ksc_5601 korean csksc56011987 ks_c_5601_1987 ksc5601 ks_c_5601" },
    { 10000, "macintosh", "macintosh mac csmacintosh" },
    { 20108, "csiso60norwegian1", "iso-ir-60 ns_4551-1 iso646-no no csiso60danishnorwegian csiso60norwegian1 x-ia5-norwegian" },
    { 20107, "x-ia5-swedish", "iso-ir-10 sen_850200_b fi iso646-fi iso646-se se csiso10swedish x-ia5-swedish" },
    { 932, "csshiftjis", "shift_jis ms_kanji csshiftjis shift-jis x-ms-cp932 x-sjis windows-31j cswindows31j" },
    { 874, "windows-874", "tis-620 windows-874 iso-8859-11 dos-874" },
    { 65000, "unicode-1-1-utf-7", "unicode-1-1-utf-7 csunicode11utf7 x-unicode-2-0-utf-7 utf-7" },
    { 1201, "unicodefffe", "utf-16be unicodefffe" },
    { 65001, "unicode-1-1-utf-8", "utf-8 unicode-2-0-utf-8 unicode-1-1-utf-8 x-unicode-2-0-utf-8" },
    { 1250, "windows-1250", "windows-1250 x-cp1250" },
    { 1251, "windows-1251", "windows-1251 x-cp1251" },
    { 1252, "windows-1252", "windows-1252 x-ansi" },
    { 1253, "windows-1253", "windows-1253" },
    { 1254, "windows-1254", "windows-1254" },
    { 1255, "windows-1255", "windows-1255" },
    { 1256, "windows-1256", "windows-1256 cp1256" },
    { 1257, "windows-1257", "windows-1257" },
    { 1258, "windows-1258", "windows-1258" },
    { 720, "dos-720", "dos-720" },
    { 51936, "x-euc-cn", "euc-cn x-euc-cn" },
    { 737, "ibm737", "ibm737" },
    { 1361, "johab", "johab" },
    { 20000, "x-chinese-cns", "x-chinese-cns" },
    { 20002, "x-chinese-eten", "x-chinese-eten" },
    { 21025, "x-ebcdic-cyrillicserbianbulgarian", "x-ebcdic-cyrillicserbianbulgarian" },
    { 875, "x-ebcdic-greekmodern", "x-ebcdic-greekmodern" },
    { 50939, "x-ebcdic-japaneseandjapaneselatin", "x-ebcdic-japaneseandjapaneselatin" },
    { 50930, "x-ebcdic-japaneseandkana", "x-ebcdic-japaneseandkana" },
    { 50931, "x-ebcdic-japaneseanduscanada", "x-ebcdic-japaneseanduscanada" },
    { 50933, "x-ebcdic-koreanandkoreanextended", "x-ebcdic-koreanandkoreanextended" },
    { 20833, "x-ebcdic-koreanextended", "x-ebcdic-koreanextended" },
    { 50935, "x-ebcdic-simplifiedchinese", "x-ebcdic-simplifiedchinese" },
    { 50937, "x-ebcdic-traditionalchinese", "x-ebcdic-traditionalchinese" },
    { 29001, "x-europa", "x-europa" },
    { 57006, "x-iscii-as", "x-iscii-as" },
    { 57003, "x-iscii-be", "x-iscii-be" },
    { 57002, "x-iscii-de", "x-iscii-de" },
    { 57010, "x-iscii-gu", "x-iscii-gu" },
    { 57008, "x-iscii-ka", "x-iscii-ka" },
    { 57009, "x-iscii-ma", "x-iscii-ma" },
    { 57007, "x-iscii-or", "x-iscii-or" },
    { 57011, "x-iscii-pa", "x-iscii-pa" },
    { 57004, "x-iscii-ta", "x-iscii-ta" },
    { 57005, "x-iscii-te", "x-iscii-te" },
    { 10004, "x-mac-arabic", "x-mac-arabic" },
    { 10029, "x-mac-ce", "x-mac-ce" },
    { 10008, "x-mac-chinesesimp", "x-mac-chinesesimp" },
    { 10002, "x-mac-chinesetrad", "x-mac-chinesetrad" },
    { 10007, "x-mac-cyrillic", "x-mac-cyrillic" },
    { 10006, "x-mac-greek", "x-mac-greek" },
    { 10005, "x-mac-hebrew", "x-mac-hebrew" },
    { 10079, "x-mac-icelandic", "x-mac-icelandic" },
    { 10001, "x-mac-japanese", "x-mac-japanese" },
    { 10003, "x-mac-korean", "x-mac-korean" },
    { 10081, "x-mac-turkish", "x-mac-turkish" },
};

// Works on its own copy, so the caller still has the lower-case spelling for the failure message.
std::string upperCase(std::string s)
{
    for (char& c : s) {
        // The explicit range leaves digits and punctuation alone and doesn't depend on the locale:
        // "iso_8859-1:1987" becomes "ISO_8859-1:1987", with 'i' (105) turning into 'I' (73).
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return s;
}

// Name mismatches are reported without stopping, so one run lists all the wrong names up to the
// end of the table or the first page without a reverse name.
TEST(CharsetTable, EveryNameAndEveryCodePageMatchTheRegistry)
{
    CharsetTable table;
    std::set<std::string> distinct;
    for (const auto& row : kCodePages) {
        std::istringstream names(row.names);
        // Extraction splits at white space, which is why no name in a row may contain a space.
        for (std::string name; names >> name;) {
            distinct.insert(name);
            EXPECT_EQ(table.codePageForName(name.c_str()), row.codePage) << name;
            // The temporary string lives until the end of the full expression, so the pointer
            // stays valid during the lookup.
            EXPECT_EQ(table.codePageForName(upperCase(name).c_str()), row.codePage) << name;
        }
        const char* reverse = table.nameForCodePage(row.codePage);
        // A null answer ends the whole test here, leaving later rows and the final count
        // unchecked. A wrong but present name is only reported, and the loop goes on.
        ASSERT_NE(reverse, nullptr) << row.codePage;
        EXPECT_STREQ(reverse, row.reverseName) << row.codePage;
    }
    // The set drops repeats, so the figure counts different names over all rows. It catches a name
    // lost from the registry above or entered twice in place of another; adding a name means
    // raising it.
    EXPECT_EQ(distinct.size(), 458u);
}

TEST(CharsetTable, UnknownNamesAndCodePagesAreRefused)
{
    CharsetTable table;
    // A name that is known comes first, showing that the refusals below are not just the answers
    // of an empty table.
    EXPECT_EQ(table.codePageForName("UTF-8"), 65001);
    EXPECT_EQ(table.codePageForName("klingon"), -1);
    // Empty and null names get the same answer as an unknown one, so callers have one value to
    // test for.
    EXPECT_EQ(table.codePageForName(""), -1);
    EXPECT_EQ(table.codePageForName(nullptr), -1);
    // The name has to match whole: the trailing blank is not trimmed, although "utf-8" itself is
    // known.
    EXPECT_EQ(table.codePageForName("utf-8 "), -1);
    // No registry row has this page.
    EXPECT_EQ(table.nameForCodePage(12345), nullptr);
    // -1 is what a failed name lookup returns, so passing that result straight on gives a null
    // pointer and not some page's name.
    EXPECT_EQ(table.nameForCodePage(-1), nullptr);
}

} // namespace
