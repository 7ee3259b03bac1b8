// The AMF0 reader of legacy values over any bytes, on a heap with the
// built-in classes: it never reads past the input, and a value it reads
// whole, once written and read back, is a fixed point of writing: read and
// written again it gives the same bytes. The first byte picks the content version (5 to
// 10) and whether arrays may be written strict.

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/LegacyHeapWorld.h"
#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/ScriptHeap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> written(legacy::ScriptHeap& heap, legacy::ScriptAtom value, bool strictArrays)
{
    legacy::Amf0Writer writer(heap, strictArrays);
    writer.writeTopValue(value);
    fuzz::fuzzCheck(!writer.stream().failed());
    return writer.stream().bytes();
}

legacy::ScriptAtom readWhole(legacy::ScriptHeap& heap, const std::vector<uint8_t>& bytes)
{
    legacy::Amf0Writer reader(bytes.data(), bytes.size(), heap);
    legacy::ScriptAtom value;
    reader.writeTopValue(value);
    fuzz::fuzzCheck(!reader.stream().failed());
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int32_t version = 5 + data[0] % 6;
    const bool strictArrays = data[0] & 0x80;
    // A world per input: its heap never collects, and what an input made
    // goes with it.
    fuzz::LegacyHeapWorld world(version);
    legacy::Amf0Writer reader(data + 1, size - 1, world.heap);
    legacy::ScriptAtom value;
    reader.writeTopValue(value);
    fuzz::fuzzCheck(reader.stream().position() <= size - 1 || reader.stream().failed());
    if (reader.stream().failed())
        return 0;
    // An XML document's text is the parse of the text read, so it settles
    // only once read and written one time: the fixed point is checked from
    // the second writing on.
    const std::vector<uint8_t> once = written(world.heap, value, strictArrays);
    const std::vector<uint8_t> twice = written(world.heap, readWhole(world.heap, once), strictArrays);
    const std::vector<uint8_t> thrice = written(world.heap, readWhole(world.heap, twice), strictArrays);
    fuzz::fuzzCheck(twice == thrice);
    return 0;
}
