// Splits any bytes at a pattern and a boundary taken from the input: the
// first byte picks the pattern's length, the rest is the subject; the
// pieces and the matched separators never run past the subject.

#include "net/bytesregex/BufferRegex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t patternLength = std::min<size_t>(data[0] % 16, size - 1);
    std::string boundary(reinterpret_cast<const char*>(data + 1), patternLength);
    const uint8_t* subject = data + 1 + patternLength;
    int32_t length = int32_t(size - 1 - patternLength);
    std::string quoted;
    qnet::bufferRegexQuote(reinterpret_cast<const uint8_t*>(boundary.data()), int32_t(boundary.size()), &quoted);
    qnet::PieceList pieces;
    int rc = qnet::bufferRegexSplit(subject, length, R"( ( \x0D\x0A )? -- %s ( -- )? )", "sx", pieces, quoted.c_str());
    int64_t total = 0;
    for (int32_t i = 0; i < pieces.count(); ++i)
        total += pieces.at(i).length();
    if (rc > 0 && total > length)
        std::abort();
    // The raw boundary as a pattern: compile errors and empty matches included.
    qnet::PieceList raw;
    qnet::bufferRegexSplit(subject, length, "%s", "", raw, boundary.c_str());
    qnet::ByteBuffer out;
    qnet::bufferRegexReplace(subject, length, "%s", "s", data, int32_t(patternLength), out, boundary.c_str());
    return 0;
}
