#pragma once
// The AMF0 values of one stream message (a data message or a command),
// alive while the reader that made them is: at most 'limit', read up to
// the end of the bytes or the first error.

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/ScriptAtom.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace media::stream {

struct DecodedValues {
    DecodedValues(const uint8_t* bytes, size_t length, legacy::ScriptHeap& heap, size_t limit) : reader(bytes, length, heap)
    {
        while (values.size() < limit && reader.stream().remaining() > 0) {
            legacy::ScriptAtom value;
            reader.writeTopValue(value);
            if (reader.stream().failed())
                break;
            values.push_back(value);
        }
    }
    // The first value is a string: the handler's or command's name.
    bool named() const { return !values.empty() && values[0].isString(); }
    std::string_view name() const { return values[0].stringValue(); }

    legacy::Amf0Writer reader;
    std::vector<legacy::ScriptAtom> values;
};

} // namespace media::stream
