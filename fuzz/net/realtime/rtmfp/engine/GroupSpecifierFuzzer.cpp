// Outside text as a group specifier (script code hands any text to a
// NetGroup). What must hold: a text that parses also classifies as a group
// (2 exactly when peer-to-peer is disabled), its identity is a prefix of
// the text no shorter than "G:", its name is 64 lowercase hex digits and a
// zero byte, and parsing it again gives the same name.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/engine/GroupSpecifier.h"

#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int kind = GroupSpecifier::classify(text);
    fuzzCheck(kind >= 0 && kind <= 2);
    GroupSpecifier spec;
    if (!GroupSpecifier::parse(text, spec))
        return 0;
    fuzzCheck(kind == (spec.peerToPeerDisabled ? 2 : 1));
    fuzzCheck(spec.identityLength() >= 2 && spec.identityLength() <= size && spec.identityLength() % 2 == 0);
    fuzzCheck(spec.version() <= GroupSpecifier::kMaxVersion);
    GroupSpecifier::Bytes name, again;
    fuzzCheck(spec.groupName(name) && name.size() == GroupSpecifier::kGroupNameBytes && name.back() == 0);
    for (size_t i = 0; i + 1 < name.size(); ++i)
        fuzzCheck((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'));
    GroupSpecifier second;
    fuzzCheck(GroupSpecifier::parse(spec.identityText(), second) && second.groupName(again));
    // The identity alone names a group of its own version only when the
    // version stands in it, which it always does.
    fuzzCheck(again == name);
    for (const MulticastAddressSpec& address : spec.multicastAddresses)
        fuzzCheck(!address.empty() && MulticastAddressSpec::equal(address, address));
    spec.mayPublish();
    spec.mayPost();
    return 0;
}
