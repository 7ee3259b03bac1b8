// Any bytes read as AMF3 values give values or a stated error. What was
// read is written again, and those bytes read back as as many values: the
// writer's output is always readable. Never a crash, a leak, a hang or a
// read past the input.

#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3BytesWriter.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Value.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace services::telemetry;

namespace {

// The values of 'bytes' in order, each top-level value with an empty
// object table; stops at the first that does not read.
size_t readAll(const uint8_t* data, size_t size, Amf3Context& context, std::vector<Amf3Value>& out, int32_t& error)
{
    auto* stream = new Amf3ByteArray(&context);
    stream->retain();
    stream->write(data, size);
    stream->setReadPosition(0);
    size_t count = 0;
    while (stream->available()) {
        Amf3Value value;
        if (!stream->readValue(value))
            break;
        out.push_back(std::move(value));
        context.readerTables->clearObjects();
        ++count;
    }
    error = stream->error();
    context.readerTables->clearObjects();
    stream->release();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Amf3OwnedContext context;
    std::vector<Amf3Value> values;
    int32_t error = 0;
    const size_t count = readAll(data, size, context, values, error);
    if (error < 0 || error > 3)
        std::abort();

    Amf3OwnedContext writing;
    std::vector<uint8_t> bytes;
    Amf3BytesWriter writer(&writing, bytes);
    for (const Amf3Value& value : values)
        writer.writeValue(value);
    if (size_t(writer.valueCount()) != count)
        std::abort();

    Amf3OwnedContext again;
    std::vector<Amf3Value> back;
    if (readAll(bytes.data(), bytes.size(), again, back, error) != count || error)
        std::abort();
    back.clear();
    values.clear();
    return 0;
}
