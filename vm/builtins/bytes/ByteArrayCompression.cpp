#include "vm/builtins/bytes/ByteArrayCompression.h"

#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/LzmaCompression.h"
#include "vm/builtins/bytes/ZlibCompression.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/oxmcore/OxmCore.h"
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
        buffer.core()->throwErrorV(BuiltinClassId::ArgumentError, 3735);
}

} // namespace

CompressionAlgorithm compressionAlgorithmFromName(ByteArrayBuffer& buffer, String* name)
{
    OxmCore* core = buffer.core();
    if (!name)
        core->throwErrorV(BuiltinClassId::TypeError, 2007, core->internConstantString("algorithm"));
    for (const AlgorithmName& entry : kAlgorithmNames) {
        if (String::equalsLatin1(name, entry.name, -1))
            return entry.algorithm;
    }
    core->throwErrorV(BuiltinClassId::IOError, 2058);
}

void compressBuffer(ByteArrayBuffer& buffer, CompressionAlgorithm algorithm)
{
    refuseSharedStorage(buffer);
    if (buffer.getLength() == 0)
        return;
    if (algorithm == CompressionAlgorithm::Lzma)
        lzmaCompress(buffer);
    else
        zlibCompress(buffer, algorithm == CompressionAlgorithm::Deflate);
}

void uncompressBuffer(ByteArrayBuffer& buffer, CompressionAlgorithm algorithm)
{
    refuseSharedStorage(buffer);
    if (buffer.getLength() == 0)
        return;
    if (algorithm == CompressionAlgorithm::Lzma)
        lzmaUncompress(buffer);
    else
        zlibUncompress(buffer, algorithm == CompressionAlgorithm::Deflate);
}

} // namespace qorex
