/*
 * Holds one process-wide code page and answers which bytes begin a two-byte character in it. A
 * query first sets g_pageRead, then reads g_page, and falls back to the locale variables when no
 * page was set; from then on the setter has no effect. Lead-byte questions map the page to a slot
 * in g_tables, which is filled once by probing iconv with single bytes and byte pairs. The setting
 * therefore has to be made before anything asks, including indirect queries through
 * isDoubleByteSystemCodePage.
 */
#include "base/text/charsets/SystemCodePage.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <mutex>
#include <string>

namespace base {

namespace {

constexpr uint32_t kPrivateUseFirst = 0xE000;
constexpr uint32_t kPrivateUseLast = 0xF8FF;

// -1: not set, the locale's at the first query.
std::atomic<int32_t> g_page { -1 };
std::atomic<bool> g_pageRead { false };

// The uint8_t cast keeps bytes of 0x80 and above from reaching std::tolower as negative values,
// for which its behaviour is undefined.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(uint8_t(c)));
    return out;
}

// The first variable that is set and not empty decides alone: LC_ALL=C with LANG=ja_JP.SJIS gives
// SingleByte, since LANG is not looked at.
SystemCodePage pageOfEnvironment()
{
    for (const char* name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value)
            return systemCodePageOfLocale(value);
    }
    return SystemCodePage::SingleByte;
}

struct LeadTable {
    // std::call_once on this flag makes concurrent first callers wait for the fill; afterwards the
    // bits are only read, so lookups take no lock.
    std::once_flag once;
    std::bitset<256> leads;
};

LeadTable g_tables[4];

// Dense slot for g_tables, needed because the enum values have a gap (SimplifiedChinese is 25).
// The -1 doubles as the test for a single-byte page. Another double-byte page needs a slot here, a
// larger g_tables and a name in codePageCharset.
int tableIndex(SystemCodePage page)
{
    switch (page) {
    case SystemCodePage::Japanese: return 0;
    case SystemCodePage::TraditionalChinese: return 1;
    case SystemCodePage::Korean: return 2;
    case SystemCodePage::SimplifiedChinese: return 3;
    default: return -1;
    }
}

// The number of characters 'length' bytes convert to; -1 when they do not
// convert. 'first' receives the first character.
int convertedCharacters(iconv_t cd, const unsigned char* bytes, size_t length, uint32_t& first)
{
    uint32_t out[4];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    char* to = reinterpret_cast<char*>(out);
    size_t inLeft = length, outLeft = sizeof out;
    // Returns the descriptor to its initial state, so that an earlier failed probe cannot affect
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A lone lead byte is an incomplete sequence, which iconv reports as an error, so it comes
    // back as -1 just like an invalid byte.
    if (iconv(cd, &in, &inLeft, &to, &outLeft) == size_t(-1) || inLeft != 0)
        return -1;
    const int count = int((sizeof out - outLeft) / sizeof(uint32_t));
    first = count > 0 ? out[0] : 0;
    return count;
}

void buildTable(SystemCodePage page, std::bitset<256>& leads)
{
    // UTF-32 in the machine's byte order: no byte-order mark is written.
    iconv_t cd = iconv_open("UTF-32LE", codePageCharset(page));
    // Without a converter the table stays empty, and call_once does not run again, so the page has
    // no lead bytes for the rest of the process.
    if (cd == iconv_t(-1))
        return;
    for (int b = 0; b < 256; ++b) {
        uint32_t c;
        const unsigned char one[1] = { uint8_t(b) };
        if (convertedCharacters(cd, one, 1, c) >= 0)
            continue;
        for (int t = 0; t < 256; ++t) {
            const unsigned char two[2] = { uint8_t(b), uint8_t(t) };
            // 'c' is set only by a successful conversion, so the count has to be tested first. One
            // usable trail byte is enough to mark the lead, hence the break.
            if (convertedCharacters(cd, two, 2, c) == 1 && !(c >= kPrivateUseFirst && c <= kPrivateUseLast)) {
                leads.set(size_t(b));
                break;
            }
        }
    }
    iconv_close(cd);
}

}

void setSystemCodePage(SystemCodePage page)
{
    if (!g_pageRead.load())
        g_page.store(int32_t(page));
}

SystemCodePage systemCodePage()
{
    g_pageRead.store(true);
    int32_t page = g_page.load();
    if (page < 0) {
        const int32_t fromLocale = int32_t(pageOfEnvironment());
        // Stores the locale's page only while g_page is still -1; if another thread stored one
        // meanwhile, that value stays and the reload returns it.
        g_page.compare_exchange_strong(page, fromLocale);
        page = g_page.load();
    }
    return SystemCodePage(page);
}

SystemCodePage systemCodePageOfLocale(std::string_view locale)
{
    // Cuts a modifier such as "@euro". For "zh_TW.UTF-8" the parts become language "zh", territory
    // "zh_tw" and charset "utf8"; no charset test matches, so the territory picks
    // TraditionalChinese before the plain "zh" test is reached.
    const std::string name = lowered(locale.substr(0, locale.find('@')));
    const size_t dot = name.find('.');
    const std::string language = name.substr(0, std::min(dot, name.find('_')));
    const std::string territory = name.substr(0, dot);
    std::string charset = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Dropping '-' and '_' lets one spelling cover the variants: "Shift_JIS" and "shift-jis" both
    // become "shiftjis".
    charset.erase(std::remove(charset.begin(), charset.end(), '-'), charset.end());
    charset.erase(std::remove(charset.begin(), charset.end(), '_'), charset.end());
    if (charset == "sjis" || charset == "shiftjis" || charset == "eucjp" || charset == "cp932")
        return SystemCodePage::Japanese;
    if (charset == "big5" || charset == "big5hkscs" || charset == "euctw" || charset == "cp950")
        return SystemCodePage::TraditionalChinese;
    if (charset == "euckr" || charset == "cp949" || charset == "uhc")
        return SystemCodePage::Korean;
    if (charset == "gb2312" || charset == "gbk" || charset == "gb18030" || charset == "euccn" || charset == "cp936")
        return SystemCodePage::SimplifiedChinese;
    if (language == "ja")
        return SystemCodePage::Japanese;
    if (language == "ko")
        return SystemCodePage::Korean;
    if (territory == "zh_tw" || territory == "zh_hk" || territory == "zh_mo")
        return SystemCodePage::TraditionalChinese;
    if (language == "zh")
        return SystemCodePage::SimplifiedChinese;
    return SystemCodePage::SingleByte;
}

bool isDoubleByteSystemCodePage() { return tableIndex(systemCodePage()) >= 0; }

const char* codePageCharset(SystemCodePage page)
{
    switch (page) {
    case SystemCodePage::Japanese: return "SHIFT_JIS";
    case SystemCodePage::TraditionalChinese: return "BIG5";
    case SystemCodePage::Korean: return "EUC-KR";
    case SystemCodePage::SimplifiedChinese: return "GB2312";
    default: return nullptr;
    }
}

bool isLeadByteInCodePage(SystemCodePage page, uint8_t byte)
{
    const int index = tableIndex(page);
    if (index < 0)
        return false;
    LeadTable& table = g_tables[index];
    std::call_once(table.once, [&] { buildTable(page, table.leads); });
    return table.leads.test(byte);
}

} // namespace base
