// Decompression of arbitrary bytes with each algorithm (the first input byte
// chooses it). A refused input must leave the array exactly as it was; an
// accepted one must compress and decompress back to itself.

#include "fuzz/support/FuzzCheck.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayCompression.h"
#include "vm/builtins/bytes/LzmaCompression.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace qorex;

namespace {

std::vector<uint8_t> contents(const ByteArrayBuffer& b)
{
    const uint8_t* data = b.getData();
    return data ? std::vector<uint8_t>(data, data + b.getLength()) : std::vector<uint8_t>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto algorithm = CompressionAlgorithm(data[0] % 3);
    KKgc::GCHeapConfig config;
    config.hardLimitPages = 0x10000;   // 256 MiB: large announced sizes fail like a full heap
    KKgc::GCHeap::init(config);
    {
        KKgc::HeapEnterFrame frame;
        KKgc::GC gc(KKgc::GCHeap::instance());
        KKgc::GCAutoEnter enter(&gc);
        OxmCore core(&gc);
        ByteArrayBuffer b(&core);
        b.write(data + 1, uint32_t(size - 1));
        b.setPosition(uint32_t(size / 2));
        std::vector<uint8_t> input = contents(b);
        try {
            uncompressBuffer(b, algorithm);
            bool tooShortForLzma = algorithm == CompressionAlgorithm::Lzma && input.size() < kLzmaHeaderBytes;
            fuzz::fuzzCheck(b.getPosition() == (tooShortForLzma ? uint32_t(size / 2) : 0));
            std::vector<uint8_t> output = contents(b);
            compressBuffer(b, algorithm);
            uncompressBuffer(b, algorithm);
            fuzz::fuzzCheck(contents(b) == output);
        } catch (const ScriptException&) {
            fuzz::fuzzCheck(contents(b) == input);
            fuzz::fuzzCheck(b.getPosition() == uint32_t(size / 2));
        }
    }
    KKgc::GCHeap::destroy();
    return 0;
}
