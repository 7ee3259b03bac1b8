#include "base/text/charsets/SystemCodePage.h"

#include <atomic>
#include <bitset>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace base {

namespace {

constexpr uint32_t kPrivateUseFirst = 0xE000;
constexpr uint32_t kPrivateUseLast = 0xF8FF;

std::atomic<int32_t> g_page { int32_t(SystemCodePage::SingleByte) };
std::atomic<bool> g_pageRead { false };

struct LeadTable {
    std::once_flag once;
    std::bitset<256> leads;
};

LeadTable g_tables[4];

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
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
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
    if (cd == iconv_t(-1))
        return;
    for (int b = 0; b < 256; ++b) {
        uint32_t c;
        const unsigned char one[1] = { uint8_t(b) };
        if (convertedCharacters(cd, one, 1, c) >= 0)
            continue;
        for (int t = 0; t < 256; ++t) {
            const unsigned char two[2] = { uint8_t(b), uint8_t(t) };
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
    return SystemCodePage(g_page.load());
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
