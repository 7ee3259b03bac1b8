// A LocalConnection message as another player may have left it in the
// shared block, over any bytes: a header that reads has one of the four
// forms and ends within the bytes, its arguments read without passing
// them, and the same facts written again read back as the same header.

#include "fuzz/support/FuzzCheck.h"
#include "legacy/objects/ScriptHeap.h"
#include "net/script/localconnection/LocalConnectionMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    legacy::ScriptHeap heap;
    size_t argumentsAt = 0;
    const std::optional<coreplayer::LocalConnectionHeader> header = coreplayer::readLocalConnectionHeader(heap, data, size, argumentsAt);
    if (!header)
        return 0;
    fuzz::fuzzCheck(header->form >= 6 && header->form <= 9);
    fuzz::fuzzCheck(argumentsAt <= size);
    fuzz::fuzzCheck(header->sandboxType.has_value() == (header->form >= 8));
    const std::vector<legacy::ScriptAtom> arguments = coreplayer::readLocalConnectionArguments(heap, data + argumentsAt, size - argumentsAt);
    fuzz::fuzzCheck(arguments.size() <= size - argumentsAt);

    coreplayer::LocalConnectionParty party;
    party.domain = party.exactDomain = header->senderDomain;
    party.exactDomains = header->exactDomains;
    party.https = header->https;
    party.sandboxType = header->sandboxType.value_or(0);
    party.filePath = header->filePath;
    const std::vector<uint8_t> again = coreplayer::writeLocalConnectionMessage(heap, header->target, party, header->form - 5, header->method, {});
    size_t at = 0;
    const std::optional<coreplayer::LocalConnectionHeader> back = coreplayer::readLocalConnectionHeader(heap, again.data(), again.size(), at);
    fuzz::fuzzCheck(back.has_value());
    fuzz::fuzzCheck(back->form == header->form && back->target == header->target && back->method == header->method);
    fuzz::fuzzCheck(back->senderDomain == header->senderDomain && back->sandboxType == header->sandboxType);
    fuzz::fuzzCheck(at == again.size());
    return 0;
}
