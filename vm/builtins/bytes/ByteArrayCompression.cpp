#include "vm/builtins/bytes/ByteArrayCompression.h"

#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/LzmaCompression.h"
#include "vm/builtins/bytes/ZlibCompression.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {

struct AlgorithmName {
    const char* name;
    CompressionAlgorithm algorithm;
};

constexpr AlgorithmName kAlgorithmNames[] = {
    { "zlib", CompressionAlgorithm::Zlib },
    { "deflate", CompressionAlgorithm::Deflate },
    { "lzma", CompressionAlgorithm::Lzma },
};

// Storage that arrays of other workers hold cannot be replaced here.
void refuseSharedStorage(ByteArrayBuffer& buffer)
{
    if (buffer.isShareable() && buffer.storage()->refCount() > 1)
        CoreErrors::of(buffer.core()).throwErrorV(BuiltinClassId::ArgumentError, kSharedByteArray);
}

// Both directions share the refusal and the empty-array rule.
void transformBuffer(ByteArrayBuffer& buffer, CompressionAlgorithm algorithm, bool compressing)
{
    refuseSharedStorage(buffer);
    if (buffer.getLength() == 0)
        return;
    bool rawDeflate = algorithm == CompressionAlgorithm::Deflate;
    if (algorithm == CompressionAlgorithm::Lzma)
        compressing ? lzmaCompress(buffer) : lzmaUncompress(buffer);
    else
        compressing ? zlibCompress(buffer, rawDeflate) : zlibUncompress(buffer, rawDeflate);
}

} // namespace

CompressionAlgorithm compressionAlgorithmFromName(ByteArrayBuffer& buffer, String* name)
{
    OxmCore* core = buffer.core();
    if (!name)
        CoreErrors::of(core).throwErrorV(BuiltinClassId::TypeError, kNullParameter, CoreStrings::of(core).internConstantString("algorithm"));
    for (const AlgorithmName& entry : kAlgorithmNames) {
        if (String::equalsLatin1(name, entry.name, -1))
            return entry.algorithm;
    }
    CoreErrors::of(core).throwErrorV(BuiltinClassId::IOError, kDecompressionFailed);
}

void compressBuffer(ByteArrayBuffer& buffer, CompressionAlgorithm algorithm)
{
    transformBuffer(buffer, algorithm, true);
}

void uncompressBuffer(ByteArrayBuffer& buffer, CompressionAlgorithm algorithm)
{
    transformBuffer(buffer, algorithm, false);
}

} // namespace qorex
