// Any bytes as the runtime bundle's UI text file: a map or no map, never a
// crash or a hang. The same text written again as UTF-16 of either order or
// UTF-8 behind its mark gives the same answer.

#include "fuzz/support/BareFuzzCore.h"
#include "player/vm/uitext/StringsFile.h"
#include "player/vm/uitext/UITextStore.h"
#include "tests/player/vm/uitext/MarkedText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

qorex::fuzz::BareFuzzCore* g_fuzz;

std::string utf8Bytes(const std::u16string& text)
{
    std::string bytes = "\xef\xbb\xbf";
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate has no UTF-8 form; the decoder gives the same mark
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

bool hasLoneSurrogate(const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            ++i;
        else if (c >= 0xD800 && c < 0xE000)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_fuzz = new qorex::fuzz::BareFuzzCore(512 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorex::OxmCore* core = g_fuzz->core;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<coreplayer::uitext::StringTable> map = coreplayer::uitext::parseUITextFile(core, bytes);
    const std::u16string text = coreplayer::uitext::decodeText(bytes);
    std::string forms[3] = {coreplayer::test::utf16Bytes(text, true), coreplayer::test::utf16Bytes(text, false), std::string()};
    const int count = hasLoneSurrogate(text) ? 2 : 3;
    if (count == 3)
        forms[2] = utf8Bytes(text);
    for (int i = 0; i < count; ++i) {
        if (coreplayer::uitext::parseUITextFile(core, forms[i]) != map)
            __builtin_trap();
    }
    return 0;
}
