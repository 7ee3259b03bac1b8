// Any text handed to GroupSpecifier's multicast address encoder (address,
// port and source, split at the first two zero bytes; a port part that
// reads as a number is passed as one) gives an option text or a script
// error, never a crash or a hang. An answer is an option 0x0a: lower-case
// hexadecimal digits whose length field counts the bytes after it.

#include "fuzz/support/PlayerFuzzWorld.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/GroupSpecifierIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {


// The option's length field (VLU) against the digits after it.
bool wellFormed(const std::string& text)
{
    if (text.empty() || text.size() % 2 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    uint64_t length = 0;
    size_t at = 0;
    for (;;) {
        if (at + 2 > text.size() || length > (uint64_t(1) << 40))
            return false;
        const unsigned byte = unsigned(std::stoul(text.substr(at, 2), nullptr, 16));
        at += 2;
        length = (length << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return text.size() - at == 2 * length && text.compare(at, 2, "0a") == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerFuzzEntry entry;
    coreplayer::PlayerOxmCore* core = entry.core();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\0');
    const size_t second = first == std::string_view::npos ? first : input.find('\0', first + 1);
    const std::string_view address = input.substr(0, first);
    const std::string_view port = first == std::string_view::npos ? std::string_view() : input.substr(first + 1, second - first - 1);
    const std::string_view source = second == std::string_view::npos ? std::string_view() : input.substr(second + 1);
    qorex::ExceptionFrame exceptions(core);
    try {
        coreplayer::PlayerToplevel* top = core->toplevelFor(entry.movie());
        qorex::ClassClosure* cls = top->playerClass(qorex::scriptblocks::player::classes::GroupSpecifier::id);
        qorex::Namespace* ns = nullptr;
        qorex::Binding b = cls->traits()->getTraitsBindings()->findBindingByName(
            core->strings().internConstantString("encodeIPMulticastAddressSpec"), &ns);
        auto text = [&](std::string_view s) { return core->strings().newStringLatin1(s.data(), int32_t(s.size()))->toAtom(); };
        qorex::ArgumentBlock block(core->gc(), 3);
        block.argv()[0] = cls->atom();
        block.argv()[1] = text(address);
        char* end = nullptr;
        const std::string portText(port);
        const double number = std::strtod(portText.c_str(), &end);
        block.argv()[2] = first == std::string_view::npos ? qorex::kNullObjectAtom
                          : (!portText.empty() && end && *end == 0) ? core->doubleToAtom(number)
                                                                    : text(port);
        block.argv()[3] = second == std::string_view::npos ? qorex::kNullObjectAtom : text(source);
        qorex::Atom result = cls->vtable()->methodEnv(qorex::bindingIndex(b))->invoke(3, block.argv());
        qorex::StringUtf8Copy copy(core->atomToString(result));
        if (!wellFormed(std::string(copy.data(), size_t(copy.length()))))
            std::abort();
    } catch (const qorex::ScriptException&) {
        exceptions.beginCatch();
    }
    return 0;
}
