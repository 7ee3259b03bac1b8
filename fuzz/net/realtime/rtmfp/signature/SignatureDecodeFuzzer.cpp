// Outside bytes as a flow's metadata. The first byte's bit 0 turns groups
// on; the rest is the signature. What must hold: a decoded signature has a
// kind of the table, encodes, and its bytes decode to the same signature;
// the library's questions (checkOption, typeOfMetadata) agree with decode.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    auto* codec = new FlowSignatureCodec;
    codec->setGroupsEnabled(data[0] & 1);
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    FlowSignature* signature = nullptr;
    const bool decoded = codec->decode(bytes, length, &signature);
    void* context = nullptr;
    fuzzCheck(codec->checkOption(bytes, length, &context) == decoded);
    int type = 0;
    const int typed = codec->typeOfMetadata(bytes, length, &type);
    fuzzCheck(decoded || (!typed && !type));
    if (decoded) {
        const int32_t kind = signature->kind();
        fuzzCheck(kind >= -1 && kind <= 4 && kind != 0);
        fuzzCheck((kind == 2 || kind == 3 || kind == 4) <= bool(codec->groupsEnabled()));
        uint8_t* encoded = nullptr;
        size_t n = 0;
        fuzzCheck(codec->encode(signature, &encoded, &n) && n >= 2 && n <= length);
        FlowSignature* again = nullptr;
        fuzzCheck(codec->decode(encoded, n, &again));
        uint32_t v1 = 0, v2 = 0;
        fuzzCheck(again->kind() == kind && again->flag() == signature->flag() && again->value(&v1) == signature->value(&v2) && v1 == v2);
        fuzzCheck(bool(typed) == (kind == -1 && v2 <= 0x7fffffffu));
        codec->releaseSignature(again);
        codec->freeMetadata(encoded);
        codec->releaseSignature(signature);
    }
    codec->release();
    return 0;
}
