/*
 * Converts text between UTF-16 and code page bytes. Pages 1200 and 1201 are handled by plain byte
 * shuffling; other pages go through an iconv descriptor that is opened per call and closed by its
 * scope object. Encoding works character by character so that one failure costs one question mark,
 * whereas decoding takes the whole input and falls back to UTF-8 as a whole if any part fails. The
 * legacy text path decodes by the system's page and then re-encodes the units as UTF-8.
 */
#include "base/text/charsets/CodePageConversion.h"

#include "base/text/charsets/SystemCodePage.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace base {

namespace {

constexpr int32_t kUTF16LE = 1200;
constexpr int32_t kUTF16BE = 1201;
constexpr int32_t kMacRoman = 10000;

// An iconv descriptor for the scope; invalid when the pair is unknown.
class Converter {
public:
    explicit Converter(iconv_t cd) : m_cd(cd) { }
    ~Converter()
    {
        if (isValid())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1 cast to the descriptor type, not as null.
    bool isValid() const { return m_cd != iconv_t(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

std::string windowsName(int32_t codePage)
{
    return "CP" + std::to_string(codePage);
}

// A converter between 'codePage' and 'other': the page's own charset, else
// Mac Roman when iconv does not know the page.
iconv_t openForPage(int32_t codePage, const char* other, bool toPage)
{
    // iconv_open takes the target charset first, so 'toPage' decides which side the page name goes
    // on.
    std::string name = codePage == kMacRoman ? "MACINTOSH" : windowsName(codePage);
    iconv_t cd = toPage ? iconv_open(name.c_str(), other) : iconv_open(other, name.c_str());
    if (cd == iconv_t(-1))
        cd = toPage ? iconv_open("MACINTOSH", other) : iconv_open(other, "MACINTOSH");
    return cd;
}

// Code points of the units; a lone surrogate is kNoCharacter.
constexpr uint32_t kNoCharacter = 0xffffffffu;

std::vector<uint32_t> codePoints(const uint16_t* units, size_t count)
{
    std::vector<uint32_t> points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // The pair 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is
            // then skipped so it is not taken for a lone surrogate.
            points.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            points.push_back(kNoCharacter);
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

std::string utf16Bytes(const uint16_t* units, size_t count, bool bigEndian)
{
    std::string bytes;
    bytes.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        char low = char(units[i] & 0xff), high = char(units[i] >> 8);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

std::string utf8Of(const uint16_t* units, size_t count)
{
    // The first call has no buffer and supplies the size; the second fills the string, and its
    // result trims it.
    std::string out(utf16ToUTF8Buffer(units, count, nullptr, 0), '\0');
    out.resize(utf16ToUTF8Buffer(units, count, out.data(), out.size()));
    return out;
}

std::u16string unitsOfUTF8(const uint8_t* bytes, size_t length)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    // Valid UTF-8 never yields more units than it has bytes, since even a surrogate pair comes
    // from four; one unit is spare.
    std::vector<uint16_t> units(length + 1);
    size_t written = utf8ToUTF16Buffer(text, length, units.data(), units.size());
    // A final zero unit marks input cut inside a sequence.
    if (written && units[written - 1] == 0)
        --written;
    return std::u16string(units.begin(), units.begin() + ptrdiff_t(written));
}

// Appends what iconv writes for 'in'; false on EILSEQ or EINVAL (the
// descriptor is left to the caller).
bool convertInto(iconv_t cd, const char* in, size_t inLength, std::string& out)
{
    char* input = const_cast<char*>(in);
    size_t inLeft = inLength;
    char buffer[256];
    // iconv advances the input pointer and the remaining count itself, so after E2BIG, which means
    // the 256-byte buffer is full, the next round resumes where it stopped. Output produced before
    // a failure is appended too, so callers must discard it. An inLength of 0 passes null input,
    // which makes iconv write any closing shift sequence and reset its state.
    for (;;) {
        char* to = buffer;
        size_t outLeft = sizeof(buffer);
        size_t result = iconv(cd, inLength ? &input : nullptr, inLength ? &inLeft : nullptr, &to, &outLeft);
        out.append(buffer, size_t(to - buffer));
        if (result != size_t(-1))
            return true;
        if (errno != E2BIG)
            return false;
    }
}

} // namespace

std::string windowsCodePageCharset(int32_t codePage)
{
    if (codePage == kMacRoman)
        return "MACINTOSH";
    // The descriptor is opened only to learn whether iconv knows the page, then closed at once.
    iconv_t cd = iconv_open("UTF-16LE", windowsName(codePage).c_str());
    if (cd == iconv_t(-1))
        return "MACINTOSH";
    iconv_close(cd);
    return windowsName(codePage);
}

std::string encodeUTF16ToCodePage(const uint16_t* units, size_t count, int32_t codePage)
{
    if (codePage == kUTF16LE || codePage == kUTF16BE)
        return utf16Bytes(units, count, codePage == kUTF16BE);
    // Naming the byte order fixes the input layout: every character is exactly four bytes, low
    // byte first, and needs no byte order mark.
    Converter converter(openForPage(codePage, "UTF-32LE", true));
    if (!converter.isValid())
        return utf8Of(units, count);
    std::string out;
    for (uint32_t point : codePoints(units, count)) {
        if (point == kNoCharacter) {
            out.push_back('?');
            continue;
        }
        // 0x1F600 becomes the bytes 00 F6 01 00.
        char in[4] = { char(point), char(point >> 8), char(point >> 16), char(point >> 24) };
        size_t before = out.size();
        if (!convertInto(converter.get(), in, sizeof(in), out)) {
            // Cuts off whatever the failed call had already appended for this character.
            out.resize(before);
            out.push_back('?');
        }
    }
    // Back to the initial shift state (stateful pages).
    (void)convertInto(converter.get(), nullptr, 0, out);
    return out;
}

std::u16string decodeCodePageToUTF16(const uint8_t* bytes, size_t length, int32_t codePage)
{
    if (codePage == kUTF16LE || codePage == kUTF16BE) {
        std::u16string units;
        // A trailing odd byte is dropped. The bytes 41 00 give 0x0041 for page 1200 and 0x4100 for
        // page 1201.
        for (size_t i = 0; i + 1 < length; i += 2) {
            uint16_t first = bytes[i], second = bytes[i + 1];
            units.push_back(char16_t(codePage == kUTF16BE ? (first << 8 | second) : (second << 8 | first)));
        }
        return units;
    }
    Converter converter(openForPage(codePage, "UTF-16LE", false));
    std::string out;
    // The second conversion flushes what the descriptor still holds. If either fails, the partial
    // output is ignored and decoding starts again from the original bytes. An unknown page has
    // already been replaced by Mac Roman, so an invalid converter means that could not be opened
    // either.
    if (!converter.isValid()
        || !convertInto(converter.get(), reinterpret_cast<const char*>(bytes), length, out)
        || !convertInto(converter.get(), nullptr, 0, out))
        return unitsOfUTF8(bytes, length);
    std::u16string units;
    units.reserve(out.size() / 2);
    // Going through uint8_t stops a signed char from spreading its sign bit: byte 0xE9 would
    // otherwise turn 0x00E9 into 0xFFE9.
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        units.push_back(char16_t(uint8_t(out[i]) | uint8_t(out[i + 1]) << 8));
    return units;
}

int32_t getSystemCodePage()
{
    const SystemCodePage page = systemCodePage();
    // Differs from legacyTextCodePage only for the single-byte system, which is 10000 here and
    // 1252 there.
    return page == SystemCodePage::SingleByte ? kMacRoman : legacyTextCodePage(page);
}

int32_t legacyTextCodePage(SystemCodePage page)
{
    switch (page) {
    case SystemCodePage::Japanese: return 932;
    case SystemCodePage::TraditionalChinese: return 950;
    case SystemCodePage::Korean: return 949;
    case SystemCodePage::SimplifiedChinese: return 936;
    case SystemCodePage::SingleByte: break;
    }
    return 1252;
}

std::string legacyTextToUTF8(std::string_view bytes, SystemCodePage page)
{
    // Without a zero byte find returns npos, and substr then keeps the whole view.
    bytes = bytes.substr(0, bytes.find('\0'));
    const std::u16string units = decodeCodePageToUTF16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
        legacyTextCodePage(page));
    // The allocating converter is given no length, so the units need a closing zero.
    std::vector<uint16_t> terminated(units.begin(), units.end());
    terminated.push_back(0);
    char* utf8 = utf16ToUTF8Alloc(terminated.data(), false);
    // The text is copied before the block is released, and a null result becomes an empty string.
    std::string text = utf8 ? utf8 : "";
    VMPI_free(utf8);
    return text;
}

} // namespace base
