// Any text a script may give a NetGroup as its specifier: the kind read from
// it is 0, 1 or 2; a text without the "G:" prefix is never a group's; and an
// option of id 0x0d put in front of the options of a well-formed text makes
// it a group without peer-to-peer networking, whatever it was before.

#include "net/script/connections/GroupspecText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int kind = coreplayer::groupspecKind(text);
    if (kind < 0 || kind > 2)
        std::abort();
    if (kind != 0 && (text.size() < 2 || text[0] != 'G' || text[1] != ':'))
        std::abort();
    if (kind != 0 && !coreplayer::isGroupSpecifierText(text))
        std::abort();
    if (kind != 0 && coreplayer::groupspecKind("G:010d" + text.substr(2)) != 2)
        std::abort();
    return 0;
}
